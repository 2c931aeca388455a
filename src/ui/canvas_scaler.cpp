/*
 * Writes one match value, chosen from the current screen ratio, into the first two scalers at
 * most, skipping null entries.
 */
#include "ui/canvas_scaler.h"

#include "engine/ObjectMap.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/Screen.h"

namespace ui {

void canvas_scaler::Apply() {
    lastWidth = engine::ui::Screen::Width();
    lastHeight = engine::ui::Screen::Height();
    float ratio = static_cast<float>(lastWidth) / static_cast<float>(lastHeight);
    // 1080 x 2400 is 0.45, so 0; 1080 x 1920 is 0.5625, so 1.
    float match = ratio < AspectThreshold ? 0.0f : 1.0f;
    if (!_canvas_scaler.empty() && _canvas_scaler[0]) _canvas_scaler[0]->matchWidthOrHeight = match;
    if (scene_name != "game" && _canvas_scaler.size() > 1 && _canvas_scaler[1]) {
        _canvas_scaler[1]->matchWidthOrHeight = match;
    }
}

void canvas_scaler::RemapReferences(const engine::ObjectMap& map) {
    for (auto*& scaler : _canvas_scaler) scaler = map.Map(scaler);
}

}  // namespace ui
