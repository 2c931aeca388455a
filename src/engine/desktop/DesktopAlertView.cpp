/*
 * Lays out, paints and answers one alert box, working out its geometry anew on each call from the
 * screen size and the bridge's current alert. Hit testing and drawing both use ButtonRect, so the
 * area that reacts matches the drawn button when their screen sizes agree. Between calls the view
 * remembers only whether a press began on the button.
 */
#include "engine/desktop/DesktopAlertView.h"

#include <cmath>

#include <algorithm>
#include <cctype>

#include "engine/ui/Screen.h"

namespace engine::desktop {

namespace {

void AddQuad(ui::DrawList& list, ui::Rect r, ui::Color32 c, const char* source) {
    ui::DrawCommand cmd;
    cmd.kind = ui::DrawKind::Mesh;
    cmd.source = source;
    ui::DrawVertex a{r.x, r.y, c}, b{r.XMax(), r.y, c}, d{r.x, r.YMax(), c}, e{r.XMax(), r.YMax(), c};
    cmd.vertices = {a, b, e, a, e, d};
    list.commands.push_back(std::move(cmd));
}

// The first byte alone decides the direction: "OK" runs left to right, while "3 OK" runs right to
// left, as does Persian, whose UTF-8 bytes are 0x80 or above.
void AddText(ui::DrawList& list, const std::string& text, ui::Rect r, float size, bool bold, ui::Color32 c) {
    ui::DrawCommand cmd;
    cmd.kind = ui::DrawKind::Text;
    cmd.source = "Alert";
    cmd.text = text;
    cmd.rect = r;
    cmd.fontSize = size;
    cmd.bold = bold;
    cmd.color = c;
    cmd.alignment = ui::TextAlignment::MiddleCenter;
    cmd.wrap = true;
    // Alerts of this game are Persian; right to left unless plainly Latin.
    cmd.rightToLeft = !(text.empty() || (static_cast<unsigned char>(text[0]) < 0x80 && std::isalpha(text[0])));
    list.commands.push_back(std::move(cmd));
}

float FontSize(int screenHeight) { return std::max(16.0f, screenHeight / 36.0f); }

}  // namespace

ui::Rect DesktopAlertView::BoxRect(int w, int h) const {
    float f = FontSize(h);
    float bw = std::min(w * 0.86f, 640.0f);
    // Tall enough for the message: its lines are guessed from its length (a
    // Persian letter is about half the font size wide), as the view has no
    // text measurer.
    int lines = 1;
    if (const DesktopPlatformBridge::Alert* alert = bridge_.CurrentAlert()) {
        size_t letters = 0;
        // Skips UTF-8 continuation bytes, so a two-byte Persian letter counts once.
        for (unsigned char c : alert->message) letters += (c & 0xC0) != 0x80;
        // At 1920x1080, f is 30 and bw is 640: 580 / 16.5 gives about 35 letters a line, so 80
        // letters make 3 lines. The floor of 1 keeps a very narrow window from dividing by zero or
        // less.
        float perLine = std::max(1.0f, (bw - 2 * f) / (f * 0.55f));
        lines = std::max(1, int(std::ceil(float(letters) / perLine)));
        for (char c : alert->message) lines += c == '\n';
    }
    // Title, button and gaps leave the message 1.3 f per line plus 0.2 f, unless the cap of 80% of
    // the height cuts in. Three lines at f = 30 give 309 pixels.
    float bh = std::min(h * 0.8f, f * (6.4f + 1.3f * float(std::max(2, lines))));
    return ui::Rect{(w - bw) / 2, (h - bh) / 2, bw, bh};
}

ui::Rect DesktopAlertView::ButtonRect(int w, int h) const {
    ui::Rect box = BoxRect(w, h);
    float f = FontSize(h);
    float bw = std::min(box.width * 0.6f, f * 10);
    float bh = f * 2.2f;
    return ui::Rect{box.x + (box.width - bw) / 2, box.YMax() - bh - f * 0.8f, bw, bh};
}

bool DesktopAlertView::OnPointer(Pointer kind, ui::Vector2 p) {
    if (!bridge_.CurrentAlert()) {
        // A press left over from an alert that has gone must not count for the next one.
        armed_ = false;
        return false;
    }
    ui::Vector2 topDown{p.x, ui::Screen::Height() - p.y};
    bool onButton = ButtonRect(ui::Screen::Width(), ui::Screen::Height()).Contains(topDown);
    switch (kind) {
        case Pointer::Down:
            armed_ = onButton;
            return true;
        // armed_ stays as it is, so sliding off the button and back before the release still
        // counts.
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

void DesktopAlertView::AppendCommands(ui::DrawList& list) const {
    const DesktopPlatformBridge::Alert* alert = bridge_.CurrentAlert();
    if (!alert) return;
    int w = list.screenWidth > 0 ? list.screenWidth : ui::Screen::Width();
    int h = list.screenHeight > 0 ? list.screenHeight : ui::Screen::Height();
    float f = FontSize(h);
    AddQuad(list, ui::Rect{0, 0, float(w), float(h)}, ui::Color32{0, 0, 0, 170}, "AlertShade");
    ui::Rect box = BoxRect(w, h);
    AddQuad(list, box, ui::Color32{245, 242, 235, 255}, "AlertBox");
    AddText(list, alert->title, ui::Rect{box.x + f, box.y + f * 0.6f, box.width - 2 * f, f * 2}, f * 1.15f, true,
            ui::Color32{30, 30, 40, 255});
    ui::Rect button = ButtonRect(w, h);
    // Starts 2.8 f below the box top, past the title that ends at 2.6 f, and stops 0.4 f above the
    // button.
    ui::Rect message{box.x + f, box.y + f * 2.8f, box.width - 2 * f, button.y - box.y - f * 3.2f};
    AddText(list, alert->message, message, f, false, ui::Color32{50, 50, 60, 255});
    AddQuad(list, button, ui::Color32{40, 120, 90, 255}, "AlertButton");
    AddText(list, alert->button, button, f, true, ui::Color32{255, 255, 255, 255});
}

}  // namespace engine::desktop
