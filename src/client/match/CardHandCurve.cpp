#include "client/match/CardHandCurve.h"

#include <algorithm>
#include <cmath>

#include "engine/MainLoop.h"
#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "client/match/HandCardMotion.h"

namespace client::match {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180;
}

float InterpolateRotation(float from, float to, float t) {
    // Half-angle unit vectors of the two rotations about the viewing axis.
    float a = from * kDegToRad / 2, b = to * kDegToRad / 2;
    float w0 = std::cos(a), z0 = std::sin(a), w1 = std::cos(b), z1 = std::sin(b);
    // From 170 to -170 the product is negative, so the turn passes through 180, 20 degrees in all
    // instead of 340.
    if (w0 * w1 + z0 * z1 < 0) w1 = -w1, z1 = -z1;  // the shorter way round
    float w = w0 + (w1 - w0) * t, z = z0 + (z1 - z0) * t;
    float result = 2 * std::atan2(z, w) / kDegToRad;
    // Keep the angle near the starting one, so it does not jump by 360.
    while (result - from > 180) result -= 360;
    while (result - from < -180) result += 360;
    return result;
}

CardHandCurve::Target CardHandCurve::TargetOf(int index, int count) const {
    // With the default settings and five cards, card 0 gets x -240, y -115.2 and a tilt of 12
    // degrees; card 2 sits level at the centre.
    float x = spacing * index - spacing * (count - 1) * 0.5f;
    return {{x, -curveStrength * x * x}, x * rotationStrength * -0.01f};
}

namespace {

// A card's own lift (a playable card stands out) added to its fan target.
CardHandCurve::Target Lifted(CardHandCurve::Target t, engine::SceneObject* card) {
    if (auto* motion = card->GetComponent<HandCardMotion>()) t.position.y += motion->lift;
    return t;
}

}  // namespace

void CardHandCurve::SnapToTargets() {
    int n = static_cast<int>(Object()->ChildCount());
    lastChildCount = n;
    for (int i = 0; i < n; ++i) {
        auto* rt = engine::ui::RectTransform::Of(Object()->Child(i));
        if (!rt) continue;
        Target t = Lifted(TargetOf(i, n), Object()->Child(i));
        rt->anchoredPosition = t.position;
        rt->rotation = t.rotation;
    }
}

void CardHandCurve::Step(float deltaTime) {
    int n = static_cast<int>(Object()->ChildCount());
    if (n != lastChildCount) lastChildCount = n;
    if (n == 0) return;
    float f = std::clamp(deltaTime * moveSpeed, 0.0f, 1.0f);
    double now = Time().time;
    for (int i = 0; i < n; ++i) {
        engine::SceneObject* card = Object()->Child(i);
        auto* rt = engine::ui::RectTransform::Of(card);
        if (!rt) continue;
        Target t = Lifted(TargetOf(i, n), card);
        auto* motion = card->GetComponent<HandCardMotion>();
        // The shake rides on top of the glide: last frame's offset comes off
        // first, so the card settles where the fan wants it.
        float shake = motion ? motion->ShakeOffset(now) : 0;
        float applied = motion ? motion->appliedShake : 0;
        engine::ui::Vector2 p{rt->anchoredPosition.x - applied, rt->anchoredPosition.y};
        rt->anchoredPosition = {p.x + (t.position.x - p.x) * f + shake, p.y + (t.position.y - p.y) * f};
        rt->rotation = InterpolateRotation(rt->rotation, t.rotation, f);
        if (motion) motion->appliedShake = shake;
    }
}

void CardHandCurve::OnFirstFrame() { lastChildCount = static_cast<int>(Object()->ChildCount()); }

void CardHandCurve::OnFrame() { Step(static_cast<float>(Time().deltaTime)); }

}  // namespace client::match
