/*
 * Runs one client connection without a view and reports its end once. A move stores its target and
 * stops the client, and the disconnect handler then opens the next connection, which is how it
 * tells a move from an end.
 */
#include "protocol/HeadlessClient.h"

#include "engine/Log.h"

namespace protocol {

HeadlessClient::HeadlessClient(net::Transport& transport, HokmPlayerListener* listener)
    : net::NetworkManager(transport), listener_(listener) {}

std::unique_ptr<net::NetworkObject> HeadlessClient::CreateLocalPlayerObject() {
    auto player = std::make_unique<HokmPlayer>();
    player->AddListener(listener_);
    return player;
}

void HeadlessClient::MoveTo(const std::string& host, int port) {
    if (!IsClientActive()) return;
    moveHost_ = host;
    movePort_ = port;
    StopClient();
}

bool HeadlessClient::Restart(const std::string& host, int port, std::string& error) {
    if (IsClientActive()) {
        error = "still connected";
        return false;
    }
    disconnected_ = false;
    return StartClient(host, port, error);
}

void HeadlessClient::OnClientDisconnect() {
    net::NetworkManager::OnClientDisconnect();
    if (!moveHost_.empty()) {
        std::string host = std::move(moveHost_), error;
        // A moved-from string has unspecified content, so it is emptied before StartClient; a
        // later disconnect then counts as an end, not another move.
        moveHost_.clear();
        if (StartClient(host, movePort_, error)) return;
        engine::Log::Warning("Cannot move to " + host + ": " + error);
    }
    if (disconnected_) return;
    disconnected_ = true;
    if (onDisconnected) onDisconnected();
}

}  // namespace protocol
