#pragma once
// A slider: a value between minValue and maxValue, shown by a fill rectangle
// and a handle, set by pressing or dragging along the slider's rectangle
// while interactable. Setting the value by code calls onValueChanged too
// (SetValueWithoutNotify does not).
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    RectTransform* fillRect = nullptr;    // stretched from the start to the value
    RectTransform* handleRect = nullptr;  // placed at the value
    UiEvent<float> onValueChanged;

    float Value() const { return value_; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // 0..1 between minValue and maxValue.
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Slider>(*this); }
    void RemapReferences(const ObjectMap& map) override;
    bool TakesDrags() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnFrame() override;

private:
    float Clamp(float value) const;
    void SetFromPointer(Vector2 position);
    void UpdateVisuals();
    float value_ = 0;
};

}  // namespace engine::ui
