#pragma once
// Deals unseen cards to the seats that may hold them: each seat gets exactly
// the number of cards it still needs, and never a card of a suit it has shown
// it is out of. Each card goes to a seat drawn in proportion to the room left
// in the hands that may take it, and a seat is passed over only when taking
// the card would leave the rest impossible to deal, so a consistent deal is
// always found when one exists.
//
// Stateless; the caller's generator makes it repeatable.
#include <array>

#include "engine/Random.h"
#include "rules/CardMask.h"

namespace rules {

struct DealConstraints {
    CardMask unseen = 0;                     // the cards to deal
    std::array<int, 4> need{0, 0, 0, 0};     // cards each seat still gets
    std::array<unsigned, 4> voids{0, 0, 0, 0};  // suits (bit per suit) a seat cannot hold
};

class DealSampler {
public:
    // Adds each seat's dealt cards to hands[seat]. False, with hands
    // untouched, when no deal fits the constraints.
    static bool Deal(const DealConstraints& constraints, engine::FastRandom& rng, std::array<CardMask, 4>& hands);
    static bool Feasible(const std::array<int, 4>& cardsOfSuit, const std::array<int, 4>& room,
                         const std::array<unsigned, 4>& voids);
};

}  // namespace rules
