/*
 * Synthesises the game's sounds from arithmetic alone. Each sound allocates a silent buffer of
 * doubles, adds tones and noise bursts into it at offsets in seconds, and converts the sum to
 * 16-bit samples as the last step. Layers add up, so they may overlap and their order does not
 * matter. The clip's length is fixed by the buffer, and a layer running past its end is cut there.
 * Lookup by name builds the sound anew on every call.
 */
#include "art/SoundArt.h"

#include <algorithm>
#include <cmath>

#include "engine/Random.h"

namespace art {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Truncates to whole samples, so 0.06 s gives 1323; a negative time gives 0 rather than wrapping
// to a huge unsigned size.
size_t Samples(double seconds) { return size_t(std::max(0.0, seconds) * SoundArt::kSampleRate); }

// Overlapping layers can sum beyond 1, so the clamp must come before the narrowing: full scale
// becomes 32000, inside the int16_t limit of 32767.
int16_t ToPcm(double v) { return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32000)); }

// Adds a plucked tone: a few harmonics under an exponential decay.
void AddTone(std::vector<double>& mix, double start, double length, double freq, double gain, double decay) {
    size_t begin = Samples(start);
    size_t count = Samples(length);
    for (size_t i = 0; i < count && begin + i < mix.size(); ++i) {
        double t = double(i) / SoundArt::kSampleRate;
        // A 5 ms ramp from zero, since starting at full level would be heard as a click.
        double attack = std::min(1.0, t / 0.005);
        double env = attack * std::exp(-t * decay);
        // The third harmonic must stay below half the sample rate (11025 Hz) or it aliases, so
        // freq should stay under 3675.
        double v = std::sin(2 * kPi * freq * t) + 0.4 * std::sin(4 * kPi * freq * t) +
                   0.15 * std::sin(6 * kPi * freq * t);
        mix[begin + i] += gain * env * v;
    }
}

// Filtered noise burst, for the card and collect sounds. Seeded so the clip
// is the same on every run.
void AddNoise(std::vector<double>& mix, double start, double length, double gain, double decay, uint64_t seed) {
    engine::FastRandom rng(seed);
    size_t begin = Samples(start);
    size_t count = Samples(length);
    double low = 0;
    for (size_t i = 0; i < count && begin + i < mix.size(); ++i) {
        double t = double(i) / SoundArt::kSampleRate;
        // The shift leaves 53 bits of a 64-bit draw, which a double holds exactly; the result lies
        // in [-1, 1).
        double white = double(rng() >> 11) / double(1ull << 53) * 2 - 1;
        // One-pole low-pass: each sample moves 35% of the way to the new noise value, which dulls
        // the hiss.
        low += 0.35 * (white - low);
        mix[begin + i] += gain * std::exp(-t * decay) * low;
    }
}

Sound Render(const std::vector<double>& mix) {
    Sound s;
    s.sampleRate = SoundArt::kSampleRate;
    s.samples.reserve(mix.size());
    for (double v : mix) s.samples.push_back(ToPcm(v));
    return s;
}

}  // namespace

Sound SoundArt::Click() {
    std::vector<double> mix(Samples(0.06));
    AddTone(mix, 0, 0.06, 1400, 0.5, 70);
    return Render(mix);
}

Sound SoundArt::CardToGround() {
    std::vector<double> mix(Samples(0.18));
    AddNoise(mix, 0, 0.18, 0.9, 30, 11);
    AddTone(mix, 0, 0.12, 180, 0.25, 40);
    return Render(mix);
}

Sound SoundArt::TrickCollect() {
    std::vector<double> mix(Samples(0.45));
    // Bursts start every 0.06 s but last 0.2 s, so they overlap; separate seeds keep them from
    // being copies of one another.
    for (int k = 0; k < 4; ++k) AddNoise(mix, k * 0.06, 0.2, 0.6, 35, 20 + k);
    AddTone(mix, 0.25, 0.2, 660, 0.25, 12);
    return Render(mix);
}

Sound SoundArt::InvalidClick() {
    std::vector<double> mix(Samples(0.25));
    AddTone(mix, 0, 0.12, 220, 0.45, 12);
    AddTone(mix, 0.11, 0.14, 180, 0.45, 12);
    return Render(mix);
}

Sound SoundArt::TimerTick() {
    std::vector<double> mix(Samples(0.04));
    AddTone(mix, 0, 0.04, 2200, 0.35, 120);
    return Render(mix);
}

Sound SoundArt::EmotePop() {
    std::vector<double> mix(Samples(0.22));
    AddTone(mix, 0, 0.1, 880, 0.35, 25);
    AddTone(mix, 0.07, 0.15, 1320, 0.35, 18);
    return Render(mix);
}

Sound SoundArt::IntroMusic(double seconds) {
    std::vector<double> mix(Samples(seconds));
    // Dastgah-e Shur on D, the second degree lowered by a quarter tone (koron).
    const double d = 293.66;
    // Ratios to the tonic, 2^(semitones / 12); the lowered second is 1.5 semitones, about 320.2
    // Hz.
    const double degrees[] = {1.0, std::pow(2.0, 1.5 / 12), std::pow(2.0, 3 / 12.0), std::pow(2.0, 5 / 12.0),
                              std::pow(2.0, 7 / 12.0), std::pow(2.0, 8 / 12.0), std::pow(2.0, 10 / 12.0), 2.0};
    const int melody[] = {0, 1, 2, 1, 0, 3, 2, 1, 2, 4, 3, 2, 1, 0, 1, 0};
    const int notes = sizeof(melody) / sizeof(melody[0]);
    double step = seconds / notes;
    for (int i = 0; i < notes; ++i) {
        double f = d * degrees[melody[i]];
        // Each note rings 60% into the next. At 5 s a step is 0.3125 s and a note 0.5 s, so the
        // last one is cut by the buffer's end.
        AddTone(mix, i * step, step * 1.6, f, 0.32, 3.5);
        if (i % 4 == 0) AddTone(mix, i * step, step * 3, d / 2, 0.22, 1.2);  // drone on the tonic
    }
    // Fade the last quarter second so the music ends cleanly.
    size_t fade = std::min(mix.size(), Samples(0.25));
    // Runs backwards from the last sample, which becomes exactly 0. An empty mix gives fade 0, so
    // the loop and its division are skipped.
    for (size_t i = 0; i < fade; ++i) mix[mix.size() - 1 - i] *= double(i) / fade;
    return Render(mix);
}

Sound SoundArt::ByName(const std::string& name) {
    if (name == "click") return Click();
    if (name == "card") return CardToGround();
    if (name == "trick") return TrickCollect();
    if (name == "invalid") return InvalidClick();
    if (name == "tick") return TimerTick();
    if (name == "emote") return EmotePop();
    if (name == "intro") return IntroMusic();
    return {};
}

}  // namespace art
