#pragma once
// Where a finger can land on an element that others may partly cover (a card
// in a fanned hand shows only a strip): the first of a grid of points over
// its rectangle at which the element itself is the front-most hit.
#include "engine/ui/UiTypes.h"

namespace engine {
class SceneManager;
class SceneObject;
}  // namespace engine

namespace client::match {

// A window point (pixels, y up) on `object`; false when no part of it can be reached.
bool TapPoint(engine::SceneManager& scenes, engine::SceneObject* object, engine::ui::Vector2& point);

}  // namespace client::match
