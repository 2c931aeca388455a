#pragma once
// A matchmaking queue shared with other server processes. When the network
// manager has one, a search goes to it instead of the local waiting rooms;
// the queue later seats the player in a room this process holds
// (HokmNetworkManager::SeatInHostedRoom) or sends it to the process that
// holds its room. The manager tells it of cancels, lost connections, seat
// tickets presented, and of matches that start and end (the seat directory
// behind rejoins through any process).
//
// Lifetime: set on the manager by the program and outlives its use there;
// main loop only.
#include <string>

#include "protocol/HokmPlayer.h"

namespace server {

class MatchRoom;

class MatchQueue {
public:
    virtual ~MatchQueue() = default;
    virtual void Search(protocol::HokmPlayer* player) = 0;
    // Ends the player's search if it is still in the queue; false when the
    // queue holds none for it (it may be in a room already).
    virtual bool Cancel(protocol::HokmPlayer* player) = 0;
    // The player object is going away (its connection ended).
    virtual void Forget(protocol::HokmPlayer* player) = 0;
    virtual void PresentSeatTicket(protocol::HokmPlayer* player, const std::string& ticket) = 0;
    virtual void MatchStarted(const MatchRoom& room) = 0;
    virtual void MatchEnded(const std::string& matchId) = 0;
};

}  // namespace server
