#pragma once
// The shop panel of the characters: see ShopPanel for the tiles and their rules.
// The previews: chara shows the selected character's large picture (character_sprite), chara2 its tile picture.
#include "menus/ShopPanel.h"

namespace menus {

class manager_select_character : public ShopPanel {
public:
    std::vector<engine::ui::Sprite> character_sprite;
    engine::SceneObject* chara = nullptr;
    engine::SceneObject* chara2 = nullptr;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<manager_select_character>(*this); }
    void RemapReferences(const engine::ObjectMap& map) override;

protected:
    const std::string& UnlockedList(const MenuPlayer& p) const override { return p.unlocked_characters; }
    int SelectedId(const MenuPlayer& p) const override { return p.selected_character; }
    void ShowPreview(int selectedId) override;
    void Select(MenuAccount& account, int id) override { account.SelectCharacter(id); }
    void Buy(MenuAccount& account, int id, int price) override { account.BuyCharacter(id, price); }
};

}  // namespace menus
