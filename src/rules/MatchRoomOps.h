#pragma once
// What the rules engine needs from the room that owns it. The engine never
// touches the network: it tells the room every event as the targeted-call
// record itself (protocol/HokmCalls.h, plain records) and the room decides
// who receives what. MatchRoom on the server implements this; the simulated
// match and the tests' recording room do too.
#include <variant>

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
// sends them to that seat only). A new event the engine sends to every seat
// is its record, one entry here and the engine's call site: a room treats
// only the records it must specially and sends the rest as they are.
using RoomEvent = std::variant<protocol::TargetGameStarted,
                               protocol::TargetHakemSelectionCard,
                               protocol::TargetHakemSelected,
                               protocol::TargetHideHakemSelectionUI,
                               protocol::TargetRoundScoresUpdated,
                               protocol::TargetNewRoundStarted,
                               protocol::TargetCardDealt,
                               protocol::TargetHokmSelectionStarted,
                               protocol::TargetHokmSelected,
                               protocol::TargetTurnStarted,
                               protocol::TargetTurnTimer,
                               protocol::TargetCardPlayed,
                               protocol::TargetTrickFinished,
                               protocol::TargetRoundFinished,
                               protocol::TargetMatchScoreUpdated,
                               protocol::TargetMatchFinished,
                               // A deck's commitment, before its first card is
                               // shown or dealt (round 0: the hakem-selection
                               // deck; then one per round).
                               protocol::TargetDealCommitment,
                               // Every deck's seed, once, right before the
                               // match's result.
                               protocol::TargetDealSeedsRevealed>;

class MatchRoomOps {
public:
    virtual ~MatchRoomOps() = default;

    // One event, in the order the engine makes them. After a
    // TargetMatchFinished the room may settle and retire itself.
    virtual void Broadcast(const RoomEvent& event) = 0;

    virtual bool IsSeatBotOrAuto(int seatIndex) = 0;
    // Starts a routine that runs by itself on the server's main loop: its first
    // step runs at once, up to its first wait.
    virtual void StartServerRoutine(engine::Routine routine) = 0;
    // Delivers the state snapshot to one player who loaded after the start:
    // the hands and trick counts, never the trick on the table or the match's
    // round scores.
    virtual void SendStateSnapshot(SeatedPlayer& player, const protocol::TargetSyncCurrentGameState& snapshot) = 0;
};

}  // namespace rules
