#pragma once
// What one seat's app checks about the deals of its match. It keeps each
// deck's commitment (TargetDealCommitment), the cards it saw (hakem-selection
// cards, its own dealt cards, every card played) and, when the seeds are
// revealed at the end (TargetDealSeedsRevealed), rebuilds every deck
// (rules/DealGenerator.h) and checks it against its commitment and against
// every card seen. Each failed check is logged once with its round. What it
// keeps is bounded: at most 1001 decks of at most 52 cards shown, dealt and
// played; a server sending more has failed the check.
//
// Lifetime: one per match view (or headless bot), reset at each match.
// Main loop only.
#include <map>
#include <string>
#include <vector>

#include "protocol/HokmCalls.h"

namespace protocol {

class DealVerifier {
public:
    enum class Outcome { Pending, Verified, Failed };

    void Reset(const std::string& matchId);

    // The calls it checks, each handed on as it came by the seat's listener.
    void On(const TargetDealCommitment& call);
    void On(const TargetHakemSelectionCard& call);
    void On(const TargetNewRoundStarted& call);
    // A snapshot after a late load: the current round's deal was not seen.
    void On(const TargetSyncCurrentGameState& call);
    void On(const TargetCardDealt& call);
    void On(const TargetCardPlayed& call);
    void On(const TargetDealSeedsRevealed& call);
    // At the match's end: a match whose seeds never came is a failure.
    void On(const TargetMatchFinished& call);

    Outcome outcome = Outcome::Pending;
    // "round 2: ..." for every failed check, in order.
    std::vector<std::string> problems;

private:
    struct Round {
        std::string commitment;
        int hakem = -1;
        bool dealSeen = true;       // false when the app loaded in the middle of it
        std::vector<int> shownOrDealt;  // hakem selection: card ids; rounds: visible ids (-1 hidden)
        std::vector<int> dealtOwners;
        std::vector<std::pair<int, int>> plays;  // seat, card
    };
    Round* Current();
    void Problem(int round, const std::string& text);
    void CheckRound(int number, const Round& round, const std::vector<int>& deck);

    std::string matchId_;
    std::map<int, Round> rounds_;
    int current_ = -1;
    int pendingHakem_ = -1;      // from the round start, before its commitment
    bool awaitingCommitment_ = false;
    bool revealed_ = false;
    bool lateLoad_ = false;
};

}  // namespace protocol
