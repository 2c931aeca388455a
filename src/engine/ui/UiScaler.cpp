/*
 * Computes a canvas's scale from screen and reference sizes, giving 1 when a size is not positive.
 */
#include "engine/ui/UiScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Screen.h"

namespace engine::ui {

float UiScaler::ScaleFactor() const {
    return ScaleFactorFor(Screen::Width(), Screen::Height(), referenceResolution, matchWidthOrHeight);
}

float UiScaler::ScaleFactorFor(int screenWidth, int screenHeight, Vector2 reference, float match) {
    if (reference.x <= 0 || reference.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
    float m = std::clamp(match, 0.0f, 1.0f);
    float logWidth = std::log2(screenWidth / reference.x);
    float logHeight = std::log2(screenHeight / reference.y);
    // With reference 1080x1920, a 2160x1920 screen gives logs 1 and 0; match 0.5 yields about
    // 1.41.
    return std::pow(2.0f, logWidth + (logHeight - logWidth) * m);
}

}  // namespace engine::ui
