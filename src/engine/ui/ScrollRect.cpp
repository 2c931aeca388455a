/*
 * Scrolls by changing the content's anchoredPosition; no separate scroll offset is stored.
 * Bounds() brings content and viewport into the viewport's local space, and the clamping and the
 * normalised position are worked out from those two rectangles. A drag goes through ScrollBy(),
 * which clamps at once, while the Clamp() on each frame catches changes of size or layout and
 * raises no event.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

RectTransform* ScrollRect::View() const {
    if (viewport) return viewport;
    return RectTransform::Of(Object());
}

void ScrollRect::RemapReferences(const ObjectMap& map) {
    content = map.Map(content);
    viewport = map.Map(viewport);
}

bool ScrollRect::Bounds(Rect& contentRect, Rect& viewRect) const {
    RectTransform* view = View();
    if (!content || !view) return false;
    Matrix2D toView;
    if (!view->LocalToScreen().Inverse(toView)) return false;
    std::array<Vector2, 4> corners = content->ScreenCorners();
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    // All four corners are needed, since a rotated or mirrored content can have its extremes at
    // any of them.
    for (Vector2 c : corners) {
        Vector2 p = toView.Apply(c);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    contentRect = {minX, minY, maxX - minX, maxY - minY};
    viewRect = view->LocalRect();
    return true;
}

// Offset that keeps [cMin, cMin + cSize] covering [vMin, vMin + vSize];
// content smaller than the view aligns to alignStart (left) or alignEnd (top).
static float AxisCorrection(float cMin, float cSize, float vMin, float vSize, bool alignToEnd) {
    if (cSize <= vSize) {
        return alignToEnd ? (vMin + vSize) - (cMin + cSize) : vMin - cMin;
    }
    // With a view of 0..100 and content 300 long, a start of 20 gives -20 to close the gap; a
    // start of -250 ends at 50 and gives +50.
    if (cMin > vMin) return vMin - cMin;
    if (cMin + cSize < vMin + vSize) return (vMin + vSize) - (cMin + cSize);
    return 0;
}

void ScrollRect::Clamp() {
    Rect c, v;
    if (!Bounds(c, v)) return;
    float dx = AxisCorrection(c.x, c.width, v.x, v.width, false);
    float dy = AxisCorrection(c.y, c.height, v.y, v.height, true);
    // The correction is in viewport units but is added to a position in the parent's units, so the
    // two spaces must share scale and rotation. The threshold keeps rounding noise from moving the
    // content every frame.
    if (std::fabs(dx) > 1e-4f) content->anchoredPosition.x += dx;
    if (std::fabs(dy) > 1e-4f) content->anchoredPosition.y += dy;
}

void ScrollRect::ScrollBy(Vector2 pixels) {
    if (!content) return;
    Canvas* canvas = content->RootCanvas();
    // Pixels become canvas units: 30 pixels at scale factor 2 move the content by 15.
    float scale = canvas ? canvas->ScaleFactor() : 1;
    Vector2 before = content->anchoredPosition;
    if (horizontal) content->anchoredPosition.x += pixels.x / scale;
    if (vertical) content->anchoredPosition.y += pixels.y / scale;
    Clamp();
    // Compared after clamping, so a drag against the edge raises no event.
    if (content->anchoredPosition.x != before.x || content->anchoredPosition.y != before.y) {
        onValueChanged.Invoke(NormalizedPosition());
    }
}

void ScrollRect::OnDrag(const PointerEvent& e) {
    if (!IsActiveAndEnabled()) return;
    ScrollBy(e.delta);
}

Vector2 ScrollRect::NormalizedPosition() const {
    Rect c, v;
    if (!Bounds(c, v)) return {};
    float rangeX = c.width - v.width, rangeY = c.height - v.height;
    float x = rangeX > 0 ? (v.x - c.x) / rangeX : 0;
    // For a view of 0..100 and content 300 high, c.y = -200 gives 1 (top) and c.y = 0 gives 0.
    float y = rangeY > 0 ? (v.y - c.y) / rangeY : 0;
    return {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    Rect c, v;
    if (!Bounds(c, v)) return;
    float rangeX = c.width - v.width, rangeY = c.height - v.height;
    // Target start minus current start; an axis with nothing to scroll stays put.
    if (rangeX > 0) content->anchoredPosition.x += (v.x - std::clamp(position.x, 0.0f, 1.0f) * rangeX) - c.x;
    if (rangeY > 0) content->anchoredPosition.y += (v.y - std::clamp(position.y, 0.0f, 1.0f) * rangeY) - c.y;
    onValueChanged.Invoke(NormalizedPosition());
}

}  // namespace engine::ui
