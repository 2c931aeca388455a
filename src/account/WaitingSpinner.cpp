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
    engine::ui::Rect r = rt.ScreenBounds();
    return r.XMax() > 0 && r.x < float(w) && r.YMax() > 0 && r.y < float(h);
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
