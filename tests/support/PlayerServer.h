#pragma once
// A game server reduced to player objects, for tests of the protocol and of
// the client against it: each connection gets a server-side player object
// (the last one is kept), and the commands those objects receive are
// recorded as lines ("join NAME", "cancel", "loaded", "hokm S", "card C").
// Single-threaded, on the test's main loop; lives as long as its test.
#include <memory>
#include <string>
#include <vector>

#include "net/NetworkManager.h"
#include "protocol/HokmPlayer.h"
#include "protocol/HokmServerOps.h"

namespace testsupport {

class RecordingServerOps : public protocol::HokmServerOps {
public:
    std::vector<std::string> calls;
    using protocol::HokmServerOps::On;
    void On(protocol::HokmPlayer& p, const protocol::CmdJoinMatchmaking&) override {
        calls.push_back("join " + p.Username());
    }
    void On(protocol::HokmPlayer&, const protocol::CmdCancelMatchmaking&) override { calls.push_back("cancel"); }
    void On(protocol::HokmPlayer&, const protocol::CmdGameplayLoaded&) override { calls.push_back("loaded"); }
    void On(protocol::HokmPlayer&, const protocol::CmdSelectHokm& c) override {
        calls.push_back("hokm " + std::to_string(c.suit));
    }
    void On(protocol::HokmPlayer&, const protocol::CmdPlayCard& c) override {
        calls.push_back("card " + std::to_string(c.cardId));
    }
    void On(protocol::HokmPlayer&, const protocol::CmdSendEmote& c) override {
        calls.push_back("emote " + std::to_string(c.emoteId));
    }
};

class PlayerServer : public net::NetworkManager {
public:
    PlayerServer(net::Transport& t, protocol::HokmServerOps* ops) : net::NetworkManager(t), ops_(ops) {}
    protocol::HokmPlayer* last = nullptr;

protected:
    void OnServerAddPlayer(net::Connection& c) override {
        auto p = std::make_unique<protocol::HokmPlayer>(ops_);
        last = p.get();
        AddPlayerForConnection(c, std::move(p));
    }

private:
    protocol::HokmServerOps* ops_;
};

}  // namespace testsupport
