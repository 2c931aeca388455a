#include "engine/ui/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DebugGui.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTree.h"

namespace engine {

namespace {

// Window pixels with y up -> draw coordinates with y down.
Vector2 Flip(Vector2 p, int screenHeight) { return {p.x, static_cast<float>(screenHeight) - p.y}; }

Rect BoundingBox(const std::array<Vector2, 4>& corners, int screenHeight) {
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vector2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, static_cast<float>(screenHeight) - maxY, maxX - minX, maxY - minY};
}

struct Walker {
    DrawList& out;
    std::vector<UIVertex> mesh;

    void DrawGraphic(Graphic& graphic, RectTransform& rt) {
        if (auto* text = dynamic_cast<Text*>(&graphic)) {
            if (text->text.empty()) return;
            Matrix2D m = rt.LocalToScreen();
            DrawCommand cmd;
            cmd.kind = DrawKind::Text;
            cmd.text = text->text;
            cmd.fontSize = text->fontSize * std::sqrt(std::fabs(m.Determinant()));
            cmd.color = ToColor32(Multiply(text->color, text->tint));
            cmd.alignment = text->alignment;
            cmd.rightToLeft = text->RightToLeft();
            cmd.wrap = text->wrap;
            cmd.bold = text->bold;
            cmd.rect = BoundingBox(rt.ScreenCorners(), out.screenHeight);
            cmd.source = graphic.Object()->Name();
            out.commands.push_back(std::move(cmd));
            return;
        }
        graphic.BuildMesh(mesh);
        if (mesh.empty()) return;
        Matrix2D m = rt.LocalToScreen();
        DrawCommand cmd;
        cmd.kind = DrawKind::Mesh;
        if (auto* image = dynamic_cast<Image*>(&graphic)) cmd.texture = image->sprite.texture;
        cmd.vertices.reserve(mesh.size());
        for (const UIVertex& v : mesh) {
            Vector2 p = Flip(m.Apply(v.position), out.screenHeight);
            cmd.vertices.push_back(DrawVertex{p.x, p.y, v.color, v.uv.x, v.uv.y});
        }
        cmd.source = graphic.Object()->Name();
        out.commands.push_back(std::move(cmd));
    }

    void Draw(SceneObject& object) {
        if (!object.ActiveSelf()) return;
        RectTransform* rt = object.GetComponent<RectTransform>();
        RectMask* mask = object.GetComponent<RectMask>();
        bool clip = mask && mask->Enabled() && rt;
        for (size_t i = 0; rt && i < object.ComponentCount(); ++i) {
            auto* graphic = dynamic_cast<Graphic*>(object.ComponentAt(i));
            if (graphic && graphic->Enabled()) DrawGraphic(*graphic, *rt);
        }
        if (clip) {
            DrawCommand push;
            push.kind = DrawKind::PushClip;
            push.rect = BoundingBox(rt->ScreenCorners(), out.screenHeight);
            push.source = object.Name();
            out.commands.push_back(std::move(push));
        }
        for (size_t i = 0; i < object.ChildCount(); ++i) Draw(*object.Child(i));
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
    out.screenHeight = Screen::Height();
    Walker walker{out, {}};
    for (Canvas* canvas : RootCanvases(scenes)) walker.Draw(*canvas->Object());
    DebugGui::Global().AppendCommands(out);
}

}  // namespace engine
