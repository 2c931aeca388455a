/*
 * Sets the target graphic's tint from the control's state on each frame.
 */
#include "engine/ui/Selectable.h"

#include "engine/ObjectMap.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

// The pressed state is not copied, so a copy made during a press starts released.
Selectable::Selectable(const Selectable& other)
    : Component(other),
      PointerHandler(other),
      interactable(other.interactable),
      targetGraphic(other.targetGraphic),
      normalColor(other.normalColor),
      pressedColor(other.pressedColor),
      disabledColor(other.disabledColor) {}

void Selectable::OnFrame() {
    if (!targetGraphic) return;
    // Disabled wins over pressed.
    targetGraphic->tint = !interactable ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Selectable::RemapReferences(const ObjectMap& map) { targetGraphic = map.Map(targetGraphic); }

}  // namespace engine::ui
