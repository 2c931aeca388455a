#pragma once
// The level-up display's own motion, in real time (it plays while the game
// is stopped too): each time its object is switched on it pops in, holds and
// fades out within `length` seconds, ending invisible while the object stays
// active. Scene object; main loop only.
#include "engine/Component.h"

namespace account {

class LevelUpPop : public engine::CopyableComponent<LevelUpPop> {
public:
    float length = 1.2f;  // matches the display's time per level
    void OnEnabled() override;
    void OnFrame() override;

private:
    void Apply(float scale, float alpha);
    double start_ = 0;
};

}  // namespace account
