#pragma once
// The card model shared by the server, the protocol and the match view.
// Card id = 13 * suit + (rank - 2): Clubs 0..12, Diamonds 13..25, Hearts 26..38,
// Spades 39..51. -1 means no card, or a face that is not shown.
#include <cstdint>
#include <string>

namespace rules {

enum class CardSuit : int32_t { Clubs = 0, Diamonds = 1, Hearts = 2, Spades = 3 };

enum class CardRank : int32_t {
    Two = 2, Three, Four, Five, Six, Seven, Eight, Nine, Ten, Jack, Queen, King, Ace
};

constexpr int NoCard = -1;
constexpr int SeatCount = 4;

struct HokmCard {
    int32_t id = NoCard;
    CardSuit suit = CardSuit::Clubs;
    CardRank rank = CardRank::Two;

    HokmCard() = default;
    HokmCard(int32_t id_, CardSuit suit_, CardRank rank_) : id(id_), suit(suit_), rank(rank_) {}
};

struct TrickCard {
    int32_t playerIndex = -1;
    int32_t cardId = NoCard;

    TrickCard() = default;
    TrickCard(int32_t playerIndex_, int32_t cardId_) : playerIndex(playerIndex_), cardId(cardId_) {}
};

inline int CardIdOf(CardSuit suit, CardRank rank) {
    return 13 * static_cast<int>(suit) + static_cast<int>(rank) - 2;
}
inline bool IsCardId(int id) { return id >= 0 && id < 52; }
inline int SuitOfCard(int id) { return id / 13; }
inline int RankOfCard(int id) { return id % 13 + 2; }

// "A♠", "10♥", "?" for ids outside 0..51: for logs and the simulator.
std::string CardName(int cardId);
const char* SuitSymbol(int suit);

}  // namespace rules
