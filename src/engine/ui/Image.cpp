/*
 * Builds the triangles for a sprite, plain or tiled. PopulateMesh() takes the element's local
 * rectangle and reads two nested uv spaces: uvRect in fractions of the sprite, and sprite.uv, the
 * sprite's region in texture coordinates. Without repeat it emits one quad; with repeat TileCuts()
 * splits both axes at whole numbers and each pair of pieces becomes a quad through AddQuad().
 */
#include "engine/ui/Image.h"

#include <cmath>

#include "engine/ui/RectTransform.h"

namespace engine::ui {

// Both triangles run clockwise (y up) and share the bl-tr diagonal; shared corners are repeated
// because the list has no indices.
void AddQuad(std::vector<UIVertex>& out, Rect p, Rect uv, Color32 color) {
    UIVertex bl{{p.x, p.y}, color, {uv.x, uv.y}};
    UIVertex tl{{p.x, p.YMax()}, color, {uv.x, uv.YMax()}};
    UIVertex tr{{p.XMax(), p.YMax()}, color, {uv.XMax(), uv.YMax()}};
    UIVertex br{{p.XMax(), p.y}, color, {uv.XMax(), uv.y}};
    out.insert(out.end(), {bl, tl, tr, bl, tr, br});
}

namespace {

// Split points of [from, to] at whole numbers, so each piece lies in one tile.
std::vector<float> TileCuts(float from, float to) {
    // The ends are kept as they are: 0.25 to 2.5 gives 0.25, 1, 2, 2.5.
    std::vector<float> cuts{from};
    if (to > from) {
        // Bounded: a huge range is drawn as at most 64 tiles per axis.
        float next = std::floor(from) + 1;
        for (int i = 0; next < to && i < 64; ++i, next += 1) cuts.push_back(next);
    }
    cuts.push_back(to);
    return cuts;
}

float Fraction(float value, float tileStart) { return value - tileStart; }

}  // namespace

void Image::PopulateMesh(std::vector<UIVertex>& out) const {
    RectTransform* rt = GetRectTransform();
    if (!rt) return;
    engine::ui::Rect local = rt->LocalRect();
    Color32 vertexColor = ToColor32(Multiply(color, tint));
    engine::ui::Rect region = sprite.uv;
    // uv of the sprite region for a fraction f of the sprite.
    auto mapU = [&](float f) { return region.x + f * region.width; };
    auto mapV = [&](float f) { return region.y + f * region.height; };
    if (!repeat) {
        engine::ui::Rect uv{mapU(uvRect.x), mapV(uvRect.y), uvRect.width * region.width, uvRect.height * region.height};
        AddQuad(out, local, uv, vertexColor);
        return;
    }
    float u0 = uvRect.x, u1 = uvRect.x + uvRect.width;
    float v0 = uvRect.y, v1 = uvRect.y + uvRect.height;
    // Guards the divisions by uvRect's size below; an empty or negative uvRect draws nothing when
    // repeating.
    if (uvRect.width <= 0 || uvRect.height <= 0) return;
    std::vector<float> us = TileCuts(u0, u1);
    std::vector<float> vs = TileCuts(v0, v1);
    for (size_t i = 0; i + 1 < us.size(); ++i) {
        // The tile comes from the piece's left end, so a right end on a whole number maps to
        // fraction 1, not 0. With uvRect.x 0.5, width 1 and a 100 wide element, the pieces cover
        // 0..50 (fractions 0.5..1) and 50..100 (0..0.5).
        float tileU = std::floor(us[i]);
        float x0 = local.x + (us[i] - u0) / uvRect.width * local.width;
        float x1 = local.x + (us[i + 1] - u0) / uvRect.width * local.width;
        for (size_t j = 0; j + 1 < vs.size(); ++j) {
            float tileV = std::floor(vs[j]);
            float y0 = local.y + (vs[j] - v0) / uvRect.height * local.height;
            float y1 = local.y + (vs[j + 1] - v0) / uvRect.height * local.height;
            float fu0 = Fraction(us[i], tileU), fu1 = Fraction(us[i + 1], tileU);
            float fv0 = Fraction(vs[j], tileV), fv1 = Fraction(vs[j + 1], tileV);
            engine::ui::Rect uv{mapU(fu0), mapV(fv0), (fu1 - fu0) * region.width, (fv1 - fv0) * region.height};
            AddQuad(out, {x0, y0, x1 - x0, y1 - y0}, uv, vertexColor);
        }
    }
}

}  // namespace engine::ui
