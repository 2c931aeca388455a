/*
 * Routes a click to onClick or onRefusedClick; Press repeats the interactable check for direct
 * callers.
 */
#include "engine/ui/Button.h"

namespace engine::ui {

void Button::OnPointerClick(const PointerEvent&) {
    if (!IsInteractable()) {
        if (IsActiveAndEnabled()) onRefusedClick.Invoke();
        return;
    }
    Press();
}

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace engine::ui
