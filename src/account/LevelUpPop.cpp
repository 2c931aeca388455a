#include "account/LevelUpPop.h"

#include <algorithm>

#include "engine/MainLoop.h"
#include "engine/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace account {

void LevelUpPop::OnEnabled() {
    start_ = Time().realtime;
    Apply(0.6f, 1);
}

void LevelUpPop::OnFrame() {
    float t = float(Time().realtime - start_) / std::max(length, 0.01f);
    // Pop in over the first sixth with a small overshoot, hold, fade over the last quarter.
    float grow = std::clamp(t * 6, 0.0f, 1.0f);
    float scale = 0.6f + 0.5f * grow - 0.1f * std::clamp(t * 6 - 1, 0.0f, 1.0f);
    float alpha = 1 - std::clamp((t - 0.75f) * 4, 0.0f, 1.0f);
    Apply(scale, alpha);
}

void LevelUpPop::Apply(float scale, float alpha) {
    if (auto* rt = engine::ui::RectTransform::Of(Object())) rt->localScale = {scale, scale};
    for (engine::ui::Graphic* g : Object()->GetComponentsInChildren<engine::ui::Graphic>()) g->tint.a = alpha;
}

}  // namespace account
