/*
 * Wires one listener to the player object and reports the end of the connection a single time.
 */
#include "protocol/HeadlessClient.h"

namespace protocol {

HeadlessClient::HeadlessClient(net::Transport& transport, HokmPlayerListener* listener)
    : net::NetworkManager(transport), listener_(listener) {}

std::unique_ptr<net::NetworkObject> HeadlessClient::CreateLocalPlayerObject() {
    auto player = std::make_unique<HokmPlayer>();
    player->AddListener(listener_);
    return player;
}

void HeadlessClient::OnClientDisconnect() {
    net::NetworkManager::OnClientDisconnect();
    if (disconnected_) return;
    // Set before the callback, so a disconnect arriving during it does not call it again.
    disconnected_ = true;
    if (onDisconnected) onDisconnected();
}

}  // namespace protocol
