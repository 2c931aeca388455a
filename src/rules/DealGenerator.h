#pragma once
// The deterministic generator behind every deal: anyone holding a round's
// revealed 32-byte seed rebuilds that round's deck with this recipe.
//
//   stream   ChaCha20 (RFC 8439) with key = the seed, nonce = 12 zero bytes,
//            block counter from 0, read as little-endian 64-bit words in order.
//   Below(m) draw words w until w < 2^64 - (2^64 mod m); answer w mod m
//            (rejection keeps every value equally likely).
//   shuffle  the forward Fisher-Yates of the rules: for i from 0 to n - 1,
//            j = i + Below(n - i), swap positions i and j.
//   deck     the 52 cards in id order (Two of Clubs = 0 .. Ace of Spades = 51),
//            shuffled so; card k of the result is the k-th card dealt.
//
// A value type; one generator per shuffle, used on one thread.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/Sodium.h"
#include "rules/HokmCard.h"

namespace rules {

using DealSeed = engine::Bytes32;

class DealGenerator {
public:
    explicit DealGenerator(const DealSeed& seed) : seed_(seed) {}

    uint64_t NextWord();
    // Uniform in [0, bound); 0 for a bound below 1.
    int Below(int bound);

    // Shuffles deck in place from the seed, by the recipe above.
    static void Shuffle(std::vector<HokmCard>& deck, const DealSeed& seed);
    // The card ids of the deck the seed deals, in deal order.
    static std::vector<int> Deck(const DealSeed& seed);

private:
    void Refill();

    static constexpr int BlocksPerRefill = 8;  // 512 bytes: a whole shuffle, mostly
    DealSeed seed_;
    uint32_t nextBlock_ = 0;
    std::array<uint8_t, 64 * BlocksPerRefill> buffer_{};
    size_t used_ = sizeof(buffer_);
};

// The seat that receives card k (0..51) of a round's deck under a hakem: the
// deal order of HokmCore (DealFirstCardsBeforeHokm, DealRemainingCards).
int DealSeatOfCard(int hakem, int k);

}  // namespace rules
