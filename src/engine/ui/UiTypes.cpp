/*
 * Converts colours between float and 8-bit channels and multiplies them per channel.
 */
#include "engine/ui/UiTypes.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
uint8_t ToByte(float channel) {
    // Casting an out-of-range float to uint8_t is undefined, hence the clamp first.
    float c = std::clamp(channel, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::nearbyint(c * 255.0f));
}
}  // namespace

Color32 ToColor32(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Color ToColor(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace engine::ui
