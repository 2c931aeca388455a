#pragma once
// The leaderboard view: fills the prepared rows of its list from the
// manager's last good list. Row i shows place i + 1: the background (entry 1
// of list_sprite for the local player's own row, recognised by account id,
// entry 0 for the others), the portrait of the player's character, the name
// and the trophies; the first three rows keep their rank marks, later rows
// show their place number. A delivered list with nobody in it hides the
// loading indicator and shows the empty notice instead (a failed fetch never
// reaches the view, so its indicator stays). Places beyond the prepared rows are not shown; a
// character id without a portrait shows the first one.
//
// Each prepared row: child 0 rank label, child 1 a frame whose first child's
// first child is the portrait, child 2 name label, child 3 trophy label; the
// row carries its background image. Scene object of the menu; pointers are
// scene references. Main loop only.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace account {

class SeasonLeaderboardManager;

class manager_lader : public engine::CopyableComponent<manager_lader> {
public:
    engine::SceneObject* content = nullptr;
    account::SeasonLeaderboardManager* SeasonLeaderboardManager = nullptr;
    // Row backgrounds: sprite and tint, entry 0 others, entry 1 the local player.
    std::vector<engine::ui::Sprite> list_sprite;
    std::vector<engine::ui::Color> list_color;
    std::vector<engine::ui::Sprite> chara;
    engine::ui::Text* onvan = nullptr;
    engine::SceneObject* scrol = nullptr;
    engine::SceneObject* loading = nullptr;
    // Shown in place of the rows when a fetch delivered a list with nobody in it.
    engine::SceneObject* emptyObject = nullptr;

    void setting_lader();
};

}  // namespace account
