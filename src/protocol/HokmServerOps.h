#pragma once
// The match server's side of the commands: where a player object on the
// server hands them. The game server's network manager implements it; a
// player object without one (no match server running) drops commands.
#include <string>

namespace protocol {

class HokmPlayer;

class HokmServerOps {
public:
    virtual ~HokmServerOps() = default;
    virtual void JoinMatchmaking(HokmPlayer* player) = 0;
    virtual void CancelMatchmaking(HokmPlayer* player) = 0;
    virtual void PlayerGameplayLoaded(HokmPlayer* player) = 0;
    virtual void PlayerSelectedHokm(HokmPlayer* player, int suit) = 0;
    virtual void PlayerPlayCard(HokmPlayer* player, int cardId) = 0;
    // Private tables and emotes (PrivateTableCalls.h); a server without them drops these.
    virtual void CreatePrivateTable(HokmPlayer* player) { (void)player; }
    virtual void JoinPrivateTable(HokmPlayer* player, const std::string& code) { (void)player, (void)code; }
    virtual void SwapPrivateSeats(HokmPlayer* player, int seatA, int seatB) { (void)player, (void)seatA, (void)seatB; }
    virtual void StartPrivateTable(HokmPlayer* player) { (void)player; }
    virtual void SendEmote(HokmPlayer* player, int emoteId) { (void)player, (void)emoteId; }
    // A one-time seat ticket from another process (the join values are
    // already stored on the player). Servers without a shared queue drop it.
    virtual void PresentSeatTicket(HokmPlayer* player, const std::string& ticket) { (void)player, (void)ticket; }
};

}  // namespace protocol
