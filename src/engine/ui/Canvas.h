#pragma once
// The root of a UI tree: its rectangle is the whole screen in canvas units
// (window pixels divided by the scale factor). Canvases draw in ascending
// sortingOrder; hit tests see the highest first.
#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

class UiScaler;

class Canvas : public CopyableComponent<Canvas> {
public:
    int sortingOrder = 0;
    // Used when the object has no UiScaler.
    float scaleFactor = 1;

    // Canvas units per window pixel, from the scaler when there is one.
    float ScaleFactor() const;
    // The screen in canvas units.
    Vector2 Size() const;
};

}  // namespace engine::ui
