/*
 * Computes clip lengths, builds test tones and supplies a device that logs requests instead of
 * producing sound. Current returns the installed device, or one shared recorder when none is
 * installed. Play adds a Voice and returns its id; Stop and SetPitch then update that voice, and
 * IsPlaying judges it against the optional clock. One-shots and volume changes are only logged.
 */
#include "engine/ui/AudioDevice.h"

#include <cmath>
#include <numbers>

namespace engine::ui {

double AudioClipData::Length() const {
    if (sampleRate <= 0 || channels <= 0) return 0;
    // The integer division drops an incomplete last frame: 5 samples in 2 channels count as 2
    // frames.
    return static_cast<double>(samples.size() / channels) / sampleRate;
}

AudioClip MakeToneClip(const std::string& name, double seconds, double frequency, int sampleRate) {
    auto clip = std::make_shared<AudioClipData>();
    clip->name = name;
    clip->sampleRate = sampleRate;
    clip->channels = 1;
    // Rounds to whole frames: 0.5 s at 44100 Hz gives 22050. Zero or negative seconds give an
    // empty clip.
    size_t frames = seconds > 0 ? static_cast<size_t>(std::llround(seconds * sampleRate)) : 0;
    clip->samples.resize(frames);
    if (frequency > 0) {
        for (size_t i = 0; i < frames; ++i) {
            double t = static_cast<double>(i) / sampleRate;
            // Short fades at both ends keep the tone from clicking.
            double fade = std::min({1.0, t / 0.01, (seconds - t) / 0.01});
            clip->samples[i] = static_cast<int16_t>(8000 * fade * std::sin(2 * std::numbers::pi * frequency * t));
        }
    }
    return clip;
}

namespace {
RecordingAudioDevice& DefaultDevice() {
    static RecordingAudioDevice device;
    return device;
}
AudioDevice* installed = nullptr;
}  // namespace

AudioDevice& AudioDevice::Current() { return installed ? *installed : DefaultDevice(); }

// Keeps only the pointer, so the device must outlive its installation; null brings back the
// recorder.
void AudioDevice::Install(AudioDevice* device) { installed = device; }

VoiceId RecordingAudioDevice::Play(const AudioClip& clip, float volume, float pitch, bool loop) {
    if (!clip) return 0;
    VoiceId id = nextId_++;
    double at = now ? now() : 0;
    voices_.push_back(Voice{id, clip, pitch, loop, false, at});
    calls.push_back(Call{"play", clip->name, volume, pitch, loop, id, at});
    return id;
}

void RecordingAudioDevice::PlayOneShot(const AudioClip& clip, float volume, float pitch) {
    if (!clip) return;
    calls.push_back(Call{"oneshot", clip->name, volume, pitch, false, 0});
}

void RecordingAudioDevice::Stop(VoiceId voice) {
    for (Voice& v : voices_) {
        if (v.id == voice) v.stopped = true;
    }
    calls.push_back(Call{"stop", "", 0, 0, false, voice});
}

void RecordingAudioDevice::SetVolume(VoiceId voice, float volume) {
    calls.push_back(Call{"volume", "", volume, 0, false, voice});
}

void RecordingAudioDevice::SetPitch(VoiceId voice, float pitch) {
    for (Voice& v : voices_) {
        if (v.id == voice) v.pitch = pitch;
    }
    calls.push_back(Call{"pitch", "", 0, pitch, false, voice});
}

const RecordingAudioDevice::Voice* RecordingAudioDevice::Find(VoiceId id) const {
    for (const Voice& v : voices_) {
        if (v.id == id) return &v;
    }
    return nullptr;
}

bool RecordingAudioDevice::IsPlaying(VoiceId voice) const {
    const Voice* v = Find(voice);
    if (!v || v->stopped) return false;
    // Without a clock, a voice that was not stopped counts as playing, even when its clip does not
    // loop.
    if (v->loop || !now) return true;
    double pitch = v->pitch > 0 ? v->pitch : 1;
    // Pitch shortens the playing time: a 2 s clip at pitch 2 ends after 1 s.
    return now() - v->start < v->clip->Length() / pitch;
}

}  // namespace engine::ui
