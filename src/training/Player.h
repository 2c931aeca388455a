#pragma once
// A seat of the local engine and one play of a trick.
#include <vector>

#include "training/Card.h"

namespace training {

class Player {
public:
    explicit Player(int playerIndex) : PlayerIndex(playerIndex) { Hand.reserve(13); }

    int PlayerIndex = 0;     // seat 0..3
    std::vector<Card> Hand;  // in the order the cards were dealt
    bool IsHakem = false;
};

struct TrickPlay {
    TrickPlay(int playerIndex, training::Card card) : PlayerIndex(playerIndex), Card(card) {}

    int PlayerIndex = 0;
    training::Card Card;
};

}  // namespace training
