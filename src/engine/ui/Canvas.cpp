#include "engine/ui/Canvas.h"

#include "engine/SceneObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Screen.h"

namespace engine {

float Canvas::ScaleFactor() const {
    float s = scaleFactor;
    if (Object()) {
        if (CanvasScaler* scaler = Object()->GetComponent<CanvasScaler>(); scaler && scaler->Enabled()) {
            s = scaler->ScaleFactor();
        }
    }
    return s > 0 ? s : 1;
}

Vector2 Canvas::Size() const {
    float s = ScaleFactor();
    return {Screen::Width() / s, Screen::Height() / s};
}

}  // namespace engine
