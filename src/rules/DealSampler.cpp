#include "rules/DealSampler.h"

namespace rules {

namespace {

// Uniform in [0, n) for small n by multiply and shift of 32 random bits: no
// division in the inner loop.
uint64_t Below(engine::FastRandom& rng, uint64_t n) { return ((rng() >> 32) * n) >> 32; }

// Hall's condition for a transport problem: every group of suits must fit
// into the room of the seats that may hold at least one of them. Only groups
// that some seat is out of entirely can fail (any other group may use all the
// room left, which equals the cards left), so only those are listed.
struct SuitGroups {
    std::array<unsigned, 15> groups{};
    int count = 0;

    SuitGroups(const std::array<int, 4>& room, const std::array<unsigned, 4>& voids) {
        for (unsigned suits = 1; suits < 16; ++suits)
            for (int seat = 0; seat < 4; ++seat)
                if (room[seat] > 0 && (suits & ~voids[seat]) == 0) {
                    groups[count++] = suits;
                    break;
                }
    }

    bool Fit(const std::array<int, 4>& cardsOfSuit, const std::array<int, 4>& room,
             const std::array<unsigned, 4>& voids) const {
        for (int g = 0; g < count; ++g) {
            unsigned suits = groups[g];
            int cards = 0;
            for (int s = 0; s < 4; ++s)
                if (suits & (1u << s)) cards += cardsOfSuit[s];
            if (cards == 0) continue;
            int space = 0;
            for (int seat = 0; seat < 4; ++seat)
                if (suits & ~voids[seat]) space += room[seat];
            if (cards > space) return false;
        }
        return true;
    }
};

}  // namespace

bool DealSampler::Feasible(const std::array<int, 4>& cardsOfSuit, const std::array<int, 4>& room,
                           const std::array<unsigned, 4>& voids) {
    return SuitGroups(room, voids).Fit(cardsOfSuit, room, voids);
}

bool DealSampler::Deal(const DealConstraints& c, engine::FastRandom& rng, std::array<CardMask, 4>& hands) {
    std::array<int, 52> cards;
    int count = 0;
    std::array<int, 4> cardsOfSuit{0, 0, 0, 0};
    for (CardMask left = c.unseen; left; left &= left - 1) {
        int id = LowestCard(left);
        cards[count++] = id;
        cardsOfSuit[id / 13] += 1;
    }
    std::array<int, 4> room = c.need;
    int totalRoom = 0;
    for (int n : room) {
        if (n < 0) return false;
        totalRoom += n;
    }
    if (totalRoom != count) return false;
    const SuitGroups groups(room, c.voids);
    if (!groups.Fit(cardsOfSuit, room, c.voids)) return false;

    for (int i = count - 1; i > 0; --i) std::swap(cards[i], cards[Below(rng, static_cast<uint64_t>(i + 1))]);
    std::array<CardMask, 4> dealt{0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        int id = cards[i];
        int suit = id / 13;
        cardsOfSuit[suit] -= 1;
        // Seats that may take the card, weighted by their room; drop a seat
        // whose taking it would make the rest undealable and draw again.
        unsigned candidates = 0;
        for (int seat = 0; seat < 4; ++seat)
            if (room[seat] > 0 && !(c.voids[seat] & (1u << suit))) candidates |= 1u << seat;
        int chosen = -1;
        while (candidates && chosen < 0) {
            int weight = 0;
            for (int seat = 0; seat < 4; ++seat)
                if (candidates & (1u << seat)) weight += room[seat];
            int pick = static_cast<int>(Below(rng, static_cast<uint64_t>(weight)));
            int seat = 0;
            for (; seat < 4; ++seat) {
                if (!(candidates & (1u << seat))) continue;
                if (pick < room[seat]) break;
                pick -= room[seat];
            }
            room[seat] -= 1;
            if (groups.Fit(cardsOfSuit, room, c.voids)) {
                chosen = seat;
            } else {
                room[seat] += 1;
                candidates &= ~(1u << seat);
            }
        }
        if (chosen < 0) return false;  // cannot happen while the start was feasible
        dealt[chosen] |= CardBit(id);
    }
    for (int seat = 0; seat < 4; ++seat) hands[seat] |= dealt[seat];
    return true;
}

}  // namespace rules
