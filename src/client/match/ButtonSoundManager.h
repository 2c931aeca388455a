#pragma once
// The shared click sound of buttons: any button may call PlayClickSound.
// `instance` is the live one (nullptr when none). A click restarts the clip,
// cutting off a click still sounding. Main loop only.
#include "engine/Component.h"

namespace engine::ui {
class AudioSource;
}  // namespace engine::ui

namespace client::match {

class ButtonSoundManager : public engine::CopyableComponent<ButtonSoundManager> {
public:
    static ButtonSoundManager* instance;

    engine::ui::AudioSource* source = nullptr;  // the one on the same object when unset

    void PlayClickSound();

    void OnCreated() override;
    void OnRemoved() override;
};

}  // namespace client::match
