#pragma once
// Small value types shared by the UI layer and the renderer that draws it.
//
// Coordinates inside the UI tree follow the usual UI convention: x to the
// right, y UP, so "bottom" is the smaller y. Screen points fed as input (touch,
// mouse) use the same convention: pixels from the bottom-left corner of the
// window. Only the draw commands handed to a Renderer are in window pixels
// from the TOP-left corner with y down, which is what a 2D renderer expects.
#include <cstdint>

namespace engine::ui {

struct Vector2 {
    float x = 0, y = 0;
};

inline Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }

// An axis-aligned rectangle: the corner with the smallest x and y, and a size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// A colour with float channels 0..1 (tints, gradients).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

// A colour with 8-bit channels (vertex colours).
struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

Color32 ToColor32(Color c);
Color ToColor(Color32 c);
Color Multiply(Color a, Color b);

// One vertex of a UI mesh. Position in the element's local space (y up) while
// the mesh is being built and modified; uv in texture coordinates 0..1.
struct UIVertex {
    Vector2 position;
    Color32 color;
    Vector2 uv;
};

// Identifies a texture in the TextureStore; 0 means "no texture" (plain colour).
using TextureId = uint32_t;

// A region of a texture shown by an image. uv is the normalised region
// (0..1); pixelWidth/pixelHeight are the region's size in texels.
struct Sprite {
    TextureId texture = 0;
    Rect uv{0, 0, 1, 1};
    int pixelWidth = 0;
    int pixelHeight = 0;
    bool Valid() const { return texture != 0; }
};

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

}  // namespace engine::ui
