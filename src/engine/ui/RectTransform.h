#pragma once
// The rectangle of a UI element inside its parent's rectangle.
//
// The anchors (anchorMin, anchorMax, fractions of the parent's rectangle)
// give a reference area; the element's size is the anchor area's size plus
// sizeDelta. The pivot (fractions of the element's own rectangle) sits at the
// anchor reference point (the anchor area at the pivot's fractions) moved by
// anchoredPosition. Scale (negative values mirror) and rotation (degrees,
// counter-clockwise) turn about the pivot. y points up.
//
// An element whose object has a Canvas and no RectTransform parent is a root:
// its rectangle is the whole canvas, in canvas units.
#include <array>

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/ui/Matrix2D.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

class Canvas;

// The smallest upright rectangle holding four points.
Rect BoundsOf(const std::array<Vector2, 4>& corners);

class RectTransform : public CopyableComponent<RectTransform> {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
    Vector2 localScale{1, 1};
    float rotation = 0;

    // The RectTransform of an object (nullptr when it has none); cheap.
    static RectTransform* Of(const SceneObject* object) {
        return object ? static_cast<RectTransform*>(object->LayoutRect()) : nullptr;
    }
    bool IsLayoutRect() const override { return true; }

    // The element's size in its own units.
    Vector2 Size() const;
    // Sets sizeDelta so that Size() becomes `size` under the current anchors.
    void SetSize(Vector2 size);
    void SetWidth(float width) { SetSize({width, Size().y}); }
    void SetHeight(float height) { SetSize({Size().x, height}); }
    // The rectangle in the element's local space (the pivot at the origin).
    Rect LocalRect() const;
    // Stretches to fill the parent (anchors 0..1, no size delta, centred).
    void Stretch();

    // The nearest RectTransform above (nullptr for a root).
    RectTransform* ParentRect() const;
    // The root canvas this element is drawn on (nullptr when none).
    Canvas* RootCanvas() const;
    // Local space to the parent's local space.
    Matrix2D LocalToParent() const;
    // Local space to window pixels (origin bottom-left, y up).
    Matrix2D LocalToScreen() const;
    // The four corners in window pixels: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector2, 4> ScreenCorners() const;
    // The smallest upright rectangle holding those corners, in window pixels (y up).
    Rect ScreenBounds() const { return BoundsOf(ScreenCorners()); }
    // True when the window point (y up) falls inside the rectangle.
    bool ContainsScreenPoint(Vector2 point) const;
    // A window point in local space; false when the transform is flat.
    bool ScreenToLocal(Vector2 point, Vector2& local) const;
};

}  // namespace engine::ui
