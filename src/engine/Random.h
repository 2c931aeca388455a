#pragma once
// Random numbers for the whole process. A process-wide seed source hands out
// seeds so that generators made in quick succession never repeat each other;
// it starts from the operating system's entropy unless a test or a tool fixes
// it with SetSeedSourceSeed, which makes every later generator reproducible.
#include <cstdint>
#include <random>
#include <string>

namespace engine {

// Next seed of the process-wide source (thread-safe).
uint64_t NextSeed();
void SetSeedSourceSeed(uint64_t seed);

// A general-purpose generator (not for secrets).
class Random {
public:
    Random() : engine_(NextSeed()) {}
    explicit Random(uint64_t seed) : engine_(seed) {}
    // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform in [0, 1).
    double Value();
    std::mt19937_64& Engine() { return engine_; }

private:
    std::mt19937_64 engine_;
};

// A small, fast general-purpose generator (xoshiro256**), for work that makes
// many short-lived generators such as one shuffle each. Meets
// UniformRandomBitGenerator, so std distributions take it.
class FastRandom {
public:
    using result_type = uint64_t;
    explicit FastRandom(uint64_t seed);
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type(0); }
    result_type operator()();

private:
    uint64_t s_[4];
};

// A random version-4 UUID, canonical lower-case 36-character form.
std::string NewUuid4();

}  // namespace engine
