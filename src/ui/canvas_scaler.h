#pragma once
// Chooses the UI scalers' match value from the screen's aspect ratio: screens
// taller than 37 : 18 (portrait) fit the width (0), all others the height (1).
// The match scene ("game") keeps its second scaler as it is.
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine::ui {
class UiScaler;
}  // namespace engine::ui

namespace ui {

class canvas_scaler : public engine::CopyableComponent<canvas_scaler> {
public:
    // 18 / 37 in single precision: 0.4864865.
    static constexpr float AspectThreshold = 18.0f / 37.0f;

    std::vector<engine::ui::UiScaler*> _canvas_scaler;
    std::string scene_name;
    int lastWidth = 0;
    int lastHeight = 0;

    void OnFirstFrame() override { Apply(); }
    void OnFrame() override { Apply(); }
    void RemapReferences(const engine::ObjectMap& map) override;

    // Reads the screen and sets the match values.
    void Apply();
};

}  // namespace ui
