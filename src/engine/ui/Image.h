#pragma once
// An image: a sprite (or a plain colour without one) filling the element's
// rectangle, tinted by its colour. uvRect picks the part of the sprite shown
// (fractions of the sprite; x beyond 1 moves along); with repeat, areas
// outside 0..1 show the sprite again, so a moving uvRect scrolls endlessly.
#include "engine/ui/Graphic.h"

namespace engine::ui {

class Image : public Graphic {
public:
    Sprite sprite;
    Rect uvRect{0, 0, 1, 1};
    bool repeat = false;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }
    TextureId Texture() const override { return sprite.texture; }

protected:
    void PopulateMesh(std::vector<UIVertex>& out) const override;
};

// Appends two triangles for the rectangle with the given uv corners.
void AddQuad(std::vector<UIVertex>& out, Rect position, Rect uv, Color32 color);

}  // namespace engine::ui
