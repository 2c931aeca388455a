#pragma once
// Implemented by UI components that react to fingers. The EventSystem finds
// the receiver of a press by going up from the front-most hit to the first
// component that takes presses (so a button's label passes its press to the
// button), and the receiver of a drag the same way.
#include "engine/ui/UiTypes.h"

namespace engine::ui {

struct PointerEvent {
    int fingerId = 0;
    Vector2 position;       // window pixels, y up
    Vector2 pressPosition;  // where the finger went down
    Vector2 delta;          // movement since the last frame
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool TakesPresses() const { return false; }
    virtual bool TakesDrags() const { return false; }
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    // Up over the element it went down on, without a drag in between.
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}
    // Focus (text inputs): gained by a press on the element, lost by a press elsewhere.
    virtual bool TakesFocus() const { return false; }
    virtual void OnFocusLost() {}
};

}  // namespace engine::ui
