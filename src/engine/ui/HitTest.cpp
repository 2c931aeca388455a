#include "engine/ui/HitTest.h"

#include <algorithm>

#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTree.h"

namespace engine::ui {

namespace {

// True when the window point falls inside the element drawn by `toScreen`.
bool Inside(const RectTransform& rt, const Matrix2D& toScreen, Vector2 point) {
    Matrix2D inverse;
    if (!toScreen.Inverse(inverse)) return false;
    return rt.LocalRect().Contains(inverse.Apply(point));
}

// Collects hits in drawing order (back to front). parent: the parent's local
// space to window pixels, passed down so each element costs one product.
void Collect(SceneObject& object, Vector2 point, const Matrix2D& parent, bool root, std::vector<UiHit>& hits) {
    if (!object.ActiveSelf()) return;
    RectTransform* rt = RectTransform::Of(&object);
    Matrix2D m = parent;
    if (rt) m = root ? rt->LocalToScreen() : parent * rt->LocalToParent();
    bool inside = rt && Inside(*rt, m, point);
    RectMask* mask = object.GetComponent<RectMask>();
    bool clipped = mask && mask->Enabled() && rt && !inside;
    for (size_t i = 0; inside && i < object.ComponentCount(); ++i) {
        auto* graphic = dynamic_cast<Graphic*>(object.ComponentAt(i));
        if (!graphic || !graphic->Enabled() || !graphic->raycastTarget) continue;
        hits.push_back(UiHit{graphic, &object});
    }
    if (clipped) return;  // nothing below a mask shows outside it
    for (size_t i = 0; i < object.ChildCount(); ++i) Collect(*object.Child(i), point, m, false, hits);
}

}  // namespace

std::vector<UiHit> RaycastAll(SceneManager& scenes, Vector2 point) {
    std::vector<UiHit> all;
    std::vector<Canvas*> canvases = RootCanvases(scenes);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        std::vector<UiHit> hits;
        Collect(*(*it)->Object(), point, Matrix2D{}, true, hits);
        all.insert(all.end(), hits.rbegin(), hits.rend());
    }
    return all;
}

}  // namespace engine::ui
