#pragma once
// An immediate-mode debug GUI for developer tools: code calls Box, Label and
// Button every frame (from OnFrame); the calls of a frame become draw
// commands over the UI. Rectangles are window pixels from the TOP-left
// corner, y down, as is usual for such GUIs. Button answers true on the frame
// a finger is released inside it.
#include <string>
#include <vector>

#include "engine/ui/DrawList.h"

namespace engine {

class DebugGui {
public:
    static DebugGui& Global();

    float fontSize = 16;
    Color boxColor{0, 0, 0, 0.6f};
    Color buttonColor{0.25f, 0.25f, 0.3f, 0.9f};
    Color textColor{1, 1, 1, 1};

    void Box(Rect rect, const std::string& text);
    void Label(Rect rect, const std::string& text);
    bool Button(Rect rect, const std::string& text);

    // Appends this frame's commands (UiRenderer calls it).
    void AppendCommands(DrawList& out) const;
    // The commands of the current frame (tests).
    const std::vector<DrawCommand>& Commands() const { return commands_; }
    void Clear() { commands_.clear(); }

private:
    // Drops the previous frame's commands on the first call of a new frame.
    void Prepare();
    void AddRect(Rect rect, Color color);
    void AddText(Rect rect, const std::string& text, TextAlignment alignment);
    std::vector<DrawCommand> commands_;
    uint64_t frame_ = 0;
};

}  // namespace engine
