#pragma once
// The waiting panel of the matchmaking screen: shown from the moment a
// search starts (the connection wait included, so it can be cancelled) while
// MainMenuUI searches or reports the player in matchmaking, with four player
// slots redrawn every frame from its list. Slot 0 is always the local player.
// Once the own seat is known, slot k shows the seat k places after it in play
// order, as the match table will; before that the others show in report
// order (the local name skipped). Empty slots are drawn as black silhouettes
// without a name plate.
//
// A slot has an Image (the character) and, as its child 1, a name plate whose
// child 0 is the name label. Lives with the menu scene; main loop only.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace menus {

class MainMenuUI;
class MenuAccount;

class matching_manager : public engine::CopyableComponent<matching_manager> {
public:
    MainMenuUI* mainMenuUI = nullptr;  // the screen controller; its Instance when null
    engine::SceneObject* matching_obj = nullptr;
    std::vector<engine::SceneObject*> players;
    // A longer name shows cut, ending in an ellipsis, on its one-line plate; 0 shows it whole.
    size_t nameMaxChars = 0;
    std::vector<engine::ui::Sprite> chara;
    // The profile read; the installed account when null.
    MenuAccount* account = nullptr;

    void FillSlot(int j, const std::string& name, int characterId);
    void EmptySlot(int j);

    void OnFrame() override;
    void RemapReferences(const engine::ObjectMap& map) override;
};

}  // namespace menus
