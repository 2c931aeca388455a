#pragma once
// Cards of the local Hokm engine. This engine has its own suit order
// (Hearts 0, Diamonds 1, Clubs 2, Spades 3) and its own card numbers
// (suit * 13 + rank - 2); no card ever passes to or from the server's engine.
#include <string>

namespace training {

enum class Suit { Hearts = 0, Diamonds = 1, Clubs = 2, Spades = 3 };

enum class Rank {
    Two = 2, Three = 3, Four = 4, Five = 5, Six = 6, Seven = 7, Eight = 8,
    Nine = 9, Ten = 10, Jack = 11, Queen = 12, King = 13, Ace = 14
};

// "Hearts", "Diamonds", "Clubs", "Spades".
const char* SuitName(Suit suit);
// "Two" .. "Ace".
const char* RankName(Rank rank);

// A card is a value: two cards are the same card when suit and rank are
// equal. Each deck holds every card once, so matching by value finds exactly
// the card a caller took from a hand or a playable list.
class Card {
public:
    Card() = default;
    Card(training::Suit suit, training::Rank rank) : Suit(suit), Rank(rank) {}

    training::Suit Suit = training::Suit::Hearts;
    training::Rank Rank = training::Rank::Two;

    // "Hearts - Ace".
    std::string ToString() const;
    bool operator==(const Card& other) const = default;
};

// The card number 0..51: suit * 13 + (rank - 2).
inline int CardNumber(const Card& card) {
    return static_cast<int>(card.Suit) * 13 + (static_cast<int>(card.Rank) - 2);
}

}  // namespace training
