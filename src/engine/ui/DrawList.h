#pragma once
// What the UI tree asks a renderer to draw in one frame.
//
// UiRenderer walks every active canvas (lowest sorting order first, each in
// tree order, parents before children) and appends one command per visible
// element to a DrawList. A Renderer (the SDL window, or nothing when headless)
// then draws the list in order, later commands over earlier ones.
//
// All positions in commands are WINDOW PIXELS, origin at the top-left corner,
// x to the right, y DOWN. The canvas scale, rect transforms (anchors, scale
// including negative, rotation) and the y flip are already applied.
//
// Commands:
//  - Mesh: a triangle list (3 vertices per triangle) with per-vertex colours
//    (already multiplied by the element's tint and any mesh effect) and uvs
//    into `texture` (0 = untextured, colour only). uvs always lie within 0..1:
//    repeating images are split into tiles before they get here, so the
//    renderer never has to wrap. Blend mode: ordinary alpha blending. Suits
//    SDL_RenderGeometry directly.
//  - Text: one label. `text` is UTF-8 in logical order; the renderer shapes
//    it (Persian joins), orders mixed runs (bidi) and lays it out inside
//    `rect` (window pixels, unrotated) with `alignment`. `rightToLeft` is the
//    paragraph's base direction (true when the first strong character is
//    Persian/Arabic/Hebrew). `wrap` breaks lines at the rect's width;
//    otherwise text overflows. `fontSize` is in window pixels (already scaled).
//    Labels under a rotation are drawn unrotated in their bounding box.
//  - PushClip / PopClip: restrict drawing to `rect` (window pixels) until the
//    matching PopClip; clips nest and the effective clip is the intersection.
//    Scroll-list viewports use them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UiTypes.h"

namespace engine::ui {

enum class DrawKind { Mesh, Text, PushClip, PopClip };

struct DrawVertex {
    float x = 0, y = 0;  // window pixels, y down
    Color32 color;
    float u = 0, v = 0;
};

struct DrawCommand {
    DrawKind kind = DrawKind::Mesh;
    // Mesh
    TextureId texture = 0;
    std::vector<DrawVertex> vertices;  // triangle list
    // Text
    std::string text;
    float fontSize = 0;
    Color32 color;
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool rightToLeft = false;
    bool wrap = true;
    bool bold = false;
    // Text and PushClip: a rectangle in window pixels (x, y = top-left corner).
    Rect rect;
    // The scene object name of the element that produced the command (debugging, tests).
    std::string source;
};

struct DrawList {
    int screenWidth = 0;   // window pixels
    int screenHeight = 0;
    Color clearColor{0, 0, 0, 1};
    std::vector<DrawCommand> commands;
    void Clear() { commands.clear(); }
};

// Implemented by the window (SDL). Draw is called once per frame from the
// Render phase with the complete list; the renderer presents it.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void Draw(const DrawList& list) = 0;
};

// Measures text the way the renderer lays it out, for layouts that need a
// label's preferred size. The window's text renderer implements it; headless
// runs have no measurer and lay out by the rectangles alone.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Size in pixels of `text` drawn at `fontSize` on one line.
    virtual Vector2 Measure(const std::string& text, float fontSize) = 0;
};

}  // namespace engine::ui
