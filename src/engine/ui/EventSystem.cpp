/*
 * Turns touches into pointer callbacks and passes typed text and keys to the focused component.
 * Began picks a press receiver and a drag receiver from the front-most hit and stores them by
 * finger; Moved and Ended use that record until the finger lifts. Receivers and focus are kept as
 * component ids and resolved through Handler at each use. A static pointer, serving, lets one
 * system at a time run Process from OnFrame.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/TextInputTarget.h"
#include "engine/ui/TouchInput.h"

namespace engine::ui {

namespace {
bool Usable(Component* c) { return c && c->IsActiveAndEnabled(); }
}  // namespace

// Gives null for id 0 and for a component that is not found, not active and enabled, or not a
// PointerHandler. Callbacks can change any of these, so callers look the id up again rather than
// keep the pointer.
PointerHandler* EventSystem::Handler(uint64_t id) {
    Component* c = id ? Component::FindById(id) : nullptr;
    if (!Usable(c)) return nullptr;
    return dynamic_cast<PointerHandler*>(c);
}

PointerHandler* EventSystem::Focused() const { return Handler(focused_); }

void EventSystem::SetFocus(Component* component) {
    uint64_t id = component ? component->Id() : 0;
    if (id == focused_) return;
    PointerHandler* old = Handler(focused_);
    // Changed before OnFocusLost runs, so the old element already sees the new focus if it asks.
    focused_ = id;
    if (old) old->OnFocusLost();
}

EventSystem::Finger* EventSystem::FindFinger(int id) {
    for (Finger& f : fingers_) {
        if (f.id == id) return &f;
    }
    return nullptr;
}

void EventSystem::Receivers(Vector2 position, uint64_t& press, uint64_t& drag) {
    press = drag = 0;
    SceneObject* self = Object();
    SceneManager* scenes = self && self->GetScene() ? self->GetScene()->Manager() : nullptr;
    if (!scenes) return;
    std::vector<UiHit> hits = RaycastAll(*scenes, position);
    if (hits.empty()) return;
    // From the front-most hit up through its parents.
    for (SceneObject* o = hits.front().object; o && !(press && drag); o = o->Parent()) {
        for (size_t i = 0; i < o->ComponentCount(); ++i) {
            Component* c = o->ComponentAt(i);
            auto* handler = dynamic_cast<PointerHandler*>(c);
            if (!handler || !Usable(c)) continue;
            // Press and drag are searched for separately: a child may take the press while an
            // ancestor takes the drag. The nearest object wins, then the earlier component on it.
            if (!press && handler->TakesPresses()) press = c->Id();
            if (!drag && handler->TakesDrags()) drag = c->Id();
        }
    }
}

uint64_t EventSystem::PressReceiver(Vector2 position) {
    uint64_t press = 0, drag = 0;
    Receivers(position, press, drag);
    return press;
}

void EventSystem::Began(const Touch& touch) {
    Finger finger;
    finger.id = touch.fingerId;
    finger.pressPosition = touch.position;
    Receivers(touch.position, finger.press, finger.drag);
    PointerEvent e{touch.fingerId, touch.position, touch.position, {}};
    PointerHandler* press = Handler(finger.press);
    // A press moves the focus: to the pressed element if it takes focus, else away.
    bool focusable = press && press->TakesFocus();
    SetFocus(focusable ? Component::FindById(finger.press) : nullptr);
    if (press) press->OnPointerDown(e);
    // Removes any earlier record with this id, so FindFinger has at most one match.
    std::erase_if(fingers_, [&](const Finger& f) { return f.id == touch.fingerId; });
    fingers_.push_back(finger);
}

void EventSystem::Moved(const Touch& touch) {
    Finger* finger = FindFinger(touch.fingerId);
    if (!finger) return;
    PointerEvent e{touch.fingerId, touch.position, finger->pressPosition, touch.deltaPosition};
    if (!finger->dragging) {
        Vector2 moved = touch.position - finger->pressPosition;
        // With a threshold of 10, a move of (6, 8) has length 10 and starts the drag; (6, 7) does
        // not.
        if (std::hypot(moved.x, moved.y) < dragThreshold) return;
        PointerHandler* drag = Handler(finger->drag);
        if (!drag) return;
        finger->dragging = true;
        drag->OnBeginDrag(e);
    }
    // The move that starts a drag also delivers OnDrag, after a fresh lookup because OnBeginDrag
    // may have disabled the receiver.
    if (PointerHandler* drag = Handler(finger->drag)) drag->OnDrag(e);
}

void EventSystem::Ended(const Touch& touch, bool canceled) {
    Finger* finger = FindFinger(touch.fingerId);
    if (!finger) return;
    // Copied because the erase below invalidates the pointer, while the callbacks still need the
    // record.
    Finger f = *finger;
    std::erase_if(fingers_, [&](const Finger& x) { return x.id == f.id; });
    PointerEvent e{touch.fingerId, touch.position, f.pressPosition, touch.deltaPosition};
    PointerHandler* press = Handler(f.press);
    if (press) press->OnPointerUp(e);
    // A slider is its own drag receiver: its drag does not cancel its click.
    bool clickAllowed = !canceled && (!f.dragging || f.drag == f.press);
    // A click needs the release to land on the same press receiver as the touch did. The hit test
    // runs after OnPointerUp, so it sees what that callback changed.
    if (press && clickAllowed && PressReceiver(touch.position) == f.press) {
        if (PointerHandler* still = Handler(f.press)) still->OnPointerClick(e);
    }
    if (f.dragging) {
        if (PointerHandler* drag = Handler(f.drag)) drag->OnEndDrag(e);
    }
}

void EventSystem::DeliverText() {
    TouchInput& in = input ? *input : TouchInput::Global();
    auto* target = dynamic_cast<TextInputTarget*>(Focused());
    if (!target) return;
    if (!in.TypedText().empty()) target->OnTextTyped(in.TypedText());
    for (EditKey key : in.Keys()) {
        if (dynamic_cast<TextInputTarget*>(Focused()) != target) break;  // a key may end the edit
        target->OnKey(key);
    }
}

void EventSystem::Process() {
    TouchInput& in = input ? *input : TouchInput::Global();
    for (const Touch& touch : in.Touches()) {
        switch (touch.phase) {
            case TouchPhase::Began: Began(touch); break;
            case TouchPhase::Moved: Moved(touch); break;
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended: Ended(touch, false); break;
            case TouchPhase::Canceled: Ended(touch, true); break;
        }
    }
    // Comes after the touches, so text typed in the frame of a tap goes to the element that tap
    // focused.
    DeliverText();
}

namespace {
// Several event systems (one per scene plus a persistent one) must not deliver
// the same input twice: the first one enabled serves until it goes.
EventSystem* serving = nullptr;
}  // namespace

void EventSystem::OnEnabled() {
    if (!serving) serving = this;
}

void EventSystem::OnDisabled() {
    if (serving == this) serving = nullptr;
    // Forgets touches in progress; their later moves and ends find no record and are ignored.
    fingers_.clear();
}

void EventSystem::OnFrame() {
    // Takes over once the serving system has been disabled: the first enabled one to reach its
    // frame claims the role.
    if (!serving) serving = this;
    if (serving != this) return;
    Process();
}

}  // namespace engine::ui
