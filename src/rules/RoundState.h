#pragma once
// One round of Hokm as a plain value: the four hands, the trick on the table,
// the trump, the seat on turn and the tricks each team took. It holds the
// trick rules in one place (which cards a seat may play, which card beats
// which, who takes the trick) and steps a round without a clock: the deal is
// an explicit step with its deck given, a card is played by a call, and a copy
// is a position to explore. The server's match engine (HokmCore) applies the
// same rules to its own fields through the static functions below and adds
// the timers and broadcasts; the search's playout table and the local-play
// engine are checked against this type (rules_engines_agree).
//
// Lifetime: a value, copied freely. Not thread-safe; a copy per thread.
#include <array>
#include <vector>

#include "rules/HokmCard.h"

namespace rules {

class RoundState {
public:
    static constexpr int TricksToWinRound = 7;

    // The trick rules, on card ids. `trump` is a suit value or -1 (none yet).
    // The cards of `hand` that may follow `trick`, in hand order: the lead
    // suit when the hand holds it, else the whole hand (also when leading).
    static std::vector<int> LegalCardsOf(const std::vector<int>& hand, const std::vector<TrickCard>& trick);
    // The same answer as looking `cardId` up in LegalCardsOf, without the copy.
    static bool IsLegalIn(const std::vector<int>& hand, const std::vector<TrickCard>& trick, int cardId);
    // A trump beats a non-trump; within one suit the higher rank wins;
    // otherwise only a card of the lead suit beats one that is not.
    static bool IsCardBetter(int challenger, int currentWinner, int leadSuit, int trump);
    // The seat of the card now winning `trick`; -1 for an empty trick.
    static int TrickWinnerOf(const std::vector<TrickCard>& trick, int trump);
    RoundState() = default;

    // The deal of a whole round from `deck` (52 ids, the top first) in the
    // server's deal order (DealSeatOfCard) with the hakem on turn; the trump
    // is chosen separately. Replaces any hands and tricks.
    void Deal(const std::vector<int>& deck, int hakem);
    // One dealt card, for callers that deal at their own pace.
    void DealCard(int seat, int cardId) { hands_[seat].push_back(cardId); }
    void SetTrump(int suit) { trump_ = suit; }
    void SetTurn(int seat) { turn_ = seat; }
    void SetTeamTricks(int team0, int team1) { tricks_ = {team0, team1}; }

    const std::vector<int>& Hand(int seat) const { return hands_[seat]; }
    const std::vector<TrickCard>& Trick() const { return trick_; }
    int Trump() const { return trump_; }
    int Turn() const { return turn_; }
    const std::array<int, 2>& TeamTricks() const { return tricks_; }
    bool TrickFull() const { return trick_.size() == SeatCount; }
    // A team took its seventh trick.
    bool RoundOver() const { return tricks_[0] >= TricksToWinRound || tricks_[1] >= TricksToWinRound; }

    std::vector<int> LegalCards(int seat) const;
    bool IsLegal(int seat, int cardId) const;
    int TrickWinner() const { return TrickWinnerOf(trick_, trump_); }

    // Puts the card of the seat on turn on the table; refuses (false, nothing
    // changes) another seat, a full trick, a card not held or not legal. After
    // the fourth card the trick stays on the table until CompleteTrick.
    bool Play(int seat, int cardId);
    // Scores the full trick for its winner's team, clears the table and gives
    // the winner the lead. Returns the winner, or -1 when the trick is not full.
    int CompleteTrick();

private:
    std::array<std::vector<int>, SeatCount> hands_;
    std::vector<TrickCard> trick_;
    int trump_ = -1;
    int turn_ = -1;
    std::array<int, 2> tricks_{0, 0};
};

}  // namespace rules
