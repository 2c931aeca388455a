#pragma once
// Switches the customisation screen between its four tab panels: the open
// tab's panel and highlight are shown, the other three hidden. Opens tab 1 on
// its first frame. Lives with the menu scene; main loop only.
#include <array>

#include "engine/Component.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace engine::ui {
class Image;
}  // namespace engine::ui

namespace menus {

class costomize_panel_manager : public engine::CopyableComponent<costomize_panel_manager> {
public:
    std::array<engine::ui::Image*, 4> back_select{};
    std::array<engine::SceneObject*, 4> costomizes{};
    int index_select = 1;

    // Opens tab index (1..4); other values are ignored.
    void select_costomize(int index);

    void OnFirstFrame() override { select_costomize(1); }
    void RemapReferences(const engine::ObjectMap& map) override;
};

}  // namespace menus
