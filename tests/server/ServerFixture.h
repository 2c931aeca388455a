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

    void OnMatchmakingStatus(int count, const std::array<std::string, 4>& names,
                             const std::array<int, 4>& characters) override {
        calls.push_back("TargetMatchmakingStatus");
        statuses.push_back({count, names, characters});
    }
    void OnMatchFound(const std::string& id, int seat, int, const std::array<std::string, 4>& names,
                      const std::array<int, 4>&) override {
        calls.push_back("TargetMatchFound");
        matchId = id;
        matchFoundSeat = seat;
        matchNames = names;
    }
    void OnGameplayLoadCountdown(int value) override {
        calls.push_back("TargetGameplayLoadCountdown");
        countdowns.push_back(value);
    }
    void OnGameStarted() override {
        calls.push_back("TargetGameStarted");
        ++gameStarted;
    }
    void OnNewRoundStarted(int) override { hand.clear(); }
    void OnCardDealt(int owner, int card, bool mine) override {
        dealt.push_back({owner, card, mine});
        if (mine) hand.push_back(card);
    }
    void OnTurnStarted(int seat, float, const std::vector<int>& legal) override { turns.push_back({seat, legal}); }
    void OnTurnTimer(int, float, float) override { ++timerTicks; }
    void OnCardPlayed(int seat, int card) override {
        played.push_back({seat, card});
        if (seat == matchFoundSeat) hand.erase(std::remove(hand.begin(), hand.end(), card), hand.end());
    }
    void OnSyncCurrentGameState(int, int, int, const std::vector<int>& own, const std::array<int, 4>&, int, int,
                                int) override {
        calls.push_back("TargetSyncCurrentGameState");
        snapshots.push_back(own);
        hand = own;
    }
    void OnMatchFinished(int winner, int, int) override {
        calls.push_back("TargetMatchFinished");
        finishedWinner = winner;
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
