#pragma once
// How far a card of the own hand stands out of its fan: lifted while it may
// be played, and shaken for a moment when a tap on it was refused. The hand's
// CardHandCurve adds both to the card's place in the fan (the lift to its
// target, the shake on top of the glide, so the card comes back to rest).
//
// On each face-up hand card (copied with the card template); main loop only.
#include "engine/Component.h"

namespace client::match {

class HandCardMotion : public engine::CopyableComponent<HandCardMotion> {
public:
    float lift = 0;              // canvas units above the fan
    float shakeAmplitude = 18;   // canvas units at the start of a shake
    float shakeSeconds = 0.4f;
    // The shake offset the fan added to the card's place last frame.
    float appliedShake = 0;

    // Starts a shake at game time `now`.
    void Shake(double now) { shakeStart_ = now; }
    bool Shaking(double now) const { return shakeStart_ >= 0 && now - shakeStart_ < shakeSeconds; }
    // The sideways offset of the shake at game time `now` (0 when still).
    float ShakeOffset(double now) const;

private:
    double shakeStart_ = -1;
};

}  // namespace client::match
