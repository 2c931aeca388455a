/*
 * Turns a numeric call id into its printable name with one switch, for commands and targeted calls
 * alike. An id that matches no case leaves the switch and gets the fallback text, so the result is
 * never null and can go straight into a log line.
 */
#include "protocol/HokmCalls.h"

namespace protocol {

// The names are string literals, so the pointer stays valid for the whole run and the caller must
// not free it.
const char* HokmCallName(uint16_t callId) {
    switch (static_cast<HokmCall>(callId)) {
        // Each text is typed by hand and has to equal the record's kName, or logs made from the
        // two would name one call differently.
        case HokmCall::CmdJoinMatchmaking: return "CmdJoinMatchmaking";
        case HokmCall::CmdCancelMatchmaking: return "CmdCancelMatchmaking";
        case HokmCall::CmdGameplayLoaded: return "CmdGameplayLoaded";
        case HokmCall::CmdSelectHokm: return "CmdSelectHokm";
        case HokmCall::CmdPlayCard: return "CmdPlayCard";
        case HokmCall::TargetMatchFound: return "TargetMatchFound";
        case HokmCall::TargetMatchmakingStatus: return "TargetMatchmakingStatus";
        case HokmCall::TargetGameplayLoadCountdown: return "TargetGameplayLoadCountdown";
        case HokmCall::TargetGameStarted: return "TargetGameStarted";
        case HokmCall::TargetHakemSelectionCard: return "TargetHakemSelectionCard";
        case HokmCall::TargetHakemSelected: return "TargetHakemSelected";
        case HokmCall::TargetHideHakemSelectionUI: return "TargetHideHakemSelectionUI";
        case HokmCall::TargetHokmSelectionStarted: return "TargetHokmSelectionStarted";
        case HokmCall::TargetHokmSelected: return "TargetHokmSelected";
        case HokmCall::TargetCardDealt: return "TargetCardDealt";
        case HokmCall::TargetTurnStarted: return "TargetTurnStarted";
        case HokmCall::TargetTurnTimer: return "TargetTurnTimer";
        case HokmCall::TargetCardPlayed: return "TargetCardPlayed";
        case HokmCall::TargetTrickFinished: return "TargetTrickFinished";
        case HokmCall::TargetRoundScoresUpdated: return "TargetRoundScoresUpdated";
        case HokmCall::TargetRoundFinished: return "TargetRoundFinished";
        case HokmCall::TargetSyncCurrentGameState: return "TargetSyncCurrentGameState";
        case HokmCall::TargetNewRoundStarted: return "TargetNewRoundStarted";
        case HokmCall::TargetMatchFinished: return "TargetMatchFinished";
        case HokmCall::TargetMatchScoreUpdated: return "TargetMatchScoreUpdated";
    }
    // An id with no case above ends here instead of failing, so odd input can still be logged.
    return "unknown call";
}

}  // namespace protocol
