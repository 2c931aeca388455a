// The settlement journal and what a restarted server does with it: the
// replay of each step, a torn last line, the owner-only file, the lock that
// keeps a second process out, and a service killed between a charge (or a
// failed reward) and its settlement that settles it when started again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "ScriptClock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "server/MatchEconomyService.h"
#include "server/SettlementJournal.h"

namespace {

namespace fs = std::filesystem;
using server::Settlement;
using server::SettlementJournal;

struct JournalTest : ::testing::Test {
    fs::path dir;
    fs::path path;
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("journal_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "data" / "settlements.journal";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Text() {
        std::ifstream f(path);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(JournalTest, TheLastLineOfEachMatchSaysWhatIsOwedAfterARestart) {
    std::string error;
    {
        SettlementJournal journal;
        std::vector<Settlement> owed;
        ASSERT_TRUE(journal.Open(path.string(), owed, error)) << error;
        EXPECT_TRUE(owed.empty());
        Settlement reward{Settlement::Kind::Reward, "played", {"w1", "w2"}, {"l1"}};
        struct Step {
            std::string match;
            const char* step;
        } steps[] = {{"in-play", "charge"}, {"played", "charge"}, {"played", "reward"}, {"refused", "charge"},
                     {"refused", "done"},   {"failed", "charge"}, {"failed", "refund"}, {"settled", "charge"},
                     {"settled", "reward"}, {"settled", "done"}};
        for (const Step& s : steps) {
            std::string step = s.step;
            bool ok = step == "charge"   ? journal.Charging(s.match, error)
                      : step == "done"   ? journal.Settled(s.match, error)
                      : step == "reward" ? journal.Owe(Settlement{Settlement::Kind::Reward, s.match, {"w1", "w2"}, {"l1"}}, error)
                                         : journal.Owe(Settlement{Settlement::Kind::Refund, s.match, {}, {}}, error);
            ASSERT_TRUE(ok) << error;
        }
        EXPECT_EQ(journal.OpenEntries(), 3u);
    }
    // A crash tore the last line in half.
    { std::ofstream(path, std::ios::app) << "{\"m\":\"torn\",\"s\":\"cha"; }
    EXPECT_EQ(fs::status(path).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << "session tokens are in it: owner only";

    SettlementJournal again;
    std::vector<Settlement> owed;
    engine::LogCapture log;
    ASSERT_TRUE(again.Open(path.string(), owed, error)) << error;
    EXPECT_EQ(log.Count("1 unreadable lines skipped"), 1);
    ASSERT_EQ(owed.size(), 3u);
    std::map<std::string, Settlement> byMatch;
    for (const Settlement& s : owed) byMatch[s.matchId] = s;
    // The match still in play when the process died goes back to its players.
    EXPECT_EQ(byMatch["in-play"].kind, Settlement::Kind::Refund);
    EXPECT_EQ(byMatch["failed"].kind, Settlement::Kind::Refund);
    EXPECT_EQ(byMatch["played"].kind, Settlement::Kind::Reward);
    EXPECT_EQ(byMatch["played"].winners, (std::vector<std::string>{"w1", "w2"}));
    EXPECT_EQ(byMatch["played"].losers, (std::vector<std::string>{"l1"}));
    // Rewritten with the open entries alone.
    std::string text = Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    EXPECT_EQ(text.find("settled"), std::string::npos) << text;
}

TEST_F(JournalTest, ASecondProcessCannotOpenTheSameJournal) {
    SettlementJournal first, second;
    std::vector<Settlement> owed;
    std::string error;
    ASSERT_TRUE(first.Open(path.string(), owed, error)) << error;
    EXPECT_FALSE(second.Open(path.string(), owed, error));
    EXPECT_NE(error.find("another server process holds"), std::string::npos) << error;
}

TEST_F(JournalTest, SettledLinesAreDroppedOnceTheyOutnumberTheOpenOnes) {
    SettlementJournal journal;
    std::vector<Settlement> owed;
    std::string error;
    ASSERT_TRUE(journal.Open(path.string(), owed, error)) << error;
    journal.compactAfterLines = 64;
    ASSERT_TRUE(journal.Charging("kept", error));
    for (int i = 0; i < 100; ++i) {
        std::string id = "m" + std::to_string(i);
        ASSERT_TRUE(journal.Charging(id, error) && journal.Settled(id, error)) << error;
    }
    std::string text = Text();
    EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 70) << "compacted on the way";
    EXPECT_NE(text.find("\"kept\""), std::string::npos);
    EXPECT_EQ(journal.OpenEntries(), 1u);
}

// A service on a fake interpreter that notes each script and match it ran
// and answers as `answer` says (success unless a file "fail" exists).
struct RestartTest : JournalTest {
    engine::ManualClock clock;
    engine::MainLoop loop{clock};

    void SetUp() override {
        JournalTest::SetUp();
        std::ofstream f(dir / "fake-cgi");
        f << "#!/bin/sh\nbody=$(cat)\necho \"${SCRIPT_FILENAME##*/} $body\" >> \"" << (dir / "calls").string() << "\"\n"
          << "if [ -e \"" << (dir / "fail").string() << "\" ]; then echo 'database or disk is full' >&2; exit 1; fi\n"
          << "printf 'X: y\\r\\n\\r\\n{\"success\":true,\"message\":\"ok\"}'\n";
        f.close();
        fs::permissions(dir / "fake-cgi", fs::perms::owner_all);
    }
    std::unique_ptr<server::MatchEconomyService> Start() {
        auto s = std::make_unique<server::MatchEconomyService>(loop.Routines());
        s->phpCgiPath = (dir / "fake-cgi").string();
        s->apiKey = "key";
        s->chargeEntryScriptPath = "/srv/api/match_charge_entry.php";
        s->finishRewardsScriptPath = "/srv/api/match_finish_rewards.php";
        std::string error;
        EXPECT_TRUE(s->Settlements().OpenJournal(path.string(), error)) << error;
        current = s.get();
        return s;
    }
    // The service last started, whose interpreters hold the clock still
    // while they run (ScriptClock.h).
    server::MatchEconomyService* current = nullptr;
    void RunUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (!current || economytest::ScriptClockMayRun(*current)) clock.Advance(0.02);
            loop.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::string Calls() {
        std::ifstream f(dir / "calls");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(RestartTest, AServerKilledMidMatchRefundsItAndOneKilledBeforeItsRewardPaysItWhenStartedAgain) {
    {
        auto service = Start();
        bool charged = false;
        for (const char* match : {"in-play", "played"})
            loop.StartRoutine(service->ChargeEntryFee(match, {"t1", "t2"}, [&](bool ok, const std::string&) { charged = ok; }),
                              this);
        RunUntil([&] { return charged && loop.Routines().LiveCount() == 0; });
        // The reward of "played" fails (the backend's disk is full) and waits for its next try...
        std::ofstream(dir / "fail").close();
        service->Settlements().retrySeconds = 3600;
        loop.StartRoutine(service->SendMatchRewards("played", {"t1"}, {"t2"}), this);
        RunUntil([&] { return Calls().find("match_finish_rewards.php") != std::string::npos; });
        RunUntil([&] { return loop.Routines().LiveCount() == 1; });
        EXPECT_EQ(service->Settlements().Open(), 2u);
        // ... when the process dies: nothing more runs, nothing is written.
        loop.Routines().StopAll();
    }
    fs::remove(dir / "fail");
    fs::remove(dir / "calls");
    auto restarted = Start();
    EXPECT_EQ(restarted->Settlements().Pending(), 2u);
    RunUntil([&] { return restarted->Settlements().Pending() == 0; });
    std::string calls = Calls();
    EXPECT_NE(calls.find("match_refund_entry.php api_key=key&match_id=in-play\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("match_finish_rewards.php api_key=key&winner_tokens=t1&loser_tokens=t2&match_id=played\n"),
              std::string::npos)
        << calls;
    EXPECT_EQ(restarted->Settlements().Open(), 0u);
    restarted.reset();
    SettlementJournal next;
    std::vector<Settlement> owed;
    std::string error;
    ASSERT_TRUE(next.Open(path.string(), owed, error)) << error;
    EXPECT_TRUE(owed.empty());
    EXPECT_EQ(Text(), "") << "a journal with nothing owed is empty after the next start";
}

}  // namespace
