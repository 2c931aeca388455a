/*
 * Defines the hooks, which start empty, and Reset, which empties them again, so that LocalPlayer()
 * gives nullptr and the selected table and card read as -1 until new hooks are set.
 */
#include "client/match/GameplayLinks.h"

namespace client::match {

std::function<protocol::HokmPlayer*()> GameplayLinks::localPlayer;
std::function<int()> GameplayLinks::selectedTable;
std::function<int()> GameplayLinks::selectedCard;
std::function<void()> GameplayLinks::onLeaveMatch;
std::function<MatchProfile()> GameplayLinks::profile;
std::function<void()> GameplayLinks::refreshProfile;
std::function<bool()> GameplayLinks::profileRefreshing;

void GameplayLinks::Reset() {
    localPlayer = nullptr;
    selectedTable = nullptr;
    selectedCard = nullptr;
    onLeaveMatch = nullptr;
    profile = nullptr;
    refreshProfile = nullptr;
    profileRefreshing = nullptr;
}

}  // namespace client::match
