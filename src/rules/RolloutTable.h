#pragma once
// One round on a compact table of card masks, for the search bot's playouts:
// four hands, the trick on the table, the trump and the tricks taken. Play
// follows the trick rules of RoundState (rules_engines_agree checks it step by
// step; masks instead of lists keep playouts fast); FixedPolicyCard is the engine's fixed
// policy (lowest non-trump lead, cheapest winning card against an opponent,
// cheapest card otherwise), with equal ranks of different suits going to the
// lower suit where the engine would take the card dealt first.
//
// A plain value: copying it is how a playout starts from a position.
#include <array>

#include "rules/CardMask.h"

namespace rules {

struct RolloutTable {
    std::array<CardMask, 4> hands{};
    int trump = -1;
    int turn = 0;          // seat on turn
    int trickSize = 0;     // cards on the table, 0..3
    int leadSuit = -1;
    int winnerSeat = -1;   // seat now winning the trick on the table
    int winnerCard = -1;
    std::array<int, 2> tricks{0, 0};

    bool RoundOver() const { return tricks[0] >= 7 || tricks[1] >= 7; }
    CardMask Legal(int seat) const;
    // Puts a card on the table for the seat on turn (it must be legal) and
    // scores the trick when it is the fourth.
    void Play(int card);
    int FixedPolicyCard() const;
    // Plays the fixed policy for every seat until a team has 7 tricks.
    // Returns the winning team, or -1 if the cards ran out first.
    int PlayOut();

private:
    bool Beats(int challenger) const;
    int CheapestCard(CardMask cards) const;
};

}  // namespace rules
