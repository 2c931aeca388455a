/*
 * Turns the element's current size into repeat counts for the image's texture.
 */
#include "ui/PatternTiling.h"

#include "engine/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace ui {

void PatternTiling::Apply() {
    auto* image = Object()->GetComponent<engine::ui::Image>();
    auto* rt = Object()->GetComponent<engine::ui::RectTransform>();
    if (!image || !rt || tileSize <= 0) return;
    const engine::ui::Sprite& s = image->sprite;
    float aspect = s.pixelWidth > 0 && s.pixelHeight > 0 ? float(s.pixelHeight) / s.pixelWidth : 1.0f;
    engine::ui::Rect r = rt->LocalRect();
    // A 360 x 180 element with tileSize 180 and a 100 x 50 sprite (aspect 0.5) gets 2 by 2
    // repeats.
    image->uvRect.width = r.width / tileSize;
    image->uvRect.height = r.height / (tileSize * aspect);
}

}  // namespace ui
