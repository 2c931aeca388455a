/*
 * Defines the four static hooks, which start empty; Reset empties them again, so the accessors
 * fall back to nullptr or -1.
 */
#include "client/match/GameplayLinks.h"

namespace client::match {

std::function<protocol::HokmPlayer*()> GameplayLinks::localPlayer;
std::function<int()> GameplayLinks::selectedTable;
std::function<int()> GameplayLinks::selectedCard;
std::function<void()> GameplayLinks::onLeaveMatch;

void GameplayLinks::Reset() {
    localPlayer = nullptr;
    selectedTable = nullptr;
    selectedCard = nullptr;
    onLeaveMatch = nullptr;
}

}  // namespace client::match
