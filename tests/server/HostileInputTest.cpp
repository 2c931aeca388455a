// Hostile input: garbage, truncated and oversized frames, unknown calls,
// commands on another client's object. Each bad connection is closed with one
// warning line; the server stays up and a match in progress is untouched.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <random>
#include <thread>

#include "engine/Log.h"
#include "net/WireFormat.h"
#include "RawClient.h"
#include "ServerFixture.h"

namespace servertest {
namespace {

using HostileInputTest = RawClientTest;

TEST_F(HostileInputTest, BadConnectionsAreClosedOneByOneWhileAMatchGoesOn) {
    for (int i = 0; i < 4; ++i) {
        loadtest::HeadlessBotOptions o;
        o.username = "Good" + std::to_string(i);
        o.thinkSeconds = 0.3;
        AddBot(o);
    }
    ASSERT_TRUE(AdvanceUntil([&] { return bots[0]->stage == loadtest::HeadlessBot::Stage::InMatch; }, 5.0));
    Advance(20.0);

    std::mt19937 random(1234);
    std::vector<uint8_t> garbage(3000);
    for (auto& b : garbage) b = static_cast<uint8_t>(random());
    garbage[0] = 0xFF;  // a length far over the limit
    garbage[3] = 0x7F;

    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>(uint32_t ownId)> bytes;
        bool needsPlayer;
    } cases[] = {
        {"random bytes", [&](uint32_t) { return garbage; }, false},
        {"huge length", [](uint32_t) { return Le32(0xFFFFFFF0u); }, false},
        {"zero length", [](uint32_t) { return Le32(0); }, false},
        {"length just over the limit", [](uint32_t) { return Le32(net::MaxFrameBytes + 1); }, false},
        {"unknown message kind", [](uint32_t) { return RawClient::Frame({0x7E, 1, 2}); }, false},
        {"server-only message kind", [](uint32_t) { return RawClient::Frame({uint8_t(net::MessageKind::Spawn), 1, 0, 0, 0}); }, false},
        {"command before asking for a player", [](uint32_t) { return Command(1, 5, {0, 0, 0, 0}); }, false},
        {"unknown call id", [](uint32_t id) { return Command(id, 999, {}); }, true},
        {"targeted call id sent as a command", [](uint32_t id) { return Command(id, 103, {}); }, true},
        {"truncated arguments", [](uint32_t id) { return Command(id, 5, {1, 2}); }, true},
        {"trailing bytes", [](uint32_t id) { return Command(id, 3, {9}); }, true},
        {"string length past the frame", [](uint32_t id) { return Command(id, 1, {0xFF, 0x7F, 'a'}); }, true},
        {"invalid UTF-8 name", [](uint32_t id) { return Command(id, 1, {2, 0, 0xC3, 0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }, true},
        {"command on another client's object", [](uint32_t id) { return Command(id - 1, 4, {1, 0, 0, 0}); }, true},
        {"truncated frame then more garbage", [](uint32_t id) {
             auto f = Command(id, 5, {1, 0, 0, 0});
             f.resize(f.size() - 2);
             f[0] = 0x40;  // claims more than it holds ...
             std::vector<uint8_t> tail(80, 0xEE);  // ... and what follows makes it malformed
             f.insert(f.end(), tail.begin(), tail.end());
             return f;
         }, true},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        RawClient raw(port);
        uint32_t id = c.needsPlayer ? SpawnedObjectId(raw) : 0;
        if (c.needsPlayer) {
            ASSERT_NE(id, 0u) << c.what;
        }
        raw.Send(c.bytes(id));
        EXPECT_TRUE(ClosedByServer(raw)) << c.what;
        EXPECT_EQ(log.Count("[Net] Closing connection"), 1) << c.what << "\n" << log.Joined();
    }

    // A frame cut short by the peer hanging up: closed quietly, nothing handled.
    {
        RawClient raw(port);
        uint32_t id = SpawnedObjectId(raw);
        auto f = Command(id, 5, {1, 0, 0, 0});
        f.resize(f.size() - 1);
        raw.Send(f);
    }
    AcceptUnmatchedBytes();
    Advance(0.5);

    // The match in progress went on untouched and ends normally.
    ASSERT_TRUE(AdvanceUntil([&] { return bots[0]->stage == loadtest::HeadlessBot::Stage::Finished; }, 2000.0));
    for (auto& b : bots) {
        EXPECT_EQ(b->stage, loadtest::HeadlessBot::Stage::Finished);
        EXPECT_TRUE(b->violations.empty());
    }
    // And the server still takes newcomers.
    TestClient& late = Join("Late");
    EXPECT_EQ(late.Player()->PlayerIndex(), 0);
}

TEST_F(HostileInputTest, SecondAddPlayerRequestIsSkippedNotFatal) {
    RawClient raw(port);
    uint32_t id = SpawnedObjectId(raw);
    ASSERT_NE(id, 0u);
    engine::LogCapture log;
    raw.Send(AddPlayerFrame);
    for (int i = 0; i < 50; ++i) {
        loop.RunFrame();
        transport.WaitForTraffic(0.001);
        ASSERT_TRUE(raw.Drain());
    }
    EXPECT_EQ(log.Count("Connection already has player. Skipping."), 1);
    EXPECT_EQ(manager->ConnectionCount(), 1u);
}

TEST_F(HostileInputTest, PeerThatStopsReadingIsDroppedOnceItsBacklogIsFull) {
    // A client that never reads while the server keeps sending: its unsent
    // output is bounded and the connection is dropped, once.
    RawClient raw(port);
    uint32_t id = SpawnedObjectId(raw);
    ASSERT_NE(id, 0u);
    // Reach the server-side object through a join, then flood it with status calls.
    raw.Send(Command(id, 1, {4, 0, 'F', 'l', 'o', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    AcceptUnmatchedBytes();
    protocol::HokmPlayer* player = ServerPlayerOf("Floo");
    ASSERT_NE(player, nullptr);
    engine::LogCapture log;
    std::array<std::string, 4> names{std::string(1000, 'x'), std::string(1000, 'y'), std::string(1000, 'z'), ""};
    bool closed = false;
    for (int frame = 0; frame < 2000 && !closed; ++frame) {
        for (int k = 0; k < 50 && manager->ConnectionCount() == 1; ++k) player->Send(protocol::TargetMatchmakingStatus{1, names, {}});
        loop.RunFrame();
        closed = manager->ConnectionCount() == 0;
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(log.Count("[Net] Closing connection"), 1);
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

TEST_F(HostileInputTest, FloodOfCommandsIsHandledCompletelyWithoutClosing) {
    // Far more input than one read step takes: the server reads it over
    // several frames and still handles every frame, in order.
    RawClient raw(port);
    uint32_t id = SpawnedObjectId(raw);
    ASSERT_NE(id, 0u);
    std::vector<uint8_t> flood;
    auto cancel = Command(id, 2, {});
    while (flood.size() < 4 * net::MaxPendingInputBytes) flood.insert(flood.end(), cancel.begin(), cancel.end());
    auto join = Command(id, 1, {5, 0, 'L', 'a', 's', 't', '!', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    flood.insert(flood.end(), join.begin(), join.end());
    engine::LogCapture log;
    std::thread writer([&raw, &flood] { raw.Send(flood); });
    bool joined = false;
    for (int i = 0; i < 5000 && !joined; ++i) {
        loop.RunFrame();
        transport.WaitForTraffic(0.001);
        joined = ServerPlayerOf("Last!") != nullptr;
    }
    writer.join();
    EXPECT_TRUE(joined);
    EXPECT_EQ(log.Count("[Net] Closing connection"), 0);
}

}  // namespace
}  // namespace servertest
