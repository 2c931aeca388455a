/*
 * Plays clips on mixer channels, converting each to the device's format first and caching the
 * result by clip, pitch and first frame. Open must succeed before anything sounds; until then
 * Convert returns nullptr and Start passes that on as voice 0. Start records each sound in voices_
 * at its channel's index, and the other calls find it there by id. An id stops resolving once its
 * voice is stopped or its channel is reused.
 */
#include "engine/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "engine/Log.h"

namespace engine::sdl {

namespace {

// Reaching this size triggers a sweep before the next conversion. Sounds still playing survive it,
// so the cache can grow past this number.
constexpr size_t kMaxCached = 64;

// Pitches that round to the same thousandth share one conversion: 1.5 becomes 1500. The clamp
// keeps the key at 10 or more, so the source rate cannot reach zero through it.
int PitchKey(float pitch) { return int(std::lround(std::clamp(pitch, 0.01f, 100.0f) * 1000)); }

int Volume128(float volume) { return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open(int channels) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("[Audio] no sound device (") + SDL_GetError() + "); the game runs silent");
        return false;
    }
    audioStarted_ = true;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warning(std::string("[Audio] no sound device (") + Mix_GetError() + "); the game runs silent");
        // The audio subsystem was started above, so it is shut down again when the mixer does not
        // open.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
        return false;
    }
    int count = 0;
    // Conversions target the format the mixer reports, not the one asked for above.
    Mix_QuerySpec(&frequency_, &format_, &deviceChannels_);
    count = Mix_AllocateChannels(std::max(1, channels));
    voices_.assign(size_t(count), Voice{});
    open_ = true;
    return true;
}

void SdlAudioDevice::Close() {
    if (open_) {
        // Playback stops before the chunks are freed and before clearing the cache releases the
        // sample bytes they point to.
        Mix_HaltChannel(-1);
        for (auto& entry : cache_) Mix_FreeChunk(entry.second->chunk);
        cache_.clear();
        voices_.clear();
        Mix_CloseAudio();
    }
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
    open_ = false;
}

SdlAudioDevice::Converted* SdlAudioDevice::Convert(const ui::AudioClip& clip, float pitch, size_t startFrame) {
    if (!open_ || !clip || clip->samples.empty() || clip->sampleRate <= 0 || clip->channels < 1 ||
        clip->channels > 2)
        return nullptr;
    auto key = std::make_tuple(clip.get(), PitchKey(pitch), startFrame);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second.get();
    // The sweep comes after the lookup, so a cached sound that is wanted now is returned rather
    // than dropped and converted again.
    DropUnused();

    size_t frames = clip->samples.size() / size_t(clip->channels);
    if (startFrame >= frames) return nullptr;
    // Samples are interleaved, so frame 10 of a stereo clip starts at sample 20.
    size_t first = startFrame * size_t(clip->channels);
    size_t bytes = (clip->samples.size() - first) * sizeof(int16_t);
    // Playing faster is converting from a higher rate to the device's rate.
    int sourceRate = std::max(1, int(std::lround(clip->sampleRate * (PitchKey(pitch) / 1000.0))));
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(clip->channels), sourceRate, format_, Uint8(deviceChannels_),
                          frequency_) < 0) {
        Log::Warning(std::string("[Audio] clip ") + clip->name + " cannot be converted: " + SDL_GetError());
        return nullptr;
    }
    auto converted = std::make_unique<Converted>();
    converted->clip = clip;
    // SDL converts in place, so the buffer needs room for the largest intermediate size, which is
    // the input length times len_mult.
    converted->bytes.resize(bytes * size_t(std::max(1, cvt.len_mult)));
    std::memcpy(converted->bytes.data(), clip->samples.data() + first, bytes);
    cvt.buf = converted->bytes.data();
    cvt.len = int(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        Log::Warning(std::string("[Audio] clip ") + clip->name + " cannot be converted: " + SDL_GetError());
        return nullptr;
    }
    converted->bytes.resize(cvt.needed ? size_t(cvt.len_cvt) : bytes);
    // The mixer does not copy these bytes. They must stay unmoved for as long as the chunk exists,
    // so the vector is not resized after this point.
    converted->chunk = Mix_QuickLoad_RAW(converted->bytes.data(), Uint32(converted->bytes.size()));
    if (!converted->chunk) return nullptr;
    Converted* raw = converted.get();
    cache_.emplace(key, std::move(converted));
    return raw;
}

void SdlAudioDevice::DropUnused() {
    if (cache_.size() < kMaxCached) return;
    for (auto it = cache_.begin(); it != cache_.end();) {
        bool inUse = false;
        for (size_t ch = 0; ch < voices_.size(); ++ch)
            inUse = inUse || (voices_[ch].chunk == it->second->chunk && Mix_Playing(int(ch)));
        if (!inUse) {
            Mix_FreeChunk(it->second->chunk);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

ui::VoiceId SdlAudioDevice::Start(const ui::AudioClip& clip, float volume, float pitch, bool loop, size_t startFrame) {
    Converted* c = Convert(clip, pitch, startFrame);
    if (!c) return 0;
    // Channel -1 asks for any free channel; with all of them busy the call fails and the sound is
    // refused with voice 0.
    int channel = Mix_PlayChannel(-1, c->chunk, loop ? -1 : 0);
    if (channel < 0 || size_t(channel) >= voices_.size()) return 0;
    Mix_Volume(channel, Volume128(volume));
    Voice& v = voices_[size_t(channel)];
    // Overwriting the entry retires the id of the sound that used this channel before, so an old
    // id cannot control the new sound.
    v = Voice{nextId_++, channel, c->chunk, clip, volume, pitch, loop, SDL_GetTicks64()};
    // Id 0 means "no voice", so the counter skips it when it wraps.
    if (nextId_ == 0) nextId_ = 1;
    return v.id;
}

ui::VoiceId SdlAudioDevice::Play(const ui::AudioClip& clip, float volume, float pitch, bool loop) {
    return Start(clip, volume, pitch, loop, 0);
}

void SdlAudioDevice::PlayOneShot(const ui::AudioClip& clip, float volume, float pitch) {
    Start(clip, volume, pitch, false, 0);
}

SdlAudioDevice::Voice* SdlAudioDevice::Find(ui::VoiceId id) {
    // Unused and stopped voices hold id 0, so without this check a search for 0 would match one of
    // them.
    if (id == 0) return nullptr;
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const SdlAudioDevice::Voice* SdlAudioDevice::Find(ui::VoiceId id) const {
    return const_cast<SdlAudioDevice*>(this)->Find(id);
}

void SdlAudioDevice::Stop(ui::VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    Mix_HaltChannel(v->channel);
    v->id = 0;
}

void SdlAudioDevice::SetVolume(ui::VoiceId voice, float volume) {
    Voice* v = Find(voice);
    if (!v) return;
    v->volume = volume;
    Mix_Volume(v->channel, Volume128(volume));
}

void SdlAudioDevice::SetPitch(ui::VoiceId voice, float pitch) {
    Voice* v = Find(voice);
    if (!v || PitchKey(v->pitch) == PitchKey(pitch) || !Mix_Playing(v->channel)) return;
    // The mixer cannot change speed mid-play: restart the rest of the clip,
    // from where it is now, converted at the new pitch, on the same channel.
    // A looping voice starts its loop again from the beginning.
    double played = (SDL_GetTicks64() - v->startTicks) / 1000.0 * v->pitch;
    double length = v->clip->Length();
    if (v->loop && length > 0) played = std::fmod(played, length);
    size_t frame = size_t(std::max(0.0, played) * v->clip->sampleRate);
    // Conversion happens before the channel is halted, so if it fails, or no frames remain, the
    // old sound plays on unchanged.
    Converted* c = Convert(v->clip, pitch, v->loop ? 0 : frame);
    if (!c) return;
    Mix_HaltChannel(v->channel);
    if (Mix_PlayChannel(v->channel, c->chunk, v->loop ? -1 : 0) < 0) {
        v->id = 0;
        return;
    }
    Mix_Volume(v->channel, Volume128(v->volume));
    v->chunk = c->chunk;
    v->pitch = pitch;
    v->startTicks = SDL_GetTicks64() - uint64_t(std::lround(frame * 1000.0 / v->clip->sampleRate / pitch));
}

bool SdlAudioDevice::IsPlaying(ui::VoiceId voice) const {
    const Voice* v = Find(voice);
    // Comparing chunks makes sure that what the channel plays is still this voice's sound.
    return v && Mix_Playing(v->channel) && Mix_GetChunk(v->channel) == v->chunk;
}

double SdlAudioDevice::PlayedLength(const ui::AudioClip& clip, float pitch) {
    Converted* c = Convert(clip, pitch, 0);
    if (!c || frequency_ <= 0 || deviceChannels_ <= 0) return 0;
    int bytesPerSample = SDL_AUDIO_BITSIZE(format_) / 8;
    // Bytes divided by frame size and rate: 176400 bytes of 16-bit stereo at 44100 Hz last 1
    // second. The conversion made for measuring stays in the cache.
    return double(c->bytes.size()) / (bytesPerSample * deviceChannels_) / frequency_;
}

}  // namespace engine::sdl
