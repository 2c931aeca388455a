#pragma once
// The debug GUI drawn in the window: boxes and buttons as coloured rectangles,
// labels as text, all appended to a DrawList that the window draws after the
// scene's UI. A button is clicked when the pointer went down and came up
// inside its rectangle; BeginFrame reads this frame's touches for that.
#include <vector>

#include "engine/DebugGui.h"
#include "engine/ui/DrawList.h"

namespace engine::sdl {

class WindowDebugGui : public DebugGui {
public:
    // Reads this frame's touches (TouchInput::Global) and clears the commands
    // of the previous frame. Call once per frame before the GUI code runs.
    void BeginFrame();
    // The commands drawn since BeginFrame, to append to the frame's list.
    const std::vector<ui::DrawCommand>& Commands() const { return commands_; }

protected:
    void DrawBox(const GuiRect& rect, int fontSize) override;
    void DrawLabel(const GuiRect& rect, const std::string& text, int fontSize) override;
    bool DrawButton(const GuiRect& rect, const std::string& text, int fontSize) override;

private:
    void AddRect(const GuiRect& rect, ui::Color32 colour);
    // Touch positions are from the bottom; the GUI's rectangles from the top.
    static bool Inside(const GuiRect& rect, ui::Vector2 bottomUp);

    std::vector<ui::DrawCommand> commands_;
    bool pressed_ = false;
    ui::Vector2 pressAt_;
    std::vector<std::pair<ui::Vector2, ui::Vector2>> clicks_;  // press, release of this frame
};

}  // namespace engine::sdl
