#pragma once
// What the rules engine needs from the room that owns it. The engine never
// touches the network: it tells the room every event as the targeted-call
// record itself (protocol/HokmCalls.h, plain records) and the room decides
// who receives what. MatchRoom on the server implements this; the simulated
// match and the tests' recording room do too.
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
// and the engine's call site.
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
