/*
 * Plays one round of cards on plain data. A card passes the checks on turn, hand and lead suit
 * before it moves from hand to table, and four cards make a trick that blocks further play until
 * CompleteTrick clears it. The static functions answer legality and winner questions for hands and
 * tricks passed in, and the members apply them to their own state.
 */
#include "rules/RoundState.h"

#include <algorithm>

#include "rules/DealGenerator.h"

namespace rules {

namespace {
bool IsSeat(int index) { return index >= 0 && index < SeatCount; }

// Whether `cardId`, held in `hand`, may follow `trick`.
bool MayFollow(const std::vector<int>& hand, const std::vector<TrickCard>& trick, int cardId) {
    if (trick.empty()) return true;
    int leadSuit = SuitOfCard(trick[0].cardId);
    if (SuitOfCard(cardId) == leadSuit) return true;
    // The card is off suit here, so a single held card of the lead suit makes it illegal.
    for (int id : hand)
        if (SuitOfCard(id) == leadSuit) return false;
    return true;
}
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
    return std::find(hand.begin(), hand.end(), cardId) != hand.end() && MayFollow(hand, trick, cardId);
}

TrickCard RoundState::WinningPlayOf(const std::vector<TrickCard>& trick, int trump) {
    if (trick.empty()) return TrickCard(-1, NoCard);
    int leadSuit = SuitOfCard(trick[0].cardId);
    // Starting from the lead card keeps best in the lead suit or trump, so an off-suit discard
    // never replaces it and one pass suffices.
    TrickCard best = trick[0];
    for (size_t i = 1; i < trick.size(); ++i)
        if (IsCardBetter(trick[i].cardId, best.cardId, leadSuit, trump)) best = trick[i];
    return best;
}

bool RoundState::WouldTakeTrick(const std::vector<TrickCard>& trick, int cardId, int trump) {
    if (trick.empty()) return true;
    // Played last, it ends up winning exactly when it beats the card winning now.
    return IsCardBetter(cardId, WinningPlayOf(trick, trump).cardId, SuitOfCard(trick[0].cardId), trump);
}

void RoundState::Reset() {
    for (std::vector<int>& hand : hands_) hand.clear();
    trick_.clear();
    trickScored_ = false;
    trump_ = -1;
    turn_ = -1;
    tricks_ = {0, 0};
}

void RoundState::Deal(const std::vector<int>& deck, int hakem) {
    // Reset puts the trump back to -1, so a trump set before the deal is carried across it.
    int trump = trump_;  // chosen separately
    Reset();
    trump_ = trump;
    for (size_t i = 0; i < deck.size(); ++i) DealCard(DealSeatOfCard(hakem, static_cast<int>(i)), deck[i]);
    turn_ = hakem;
}

std::vector<int> RoundState::LegalCards(int seat) const {
    if (!IsSeat(seat)) return {};
    return LegalCardsOf(hands_[seat], trick_);
}

bool RoundState::IsLegal(int seat, int cardId) const { return IsSeat(seat) && IsLegalIn(hands_[seat], trick_, cardId); }

bool RoundState::Play(int seat, int cardId) {
    // After Reset turn_ is -1, which a seat of -1 would match; IsSeat keeps that from indexing
    // hands_.
    if (seat != turn_ || !IsSeat(seat) || TrickFull()) return false;
    std::vector<int>& hand = hands_[seat];
    auto held = std::find(hand.begin(), hand.end(), cardId);
    if (held == hand.end() || !MayFollow(hand, trick_, cardId)) return false;
    hand.erase(held);
    trick_.emplace_back(seat, cardId);
    if (!TrickFull()) turn_ = (seat + 1) % SeatCount;
    return true;
}

int RoundState::ScoreTrick() {
    if (!TrickFull() || trickScored_) return -1;
    int winner = TrickWinner();
    // Partners sit opposite: seats 0 and 2 score for team 0, seats 1 and 3 for team 1.
    tricks_[winner % 2] += 1;
    trickScored_ = true;
    return winner;
}

int RoundState::CompleteTrick() {
    if (!TrickFull()) return -1;
    if (!trickScored_) ScoreTrick();
    // Read before the clear, since an empty trick has winner -1.
    int winner = TrickWinner();
    trick_.clear();
    trickScored_ = false;
    if (!RoundOver()) turn_ = winner;
    return winner;
}

}  // namespace rules
