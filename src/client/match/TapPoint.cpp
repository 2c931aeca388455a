/*
 * Finds a spot to tap by casting rays at a grid of 4 by 6 points inside the element's rectangle.
 * The first point whose front-most hit is that very object wins, and a hit on its child does not
 * count. `point` is written only on success.
 */
#include "client/match/TapPoint.h"

#include <vector>

#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"

namespace client::match {

bool TapPoint(engine::SceneManager& scenes, engine::SceneObject* object, engine::ui::Vector2& point) {
    auto* rt = engine::ui::RectTransform::Of(object);
    if (!rt) return false;
    engine::ui::Rect r = rt->LocalRect();
    engine::ui::Matrix2D toScreen = rt->LocalToScreen();
    // Upper parts first: in a fan the left strip and the top show.
    for (float fy : {0.8f, 0.6f, 0.4f, 0.2f})
        for (float fx : {0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 0.9f}) {
            // For r.x = -50 and a width of 100, fx 0.1 gives local x -40.
            engine::ui::Vector2 p = toScreen.Apply({r.x + r.width * fx, r.y + r.height * fy});
            std::vector<engine::ui::UiHit> hits = engine::ui::RaycastAll(scenes, p);
            if (!hits.empty() && hits.front().object == object) {
                point = p;
                return true;
            }
        }
    return false;
}

}  // namespace client::match
