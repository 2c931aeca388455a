#pragma once
// A game server and its clients in one test process: real loopback sockets,
// one main loop on a manual clock. Settle() runs frames until every byte sent
// has arrived and been handled; Advance() moves game time from wake-up to
// wake-up, settling the network after each frame.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "net/Transport.h"
#include "loadtest/HeadlessBot.h"
#include "protocol/HeadlessClient.h"
#include "server/HokmNetworkManager.h"

namespace servertest {

// Records what one client hears, in order.
class Recorder : public protocol::HokmPlayerListener {
public:
    struct Status {
        int count;
        std::array<std::string, 4> names;
        std::array<int, 4> characters;
    };
    struct Dealt {
        int owner, card;
        bool mine;
    };
    struct Turn {
        int seat;
        std::vector<int> legal;
    };

    std::vector<std::string> calls;
    std::vector<Status> statuses;
    std::vector<int> countdowns;
    std::vector<Dealt> dealt;
    std::vector<Turn> turns;
    std::vector<std::pair<int, int>> played;
    std::vector<std::vector<int>> snapshots;
    int matchFoundSeat = -1;
    std::string matchId;
    std::array<std::string, 4> matchNames;
    int gameStarted = 0;
    int finishedWinner = -1;
    int timerTicks = 0;
    std::vector<int> hand;

    using protocol::HokmPlayerListener::On;
    void On(const protocol::TargetMatchmakingStatus& c) override {
        calls.push_back(c.kName);
        statuses.push_back({c.playersInRoom, c.usernames, c.selectedCharacters});
    }
    void On(const protocol::TargetMatchFound& c) override {
        calls.push_back(c.kName);
        matchId = c.assignedMatchId;
        matchFoundSeat = c.assignedPlayerIndex;
        matchNames = c.usernames;
    }
    void On(const protocol::TargetGameplayLoadCountdown& c) override {
        calls.push_back(c.kName);
        countdowns.push_back(c.value);
    }
    void On(const protocol::TargetGameStarted& c) override {
        calls.push_back(c.kName);
        ++gameStarted;
    }
    void On(const protocol::TargetNewRoundStarted&) override { hand.clear(); }
    void On(const protocol::TargetCardDealt& c) override {
        dealt.push_back({c.ownerPlayerIndex, c.visibleCardId, c.isOwnerCard});
        if (c.isOwnerCard) hand.push_back(c.visibleCardId);
    }
    void On(const protocol::TargetTurnStarted& c) override { turns.push_back({c.turnPlayerIndex, c.legalCards}); }
    void On(const protocol::TargetTurnTimer&) override { ++timerTicks; }
    void On(const protocol::TargetCardPlayed& c) override {
        played.push_back({c.playedByPlayerIndex, c.cardId});
        if (c.playedByPlayerIndex == matchFoundSeat)
            hand.erase(std::remove(hand.begin(), hand.end(), c.cardId), hand.end());
    }
    void On(const protocol::TargetSyncCurrentGameState& c) override {
        calls.push_back(c.kName);
        snapshots.push_back(c.ownHandCards);
        hand = c.ownHandCards;
    }
    void On(const protocol::TargetMatchFinished& c) override {
        calls.push_back(c.kName);
        finishedWinner = c.winnerTeamIndex;
    }
};

struct TestClient {
    Recorder recorder;
    std::unique_ptr<protocol::HeadlessClient> client;
    protocol::HokmPlayer* Player() const { return client->Player(); }
};

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        transport.Attach(loop);
        transport.SetFlushBatch(net::Transport::ServerFlushBatch);  // writes between batches, as hokm-server does
        manager = std::make_unique<server::HokmNetworkManager>(loop, transport);
        std::string error;
        ASSERT_TRUE(manager->StartServer("127.0.0.1", 0, error)) << error;
        port = manager->ListenPort();
    }

    void TearDown() override {
        bots.clear();
        clients.clear();
        manager.reset();
        loop.Routines().StopAll();
        transport.Detach();
    }

    // Runs frames at the current time until the network is quiet: every byte
    // sent has been received (less what raw test sockets account for, see
    // AcceptUnmatchedBytes) and nothing is queued.
    void Settle() {
        for (int i = 0; i < 3000; ++i) {
            loop.RunFrame();
            if (InFlight() == unmatchedBytes_ && !transport.HasQueuedOutput()) return;
            transport.WaitForTraffic(0.001);
        }
    }

    // Raw sockets in a test do not count their own bytes; after using them,
    // pump a while and accept the difference as the new quiet level.
    void AcceptUnmatchedBytes() {
        for (int i = 0; i < 50; ++i) {
            loop.RunFrame();
            transport.WaitForTraffic(0.001);
        }
        unmatchedBytes_ = InFlight();
    }

    int64_t InFlight() const {
        return static_cast<int64_t>(transport.bytesSent) - static_cast<int64_t>(transport.bytesReceived);
    }
    int64_t unmatchedBytes_ = 0;

    // Frames until the condition holds (at the current time), or about 3 s.
    template <typename Pred>
    bool PumpUntil(Pred pred) {
        for (int i = 0; i < 3000; ++i) {
            if (pred()) return true;
            loop.RunFrame();
            transport.WaitForTraffic(0.001);
        }
        return pred();
    }

    // Moves game time forward by `seconds`, frame by frame from one wake-up to the next.
    void Advance(double seconds) {
        double end = clock.Now() + seconds;
        Settle();
        while (clock.Now() < end - 1e-9) {
            double next = std::min(loop.NextWakeClockTime(0.02), end);
            if (next <= clock.Now() + 1e-9) next = clock.Now() + 1e-6;
            if (beforeStep) beforeStep();
            clock.Set(next);
            Settle();
        }
    }

    // Advances until the condition holds or `limit` seconds of game time pass.
    template <typename Pred>
    bool AdvanceUntil(Pred pred, double limit) {
        double end = clock.Now() + limit;
        Settle();
        while (!pred() && clock.Now() < end) {
            double next = std::min(loop.NextWakeClockTime(0.02), end);
            if (next <= clock.Now() + 1e-9) next = clock.Now() + 1e-6;
            if (beforeStep) beforeStep();
            clock.Set(next);
            Settle();
        }
        return pred();
    }

    // A connected client whose player object has arrived.
    TestClient& Connect() {
        auto c = std::make_unique<TestClient>();
        c->client = std::make_unique<protocol::HeadlessClient>(transport, &c->recorder);
        std::string error;
        EXPECT_TRUE(c->client->StartClient("127.0.0.1", port, error)) << error;
        TestClient* raw = c.get();
        EXPECT_TRUE(PumpUntil([raw] { return raw->Player() != nullptr; }));
        clients.push_back(std::move(c));
        Settle();
        return *clients.back();
    }

    TestClient& Join(const std::string& name, const std::string& token = "", int character = 3) {
        TestClient& c = Connect();
        c.Player()->RequestJoinMatchmaking(name, character, 7, token);
        Settle();
        return c;
    }

    void Load(TestClient& c) {
        c.Player()->RequestGameplayLoaded();
        Settle();
    }

    protocol::HokmPlayer* ServerPlayerOf(const std::string& username) {
        for (auto& [player, room] : manager->playerRooms)
            if (player->Username() == username) return player;
        return nullptr;
    }

    loadtest::HeadlessBot& AddBot(loadtest::HeadlessBotOptions options) {
        bots.push_back(std::make_unique<loadtest::HeadlessBot>(loop, transport, std::move(options)));
        std::string error;
        EXPECT_TRUE(bots.back()->Start("127.0.0.1", port, error)) << error;
        return *bots.back();
    }

    // Every headless bot has finished its match or left it.
    bool AllBotsDone() const {
        for (const auto& b : bots)
            if (b->stage != loadtest::HeadlessBot::Stage::Finished && b->stage != loadtest::HeadlessBot::Stage::Left)
                return false;
        return true;
    }

    void EnableBots(int count) {
        manager->enableTestBots = true;
        manager->testBots.assign(static_cast<size_t>(count), server::TestBotPlayerConfig{true});
    }

    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    net::Transport transport;
    std::unique_ptr<server::HokmNetworkManager> manager;
    int port = 0;
    // Run before each step of game time (Advance, AdvanceUntil): a test with
    // search workers waits for them here, so the manual clock never runs on
    // while a decision is still being made on another thread.
    std::function<void()> beforeStep;
    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<std::unique_ptr<loadtest::HeadlessBot>> bots;
};

}  // namespace servertest
