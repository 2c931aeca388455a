/*
 * Turns suits, ranks and whole cards into English text, and gives an empty string for a suit or
 * rank outside the named values.
 */
#include "training/Card.h"

namespace training {

const char* SuitName(Suit suit) {
    switch (suit) {
        case Suit::Hearts: return "Hearts";
        case Suit::Diamonds: return "Diamonds";
        case Suit::Clubs: return "Clubs";
        case Suit::Spades: return "Spades";
    }
    return "";
}

const char* RankName(Rank rank) {
    static const char* const names[] = {"Two",  "Three", "Four",  "Five", "Six",  "Seven", "Eight",
                                        "Nine", "Ten",   "Jack",  "Queen", "King", "Ace"};
    // Ranks start at 2, so Ace (14) lands on index 12, the last name.
    int i = static_cast<int>(rank) - 2;
    if (i < 0 || i > 12) return "";
    return names[i];
}

std::string Card::ToString() const {
    return std::string(SuitName(Suit)) + " - " + RankName(Rank);
}

}  // namespace training
