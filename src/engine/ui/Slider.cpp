/*
 * Keeps a value within its bounds and shows it by moving the anchors of the fill and handle. A
 * pointer position becomes a fraction of the slider's own rectangle, then a value through
 * SetNormalizedValue() and SetValue(), which redraws and notifies only on a change.
 * UpdateVisuals() goes the other way, from value to anchors, and also runs every frame.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

float Slider::Clamp(float value) const {
    // std::clamp needs ordered bounds, so minValue may be the larger one.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    float v = std::clamp(value, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValueWithoutNotify(float value) {
    value_ = Clamp(value);
    UpdateVisuals();
}

void Slider::SetValue(float value) {
    float v = Clamp(value);
    // Compared after clamping and rounding, so a drag within one whole step raises no event.
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    onValueChanged.Invoke(value_);
}

float Slider::NormalizedValue() const {
    // Avoids dividing by zero when the range is empty.
    if (maxValue == minValue) return 0;
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float normalized) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(normalized, 0.0f, 1.0f));
}

void Slider::RemapReferences(const ObjectMap& map) {
    Selectable::RemapReferences(map);
    fillRect = map.Map(fillRect);
    handleRect = map.Map(handleRect);
}

void Slider::SetFromPointer(Vector2 position) {
    if (!IsInteractable()) return;
    RectTransform* rt = RectTransform::Of(Object());
    Vector2 local;
    if (!rt || !rt->ScreenToLocal(position, local)) return;
    Rect r = rt->LocalRect();
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    // With a 200 wide centred rectangle, r.x is -100, so local.x = -50 gives 0.25, or 0.75 after
    // the flip for RightToLeft. Points past the ends are clamped in SetNormalizedValue().
    float t = horizontal ? (r.width > 0 ? (local.x - r.x) / r.width : 0) : (r.height > 0 ? (local.y - r.y) / r.height : 0);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    SetFromPointer(e.position);
}

// Uses the absolute position rather than the delta, so the value follows the finger without drift.
void Slider::OnDrag(const PointerEvent& e) { SetFromPointer(e.position); }

void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = horizontal ? 0 : 1;
    auto set = [axis](Vector2& v, float value) { (axis == 0 ? v.x : v.y) = value; };
    // Anchors are fractions of the parent, so the fill resizes with it. TopToBottom at t = 0.3
    // spans y 0.7 to 1, and the other axis is set to full.
    if (fillRect) {
        set(fillRect->anchorMin, reversed ? 1 - t : 0);
        set(fillRect->anchorMax, reversed ? 1 : t);
        if (axis == 0) {
            fillRect->anchorMin.y = 0;
            fillRect->anchorMax.y = 1;
        } else {
            fillRect->anchorMin.x = 0;
            fillRect->anchorMax.x = 1;
        }
    }
    if (handleRect) {
        // Both anchors meet at one point, so the handle keeps its size along the axis; its cross
        // axis is left alone.
        float at = reversed ? 1 - t : t;
        set(handleRect->anchorMin, at);
        set(handleRect->anchorMax, at);
    }
}

void Slider::OnFrame() {
    Selectable::OnFrame();
    UpdateVisuals();
}

}  // namespace engine::ui
