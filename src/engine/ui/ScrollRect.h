#pragma once
// A scrolling list: dragging inside the viewport moves the content along the
// axes that scroll (horizontal, vertical), kept so that the content covers the
// viewport (content smaller than the viewport stays at its top-left). The
// viewport is the object's own rectangle unless set; give it a RectMask to
// clip. The normalised position is 0..1 per axis (0 = left / bottom).
#include "engine/Component.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

class RectTransform;

class ScrollRect : public Component, public PointerHandler {
public:
    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;
    bool horizontal = true;
    bool vertical = true;
    UiEvent<Vector2> onValueChanged;

    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    // Moves the content by a window-pixel distance (as a drag does).
    void ScrollBy(Vector2 pixels);

    std::unique_ptr<Component> Clone() const override { return std::make_unique<ScrollRect>(*this); }
    void RemapReferences(const ObjectMap& map) override;
    bool TakesDrags() const override { return true; }
    void OnDrag(const PointerEvent& e) override;
    void OnFrame() override { Clamp(); }

private:
    RectTransform* View() const;
    // Content and viewport rectangles in the viewport's local space.
    bool Bounds(Rect& contentRect, Rect& viewRect) const;
    void Clamp();
};

}  // namespace engine::ui
