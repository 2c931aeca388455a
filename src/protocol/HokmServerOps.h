#pragma once
// The match server's side of the five commands: where a player object on the
// server hands them. The game server's network manager implements it; a
// player object without one (no match server running) drops commands.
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
};

}  // namespace protocol
