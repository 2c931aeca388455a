#pragma once
// The shop panel of the card designs: see ShopPanel for the tiles and their rules.
// The preview img_cart shows the selected design.
#include "menus/ShopPanel.h"

namespace menus {

class manager_select_cart : public ShopPanel {
public:
    engine::SceneObject* img_cart = nullptr;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<manager_select_cart>(*this); }
    void RemapReferences(const engine::ObjectMap& map) override;

protected:
    const std::string& UnlockedList(const MenuPlayer& p) const override { return p.unlocked_cards; }
    int SelectedId(const MenuPlayer& p) const override { return p.selected_card; }
    void ShowPreview(int selectedId) override;
    void Select(MenuAccount& account, int id) override { account.SelectCard(id); }
    void Buy(MenuAccount& account, int id, int price) override { account.BuyCard(id, price); }
};

}  // namespace menus
