#pragma once
// The shop's emote tab: one tile per emote, bought with gems and selected
// several at a time (the emotes offered in a match). A locked tile buys the
// emote (or shows the not-enough-gems panel); an owned tile adds it to the
// selection, a selected one takes it out again (the last one stays). The
// tiles show the cached profile; Rebuild redraws them (first frame and after
// each action's profile refresh).
//
// Tile i (0-based) is emote i + 1: its own Image is the selection frame; its
// child 0 holds the Button, whose child 0 is the emote's look and child 1 the
// state group (child 0 locked marker with the price label as its child 0,
// child 1 owned marker, child 2 selected marker), as the other shop tiles.
//
// Lives with the menu scene; main loop only. Pointers are scene references.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "menus/MenuAccount.h"

namespace engine {
class SceneObject;
}  // namespace engine
namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace menus {

class EmoteShopPanel : public engine::CopyableComponent<EmoteShopPanel> {
public:
    std::vector<engine::SceneObject*> tiles;
    std::vector<int> prices;
    engine::SceneObject* no_gem = nullptr;
    engine::ui::Text* selectionLine = nullptr;  // "how many selected", optional
    int maxSelected = 8;                        // the backend's economy.max_selected_emotes
    MenuAccount* account = nullptr;             // the installed account when null
    std::function<void()> playClickSound;

    // What a press on a tile does, decided from the profile at the rebuild.
    enum class Press { Buy, NoGem, Select, Deselect, Nothing };
    static Press Decide(bool owned, bool selected, int gems, int price, int selectedCount, int maxSelected);
    // The selection list with `id` added (at the end) or taken out.
    static std::string WithEmote(const std::string& selected, int id, bool add);

    void Rebuild();
    void OnFirstFrame() override { Rebuild(); }
    void RemapReferences(const engine::ObjectMap& map) override;

private:
    MenuAccount* Account() const { return account ? account : MenuAccount::Current(); }
    void Click() const {
        if (playClickSound) playClickSound();
    }
};

}  // namespace menus
