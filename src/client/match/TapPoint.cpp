#include "client/match/TapPoint.h"

#include <vector>

#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"

namespace client {

bool TapPoint(engine::SceneManager& scenes, engine::SceneObject* object, engine::Vector2& point) {
    auto* rt = engine::RectTransform::Of(object);
    if (!rt) return false;
    engine::Rect r = rt->LocalRect();
    engine::Matrix2D toScreen = rt->LocalToScreen();
    // Upper parts first: in a fan the left strip and the top show.
    for (float fy : {0.8f, 0.6f, 0.4f, 0.2f})
        for (float fx : {0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 0.9f}) {
            engine::Vector2 p = toScreen.Apply({r.x + r.width * fx, r.y + r.height * fy});
            std::vector<engine::UiHit> hits = engine::RaycastAll(scenes, p);
            if (!hits.empty() && hits.front().object == object) {
                point = p;
                return true;
            }
        }
    return false;
}

}  // namespace client
