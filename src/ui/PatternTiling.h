#pragma once
// Sizes the repeat of a repeating image so each copy of its sprite is
// tileSize canvas units wide, with the sprite's own aspect kept, whatever the
// element's size (a background stretched over a landscape or a tall window).
// Only the uvRect's width and height are set; its offset (a scrolling
// background) is left to others. Runs every frame; main thread only.
#include "engine/Component.h"

namespace ui {

class PatternTiling : public engine::CopyableComponent<PatternTiling> {
public:
    float tileSize = 180;  // canvas units across one copy of the sprite

    void OnFirstFrame() override { Apply(); }
    void OnFrame() override { Apply(); }
    void Apply();
};

}  // namespace ui
