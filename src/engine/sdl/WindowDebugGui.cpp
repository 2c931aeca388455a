#include "engine/sdl/WindowDebugGui.h"

#include "engine/sdl/BidiText.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TouchInput.h"

namespace engine {

void WindowDebugGui::BeginFrame() {
    commands_.clear();
    clicks_.clear();
    for (const Touch& t : TouchInput::Global().Touches()) {
        if (t.fingerId != TouchInput::MouseFinger) continue;
        if (t.phase == TouchPhase::Began) {
            pressed_ = true;
            pressAt_ = t.position;
        } else if (t.phase == TouchPhase::Ended && pressed_) {
            clicks_.push_back({pressAt_, t.position});
            pressed_ = false;
        } else if (t.phase == TouchPhase::Canceled) {
            pressed_ = false;
        }
    }
}

bool WindowDebugGui::Inside(const GuiRect& r, Vector2 p) {
    float y = Screen::Height() - p.y;
    return p.x >= r.x && p.x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

void WindowDebugGui::AddRect(const GuiRect& r, Color32 c) {
    DrawCommand cmd;
    cmd.kind = DrawKind::Mesh;
    cmd.source = "DebugGui";
    DrawVertex a{r.x, r.y, c}, b{r.x + r.width, r.y, c}, d{r.x, r.y + r.height, c},
        e{r.x + r.width, r.y + r.height, c};
    cmd.vertices = {a, b, e, a, e, d};
    commands_.push_back(std::move(cmd));
}

void WindowDebugGui::DrawBox(const GuiRect& rect, int) { AddRect(rect, Color32{20, 20, 28, 200}); }

void WindowDebugGui::DrawLabel(const GuiRect& rect, const std::string& text, int fontSize) {
    DrawCommand cmd;
    cmd.kind = DrawKind::Text;
    cmd.source = "DebugGui";
    cmd.text = text;
    cmd.fontSize = float(fontSize);
    cmd.color = Color32{235, 235, 235, 255};
    cmd.rightToLeft = BidiText::StartsRightToLeft(text);
    cmd.alignment = cmd.rightToLeft ? TextAlignment::MiddleRight : TextAlignment::MiddleLeft;
    cmd.wrap = false;
    cmd.rect = Rect{rect.x, rect.y, rect.width, rect.height};
    commands_.push_back(std::move(cmd));
}

bool WindowDebugGui::DrawButton(const GuiRect& rect, const std::string& text, int fontSize) {
    bool hover = Inside(rect, TouchInput::Global().PointerPosition());
    AddRect(rect, hover ? Color32{90, 90, 120, 230} : Color32{60, 60, 80, 230});
    DrawCommand cmd;
    cmd.kind = DrawKind::Text;
    cmd.source = "DebugGui";
    cmd.text = text;
    cmd.fontSize = float(fontSize);
    cmd.color = Color32{255, 255, 255, 255};
    cmd.rightToLeft = BidiText::StartsRightToLeft(text);
    cmd.alignment = TextAlignment::MiddleCenter;
    cmd.wrap = false;
    cmd.rect = Rect{rect.x, rect.y, rect.width, rect.height};
    commands_.push_back(std::move(cmd));
    for (const auto& click : clicks_)
        if (Inside(rect, click.first) && Inside(rect, click.second)) return true;
    return false;
}

}  // namespace engine
