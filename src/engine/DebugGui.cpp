/*
 * Stacks debug controls in a column and hands each finished rectangle to a drawing call that a
 * derived class supplies. BeginBox sets the column and its cursor, each control moves the cursor
 * down, and EndBox returns to the column at the screen's corner. The recording class stores those
 * calls for searching and answers buttons from queued presses.
 */
#include "engine/DebugGui.h"

#include <algorithm>

namespace engine {

void DebugGui::BeginBox(const GuiRect& rect) {
    DrawBox(rect, fontSize_);
    inBox_ = true;
    // A box at x 10 and 100 wide gives a column at x 14, 92 wide.
    area_ = {rect.x + kPadding, rect.y + kPadding, std::max(0.0f, rect.width - 2 * kPadding),
             std::max(0.0f, rect.height - 2 * kPadding)};
    cursorY_ = area_.y;
}

void DebugGui::EndBox() {
    inBox_ = false;
    area_ = {0, 0, 300, 0};
    cursorY_ = 0;
}

GuiRect DebugGui::NextRect(float height) {
    GuiRect r{area_.x, cursorY_, area_.width, std::max(0.0f, height)};
    // At font size 12 a label is 20 tall and the next control starts 22 lower.
    cursorY_ += r.height + kGap;
    return r;
}

void DebugGui::Label(const std::string& text) {
    DrawLabel(NextRect(static_cast<float>(fontSize_) + kLabelExtra), text, fontSize_);
}

void DebugGui::Space(float pixels) {
    GuiRect r{area_.x, cursorY_, area_.width, std::max(0.0f, pixels)};
    // No gap is added, so the space is exactly the pixels asked for.
    cursorY_ += r.height;
    DrawSpace(r);
}

bool DebugGui::Button(const std::string& text, float height) {
    return DrawButton(NextRect(height), text, fontSize_);
}

const RecordingDebugGui::Call* RecordingDebugGui::Find(Kind kind, const std::string& text) const {
    for (const Call& c : calls_)
        if (c.kind == kind && c.text == text) return &c;
    return nullptr;
}

void RecordingDebugGui::DrawBox(const GuiRect& rect, int fontSize) {
    calls_.push_back({Kind::Box, rect, "", fontSize});
}

void RecordingDebugGui::DrawLabel(const GuiRect& rect, const std::string& text, int fontSize) {
    calls_.push_back({Kind::Label, rect, text, fontSize});
}

bool RecordingDebugGui::DrawButton(const GuiRect& rect, const std::string& text, int fontSize) {
    calls_.push_back({Kind::Button, rect, text, fontSize});
    auto it = std::find(presses_.begin(), presses_.end(), text);
    if (it == presses_.end()) return false;
    // One entry goes per click, so a text queued twice answers two draws.
    presses_.erase(it);
    return true;
}

void RecordingDebugGui::DrawSpace(const GuiRect& rect) { calls_.push_back({Kind::Space, rect, "", 0}); }

}  // namespace engine
