#include "account/WaitingSpinner.h"

#include <cmath>

#include "engine/MainLoop.h"
#include "engine/ui/RectTransform.h"

namespace account {

void WaitingSpinner::OnFrame() {
    auto* rt = engine::RectTransform::Of(Object());
    if (!rt) return;
    // Whole steps of one dot (45 degrees) read as a spinner at any frame rate.
    double turned = Time().realtime * degreesPerSecond;
    rt->rotation = float(std::floor(turned / 45.0) * 45.0);
}

}  // namespace account
