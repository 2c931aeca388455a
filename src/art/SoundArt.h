#pragma once
// Generated sounds: short effects and the intro music, as mono 16-bit PCM.
#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct Sound {
    int sampleRate = 22050;
    std::vector<int16_t> samples;  // mono
    double Seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};

class SoundArt {
public:
    static constexpr int kSampleRate = 22050;

    static Sound Click();
    static Sound CardToGround();
    static Sound TrickCollect();
    static Sound InvalidClick();
    static Sound TimerTick();
    // A short rising two-note chirp: an emote bubble appears.
    static Sound EmotePop();
    // A short melody in a Persian mode, exactly `seconds` long, fading out at the end.
    static Sound IntroMusic(double seconds = 5.0);
    // A named sound of the list above ("click", "card", "trick", "invalid",
    // "tick", "emote", "intro"); empty for an unknown name.
    static Sound ByName(const std::string& name);
};

}  // namespace art
