/*
 * Works out the canvas scale, preferring an enabled UiScaler to the canvas's own field, and the
 * screen size that follows.
 */
#include "engine/ui/Canvas.h"

#include "engine/SceneObject.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/Screen.h"

namespace engine::ui {

float Canvas::ScaleFactor() const {
    float s = scaleFactor;
    if (Object()) {
        if (UiScaler* scaler = Object()->GetComponent<UiScaler>(); scaler && scaler->Enabled()) {
            s = scaler->ScaleFactor();
        }
    }
    // Size divides by this, so it must stay positive.
    return s > 0 ? s : 1;
}

Vector2 Canvas::Size() const {
    float s = ScaleFactor();
    return {Screen::Width() / s, Screen::Height() / s};
}

}  // namespace engine::ui
