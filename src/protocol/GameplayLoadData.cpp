/*
 * Holds the storage of the static match record and the reset that puts it back to its starting
 * values.
 */
#include "protocol/GameplayLoadData.h"

namespace protocol {

std::string GameplayLoadData::matchId;
int GameplayLoadData::playerIndex = -1;
int GameplayLoadData::teamIndex = -1;
std::array<std::string, 4> GameplayLoadData::usernames;
std::array<int, 4> GameplayLoadData::selectedCharacters{0, 0, 0, 0};
int GameplayLoadData::hakemPlayerIndex = -1;
int GameplayLoadData::hokmSuit = -1;

void GameplayLoadData::Reset() {
    // These repeat the initializers above, so a changed default must be changed in both places.
    matchId.clear();
    playerIndex = -1;
    teamIndex = -1;
    usernames = {};
    selectedCharacters = {0, 0, 0, 0};
    hakemPlayerIndex = -1;
    hokmSuit = -1;
}

}  // namespace protocol
