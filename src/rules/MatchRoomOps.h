#pragma once
// What the rules engine needs from the room that owns it. The engine never
// touches the network: it tells the room every event through these operations
// and the room decides who receives what. MatchRoom on the server implements
// this; tests use a recording fake.
#include <vector>

#include "engine/Routine.h"
#include "rules/DealLedger.h"

namespace rules {

// A human seated in the room, as the engine sees it: only the seat matters.
class SeatedPlayer {
public:
    virtual ~SeatedPlayer() = default;
    virtual int SeatIndex() const = 0;
};

// The state snapshot for a player who finished loading after the start.
// Holds exactly these fields, in this order; never the trick on the table
// or the match's round scores.
struct GameStateSnapshot {
    int hakemPlayerIndex = -1;
    int hokmSuit = -1;
    int phase = 0;
    std::vector<int> hand;       // the receiver's own hand, in hand order
    std::vector<int> handSizes;  // 4 entries, by seat
    int team0Tricks = 0;
    int team1Tricks = 0;
    int currentTurnPlayerIndex = -1;
};

class MatchRoomOps {
public:
    virtual ~MatchRoomOps() = default;

    virtual void BroadcastGameStarted() = 0;
    virtual void BroadcastHakemSelectionCard(int targetPlayerIndex, int cardId, int suit, int rank) = 0;
    virtual void BroadcastHakemSelected(int hakemIndex) = 0;
    virtual void BroadcastHideHakemSelectionUI() = 0;
    virtual void BroadcastRoundScores(int team0Score, int team1Score) = 0;
    virtual void BroadcastNewRoundStarted(int hakemIndex) = 0;
    virtual void SendCardDealtToClients(int ownerPlayerIndex, int cardId) = 0;
    virtual void BroadcastHokmSelectionStarted(int hakemIndex, int timeLimit) = 0;
    virtual void BroadcastHokmSelected(int suit) = 0;
    virtual void BroadcastTurnStarted(int turnPlayerIndex, float duration, const std::vector<int>& legalCards) = 0;
    virtual void BroadcastTurnTimer(int turnPlayerIndex, float remaining, float max) = 0;
    virtual void BroadcastCardPlayed(int playerIndex, int cardId) = 0;
    virtual void BroadcastTrickFinished(int winnerPlayerIndex, int winnerTeamIndex, int team0Score,
                                        int team1Score) = 0;
    virtual void BroadcastRoundFinished(int winnerTeamIndex, int team0Rounds, int team1Rounds) = 0;
    virtual void BroadcastMatchScoreUpdated(int team0Score, int team1Score) = 0;
    virtual void FinishMatch(int winnerTeamIndex, int team0MatchScore, int team1MatchScore) = 0;

    // A deck's commitment, before its first card is shown or dealt (round 0:
    // the hakem-selection deck; then one per round). Rooms that keep no
    // commitments need not listen.
    virtual void BroadcastDealCommitment(int /*round*/, const engine::Bytes32& /*commitment*/) {}
    // Every deck's seed, once, right before FinishMatch.
    virtual void BroadcastDealSeeds(const std::vector<CommittedDeal>& /*deals*/) {}

    virtual bool IsSeatBotOrAuto(int seatIndex) = 0;
    // Starts a routine that runs by itself on the server's main loop: its first
    // step runs at once, up to its first wait.
    virtual void StartServerRoutine(engine::Routine routine) = 0;
    // Delivers the state snapshot to one player (TargetSyncCurrentGameState).
    virtual void SendStateSnapshot(SeatedPlayer& player, const GameStateSnapshot& snapshot) = 0;
};

}  // namespace rules
