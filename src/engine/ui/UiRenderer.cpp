/*
 * Flattens the canvas trees into a list of draw commands. Build takes the root canvases in drawing
 * order and the Walker descends each depth first, so an element's own graphics come before its
 * children, and earlier siblings before later ones. Texts become commands with a box and a font
 * size, other graphics become meshes already in window pixels, and a mask wraps its children in a
 * pair of clip commands.
 */
#include "engine/ui/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTree.h"

namespace engine::ui {

namespace {

// Window pixels with y up -> draw coordinates with y down.
Vector2 Flip(Vector2 p, int screenHeight) { return {p.x, static_cast<float>(screenHeight) - p.y}; }

std::array<Vector2, 4> Corners(const Matrix2D& m, Rect r) {
    return {m.Apply({r.x, r.y}), m.Apply({r.x, r.YMax()}), m.Apply({r.XMax(), r.YMax()}), m.Apply({r.XMax(), r.y})};
}

// With y turned downwards, the top edge becomes the origin: on a screen 1000 high, a box at y 100
// with height 50 gets y 850.
Rect BoundingBox(const std::array<Vector2, 4>& corners, int screenHeight) {
    Rect r = BoundsOf(corners);
    return {r.x, static_cast<float>(screenHeight) - r.YMax(), r.width, r.height};
}

// mesh is one buffer shared by the whole walk; its vertices are copied into each command.
struct Walker {
    DrawList& out;
    std::vector<UIVertex> mesh;

    // m: the element's local space to window pixels (y up).
    void DrawGraphic(Graphic& graphic, RectTransform& rt, const Matrix2D& m) {
        if (const Text* text = graphic.AsText()) {
            if (text->text.empty()) return;
            DrawCommand cmd;
            cmd.kind = DrawKind::Text;
            cmd.text = text->text;
            // The root of the determinant is the mean scale: scaling both axes by 2 gives 4, so
            // size 32 becomes 64. fabs keeps a mirrored element, whose determinant is negative,
            // from yielding NaN.
            cmd.fontSize = text->fontSize * std::sqrt(std::fabs(m.Determinant()));
            cmd.color = ToColor32(Multiply(text->color, text->tint));
            cmd.alignment = text->alignment;
            cmd.rightToLeft = text->RightToLeft();
            cmd.wrap = text->wrap;
            cmd.bold = text->bold;
            // The box is upright, so a rotated label gets the bounds of its turned corners.
            cmd.rect = BoundingBox(Corners(m, rt.LocalRect()), out.screenHeight);
            cmd.source = graphic.Object()->Name();
            out.commands.push_back(std::move(cmd));
            return;
        }
        graphic.BuildMesh(mesh);
        if (mesh.empty()) return;
        DrawCommand cmd;
        cmd.kind = DrawKind::Mesh;
        cmd.texture = graphic.Texture();
        cmd.vertices.reserve(mesh.size());
        for (const UIVertex& v : mesh) {
            Vector2 p = Flip(m.Apply(v.position), out.screenHeight);
            cmd.vertices.push_back(DrawVertex{p.x, p.y, v.color, v.uv.x, v.uv.y});
        }
        cmd.source = graphic.Object()->Name();
        out.commands.push_back(std::move(cmd));
    }

    // parent: the parent's local space to window pixels. Passed down the tree
    // so each element costs one matrix product, not a walk to the root.
    void Draw(SceneObject& object, const Matrix2D& parent, bool root) {
        if (!object.ActiveSelf()) return;
        RectTransform* rt = RectTransform::Of(&object);
        Matrix2D m = parent;
        // A root with a RectTransform ignores the parent matrix. An object without one passes its
        // parent's matrix on unchanged.
        if (rt) m = root ? rt->LocalToScreen() : parent * rt->LocalToParent();
        RectMask* mask = object.GetComponent<RectMask>();
        bool clip = mask && mask->Enabled() && rt;
        // Graphics are emitted before the clip is pushed, so a mask cuts its children but not its
        // own graphics.
        for (size_t i = 0; rt && i < object.ComponentCount(); ++i) {
            auto* graphic = dynamic_cast<Graphic*>(object.ComponentAt(i));
            if (graphic && graphic->Enabled()) DrawGraphic(*graphic, *rt, m);
        }
        if (clip) {
            DrawCommand push;
            push.kind = DrawKind::PushClip;
            push.rect = BoundingBox(Corners(m, rt->LocalRect()), out.screenHeight);
            push.source = object.Name();
            out.commands.push_back(std::move(push));
        }
        for (size_t i = 0; i < object.ChildCount(); ++i) Draw(*object.Child(i), m, false);
        // Testing the same flag as the push keeps clip commands balanced and nested like the tree.
        if (clip) {
            DrawCommand pop;
            pop.kind = DrawKind::PopClip;
            pop.source = object.Name();
            out.commands.push_back(std::move(pop));
        }
    }
};

}  // namespace

void UiRenderer::Build(SceneManager& scenes, DrawList& out) {
    out.screenWidth = Screen::Width();
    // Must be set before the walk, which reads the height to flip y.
    out.screenHeight = Screen::Height();
    Walker walker{out, {}};
    for (Canvas* canvas : RootCanvases(scenes)) walker.Draw(*canvas->Object(), Matrix2D{}, true);
}

}  // namespace engine::ui
