#pragma once
// A client connection without any view: connects to a game server, receives
// its HokmPlayer and hands every call to one listener. Many of them can share
// one Transport (the load test runs thousands in one process).
#include <string>

#include "net/NetworkManager.h"
#include "protocol/HokmPlayer.h"
#include "protocol/HokmPlayerListener.h"

namespace protocol {

class HeadlessClient : public net::NetworkManager {
public:
    HeadlessClient(net::Transport& transport, HokmPlayerListener* listener);

    // The local player object once the server made it, else nullptr.
    HokmPlayer* Player() const { return static_cast<HokmPlayer*>(LocalPlayer()); }
    bool Disconnected() const { return disconnected_; }
    // Called once when the server connection ends or never came up (a move
    // is not an end).
    std::function<void()> onDisconnected;
    // Closes the connection and connects to another server; the listener
    // hears OnLocalPlayerReady again for the new player object. Call it
    // outside the handling of a call (that connection is still being read).
    void MoveTo(const std::string& host, int port);
    // After the end of a connection: connects anew (onDisconnected may be
    // called again). False with the reason when the attempt cannot start.
    bool Restart(const std::string& host, int port, std::string& error);

protected:
    std::unique_ptr<net::NetworkObject> CreateLocalPlayerObject() override;
    void OnClientDisconnect() override;

private:
    HokmPlayerListener* listener_;
    bool disconnected_ = false;
    std::string moveHost_;
    int movePort_ = 0;
};

}  // namespace protocol
