#pragma once
// Hit testing of a window point against the UI of the loaded scenes.
#include <vector>

#include "engine/ui/UiTypes.h"

namespace engine {
class SceneManager;
class SceneObject;
}  // namespace engine

namespace engine::ui {

class Graphic;

struct UiHit {
    Graphic* graphic = nullptr;
    SceneObject* object = nullptr;
};

// Every graphic under the point (window pixels, y up) that takes hits: live,
// enabled, raycastTarget, inside its rectangle and inside every clipping
// ancestor. Front to back: the highest canvas first, and within a canvas the
// element drawn last first.
std::vector<UiHit> RaycastAll(SceneManager& scenes, Vector2 point);

}  // namespace engine::ui
