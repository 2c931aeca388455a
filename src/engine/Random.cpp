/*
 * Turns one atomic counter into seeds: each NextSeed call moves the counter on and scrambles the
 * value it held. SetSeedSourceSeed resets the counter, which restarts the sequence of seeds.
 * NewUuid4 keeps one generator per thread, so its draws need no lock.
 */
#include "engine/Random.h"

#include <atomic>
#include <cstdio>

namespace engine {

namespace {

// Each step can be undone, so different inputs give different outputs.
uint64_t SplitMix64(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

uint64_t EntropySeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

std::atomic<uint64_t> g_counter{EntropySeed()};

}  // namespace

uint64_t NextSeed() { return SplitMix64(g_counter.fetch_add(0x9e3779b97f4a7c15ULL)); }

void SetSeedSourceSeed(uint64_t seed) { g_counter.store(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
    // This test also keeps maxExclusive - 1 from overflowing. Range(0, 3) gives 0, 1 or 2.
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(engine_);
}

double Random::Value() {
    std::uniform_real_distribution<double> d(0.0, 1.0);
    return d(engine_);
}

FastRandom::FastRandom(uint64_t seed) {
    // An all-zero state would produce nothing but zeros. Chaining prevents it: SplitMix64(0) is
    // not 0, so a zero word is followed by a nonzero one.
    for (uint64_t& word : s_) {
        seed = SplitMix64(seed);
        word = seed;
    }
}

FastRandom::result_type FastRandom::operator()() {
    auto rotl = [](uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    // The result and t must be taken from s_[1] before the lines below change it.
    uint64_t result = rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

std::string NewUuid4() {
    // Fresh entropy is mixed in, so fixing the seed source does not make the UUIDs repeat.
    thread_local std::mt19937_64 engine(NextSeed() ^ EntropySeed());
    uint64_t hi = engine();
    uint64_t lo = engine();
    hi = (hi & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
    lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // variant 10
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return text;
}

}  // namespace engine
