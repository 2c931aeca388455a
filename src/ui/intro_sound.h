#pragma once
// Stretches or squeezes the intro's music so that it lasts exactly as long as
// the intro animation (pitch = music length / animation length), then starts
// it. The music is the clip of the audio source on the same object.
#include "engine/Component.h"

namespace engine::ui {
class Animator;
}  // namespace engine::ui

namespace ui {

class intro_sound : public engine::CopyableComponent<intro_sound> {
public:
    engine::ui::Animator* targetAnimator = nullptr;
    int animatorLayer = 0;
    bool playAudioOnStart = true;

    void OnFirstFrame() override;
    void RemapReferences(const engine::ObjectMap& map) override;

private:
    // Sets the pitch; false when something needed is missing (logged).
    void Synchronise();
};

}  // namespace ui
