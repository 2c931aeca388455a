#include "rules/RolloutTable.h"

namespace rules {

CardMask RolloutTable::Legal(int seat) const {
    CardMask hand = hands[seat];
    if (trickSize == 0) return hand;
    CardMask follow = hand & SuitMask(leadSuit);
    return follow ? follow : hand;
}

bool RolloutTable::Beats(int challenger) const {
    // The winner so far is of the lead suit or a trump, so a card of another
    // suit wins only when it is a trump.
    int suit = challenger / 13;
    if (suit == winnerCard / 13) return challenger > winnerCard;
    return suit == trump;
}

void RolloutTable::Play(int card) {
    hands[turn] &= ~CardBit(card);
    if (trickSize == 0) {
        leadSuit = card / 13;
        winnerSeat = turn;
        winnerCard = card;
    } else if (Beats(card)) {
        winnerSeat = turn;
        winnerCard = card;
    }
    if (++trickSize < 4) {
        turn = (turn + 1) & 3;
        return;
    }
    tricks[winnerSeat & 1] += 1;
    turn = winnerSeat;
    trickSize = 0;
    leadSuit = -1;
}

int RolloutTable::CheapestCard(CardMask cards) const {
    // Lowest power: any non-trump before a trump, then the lowest rank.
    CardMask plain = cards & ~SuitMask(trump);
    return plain ? LowestRankCard(plain) : LowestCard(cards);
}

int RolloutTable::FixedPolicyCard() const {
    CardMask hand = hands[turn];
    if (trickSize == 0) {
        CardMask plain = hand & ~SuitMask(trump);
        return LowestRankCard(plain ? plain : hand);
    }
    CardMask legal = Legal(turn);
    if ((winnerSeat & 1) != (turn & 1)) {
        CardMask winning = legal & HigherInSuit(winnerCard);
        if (winnerCard / 13 != trump) winning |= legal & SuitMask(trump);
        if (winning) return CheapestCard(winning);
    }
    return CheapestCard(legal);
}

int RolloutTable::PlayOut() {
    while (!RoundOver()) {
        if (!hands[turn]) return -1;
        Play(FixedPolicyCard());
    }
    return tricks[0] >= 7 ? 0 : 1;
}

}  // namespace rules
