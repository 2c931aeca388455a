#pragma once
// The client's process-wide record of the current match: filled by the
// match-found call, updated by the hakem, trump, new-round and state-sync
// calls, read by the match view. Never cleared between matches.
#include <array>
#include <string>

namespace protocol {

struct GameplayLoadData {
    static std::string matchId;
    static int playerIndex;
    static int teamIndex;
    static std::array<std::string, 4> usernames;
    static std::array<int, 4> selectedCharacters;
    static int hakemPlayerIndex;
    static int hokmSuit;

    // Back to the initial values (tests).
    static void Reset();
};

}  // namespace protocol
