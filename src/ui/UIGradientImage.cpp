/*
 * Measures the bounding box of the vertices it is given, places each vertex in it as a pair of
 * 0..1 coordinates, and multiplies the gradient colour found there into the vertex. The gradient
 * thus spans the mesh itself, not the element's rectangle. Alpha is multiplied like the other
 * channels.
 */
#include "ui/UIGradientImage.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

engine::ui::Color Lerp(engine::ui::Color a, engine::ui::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// own / 255 × g, clamped to 0..1, back to 8 bits with halves rounded to even
// (nearbyint in the default rounding mode).
uint8_t Channel(uint8_t own, float g) {
    // With g at 0.5, 200 becomes 100 and 255 becomes 127.5, which rounds to 128.
    float value = std::clamp(own / 255.0f * g, 0.0f, 1.0f) * 255.0f;
    return static_cast<uint8_t>(std::nearbyint(value));
}

}  // namespace

engine::ui::Color UIGradientImage::ColourAt(float u, float v) const {
    switch (mode) {
        case GradientMode::Horizontal: return Lerp(colorA, colorB, u);
        case GradientMode::Vertical: return Lerp(colorA, colorB, v);
        // Blends along the bottom and top edges by u first, then between those two results by v.
        default: {
            engine::ui::Color bottom = Lerp(bottomLeft, bottomRight, u);
            engine::ui::Color top = Lerp(topLeft, topRight, u);
            return Lerp(bottom, top, v);
        }
    }
}

void UIGradientImage::ModifyMesh(std::vector<engine::ui::UIVertex>& vertices) {
    if (!IsActiveAndEnabled() || vertices.empty()) return;
    float minX = vertices[0].position.x, maxX = minX;
    float minY = vertices[0].position.y, maxY = minY;
    for (const engine::ui::UIVertex& v : vertices) {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
    }
    // The minimum keeps a mesh with no width or height from dividing by zero; its vertices then
    // all get coordinate 0 on that axis.
    float width = std::max(0.0001f, maxX - minX);
    float height = std::max(0.0001f, maxY - minY);
    for (engine::ui::UIVertex& v : vertices) {
        float u = std::clamp((v.position.x - minX) / width, 0.0f, 1.0f);
        float t = std::clamp((v.position.y - minY) / height, 0.0f, 1.0f);
        engine::ui::Color g = ColourAt(u, t);
        v.color = {Channel(v.color.r, g.r), Channel(v.color.g, g.g), Channel(v.color.b, g.b), Channel(v.color.a, g.a)};
    }
}

}  // namespace ui
