#pragma once
// Scrolls the texture of a repeating image horizontally for ever (moving
// backgrounds): speed texture widths per second of game time. x is never
// wrapped; the image repeats its texture. Only the uvRect's offset is
// written; its size stays what the image (or PatternTiling) sets.
#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {
class Image;
}  // namespace engine::ui

namespace ui {

class InfiniteUIImageScroll : public engine::CopyableComponent<InfiniteUIImageScroll> {
public:
    float speed = 0.5f;

    void OnFirstFrame() override;
    void OnFrame() override;
    const engine::ui::Rect& TextureRect() const { return rect_; }

private:
    engine::ui::Image* image_ = nullptr;
    engine::ui::Rect rect_{0, 0, 1, 1};
};

}  // namespace ui
