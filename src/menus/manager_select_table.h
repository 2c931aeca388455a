#pragma once
// The shop panel of the tables: see ShopPanel for the tiles and their rules.
// The preview img_table shows the selected table.
#include "menus/ShopPanel.h"

namespace menus {

class manager_select_table : public ShopPanel {
public:
    engine::SceneObject* img_table = nullptr;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<manager_select_table>(*this); }
    void RemapReferences(const engine::ObjectMap& map) override;

protected:
    const std::string& UnlockedList(const MenuPlayer& p) const override { return p.unlocked_tables; }
    int SelectedId(const MenuPlayer& p) const override { return p.selected_table; }
    void ShowPreview(int selectedId) override;
    void Select(MenuAccount& account, int id) override { account.SelectTable(id); }
    void Buy(MenuAccount& account, int id, int price) override { account.BuyTable(id, price); }
};

}  // namespace menus
