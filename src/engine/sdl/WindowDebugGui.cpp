/*
 * Collects the debug GUI's boxes, labels and buttons as draw commands and works out button clicks
 * from the mouse finger. BeginFrame has to run before the drawing calls: it empties the list and
 * turns touches into press and release pairs, which DrawButton tests against its rectangle. The
 * pending press is kept across frames, since the release usually comes in a later one.
 */
#include "engine/sdl/WindowDebugGui.h"

#include "engine/sdl/BidiText.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TouchInput.h"

namespace engine::sdl {

void WindowDebugGui::BeginFrame() {
    commands_.clear();
    clicks_.clear();
    for (const ui::Touch& t : ui::TouchInput::Global().Touches()) {
        if (t.fingerId != ui::TouchInput::MouseFinger) continue;
        if (t.phase == ui::TouchPhase::Began) {
            pressed_ = true;
            pressAt_ = t.position;
        } else if (t.phase == ui::TouchPhase::Ended && pressed_) {
            // Both ends are stored, so a press on one button released over another clicks neither.
            clicks_.push_back({pressAt_, t.position});
            pressed_ = false;
        } else if (t.phase == ui::TouchPhase::Canceled) {
            // Forgets the press, so a later end without a new press makes no click.
            pressed_ = false;
        }
    }
}

bool WindowDebugGui::Inside(const GuiRect& r, ui::Vector2 p) {
    // On a screen 960 high a touch at y 900 is 60 from the top. Points on the edges count as
    // inside.
    float y = ui::Screen::Height() - p.y;
    return p.x >= r.x && p.x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

void WindowDebugGui::AddRect(const GuiRect& r, ui::Color32 c) {
    ui::DrawCommand cmd;
    cmd.kind = ui::DrawKind::Mesh;
    cmd.source = "DebugGui";
    ui::DrawVertex a{r.x, r.y, c}, b{r.x + r.width, r.y, c}, d{r.x, r.y + r.height, c},
        e{r.x + r.width, r.y + r.height, c};
    // Two triangles sharing the diagonal from a (top left) to e (bottom right).
    cmd.vertices = {a, b, e, a, e, d};
    commands_.push_back(std::move(cmd));
}

void WindowDebugGui::DrawBox(const GuiRect& rect, int) { AddRect(rect, ui::Color32{20, 20, 28, 200}); }

void WindowDebugGui::DrawLabel(const GuiRect& rect, const std::string& text, int fontSize) {
    ui::DrawCommand cmd;
    cmd.kind = ui::DrawKind::Text;
    cmd.source = "DebugGui";
    cmd.text = text;
    cmd.fontSize = float(fontSize);
    cmd.color = ui::Color32{235, 235, 235, 255};
    // The text decides its own direction, so a Persian label sits against the right edge of its
    // rectangle.
    cmd.rightToLeft = BidiText::StartsRightToLeft(text);
    cmd.alignment = cmd.rightToLeft ? ui::TextAlignment::MiddleRight : ui::TextAlignment::MiddleLeft;
    cmd.wrap = false;
    cmd.rect = ui::Rect{rect.x, rect.y, rect.width, rect.height};
    commands_.push_back(std::move(cmd));
}

bool WindowDebugGui::DrawButton(const GuiRect& rect, const std::string& text, int fontSize) {
    bool hover = Inside(rect, ui::TouchInput::Global().PointerPosition());
    AddRect(rect, hover ? ui::Color32{90, 90, 120, 230} : ui::Color32{60, 60, 80, 230});
    ui::DrawCommand cmd;
    cmd.kind = ui::DrawKind::Text;
    cmd.source = "DebugGui";
    cmd.text = text;
    cmd.fontSize = float(fontSize);
    cmd.color = ui::Color32{255, 255, 255, 255};
    cmd.rightToLeft = BidiText::StartsRightToLeft(text);
    cmd.alignment = ui::TextAlignment::MiddleCenter;
    cmd.wrap = false;
    cmd.rect = ui::Rect{rect.x, rect.y, rect.width, rect.height};
    commands_.push_back(std::move(cmd));
    // True only in the frame of the release, because BeginFrame clears clicks_.
    for (const auto& click : clicks_)
        if (Inside(rect, click.first) && Inside(rect, click.second)) return true;
    return false;
}

}  // namespace engine::sdl
