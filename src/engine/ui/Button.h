#pragma once
// A button: a click (finger down and up on it without dragging away) calls
// its onClick listeners while it is interactable, and its onRefusedClick
// listeners while it is live but not interactable (so a screen can answer a
// tap it does not take).
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

class Button : public Selectable {
public:
    UiEvent<> onClick;
    UiEvent<> onRefusedClick;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Button>(*this); }
    void OnPointerClick(const PointerEvent&) override;
    // Calls the listeners as a click would (when interactable).
    void Press();
};

}  // namespace engine::ui
