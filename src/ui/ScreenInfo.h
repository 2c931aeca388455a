#pragma once
// The whole screen's size in UI units (the units of the scaler's reference
// resolution), shared by the whole app through static values. Recomputed
// within a frame of a rotation, a resize or a change of the match value; only
// the first computation is logged.
#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {
class UiScaler;
}  // namespace engine::ui

namespace ui {

class ScreenInfo : public engine::CopyableComponent<ScreenInfo> {
public:
    static float Width() { return width_; }
    static float Height() { return height_; }
    static engine::ui::Vector2 Size() { return {width_, height_}; }

    engine::ui::UiScaler* scaler = nullptr;
    int lastScreenW = 0;
    int lastScreenH = 0;
    float lastMatch = 0;

    void UpdateSize(bool forceLog);
    void OnCreated() override;
    void OnFrame() override;
    void RemapReferences(const engine::ObjectMap& map) override;

    // Equal within a millionth of the larger magnitude (or 8 times the
    // smallest positive float, for values near zero).
    static bool Approximately(float a, float b);
    // Screen pixels per UI unit for a screen, a reference resolution and a match value.
    static float ScaleFor(int width, int height, engine::ui::Vector2 reference, float match);
    // Back to 0 x 0 (tests).
    static void ResetShared() { width_ = height_ = 0; }

private:
    static inline float width_ = 0;
    static inline float height_ = 0;
};

}  // namespace ui
