#pragma once
// Call ids of the match protocol on the wire. Commands go from the owning
// client to its player object on the server; targeted calls go from the
// server to the one client that owns the object. Never renumber: both ends
// must agree.
#include <cstdint>

namespace protocol {

enum class HokmCall : uint16_t {
    CmdJoinMatchmaking = 1,
    CmdCancelMatchmaking = 2,
    CmdGameplayLoaded = 3,
    CmdSelectHokm = 4,
    CmdPlayCard = 5,

    TargetMatchFound = 100,
    TargetMatchmakingStatus = 101,
    TargetGameplayLoadCountdown = 102,
    TargetGameStarted = 103,
    TargetHakemSelectionCard = 104,
    TargetHakemSelected = 105,
    TargetHideHakemSelectionUI = 106,
    TargetHokmSelectionStarted = 107,
    TargetHokmSelected = 108,
    TargetCardDealt = 109,
    TargetTurnStarted = 110,
    TargetTurnTimer = 111,
    TargetCardPlayed = 112,
    TargetTrickFinished = 113,
    TargetRoundScoresUpdated = 114,
    TargetRoundFinished = 115,
    TargetSyncCurrentGameState = 116,
    TargetNewRoundStarted = 117,
    TargetMatchFinished = 118,
    TargetMatchScoreUpdated = 119,
};

const char* HokmCallName(uint16_t callId);

}  // namespace protocol
