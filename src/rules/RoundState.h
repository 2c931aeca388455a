#pragma once
// One round of Hokm as a plain value: the four hands, the trick on the table,
// the trump, the seat on turn and the tricks each team took. It holds the
// trick rules in one place (which cards a seat may play, which card beats
// which, who takes the trick) and steps a round without a clock: the deal is
// an explicit step with its deck given, a card is played by a call, and a copy
// is a position to explore. The server's match engine (HokmCore) holds its
// round as one of these and drives it with its timers and broadcasts; the
// search's playout table and the local-play engine are checked against this
// type (rules_engines_agree).
//
// Lifetime: a value, copied freely. Not thread-safe; a copy per thread.
#include <array>
#include <utility>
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
    static bool IsCardBetter(int challenger, int currentWinner, int leadSuit, int trump) {
        int challengerSuit = SuitOfCard(challenger);
        int winnerSuit = SuitOfCard(currentWinner);
        bool challengerTrump = challengerSuit == trump;
        bool winnerTrump = winnerSuit == trump;
        if (challengerTrump && !winnerTrump) return true;
        if (winnerTrump && !challengerTrump) return false;
        if (challengerSuit == winnerSuit) return RankOfCard(challenger) > RankOfCard(currentWinner);
        return challengerSuit == leadSuit && winnerSuit != leadSuit;
    }
    // The play now winning `trick`: its seat and card; both -1 for an empty trick.
    static TrickCard WinningPlayOf(const std::vector<TrickCard>& trick, int trump);
    // The seat of the card now winning `trick`; -1 for an empty trick.
    static int TrickWinnerOf(const std::vector<TrickCard>& trick, int trump) {
        return WinningPlayOf(trick, trump).playerIndex;
    }
    // Whether `cardId`, played next onto `trick`, would be the card winning
    // it; true on an empty table.
    static bool WouldTakeTrick(const std::vector<TrickCard>& trick, int cardId, int trump);
    RoundState() = default;
    // Back to a round not dealt yet: no hands, no trick, no trump, nobody on
    // turn, no tricks taken (the hands keep their room for the next deal).
    void Reset();

    // The deal of a whole round from `deck` (52 ids, the top first) in the
    // server's deal order (DealSeatOfCard) with the hakem on turn; the trump
    // is chosen separately. Replaces any hands and tricks.
    void Deal(const std::vector<int>& deck, int hakem);
    // One dealt card, for callers that deal at their own pace.
    void DealCard(int seat, int cardId) { hands_[seat].push_back(cardId); }
    void SetTrump(int suit) { trump_ = suit; }
    void SetTurn(int seat) { turn_ = seat; }
    void SetTeamTricks(int team0, int team1) { tricks_ = {team0, team1}; }
    // Replaces one seat's hand: the same position with the cards a seat has
    // not seen dealt otherwise (checks that a bot does not use them).
    void SetHand(int seat, std::vector<int> cards) { hands_[seat] = std::move(cards); }

    const std::vector<int>& Hand(int seat) const { return hands_[seat]; }
    const std::array<std::vector<int>, SeatCount>& Hands() const { return hands_; }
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
    // the fourth card the trick stays on the table, and the turn with its
    // last seat, until CompleteTrick.
    bool Play(int seat, int cardId);
    // Counts the full trick for its winner's team while its cards stay on the
    // table (still refusing cards), for a caller that shows the result before
    // it clears the table. Returns the winner, or -1 when the trick is not
    // full or already counted.
    int ScoreTrick();
    // Scores the full trick (unless ScoreTrick did), clears the table and
    // gives the winner the lead; after the trick that won the round nobody
    // leads again and the turn stays with the trick's last seat. Returns the
    // winner, or -1 when the trick is not full.
    int CompleteTrick();

private:
    std::array<std::vector<int>, SeatCount> hands_;
    std::vector<TrickCard> trick_;
    int trump_ = -1;
    int turn_ = -1;
    std::array<int, 2> tricks_{0, 0};
    bool trickScored_ = false;  // the full trick on the table is already counted
};

}  // namespace rules
