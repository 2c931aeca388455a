#pragma once
// What the rules engine needs from the room that owns it. The engine never
// touches the network: it tells the room every event as the targeted-call
// record itself (protocol/HokmCalls.h, plain records) and the room decides
// who receives what. MatchRoom on the server implements this; the simulated
// match and the tests' recording room do too.
#include <utility>
#include <vector>

#include "engine/Routine.h"
#include "protocol/HokmCalls.h"

namespace rules {

// A human seated in the room, as the engine sees it: only the seat matters.
class SeatedPlayer {
public:
    virtual ~SeatedPlayer() = default;
    virtual int SeatIndex() const = 0;
};

// Every event the engine tells its room, declared once: each is the targeted
// call the seats are sent, with the values as the engine knows them. A card
// dealt carries its id and names its owner (the room hides it from the
// others); a turn start carries the legal cards of the seat on turn (the room
// sends them to that seat only). The deal's commitment comes before a deck's
// first card is shown or dealt (round 0: the hakem-selection deck; then one
// per round), every deck's seed once, right before the match's result.
// A new event the engine sends to every seat is its record, one entry here
// and the engine's call site (the record itself, or a room operation below).
#define HOKM_ROOM_EVENTS(X)                                                                                 \
    X(TargetGameStarted) X(TargetHakemSelectionCard) X(TargetHakemSelected) X(TargetHideHakemSelectionUI)   \
    X(TargetRoundScoresUpdated) X(TargetNewRoundStarted) X(TargetCardDealt) X(TargetHokmSelectionStarted)   \
    X(TargetHokmSelected) X(TargetTurnStarted) X(TargetTurnTimer) X(TargetCardPlayed) X(TargetTrickFinished) \
    X(TargetRoundFinished) X(TargetMatchScoreUpdated) X(TargetMatchFinished) X(TargetDealCommitment)        \
    X(TargetDealSeedsRevealed)

class MatchRoomOps {
public:
    virtual ~MatchRoomOps() = default;

    // One hook per event, in the order the engine makes them. After a
    // TargetMatchFinished the room may settle and retire itself.
#define HOKM_ROOM_EVENT_HOOK(Call) virtual void Broadcast(const protocol::Call& event) = 0;
    HOKM_ROOM_EVENTS(HOKM_ROOM_EVENT_HOOK)
#undef HOKM_ROOM_EVENT_HOOK

    // The room operations under their own names, as the engine's steps call
    // them: each builds its call's record and hands it to the hook above, so
    // a room still meets every event once, as the record. (The deal's
    // commitments and seeds are sent as their records.)
    void BroadcastGameStarted() { Broadcast(protocol::TargetGameStarted{}); }
    void BroadcastHakemSelectionCard(int targetPlayerIndex, int cardId, int suit, int rank) {
        Broadcast(protocol::TargetHakemSelectionCard{targetPlayerIndex, cardId, suit, rank});
    }
    void BroadcastHakemSelected(int hakemIndex) { Broadcast(protocol::TargetHakemSelected{hakemIndex}); }
    void BroadcastHideHakemSelectionUI() { Broadcast(protocol::TargetHideHakemSelectionUI{}); }
    void BroadcastRoundScores(int team0Score, int team1Score) {
        Broadcast(protocol::TargetRoundScoresUpdated{team0Score, team1Score});
    }
    void BroadcastNewRoundStarted(int hakemIndex) { Broadcast(protocol::TargetNewRoundStarted{hakemIndex}); }
    // The record names the owner and the card; the room hides the id from the others.
    void SendCardDealtToClients(int ownerPlayerIndex, int cardId) {
        Broadcast(protocol::TargetCardDealt{ownerPlayerIndex, cardId, true});
    }
    void BroadcastHokmSelectionStarted(int hakemIndex, int timeLimit) {
        Broadcast(protocol::TargetHokmSelectionStarted{hakemIndex, timeLimit});
    }
    void BroadcastHokmSelected(int suit) { Broadcast(protocol::TargetHokmSelected{suit}); }
    // The legal cards go to the seat on turn only (the room's part).
    void BroadcastTurnStarted(int turnPlayerIndex, float duration, std::vector<int> legalCards) {
        Broadcast(protocol::TargetTurnStarted{turnPlayerIndex, duration, std::move(legalCards)});
    }
    void BroadcastTurnTimer(int turnPlayerIndex, float remaining, float max) {
        Broadcast(protocol::TargetTurnTimer{turnPlayerIndex, remaining, max});
    }
    void BroadcastCardPlayed(int playerIndex, int cardId) { Broadcast(protocol::TargetCardPlayed{playerIndex, cardId}); }
    void BroadcastTrickFinished(int winnerPlayerIndex, int winnerTeamIndex, int team0Score, int team1Score) {
        Broadcast(protocol::TargetTrickFinished{winnerPlayerIndex, winnerTeamIndex, team0Score, team1Score});
    }
    void BroadcastRoundFinished(int winnerTeamIndex, int team0Rounds, int team1Rounds) {
        Broadcast(protocol::TargetRoundFinished{winnerTeamIndex, team0Rounds, team1Rounds});
    }
    void BroadcastMatchScoreUpdated(int team0Score, int team1Score) {
        Broadcast(protocol::TargetMatchScoreUpdated{team0Score, team1Score});
    }
    void FinishMatch(int winnerTeamIndex, int team0MatchScore, int team1MatchScore) {
        Broadcast(protocol::TargetMatchFinished{winnerTeamIndex, team0MatchScore, team1MatchScore});
    }

    virtual bool IsSeatBotOrAuto(int seatIndex) = 0;
    // Starts a routine that runs by itself on the server's main loop: its first
    // step runs at once, up to its first wait.
    virtual void StartServerRoutine(engine::Routine routine) = 0;
    // Delivers the state snapshot to one player who loaded after the start:
    // the hands and trick counts, never the trick on the table or the match's
    // round scores.
    virtual void SendStateSnapshot(SeatedPlayer& player, const protocol::TargetSyncCurrentGameState& snapshot) = 0;
};

// The events of a room, handed to the room's own overload set `On(const
// TargetX&)`: a template for the records it treats alike (sends as they are,
// records, ignores) and a plain overload for each record it treats
// specially. So a new event needs no edit in a room that treats it like the
// others. The room befriends this class when its overloads are private.
template <class Room>
class RoomEventsTo : public MatchRoomOps {
public:
#define HOKM_ROOM_EVENT_HOOK(Call) \
    void Broadcast(const protocol::Call& event) final { static_cast<Room*>(this)->On(event); }
    HOKM_ROOM_EVENTS(HOKM_ROOM_EVENT_HOOK)
#undef HOKM_ROOM_EVENT_HOOK
};

}  // namespace rules
