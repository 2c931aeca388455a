// Stopping the server without taking anyone's coins, on the manual clock
// with real loopback clients: the drain refuses new searches, lets matches in
// play run on (or not), refunds what is left unfinished and waits for the
// owed settlements. The economy is the real service and settlement queue
// over a fake interpreter that answers every script with success and notes
// which script it ran for which match.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "ServerFixture.h"
#include "engine/Log.h"
#include "server/MatchEconomyService.h"
#include "server/ServerDrain.h"

namespace servertest {
namespace {

namespace fs = std::filesystem;
using server::MatchRoomState;
using server::ServerDrain;

class DrainTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        dir = fs::path(::testing::TempDir()) / ("drain_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        fs::path cgi = dir / "fake-cgi";
        std::ofstream f(cgi);
        // One line per call: the script and the match id (the last field).
        f << "#!/bin/sh\nbody=$(cat)\necho \"${SCRIPT_FILENAME##*/} ${body##*match_id=}\" >> \"" << (dir / "calls").string()
          << "\"\nprintf 'X: y\\r\\n\\r\\n{\"success\":true,\"message\":\"ok\"}'\n";
        f.close();
        fs::permissions(cgi, fs::perms::owner_all);
        economy = std::make_unique<server::MatchEconomyService>(loop.Routines());
        economy->phpCgiPath = cgi.string();
        economy->apiKey = "key";
        economy->timeoutSeconds = 1000;  // the manual clock outruns a shell on a busy machine
        economy->chargeEntryScriptPath = "/srv/api/match_charge_entry.php";
        economy->finishRewardsScriptPath = "/srv/api/match_finish_rewards.php";
        std::string error;
        ASSERT_TRUE(economy->Settlements().OpenJournal((dir / "settlements.journal").string(), error)) << error;
        manager->economy = economy.get();
        EnableBots(2);
    }
    void TearDown() override {
        ServerFixture::TearDown();
        economy.reset();
        fs::remove_all(dir);
    }
    // Two humans and two bots per room: `rooms` matches charged and started.
    void StartMatches(int rooms) {
        for (int i = 0; i < 2 * rooms; ++i) Join("P" + std::to_string(i), "tok" + std::to_string(i));
        ASSERT_TRUE(AdvanceUntil([&] { return ChildTime(), manager->MatchesInPlay() == static_cast<size_t>(rooms); }, 30));
    }
    // Steps the drain frame by frame until the process may exit.
    bool RunDrain(ServerDrain& drain, int& signals, double limit, const std::function<void()>& meanwhile = {}) {
        return AdvanceUntil(
            [&] {
                ChildTime();
                if (meanwhile) meanwhile();
                return !drain.Step(signals, loop.Time().realtime);
            },
            limit);
    }
    // The interpreter runs in real time while the manual clock jumps: give
    // it a moment between frames.
    static void ChildTime() { std::this_thread::sleep_for(std::chrono::microseconds(300)); }
    // The scripts run after the charges, by name: "match_refund_entry.php" ...
    std::vector<std::string> Calls(const std::string& script) {
        std::vector<std::string> matches;
        std::ifstream in(dir / "calls");
        std::string name, match;
        while (in >> name >> match)
            if (name == script) matches.push_back(match);
        std::sort(matches.begin(), matches.end());
        return matches;
    }
    std::vector<std::string> Playing() {
        std::vector<std::string> ids;
        for (auto& [id, room] : manager->activeRooms)
            if (room->state == MatchRoomState::Playing) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    fs::path dir;
    std::unique_ptr<server::MatchEconomyService> economy;
};

TEST_F(DrainTest, WithoutADrainTimeEveryMatchInPlayIsRefundedAndOneLineLoggedForEach) {
    StartMatches(2);
    std::vector<std::string> playing = Playing();
    ASSERT_EQ(playing.size(), 2u);
    engine::LogCapture log;
    ServerDrain drain(*manager, &economy->Settlements(), 0.0, 100.0);
    int signals = 1;
    ASSERT_TRUE(RunDrain(drain, signals, 15));
    EXPECT_EQ(drain.RefundedAtStop(), 2u);
    EXPECT_EQ(Calls("match_refund_entry.php"), playing);
    EXPECT_TRUE(Calls("match_finish_rewards.php").empty());
    EXPECT_EQ(log.Count("settled at stop: entry fees refunded"), 2) << log.Joined();
    EXPECT_EQ(economy->Settlements().Open(), 0u) << "nothing left owed in the journal";
    EXPECT_EQ(manager->MatchesInPlay(), 0u);
}

TEST_F(DrainTest, MatchesInPlayFinishWithinTheDrainTimeAndAreRewarded) {
    StartMatches(2);
    std::vector<std::string> playing = Playing();
    ServerDrain drain(*manager, &economy->Settlements(), 3600.0, 100.0);
    int signals = 1;
    ASSERT_TRUE(drain.Step(signals, loop.Time().realtime));
    // The same stop arriving twice at once (a terminal signals every process
    // of a group, and the group passes it on) does not end the drain.
    signals = 2;
    ASSERT_TRUE(drain.Step(signals, loop.Time().realtime));
    EXPECT_EQ(drain.CurrentPhase(), ServerDrain::Phase::Draining);
    // Searching is over: a newcomer's connection is closed, and a lone
    // searcher of a room still filling is sent out.
    TestClient& late = Join("Late", "tok-late");
    EXPECT_TRUE(PumpUntil([&] { return !late.client->IsClientConnected(); }));
    ASSERT_TRUE(RunDrain(drain, signals, 3000));
    EXPECT_EQ(drain.RefundedAtStop(), 0u);
    EXPECT_EQ(Calls("match_finish_rewards.php"), playing);
    EXPECT_TRUE(Calls("match_refund_entry.php").empty());
    EXPECT_EQ(Calls("match_charge_entry.php").size(), 2u) << "no match started after the signal";
    EXPECT_EQ(economy->Settlements().Open(), 0u);
}

TEST_F(DrainTest, ASecondSignalEndsTheWaitAndAChargeThatEndsDuringTheDrainIsGivenBack) {
    StartMatches(1);
    std::vector<std::string> first = Playing();
    // A second room fills; its charge is still running when the signal comes.
    economy->phpCgiPath = (dir / "slow-cgi").string();
    {
        std::ofstream f(dir / "slow-cgi");
        f << "#!/bin/sh\nsleep 0.3\nexec \"" << (dir / "fake-cgi").string() << "\"\n";
    }
    fs::permissions(dir / "slow-cgi", fs::perms::owner_all);
    Join("Q0", "tq0");
    Join("Q1", "tq1");
    ASSERT_EQ(manager->ChargesPending(), 1u);
    ServerDrain drain(*manager, &economy->Settlements(), 3600.0, 100.0);
    int signals = 1;
    ASSERT_TRUE(drain.Step(signals, loop.Time().realtime));
    ASSERT_FALSE(RunDrain(drain, signals, 20));
    EXPECT_EQ(drain.CurrentPhase(), ServerDrain::Phase::Draining) << "the first match plays on";
    signals = 2;
    ASSERT_TRUE(RunDrain(drain, signals, 20));
    std::vector<std::string> refunded = Calls("match_refund_entry.php");
    EXPECT_EQ(refunded.size(), 2u) << "the match in play and the one paid during the drain";
    EXPECT_TRUE(std::find(refunded.begin(), refunded.end(), first[0]) != refunded.end());
    EXPECT_TRUE(Calls("match_finish_rewards.php").empty());
    EXPECT_EQ(manager->MatchesInPlay(), 0u);
    EXPECT_EQ(economy->Settlements().Open(), 0u);
}

}  // namespace
}  // namespace servertest
