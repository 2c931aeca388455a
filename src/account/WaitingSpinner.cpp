#include "account/WaitingSpinner.h"

#include <algorithm>
#include <cmath>

#include "engine/MainLoop.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace account {

namespace {

// Off screen (a page scrolled away) it keeps still, so a still screen stays unchanged.
bool OnScreen(const engine::ui::RectTransform& rt) {
    int w = engine::ui::Screen::Width(), h = engine::ui::Screen::Height();
    if (w <= 0 || h <= 0) return true;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (engine::ui::Vector2 c : rt.ScreenCorners()) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return maxX > 0 && minX < float(w) && maxY > 0 && minY < float(h);
}

}  // namespace

void WaitingSpinner::OnFrame() {
    auto* rt = engine::ui::RectTransform::Of(Object());
    if (!rt || !OnScreen(*rt)) return;
    // Whole steps of one dot (45 degrees) read as a spinner at any frame rate.
    double turned = Time().realtime * degreesPerSecond;
    rt->rotation = float(std::floor(turned / 45.0) * 45.0);
}

}  // namespace account
