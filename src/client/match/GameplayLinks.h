#pragma once
// What the match scene takes from the rest of the app: the local networked
// player object, the two profile values it draws with and the way out of the
// match. Process-wide hooks, set once by the part of the app that owns each
// (the connection's owner, the profile holder); a hook left empty reads as
// "none yet" (no player object, no profile). Main thread only.
#include <functional>

namespace protocol {
class HokmPlayer;
}

namespace client::match {

// What the result panel reads of the profile: the balances a match changes.
struct MatchProfile {
    bool valid = false;  // false: no profile loaded
    int coins = 0;
    int trophies = 0;
    int level = 0;
    int xp = 0;     // progress in the level (the profile's hp_level)
    int xpMax = 0;  // the level's full progress (hp_max)
};

struct GameplayLinks {
    // The networked client's local player object; nullptr while there is none.
    static std::function<protocol::HokmPlayer*()> localPlayer;
    // The profile's `selected_table` and `selected_card`; -1
    // when no profile is loaded.
    static std::function<int()> selectedTable;
    static std::function<int()> selectedCard;
    // Called when the player leaves the finished match, before "Menu" loads.
    static std::function<void()> onLeaveMatch;
    // The cached profile's balances; asking the backend for a fresh profile;
    // true while that request runs.
    static std::function<MatchProfile()> profile;
    static std::function<void()> refreshProfile;
    static std::function<bool()> profileRefreshing;

    static protocol::HokmPlayer* LocalPlayer() { return localPlayer ? localPlayer() : nullptr; }
    static int SelectedTable() { return selectedTable ? selectedTable() : -1; }
    static int SelectedCard() { return selectedCard ? selectedCard() : -1; }
    // Back to the initial hooks (tests).
    static void Reset();
};

}  // namespace client::match
