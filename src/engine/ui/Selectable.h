#pragma once
// Shared part of the elements a finger can use (buttons, sliders, inputs):
// the interactable flag and the tint of the target graphic by state.
#include <string>

#include "engine/Component.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

class Graphic;

class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    // Tinted by state; not owned.
    Graphic* targetGraphic = nullptr;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // The name of the operation this control starts (such as
    // "LoginToSavedAccount"), set by scene data; the scripted player taps a
    // control by this name. Empty for controls that name none.
    std::string operation;

    // Interactable, enabled and live.
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    bool IsPressed() const { return pressed_; }

    bool TakesPresses() const override { return true; }
    void OnPointerDown(const PointerEvent&) override { pressed_ = true; }
    void OnPointerUp(const PointerEvent&) override { pressed_ = false; }
    void OnFrame() override;
    void OnDisabled() override { pressed_ = false; }
    void RemapReferences(const ObjectMap& map) override;

protected:
    Selectable() = default;
    Selectable(const Selectable& other);

private:
    bool pressed_ = false;
};

}  // namespace engine::ui
