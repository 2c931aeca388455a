#pragma once
// Draws the desktop bridge's current alert as a modal over the whole window:
// a dimmed screen, a box with the title and message, one button. While an
// alert is shown the window hands it the pointer first: presses and moves
// go to the modal only, so nothing beneath can be pressed, and a press and
// release on the button answers the alert. Releases still reach the scene so
// that a finger held down before the alert appeared is let go there.
#include "engine/desktop/DesktopPlatformBridge.h"
#include "engine/ui/DrawList.h"

namespace engine::desktop {

class DesktopAlertView {
public:
    explicit DesktopAlertView(DesktopPlatformBridge& bridge) : bridge_(bridge) {}

    enum class Pointer { Down, Move, Up };
    // A pointer event in window pixels from the bottom-left corner (as touch
    // input takes them). True when the modal took it and the scene must not
    // see it.
    bool OnPointer(Pointer kind, ui::Vector2 bottomUp);
    // Appends the modal's commands for a screen of the given pixel size.
    void AppendCommands(ui::DrawList& list) const;
    // The button's rectangle in window pixels (top-left origin).
    ui::Rect ButtonRect(int screenWidth, int screenHeight) const;

private:
    ui::Rect BoxRect(int screenWidth, int screenHeight) const;
    DesktopPlatformBridge& bridge_;
    bool armed_ = false;  // the pointer went down on the button
};

}  // namespace engine::desktop
