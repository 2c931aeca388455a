#pragma once
// The shared body of the three cosmetics shop panels (card designs,
// characters, tables): a row of item tiles showing each item's picture and a
// price, owned or selected marker, and one button per tile that selects the
// item, buys it with gems or shows the not-enough-gems panel. Everything
// shown comes from the cached profile; setting_koli rebuilds the panel from
// it (on the first frame and after each action's profile refresh).
//
// Tile i (0-based) is item i + 1. Its own Image is the selection frame; its
// child 0 holds the Button, whose child 0 is the item picture and child 1 the
// state group (child 0 locked marker with the price label as its child 0,
// child 1 owned marker, child 2 selected marker).
//
// Lives with the menu scene; main loop only. Pointers are scene references.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/UiTypes.h"
#include "menus/MenuAccount.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace menus {

class ShopPanel : public engine::Component {
public:
    std::vector<engine::ui::Sprite> table_sprite;
    std::vector<engine::SceneObject*> tabels;
    std::vector<int> price_table;
    engine::SceneObject* no_gem = nullptr;
    // The profile and actions used; the installed account when null.
    MenuAccount* MenuPlayerActionsManager = nullptr;
    // The shared button click sound; nothing when unset.
    std::function<void()> playClickSound;

    // Rebuilds the whole panel from the current profile.
    void setting_koli();
    void settimg_table();
    void setting_unlok();
    void setting_price();
    void setting_image();
    void setting_buttun();

    // The decimal ids of a comma-separated list; pieces that are empty, blank
    // or not a whole decimal number are skipped.
    static std::vector<int> ParseIds(const std::string& list);
    // The trimmed pieces of a comma-separated list.
    static std::vector<std::string> TrimmedPieces(const std::string& list);

    void OnFirstFrame() override { setting_koli(); }
    void RemapReferences(const engine::ObjectMap& map) override;

protected:
    ShopPanel() = default;
    ShopPanel(const ShopPanel&) = default;

    // What differs per kind of item.
    virtual const std::string& UnlockedList(const MenuPlayer& p) const = 0;
    virtual int SelectedId(const MenuPlayer& p) const = 0;
    virtual void ShowPreview(int selectedId) = 0;
    virtual void Select(MenuAccount& account, int id) = 0;
    virtual void Buy(MenuAccount& account, int id, int price) = 0;

    // Shows sprite entry (id - 1) on the image of the object, when both exist.
    static void ShowSprite(engine::SceneObject* target, const std::vector<engine::ui::Sprite>& sprites, int id);

private:
    MenuAccount* Account() const;
    void Click();
};

}  // namespace menus
