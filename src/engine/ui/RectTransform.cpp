/*
 * Turns anchors, pivot and offsets into sizes and matrices by walking up the object tree on each
 * call. Nothing is cached here, so a change to a parent takes effect at once, at a cost that grows
 * with depth. Size() recurses towards the root, LocalRect() lays that size around the pivot, and
 * LocalToParent() places the pivot within the parent's LocalRect(). LocalToScreen() chains these
 * matrices for the corners and point tests.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

RectTransform* RectTransform::ParentRect() const {
    SceneObject* o = Object();
    if (!o) return nullptr;
    if (!o->Parent()) return nullptr;
    // Objects without a RectTransform are skipped, so plain grouping objects do not break the
    // layout chain.
    for (SceneObject* p = o->Parent(); p; p = p->Parent()) {
        if (RectTransform* rt = Of(p)) return rt;
    }
    return nullptr;
}

Canvas* RectTransform::RootCanvas() const {
    Canvas* found = nullptr;
    for (SceneObject* o = Object(); o; o = o->Parent()) {
        // No early exit: the last canvas found is the topmost, which wins over nested ones.
        if (Canvas* c = o->GetComponent<Canvas>()) found = c;
    }
    return found;
}

Vector2 RectTransform::Size() const {
    RectTransform* parent = ParentRect();
    if (!parent) {
        if (Canvas* canvas = Object() ? Object()->GetComponent<Canvas>() : nullptr) return canvas->Size();
        return sizeDelta;
    }
    Vector2 p = parent->Size();
    return {p.x * (anchorMax.x - anchorMin.x) + sizeDelta.x, p.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

void RectTransform::SetSize(Vector2 size) {
    RectTransform* parent = ParentRect();
    Vector2 p = parent ? parent->Size() : Vector2{};
    // Size() solved for sizeDelta: with a parent 400 wide and anchors 0..1, a width of 300 stores
    // -100.
    sizeDelta = {size.x - p.x * (anchorMax.x - anchorMin.x), size.y - p.y * (anchorMax.y - anchorMin.y)};
}

Rect RectTransform::LocalRect() const {
    Vector2 s = Size();
    if (!ParentRect() && Object() && Object()->GetComponent<Canvas>()) return {0, 0, s.x, s.y};
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
    pivot = {0.5f, 0.5f};
}

Matrix2D RectTransform::LocalToParent() const {
    RectTransform* parent = ParentRect();
    if (!parent) return {};
    Rect pr = parent->LocalRect();
    // Anchors are measured from the parent's rectangle, not its origin: for a 200 wide parent with
    // a centred pivot, pr.x is -100, so anchor 0 lies at -100 and anchor 1 at 100.
    Vector2 aMin{pr.x + anchorMin.x * pr.width, pr.y + anchorMin.y * pr.height};
    Vector2 aMax{pr.x + anchorMax.x * pr.width, pr.y + anchorMax.y * pr.height};
    Vector2 reference{aMin.x + (aMax.x - aMin.x) * pivot.x, aMin.y + (aMax.y - aMin.y) * pivot.y};
    Vector2 position = reference + anchoredPosition;
    // Scale applies first, then rotation, then the move. The local origin is the pivot, so the
    // first two leave it in place.
    return Matrix2D::Translation(position) * Matrix2D::Rotation(rotation) * Matrix2D::Scale(localScale);
}

Matrix2D RectTransform::LocalToScreen() const {
    Matrix2D m = LocalToParent();
    const RectTransform* rt = this;
    while (RectTransform* parent = rt->ParentRect()) {
        // Each parent goes on the left because its matrix applies after those below it.
        m = parent->LocalToParent() * m;
        rt = parent;
    }
    // rt is the root: a canvas maps its units to pixels by its scale factor.
    Canvas* canvas = rt->Object() ? rt->Object()->GetComponent<Canvas>() : nullptr;
    if (canvas) {
        float s = canvas->ScaleFactor();
        m = Matrix2D::Scale({s, s}) * m;
    }
    return m;
}

std::array<Vector2, 4> RectTransform::ScreenCorners() const {
    Rect r = LocalRect();
    Matrix2D m = LocalToScreen();
    return {m.Apply({r.x, r.y}), m.Apply({r.x, r.YMax()}), m.Apply({r.XMax(), r.YMax()}), m.Apply({r.XMax(), r.y})};
}

Rect BoundsOf(const std::array<Vector2, 4>& c) {
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vector2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ScreenToLocal(Vector2 point, Vector2& local) const {
    Matrix2D inverse;
    // When the matrix cannot be inverted, local keeps the caller's value.
    if (!LocalToScreen().Inverse(inverse)) return false;
    local = inverse.Apply(point);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 point) const {
    Vector2 local;
    // Testing in local space keeps the result exact for rotated elements, where the screen bounds
    // would be too large.
    return ScreenToLocal(point, local) && LocalRect().Contains(local);
}

}  // namespace engine::ui
