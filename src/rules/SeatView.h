#pragma once
// What one seat has seen of the current round: its own hand, every card
// played so far (and so who could not follow suit), the trump and the hakem,
// and the scores. Built from the engine's public state and the seat's own
// hand only, never from another hand or the deck, so a bot that decides from
// it cannot use hidden cards.
//
// A plain value, copied freely.
#include <array>
#include <vector>

#include "rules/CardMask.h"
#include "rules/HokmCard.h"

namespace rules {

class HokmCore;

struct SeatView {
    int seat = -1;
    int hakem = -1;
    int trump = -1;                     // -1 while the trump is being chosen
    std::vector<int> hand;              // own hand, in hand order
    std::vector<TrickCard> roundPlays;  // every card of the round, in play order
    int currentTrickSize = 0;           // the last entries of roundPlays still on the table
    std::array<int, 2> roundTricks{0, 0};
    std::array<int, 2> matchRounds{0, 0};

    static SeatView Of(const HokmCore& core, int seat);

    CardMask HandMask() const;
    CardMask PlayedMask() const;
    // Suits each seat has shown it holds no more of (bit per suit).
    std::array<unsigned, 4> VoidSuits() const;
    int CardsPlayedBy(int seat) const;
};

}  // namespace rules
