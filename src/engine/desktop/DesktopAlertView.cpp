#include "engine/desktop/DesktopAlertView.h"

#include <cmath>

#include <algorithm>
#include <cctype>

#include "engine/ui/Screen.h"

namespace engine {

namespace {

void AddQuad(DrawList& list, Rect r, Color32 c, const char* source) {
    DrawCommand cmd;
    cmd.kind = DrawKind::Mesh;
    cmd.source = source;
    DrawVertex a{r.x, r.y, c}, b{r.XMax(), r.y, c}, d{r.x, r.YMax(), c}, e{r.XMax(), r.YMax(), c};
    cmd.vertices = {a, b, e, a, e, d};
    list.commands.push_back(std::move(cmd));
}

void AddText(DrawList& list, const std::string& text, Rect r, float size, bool bold, Color32 c) {
    DrawCommand cmd;
    cmd.kind = DrawKind::Text;
    cmd.source = "Alert";
    cmd.text = text;
    cmd.rect = r;
    cmd.fontSize = size;
    cmd.bold = bold;
    cmd.color = c;
    cmd.alignment = TextAlignment::MiddleCenter;
    cmd.wrap = true;
    // Alerts of this game are Persian; right to left unless plainly Latin.
    cmd.rightToLeft = !(text.empty() || (static_cast<unsigned char>(text[0]) < 0x80 && std::isalpha(text[0])));
    list.commands.push_back(std::move(cmd));
}

float FontSize(int screenHeight) { return std::max(16.0f, screenHeight / 36.0f); }

}  // namespace

Rect DesktopAlertView::BoxRect(int w, int h) const {
    float f = FontSize(h);
    float bw = std::min(w * 0.86f, 640.0f);
    // Tall enough for the message: its lines are guessed from its length (a
    // Persian letter is about half the font size wide), as the view has no
    // text measurer.
    int lines = 1;
    if (const DesktopPlatformBridge::Alert* alert = bridge_.CurrentAlert()) {
        size_t letters = 0;
        for (unsigned char c : alert->message) letters += (c & 0xC0) != 0x80;
        float perLine = std::max(1.0f, (bw - 2 * f) / (f * 0.55f));
        lines = std::max(1, int(std::ceil(float(letters) / perLine)));
        for (char c : alert->message) lines += c == '\n';
    }
    float bh = std::min(h * 0.8f, f * (6.4f + 1.3f * float(std::max(2, lines))));
    return Rect{(w - bw) / 2, (h - bh) / 2, bw, bh};
}

Rect DesktopAlertView::ButtonRect(int w, int h) const {
    Rect box = BoxRect(w, h);
    float f = FontSize(h);
    float bw = std::min(box.width * 0.6f, f * 10);
    float bh = f * 2.2f;
    return Rect{box.x + (box.width - bw) / 2, box.YMax() - bh - f * 0.8f, bw, bh};
}

bool DesktopAlertView::OnPointer(Pointer kind, Vector2 p) {
    if (!bridge_.CurrentAlert()) {
        armed_ = false;
        return false;
    }
    Vector2 topDown{p.x, Screen::Height() - p.y};
    bool onButton = ButtonRect(Screen::Width(), Screen::Height()).Contains(topDown);
    switch (kind) {
        case Pointer::Down:
            armed_ = onButton;
            return true;
        case Pointer::Move:
            return true;
        case Pointer::Up:
            if (armed_ && onButton) {
                armed_ = false;
                bridge_.PressAlertButton();
            }
            armed_ = false;
            return false;
    }
    return true;
}

void DesktopAlertView::AppendCommands(DrawList& list) const {
    const DesktopPlatformBridge::Alert* alert = bridge_.CurrentAlert();
    if (!alert) return;
    int w = list.screenWidth > 0 ? list.screenWidth : Screen::Width();
    int h = list.screenHeight > 0 ? list.screenHeight : Screen::Height();
    float f = FontSize(h);
    AddQuad(list, Rect{0, 0, float(w), float(h)}, Color32{0, 0, 0, 170}, "AlertShade");
    Rect box = BoxRect(w, h);
    AddQuad(list, box, Color32{245, 242, 235, 255}, "AlertBox");
    AddText(list, alert->title, Rect{box.x + f, box.y + f * 0.6f, box.width - 2 * f, f * 2}, f * 1.15f, true,
            Color32{30, 30, 40, 255});
    Rect button = ButtonRect(w, h);
    Rect message{box.x + f, box.y + f * 2.8f, box.width - 2 * f, button.y - box.y - f * 3.2f};
    AddText(list, alert->message, message, f, false, Color32{50, 50, 60, 255});
    AddQuad(list, button, Color32{40, 120, 90, 255}, "AlertButton");
    AddText(list, alert->button, button, f, true, Color32{255, 255, 255, 255});
}

}  // namespace engine
