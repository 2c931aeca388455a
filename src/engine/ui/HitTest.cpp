#include "engine/ui/HitTest.h"

#include <algorithm>

#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTree.h"

namespace engine {

namespace {

// Collects hits in drawing order (back to front).
void Collect(SceneObject& object, Vector2 point, std::vector<UiHit>& hits) {
    if (!object.ActiveSelf()) return;
    RectTransform* rt = RectTransform::Of(&object);
    RectMask* mask = object.GetComponent<RectMask>();
    bool clipped = mask && mask->Enabled() && rt && !rt->ContainsScreenPoint(point);
    for (size_t i = 0; i < object.ComponentCount(); ++i) {
        auto* graphic = dynamic_cast<Graphic*>(object.ComponentAt(i));
        if (!graphic || !graphic->Enabled() || !graphic->raycastTarget || !rt) continue;
        if (clipped || !rt->ContainsScreenPoint(point)) continue;
        hits.push_back(UiHit{graphic, &object});
    }
    if (clipped) return;  // nothing below a mask shows outside it
    for (size_t i = 0; i < object.ChildCount(); ++i) Collect(*object.Child(i), point, hits);
}

}  // namespace

std::vector<UiHit> RaycastAll(SceneManager& scenes, Vector2 point) {
    std::vector<UiHit> all;
    std::vector<Canvas*> canvases = RootCanvases(scenes);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        std::vector<UiHit> hits;
        Collect(*(*it)->Object(), point, hits);
        all.insert(all.end(), hits.rbegin(), hits.rend());
    }
    return all;
}

}  // namespace engine
