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
    // Called once when the server connection ends or never came up.
    std::function<void()> onDisconnected;

protected:
    std::unique_ptr<net::NetworkObject> CreateLocalPlayerObject() override;
    void OnClientDisconnect() override;

private:
    HokmPlayerListener* listener_;
    bool disconnected_ = false;
};

}  // namespace protocol
