#include "client/match/HandCardMotion.h"

#include <cmath>

namespace client::match {

float HandCardMotion::ShakeOffset(double now) const {
    if (!Shaking(now)) return 0;
    double t = (now - shakeStart_) / shakeSeconds;  // 0..1
    // Four swings that fade out.
    return static_cast<float>(shakeAmplitude * (1 - t) * std::sin(t * 8 * 3.14159265358979));
}

}  // namespace client::match
