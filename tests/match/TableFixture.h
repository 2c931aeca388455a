#pragma once
// The match scene fed by a server-side player object over loopback: tests
// send the targeted calls as the game server would, the scene's own player
// object receives them, and the commands it sends are recorded.
#include <memory>
#include <string>
#include <vector>

#include "MatchSceneFixture.h"
#include "protocol/HeadlessClient.h"
#include "protocol/HokmPlayer.h"
#include "support/PlayerServer.h"

namespace matchtest {

class TableFixture : public MatchSceneFixture {
protected:
    void SetUp() override {
        MatchSceneFixture::SetUp();
        server = std::make_unique<testsupport::PlayerServer>(transport, &ops);
        client = std::make_unique<protocol::HeadlessClient>(transport, nullptr);
        std::string error;
        ASSERT_TRUE(server->StartServer("127.0.0.1", 0, error)) << error;
        ASSERT_TRUE(client->StartClient("127.0.0.1", server->ListenPort(), error)) << error;
        for (int i = 0; i < 3000 && !(client->Player() && server->last); ++i) {
            loop.RunFrame();
            transport.WaitForTraffic(0.001);
        }
        ASSERT_TRUE(client->Player() && server->last);
        client::match::GameplayLinks::localPlayer = [this] { return client->Player(); };
    }
    void TearDown() override {
        client::match::GameplayLinks::Reset();
        MatchSceneFixture::TearDown();
    }

    template <class Call>
    void Send(const Call& call) {
        server->last->Send(call);
        Settle();
    }

    // The match found for the local player at server seat `seat`, then the
    // match scene loaded and started.
    void StartMatch(int seat, std::array<int, 4> characters = {1, 2, 3, 4},
                    std::array<std::string, 4> names = {"Sara", "Babak", "Neda", "Omid"}) {
        server->last->SetPlayerIndex(seat);
        server->last->SetTeamIndex(seat % 2);
        Send(protocol::TargetMatchFound{"room-1", seat, seat % 2, names, characters});
        ASSERT_TRUE(scenes.LoadScene(scenes::GameplayScene::kName));
        Frames(1);  // the switch happens at the end of the frame
        for (int i = 0; i < 10 && !(client::match::GameplayManager::Instance && Manager().Started()); ++i) Frames(1);
        ASSERT_TRUE(client::match::GameplayManager::Instance && Manager().Started());
        ops.calls.clear();
    }

    // Own cards dealt one call each, and the deal animation run to its end.
    void DealOwn(const std::vector<int>& cards) {
        for (int id : cards) Send(protocol::TargetCardDealt{protocol::GameplayLoadData::playerIndex, id, true});
        RunDeal();
    }
    void RunDeal() {
        for (int i = 0; i < 2000 && (View().isPlayingDealAnimation || !View().dealAnimationQueue.empty()); ++i)
            Frames(1);
    }

    testsupport::RecordingServerOps ops;
    std::unique_ptr<testsupport::PlayerServer> server;
    std::unique_ptr<protocol::HeadlessClient> client;
};

}  // namespace matchtest
