#pragma once
// Delivers this frame's touches (TouchInput) to the UI of the loaded scenes:
// presses, clicks and drags to PointerHandler components, typed text and keys
// to the focused one. One per process is enough; put it on a persistent
// object or in every scene. Runs in the Update phase with the other objects.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/PointerHandler.h"

namespace engine::ui {

class TouchInput;

class EventSystem : public CopyableComponent<EventSystem> {
public:
    // Pixels a finger must move before a press becomes a drag.
    float dragThreshold = 10;
    // The input read each frame; the process-wide one by default.
    TouchInput* input = nullptr;

    // The focused element (a text input), or nullptr.
    PointerHandler* Focused() const;
    void SetFocus(Component* component);

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;

    // Processes one frame of input at once (the per-frame work; tests use it).
    void Process();

private:
    struct Finger {
        int id = 0;
        Vector2 pressPosition;
        uint64_t press = 0;  // component ids, 0 = none
        uint64_t drag = 0;
        bool dragging = false;
    };
    Finger* FindFinger(int id);
    // The receivers of a press and of a drag at the point (component ids, 0 = none).
    void Receivers(Vector2 position, uint64_t& press, uint64_t& drag);
    uint64_t PressReceiver(Vector2 position);
    static PointerHandler* Handler(uint64_t id);
    void Began(const struct Touch& touch);
    void Moved(const struct Touch& touch);
    void Ended(const struct Touch& touch, bool canceled);
    void DeliverText();

    std::vector<Finger> fingers_;
    uint64_t focused_ = 0;
};

}  // namespace engine::ui
