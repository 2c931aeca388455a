#pragma once
// A button: a click (finger down and up on it without dragging away) calls
// its onClick listeners while it is interactable.
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

class Button : public Selectable {
public:
    UiEvent<> onClick;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Button>(*this); }
    void OnPointerClick(const PointerEvent&) override;
    // Calls the listeners as a click would (when interactable).
    void Press();
};

}  // namespace engine::ui
