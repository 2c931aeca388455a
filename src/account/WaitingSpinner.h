#pragma once
// Turns its element steadily in real time, so a waiting indicator keeps
// moving while the game is stopped. Scene object; main loop only.
#include "engine/Component.h"

namespace account {

class WaitingSpinner : public engine::CopyableComponent<WaitingSpinner> {
public:
    float degreesPerSecond = -270;  // clockwise
    void OnFrame() override;
};

}  // namespace account
