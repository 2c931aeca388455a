#pragma once
// Fixture of the protocol tests: one server-side player object and its
// client mirror over loopback, on the manual clock; the commands the server
// received are in ops.calls, the bytes the client received in traffic.
// Everything runs on the test's thread; the fixture lives for one test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "protocol/GameplayLoadData.h"
#include "protocol/HeadlessClient.h"
#include "protocol/HokmPlayer.h"
#include "support/PlayerServer.h"

namespace protocoltest {

class PlayerLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        protocol::GameplayLoadData::Reset();
        transport.Attach(loop);
        std::string error;
        ASSERT_TRUE(server.StartServer("127.0.0.1", 0, error)) << error;
        ASSERT_TRUE(client.StartClient("127.0.0.1", server.ListenPort(), error)) << error;
        client.ServerConnection()->captureInput = &traffic;
        ASSERT_TRUE(PumpUntil([&] { return client.Player() && server.last; }));
    }
    void TearDown() override { protocol::GameplayLoadData::Reset(); }

    // Runs frames until pred holds, at most 3,000; false when it never did.
    template <typename Pred>
    bool PumpUntil(Pred pred) {
        for (int i = 0; i < 3000 && !pred(); ++i) {
            loop.RunFrame();
            transport.WaitForTraffic(0.001);
        }
        return pred();
    }
    // Twenty frames, for traffic already on its way.
    void Pump() {
        for (int i = 0; i < 20; ++i) {
            loop.RunFrame();
            transport.WaitForTraffic(0.001);
        }
    }

    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    net::Transport transport;
    testsupport::RecordingServerOps ops;
    testsupport::PlayerServer server{transport, &ops};
    protocol::HeadlessClient client{transport, nullptr};
    std::vector<uint8_t> traffic;  // what the client received, from the connection on
};

}  // namespace protocoltest
