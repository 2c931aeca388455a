/*
 * Turns immediate-mode calls into draw commands held until a later frame's first call clears them.
 * Box, Label and Button each call Prepare, then append a background, text or both, so call order
 * is drawing order. Button also checks this frame's touches, and AppendCommands copies the result
 * into the renderer's list.
 */
#include "engine/ui/DebugGui.h"

#include "engine/SceneManager.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchInput.h"

namespace engine {

DebugGui& DebugGui::Global() {
    static DebugGui gui;
    return gui;
}

void DebugGui::Prepare() {
    SceneManager* scenes = SceneManager::Current();
    uint64_t frame = scenes ? scenes->Loop().Time().frameCount : 0;
    // Without a running scene manager every call looks like the same frame:
    // the bound keeps a tool that never renders from growing without end.
    if (frame != frame_ || commands_.size() > 10000) {
        commands_.clear();
        frame_ = frame;
    }
}

void DebugGui::AddRect(Rect r, Color color) {
    DrawCommand cmd;
    cmd.kind = DrawKind::Mesh;
    Color32 c = ToColor32(color);
    DrawVertex tl{r.x, r.y, c, 0, 0}, tr{r.XMax(), r.y, c, 1, 0}, br{r.XMax(), r.YMax(), c, 1, 1},
        bl{r.x, r.YMax(), c, 0, 1};
    // Two triangles share the diagonal from top left to bottom right, as a Mesh command needs a
    // triangle list.
    cmd.vertices = {tl, tr, br, tl, br, bl};
    cmd.source = "debug-gui";
    commands_.push_back(std::move(cmd));
}

void DebugGui::AddText(Rect r, const std::string& text, TextAlignment alignment) {
    if (text.empty()) return;
    DrawCommand cmd;
    cmd.kind = DrawKind::Text;
    cmd.text = text;
    cmd.fontSize = fontSize;
    cmd.color = ToColor32(textColor);
    cmd.alignment = alignment;
    cmd.rightToLeft = StartsRightToLeft(text);
    cmd.wrap = true;
    cmd.rect = r;
    cmd.source = "debug-gui";
    commands_.push_back(std::move(cmd));
}

void DebugGui::Box(Rect rect, const std::string& text) {
    // Must come before anything is added: on a new frame it would otherwise clear the rectangle
    // just appended.
    Prepare();
    AddRect(rect, boxColor);
    AddText(rect, text, TextAlignment::UpperCenter);
}

void DebugGui::Label(Rect rect, const std::string& text) {
    Prepare();
    AddText(rect, text, TextAlignment::UpperLeft);
}

bool DebugGui::Button(Rect rect, const std::string& text) {
    Prepare();
    AddRect(rect, buttonColor);
    AddText(rect, text, TextAlignment::MiddleCenter);
    for (const Touch& t : TouchInput::Global().Touches()) {
        // Only a release counts, so a held finger does not answer true on every frame.
        if (t.phase != TouchPhase::Ended) continue;
        // Touches are y up from the bottom; the rectangle is y down from the top.
        Vector2 p{t.position.x, static_cast<float>(Screen::Height()) - t.position.y};
        // In a window 600 pixels high, a touch at y 580 becomes 20 from the top, inside a
        // rectangle spanning 10 to 30. Points on the edges count as inside.
        if (p.x >= rect.x && p.x <= rect.XMax() && p.y >= rect.y && p.y <= rect.YMax()) return true;
    }
    return false;
}

void DebugGui::AppendCommands(DrawList& out) const {
    out.commands.insert(out.commands.end(), commands_.begin(), commands_.end());
}

}  // namespace engine
