/*
 * Keeps at most one voice on the current device, with voice_ at 0 when there is none. Play stops
 * the old voice before storing the new one, while one-shots leave voice_ alone and so cannot be
 * stopped from here.
 */
#include "engine/ui/AudioSource.h"

#include <algorithm>

namespace engine::ui {

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (voice_) AudioDevice::Current().SetVolume(voice_, EffectiveVolume(1));
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = pitch;
    if (voice_) AudioDevice::Current().SetPitch(voice_, pitch_);
}

void AudioSource::Play() {
    if (!clip) return;
    Stop();
    voice_ = AudioDevice::Current().Play(clip, EffectiveVolume(1), pitch_, loop);
}

void AudioSource::Stop() {
    if (!voice_) return;
    AudioDevice::Current().Stop(voice_);
    voice_ = 0;
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!oneShot) return;
    AudioDevice::Current().PlayOneShot(oneShot, EffectiveVolume(volumeScale), pitch_);
}

bool AudioSource::IsPlaying() const { return voice_ && AudioDevice::Current().IsPlaying(voice_); }

void AudioSource::OnEnabled() {
    if (playOnEnable && !playedOnEnable_) {
        // Stays set, so enabling the source again does not restart the clip.
        playedOnEnable_ = true;
        Play();
    }
}

}  // namespace engine::ui
