#pragma once
// Sound output through SDL2_mixer. Clips are converted to the device's format
// on first play; pitch is played by resampling (a clip at pitch p is converted
// as if recorded at p times its rate, so it lasts length / p). When no audio
// device opens, the device stays silent: every play is refused (voice 0) and
// the game goes on.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/AudioDevice.h"

struct Mix_Chunk;

namespace engine::sdl {

class SdlAudioDevice : public ui::AudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Opens the default output; false (and silent from then on) when none
    // opens. The reason is logged once.
    bool Open(int channels = 32);
    void Close();
    bool IsSilent() const { return !open_; }

    ui::VoiceId Play(const ui::AudioClip& clip, float volume, float pitch, bool loop) override;
    void PlayOneShot(const ui::AudioClip& clip, float volume, float pitch) override;
    void Stop(ui::VoiceId voice) override;
    void SetVolume(ui::VoiceId voice, float volume) override;
    void SetPitch(ui::VoiceId voice, float pitch) override;
    bool IsPlaying(ui::VoiceId voice) const override;

    // Length in seconds of the converted sound a clip plays as at a pitch
    // (0 while silent). What the listener hears, so tests can check pitch.
    double PlayedLength(const ui::AudioClip& clip, float pitch);
    // Converted sounds kept for replay.
    size_t CachedSounds() const { return cache_.size(); }

private:
    struct Converted {
        ui::AudioClip clip;  // keeps the source alive as long as the key
        std::vector<uint8_t> bytes;
        Mix_Chunk* chunk = nullptr;
    };
    struct Voice {
        ui::VoiceId id = 0;
        int channel = -1;
        Mix_Chunk* chunk = nullptr;
        ui::AudioClip clip;
        float volume = 1, pitch = 1;
        bool loop = false;
        uint64_t startTicks = 0;
    };
    Converted* Convert(const ui::AudioClip& clip, float pitch, size_t startFrame);
    ui::VoiceId Start(const ui::AudioClip& clip, float volume, float pitch, bool loop, size_t startFrame);
    Voice* Find(ui::VoiceId id);
    const Voice* Find(ui::VoiceId id) const;
    void DropUnused();

    bool open_ = false;
    bool audioStarted_ = false;
    int frequency_ = 0;
    uint16_t format_ = 0;
    int deviceChannels_ = 0;
    // Key: clip, pitch in thousandths, first frame.
    std::map<std::tuple<const ui::AudioClipData*, int, size_t>, std::unique_ptr<Converted>> cache_;
    std::vector<Voice> voices_;  // index = mixer channel
    ui::VoiceId nextId_ = 1;
};

}  // namespace engine::sdl
