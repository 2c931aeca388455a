#pragma once
// Plays clips through the current AudioDevice: Play starts the source's clip
// (stopping what it played before), PlayOneShot layers a clip over it. Volume
// and pitch changes reach the playing voice at once. Disabling or removing
// the source stops it.
#include "engine/Component.h"
#include "engine/ui/AudioDevice.h"

namespace engine::ui {

class AudioSource : public CopyableComponent<AudioSource> {
public:
    AudioClip clip;
    bool loop = false;
    bool mute = false;
    // Plays the clip when the source is first enabled.
    bool playOnEnable = false;

    float Volume() const { return volume_; }
    void SetVolume(float volume);
    float Pitch() const { return pitch_; }
    void SetPitch(float pitch);

    void Play();
    void Stop();
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1);
    bool IsPlaying() const;

    void OnEnabled() override;
    void OnDisabled() override { Stop(); }

private:
    float EffectiveVolume(float scale) const { return mute ? 0 : volume_ * scale; }
    float volume_ = 1;
    float pitch_ = 1;
    VoiceId voice_ = 0;
    bool playedOnEnable_ = false;
};

}  // namespace engine::ui
