#pragma once
// The home page's picture of the player's own look: the table and the fanned
// cards drawn in the table and card design the profile has selected, redrawn
// when a selection changes (checked every frame, drawn only on a change).
// Ids outside the art's range show design 1.
//
// Lives with the menu scene; main loop only. Pointers are scene references.
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {
class Image;
}  // namespace engine::ui

namespace menus {

class MenuAccount;

class HomeLook : public engine::CopyableComponent<HomeLook> {
public:
    engine::ui::Image* table = nullptr;
    std::vector<engine::ui::Image*> cards;
    std::vector<int> cardIds;  // the card each image shows, by card id
    int designCount = 5;
    std::function<engine::ui::Sprite(int tableId)> tableSprite;
    std::function<engine::ui::Sprite(int design, int cardId)> cardSprite;
    // The profile read; the installed account when null.
    MenuAccount* account = nullptr;

    void OnFrame() override;
    void RemapReferences(const engine::ObjectMap& map) override;

private:
    int shownTable_ = 0;
    int shownDesign_ = 0;
};

}  // namespace menus
