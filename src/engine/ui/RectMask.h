#pragma once
// Clips the drawing of the object's children to its rectangle (scroll-list
// viewports), and hides the clipped parts from hit tests. Under a rotation
// the clip is the rectangle's bounding box.
#include "engine/Component.h"

namespace engine::ui {

class RectMask : public CopyableComponent<RectMask> {};

}  // namespace engine::ui
