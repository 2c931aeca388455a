#pragma once
// Sets of cards as 52-bit masks (bit i is card id i), for the search bot's
// fast inner loops. Within a suit the bits run from Two up to Ace.
#include <bit>
#include <cstdint>

namespace rules {

using CardMask = uint64_t;

constexpr CardMask AllCardsMask = (CardMask(1) << 52) - 1;

constexpr CardMask CardBit(int id) { return CardMask(1) << id; }
constexpr CardMask SuitMask(int suit) { return suit < 0 ? 0 : CardMask(0x1FFF) << (13 * suit); }
inline int CardCount(CardMask cards) { return std::popcount(cards); }
inline int LowestCard(CardMask cards) { return std::countr_zero(cards); }
// The cards of the same suit ranked above the given card.
constexpr CardMask HigherInSuit(int id) { return SuitMask(id / 13) & ~((CardBit(id) << 1) - 1); }

// The lowest-ranked card of a set of any suits; equal ranks go to the lower suit.
inline int LowestRankCard(CardMask cards) {
    int best = -1;
    for (int suit = 0; suit < 4; ++suit) {
        CardMask inSuit = cards & SuitMask(suit);
        if (!inSuit) continue;
        int id = LowestCard(inSuit);
        if (best < 0 || id % 13 < best % 13) best = id;
    }
    return best;
}

}  // namespace rules
