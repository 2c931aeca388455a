#pragma once
// Scales a canvas with the screen size: a layout made for referenceResolution
// is scaled by a blend, in log space, of fitting the width (match 0) and
// fitting the height (match 1).
#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

class UiScaler : public CopyableComponent<UiScaler> {
public:
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;

    // For the current screen size.
    float ScaleFactor() const;
    static float ScaleFactorFor(int screenWidth, int screenHeight, Vector2 reference, float match);
};

}  // namespace engine::ui
