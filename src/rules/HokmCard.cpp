/*
 * Turns card ids and suits into short display text: id 22 has rank index 9 and suit 1, giving
 * "J♦".
 */
#include "rules/HokmCard.h"

namespace rules {

const char* SuitSymbol(int suit) {
    static const char* symbols[] = {"♣", "♦", "♥", "♠"};
    return suit >= 0 && suit < 4 ? symbols[suit] : "?";
}

std::string CardName(int cardId) {
    if (!IsCardId(cardId)) return "?";
    static const char* ranks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    return std::string(ranks[cardId % 13]) + SuitSymbol(SuitOfCard(cardId));
}

}  // namespace rules
