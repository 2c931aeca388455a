/*
 * Divides the screen's pixel size by the scale that follows from the scaler's reference resolution
 * and match value, and keeps the result in static values. OnFrame compares the screen and the
 * match with the values stored by the last UpdateSize, and recomputes only on a difference.
 * Without a scaler nothing is computed and the shared size stays as it was.
 */
#include "ui/ScreenInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Log.h"
#include "engine/ObjectMap.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/Screen.h"
#include "ui/NumberText.h"

namespace ui {

bool ScreenInfo::Approximately(float a, float b) {
    // The floor above zero lets two zeros pass the strict comparison below.
    float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                               std::numeric_limits<float>::denorm_min() * 8);
    return std::fabs(b - a) < tolerance;
}

float ScreenInfo::ScaleFor(int width, int height, engine::ui::Vector2 reference, float match) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    if (Approximately(match, 0)) return w / reference.x;
    if (Approximately(match, 1)) return h / reference.y;
    float m = std::clamp(match, 0.0f, 1.0f);
    float logWidth = std::log2(w / reference.x);
    float logHeight = std::log2(h / reference.y);
    // Blends the two scales by their logarithms: 2000 x 1000 on a 1000 x 1000 reference with match
    // 0.5 gives 2^0.5, about 1.414.
    return std::pow(2.0f, logWidth + (logHeight - logWidth) * m);
}

void ScreenInfo::UpdateSize(bool forceLog) {
    if (!scaler) return;
    lastScreenW = engine::ui::Screen::Width();
    lastScreenH = engine::ui::Screen::Height();
    lastMatch = scaler->matchWidthOrHeight;
    float s = ScaleFor(lastScreenW, lastScreenH, scaler->referenceResolution, lastMatch);
    // The previous size stays in place, and as the inputs are already stored, OnFrame tries again
    // only once one of them changes.
    if (!(s > 0) || !std::isfinite(s)) return;  // a reference resolution of 0 gives no size
    width_ = lastScreenW / s;
    height_ = lastScreenH / s;
    if (forceLog) {
        engine::Log::Info("Screen: " + std::to_string(lastScreenW) + "x" + std::to_string(lastScreenH) +
                          " | UI Size: " + ShortestText(width_) + " x " + ShortestText(height_) +
                          " | Match: " + ShortestText(lastMatch));
    }
}

void ScreenInfo::OnCreated() {
    if (!scaler) return;
    lastMatch = scaler->matchWidthOrHeight;
    UpdateSize(true);
}

void ScreenInfo::OnFrame() {
    if (!scaler) return;
    bool resized = engine::ui::Screen::Width() != lastScreenW || engine::ui::Screen::Height() != lastScreenH;
    if (resized || !Approximately(scaler->matchWidthOrHeight, lastMatch)) UpdateSize(false);
}

void ScreenInfo::RemapReferences(const engine::ObjectMap& map) { scaler = map.Map(scaler); }

}  // namespace ui
