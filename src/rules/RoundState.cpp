#include "rules/RoundState.h"

#include <algorithm>

#include "rules/DealGenerator.h"

namespace rules {

namespace {
bool IsSeat(int index) { return index >= 0 && index < SeatCount; }
}  // namespace

std::vector<int> RoundState::LegalCardsOf(const std::vector<int>& hand, const std::vector<TrickCard>& trick) {
    if (trick.empty()) return hand;
    int leadSuit = SuitOfCard(trick[0].cardId);
    std::vector<int> follow;
    for (int id : hand)
        if (SuitOfCard(id) == leadSuit) follow.push_back(id);
    if (!follow.empty()) return follow;
    return hand;
}

bool RoundState::IsLegalIn(const std::vector<int>& hand, const std::vector<TrickCard>& trick, int cardId) {
    if (std::find(hand.begin(), hand.end(), cardId) == hand.end()) return false;
    if (trick.empty()) return true;
    int leadSuit = SuitOfCard(trick[0].cardId);
    if (SuitOfCard(cardId) == leadSuit) return true;
    for (int id : hand)
        if (SuitOfCard(id) == leadSuit) return false;
    return true;
}

bool RoundState::IsCardBetter(int challenger, int currentWinner, int leadSuit, int trump) {
    int challengerSuit = SuitOfCard(challenger);
    int winnerSuit = SuitOfCard(currentWinner);
    bool challengerTrump = challengerSuit == trump;
    bool winnerTrump = winnerSuit == trump;
    if (challengerTrump && !winnerTrump) return true;
    if (winnerTrump && !challengerTrump) return false;
    if (challengerSuit == winnerSuit) return RankOfCard(challenger) > RankOfCard(currentWinner);
    return challengerSuit == leadSuit && winnerSuit != leadSuit;
}

int RoundState::TrickWinnerOf(const std::vector<TrickCard>& trick, int trump) {
    if (trick.empty()) return -1;
    int leadSuit = SuitOfCard(trick[0].cardId);
    int best = trick[0].cardId;
    int winner = trick[0].playerIndex;
    for (size_t i = 1; i < trick.size(); ++i) {
        if (IsCardBetter(trick[i].cardId, best, leadSuit, trump)) {
            best = trick[i].cardId;
            winner = trick[i].playerIndex;
        }
    }
    return winner;
}

void RoundState::Deal(const std::vector<int>& deck, int hakem) {
    for (std::vector<int>& hand : hands_) hand.clear();
    trick_.clear();
    tricks_ = {0, 0};
    for (size_t i = 0; i < deck.size(); ++i) DealCard(DealSeatOfCard(hakem, static_cast<int>(i)), deck[i]);
    turn_ = hakem;
}

std::vector<int> RoundState::LegalCards(int seat) const {
    if (!IsSeat(seat)) return {};
    return LegalCardsOf(hands_[seat], trick_);
}

bool RoundState::IsLegal(int seat, int cardId) const { return IsSeat(seat) && IsLegalIn(hands_[seat], trick_, cardId); }

bool RoundState::Play(int seat, int cardId) {
    if (seat != turn_ || !IsSeat(seat) || TrickFull() || !IsLegal(seat, cardId)) return false;
    std::vector<int>& hand = hands_[seat];
    hand.erase(std::find(hand.begin(), hand.end(), cardId));
    trick_.emplace_back(seat, cardId);
    if (!TrickFull()) turn_ = (seat + 1) % SeatCount;
    return true;
}

int RoundState::CompleteTrick() {
    if (!TrickFull()) return -1;
    int winner = TrickWinner();
    tricks_[winner % 2] += 1;
    trick_.clear();
    turn_ = winner;
    return winner;
}

}  // namespace rules
