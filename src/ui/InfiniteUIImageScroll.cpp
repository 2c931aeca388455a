#include "ui/InfiniteUIImageScroll.h"

#include "engine/MainLoop.h"
#include "engine/SceneObject.h"
#include "engine/ui/Image.h"

namespace ui {

void InfiniteUIImageScroll::OnFirstFrame() {
    image_ = Object()->GetComponent<engine::ui::Image>();
    if (image_) rect_ = image_->uvRect;
}

void InfiniteUIImageScroll::OnFrame() {
    // The image is looked up again: a copy of this object has its own.
    image_ = Object()->GetComponent<engine::ui::Image>();
    if (!image_) return;
    rect_.x += speed * static_cast<float>(Time().deltaTime);
    // Only the offset moves: the repeat's size may be kept by others (PatternTiling).
    image_->uvRect.x = rect_.x;
    image_->uvRect.y = rect_.y;
}

}  // namespace ui
