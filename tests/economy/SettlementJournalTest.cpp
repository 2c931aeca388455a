// The settlement journal and what a restarted server does with it: the
// replay of each step, a torn last line, the owner-only file, the lock that
// keeps a second process out, session tokens sealed on disk (and lines of
// the earlier plain format still read), and a service killed between a
// charge (or a failed reward) and its settlement that settles it when
// started again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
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

// Open takes this as the secret that seals the session tokens. A journal must be opened again with
// the same one, or its reward lines do not open.
const std::string kSecret = "journal-test-match-key";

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
        // The inner block ends the life of this journal and with it its lock on the file; without
        // that, the Open of `again` below would be refused.
        SettlementJournal journal;
        std::vector<Settlement> owed;
        ASSERT_TRUE(journal.Open(path.string(), kSecret, owed, error)) << error;
        EXPECT_TRUE(owed.empty());
        Settlement reward{Settlement::Kind::Reward, "played", {"w1", "w2"}, {"l1"}};
        // Five matches, each stopped at another step. "in-play", "played" and "failed" have no
        // done line and stay open, 3 in all; "refused" and "settled" are closed. For an open match
        // the last line counts: a charge alone or a refund comes back as a refund, a reward as a
        // reward.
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
    // The capture must be in place before Open, which logs while it reads. The torn line counts as
    // one unreadable line and costs none of the whole lines before it.
    engine::LogCapture log;
    ASSERT_TRUE(again.Open(path.string(), kSecret, owed, error)) << error;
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
    ASSERT_TRUE(first.Open(path.string(), kSecret, owed, error)) << error;
    // Both journals live in one process, so the lock has to refuse a second opening even there. A
    // POSIX record lock from fcntl belongs to the process and would not do so by itself.
    EXPECT_FALSE(second.Open(path.string(), kSecret, owed, error));
    EXPECT_NE(error.find("another server process holds"), std::string::npos) << error;
}

TEST_F(JournalTest, SettledLinesAreDroppedOnceTheyOutnumberTheOpenOnes) {
    SettlementJournal journal;
    std::vector<Settlement> owed;
    std::string error;
    ASSERT_TRUE(journal.Open(path.string(), kSecret, owed, error)) << error;
    // Without compaction the file would end at 1 + 2 * 100 = 201 lines. With the limit at 64 it is
    // rewritten on the way with the open entries alone, so it stays below 70, while "kept", which
    // is never settled, survives.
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

// Session tokens as the backend hands them out: long and distinctive, so a
// copy of one anywhere in the file is found.
const std::vector<std::string> kWinners{"a1b2c3d4e5f60718293a4b5c6d7e8f90winner0001", "a1b2c3d4e5f60718293a4b5c6d7e8f90winner0002"};
const std::vector<std::string> kLosers{"a1b2c3d4e5f60718293a4b5c6d7e8f90loser00001"};

std::map<std::string, Settlement> ByMatch(const std::vector<Settlement>& owed) {
    std::map<std::string, Settlement> byMatch;
    for (const Settlement& s : owed) byMatch[s.matchId] = s;
    return byMatch;
}

TEST_F(JournalTest, TheFileHoldsNoSessionTokenYetAReplayGivesThemBack) {
    std::string error;
    std::vector<Settlement> owed;
    {
        SettlementJournal journal;
        ASSERT_TRUE(journal.Open(path.string(), kSecret, owed, error)) << error;
        ASSERT_TRUE(journal.Charging("ended", error) && journal.Charging("in-play", error)) << error;
        ASSERT_TRUE(journal.Owe(Settlement{Settlement::Kind::Reward, "ended", kWinners, kLosers}, error)) << error;
        // The same tokens again: every seal has a nonce of its own.
        ASSERT_TRUE(journal.Owe(Settlement{Settlement::Kind::Reward, "again", kWinners, kLosers}, error)) << error;
    }
    std::string text = Text();
    for (const std::string& t : kWinners) EXPECT_EQ(text.find(t), std::string::npos) << text;
    for (const std::string& t : kLosers) EXPECT_EQ(text.find(t), std::string::npos) << text;
    EXPECT_EQ(text.find("\"w\""), std::string::npos) << "no plain list in a new line: " << text;
    // Two charges and two rewards: a step adds a line and leaves the earlier one in place, so
    // "ended" has two. "again" was never charged, and its reward is owed all the same.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;

    for (int start = 0; start < 2; ++start) {  // the first start rewrites the file; the second reads that
        SettlementJournal again;
        engine::LogCapture log;
        // On the second pass `owed` still holds the result of the first; a size of 3 both times
        // shows that Open replaces the list and does not add to it.
        ASSERT_TRUE(again.Open(path.string(), kSecret, owed, error)) << error;
        EXPECT_FALSE(log.Contains("do not open")) << log.Joined();
        auto byMatch = ByMatch(owed);
        ASSERT_EQ(owed.size(), 3u);
        for (const char* m : {"ended", "again"}) {
            EXPECT_EQ(byMatch[m].kind, Settlement::Kind::Reward) << m;
            EXPECT_EQ(byMatch[m].winners, kWinners) << m;
            EXPECT_EQ(byMatch[m].losers, kLosers) << m;
        }
        EXPECT_EQ(byMatch["in-play"].kind, Settlement::Kind::Refund);
        text = Text();
        for (const std::string& t : kWinners) EXPECT_EQ(text.find(t), std::string::npos) << text;
    }
}

TEST_F(JournalTest, ALineOfTheEarlierPlainFormatIsStillPaidAndSealedWhenRewritten) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "{\"m\":\"old\",\"s\":\"charge\"}\n"
                        << "{\"m\":\"old\",\"s\":\"reward\",\"w\":[\"" << kWinners[0] << "\",\"" << kWinners[1]
                        << "\"],\"l\":[\"" << kLosers[0] << "\"]}\n"
                        << "{\"m\":\"old-refund\",\"s\":\"charge\"}\n";
    std::string error;
    // The first pass reads the plain lists and rewrites them sealed; the second must get the same
    // tokens out of the sealed lines.
    for (int start = 0; start < 2; ++start) {
        SettlementJournal journal;
        std::vector<Settlement> owed;
        ASSERT_TRUE(journal.Open(path.string(), kSecret, owed, error)) << error;
        auto byMatch = ByMatch(owed);
        ASSERT_EQ(owed.size(), 2u) << start;
        EXPECT_EQ(byMatch["old"].kind, Settlement::Kind::Reward);
        EXPECT_EQ(byMatch["old"].winners, kWinners) << start;
        EXPECT_EQ(byMatch["old"].losers, kLosers) << start;
        EXPECT_EQ(byMatch["old-refund"].kind, Settlement::Kind::Refund);
        std::string text = Text();
        EXPECT_EQ(text.find(kWinners[0]), std::string::npos) << "sealed by the rewrite at start: " << text;
        EXPECT_EQ(text.find(kLosers[0]), std::string::npos) << text;
    }
}

// A reward line whose sealed tokens do not open is paid to nobody: neither
// rewarded nor refunded here (the backend's deadline refund settles it), one
// warning without any token, and the rest of the journal still replays.
TEST_F(JournalTest, SealedTokensThatDoNotOpenLeaveTheirMatchToTheBackend) {
    // Changes one character in the first sealed list of the file, which belongs to "altered", as
    // its reward is written before that of "intact". The text searched for is 7 characters long,
    // so + 12 lands on the sixth character of the seal. If the wanted character is already there,
    // 'B' goes in instead, so the text does change.
    auto firstSealed = [](std::string& text, char by) {
        size_t at = text.find("\"sw\":[\"") + 12;  // a few characters into the first winner's seal
        text[at] = text[at] == by ? 'B' : by;
    };
    struct Case {
        const char* what;
        std::string reopenWith;
        std::function<void(std::string&)> alter;
        // The ids expected in `owed`. "charged" has a charge line without tokens, so it replays
        // under another key too; the reward of "intact" does not open with that key and is missing
        // from the first case.
        std::vector<std::string> stillOwed;
    } cases[] = {
        {"the match key changed", "another-match-key", [](std::string&) {}, {"charged"}},
        {"a flipped character", kSecret, [&](std::string& t) { firstSealed(t, 'A'); }, {"charged", "intact"}},
        {"the losers moved to the winners",
         kSecret,
         [](std::string& t) {
             // The first hit is the charge line, which has no sealed list, so the searches run on
             // to the reward line of "altered". The names swapped are equally long, so the second
             // position still holds after the first replace. The seals themselves are untouched:
             // each must be tied to its list, or winners and losers could trade places unnoticed.
             size_t line = t.find("\"m\":\"altered\"");
             size_t sw = t.find("\"sw\"", line), sl = t.find("\"sl\"", line);
             t.replace(sw, 4, "\"sl\"");
             t.replace(sl, 4, "\"sw\"");
         },
         {"charged", "intact"}},
        {"a seal cut short",
         kSecret,
         [](std::string& t) {
             size_t line = t.find("\"m\":\"altered\"");
             size_t end = t.find("\"]", t.find("\"sl\"", line));
             t.erase(end - 6, 6);
         },
         {"charged", "intact"}},
        {"not base64", kSecret, [&](std::string& t) { firstSealed(t, '*'); }, {"charged", "intact"}},
        {"a sealed list missing",
         kSecret,
         [](std::string& t) {
             size_t line = t.find("\"m\":\"altered\"");
             size_t sl = t.find("\"sl\"", line);
             t.replace(sl, 4, "\"xx\"");
         },
         {"charged", "intact"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(path.parent_path());
        std::string error;
        std::vector<Settlement> owed;
        {
            SettlementJournal journal;
            ASSERT_TRUE(journal.Open(path.string(), kSecret, owed, error)) << error;
            ASSERT_TRUE(journal.Charging("altered", error) && journal.Charging("intact", error) &&
                        journal.Charging("charged", error))
                << error;
            ASSERT_TRUE(journal.Owe(Settlement{Settlement::Kind::Reward, "altered", kWinners, kLosers}, error));
            // "intact" gets the two lists the other way round, so the check of its winners below
            // also shows that they were not mixed up with those of "altered".
            ASSERT_TRUE(journal.Owe(Settlement{Settlement::Kind::Reward, "intact", kLosers, kWinners}, error));
        }
        std::string text = Text();
        c.alter(text);
        std::ofstream(path, std::ios::trunc) << text;

        SettlementJournal again;
        engine::LogCapture log;
        ASSERT_TRUE(again.Open(path.string(), c.reopenWith, owed, error)) << c.what << ": " << error;
        std::vector<std::string> ids;
        for (const Settlement& s : owed) ids.push_back(s.matchId);
        // The order counts here: "charged" comes before "intact" although it was charged after it,
        // so `owed` does not follow the order of the lines.
        EXPECT_EQ(ids, c.stillOwed) << c.what;
        for (const Settlement& s : owed) {
            if (s.matchId == "intact") {
                EXPECT_EQ(s.winners, kLosers) << c.what;
            }
        }
        // The good charge line of "altered" must not bring the match back either: this server
        // would then refund it, although a reward was owed.
        EXPECT_FALSE(again.Knows("altered")) << c.what;
        // One warning covers the whole Open, even under another key, when the rewards of two
        // matches do not open.
        EXPECT_EQ(log.Count("do not open"), 1) << c.what << ": " << log.Joined();
        EXPECT_TRUE(log.Contains("altered")) << c.what << ": the match is named";
        for (const std::string& t : kWinners) EXPECT_FALSE(log.Contains(t)) << c.what;
        for (const std::string& t : kLosers) EXPECT_FALSE(log.Contains(t)) << c.what;
        EXPECT_FALSE(log.Contains("unreadable")) << c.what << ": " << log.Joined();
    }
}

TEST_F(JournalTest, AJournalNeedsASecretToSealWith) {
    SettlementJournal journal;
    std::vector<Settlement> owed;
    std::string error;
    EXPECT_FALSE(journal.Open(path.string(), "", owed, error));
    EXPECT_NE(error.find("no secret"), std::string::npos) << error;
    // The refusal comes before the file is made, so no journal without a secret is left behind.
    EXPECT_FALSE(fs::exists(path));
}

// A service on a fake interpreter that notes each script and match it ran
// and answers as `answer` says (success unless a file "fail" exists).
struct RestartTest : JournalTest {
    engine::ManualClock clock;
    engine::MainLoop loop{clock};

    void SetUp() override {
        JournalTest::SetUp();
        std::ofstream f(dir / "fake-cgi");
        // The call is noted before the script decides to fail, so failed tries are in "calls" too.
        // The shell strips the folders from SCRIPT_FILENAME, and echo ends the line right after
        // the body; the tests search for that newline to know that the match id ends there.
        f << "#!/bin/sh\nbody=$(cat)\necho \"${SCRIPT_FILENAME##*/} $body\" >> \"" << (dir / "calls").string() << "\"\n"
          << "if [ -e \"" << (dir / "fail").string() << "\" ]; then echo 'database or disk is full' >&2; exit 1; fi\n"
          << "printf 'X: y\\r\\n\\r\\n{\"success\":true,\"message\":\"ok\"}'\n";
        f.close();
        fs::permissions(dir / "fake-cgi", fs::perms::owner_all);
    }
    std::unique_ptr<server::MatchEconomyService> Start() {
        auto s = std::make_unique<server::MatchEconomyService>(loop.Routines());
        s->phpCgiPath = (dir / "fake-cgi").string();
        // The key must be set before OpenJournal, which refuses an empty one. It is also the
        // secret that a later Open of the same file needs.
        s->apiKey = "key";
        // No path is set for the refund script, yet the test below expects a call of
        // match_refund_entry.php: the service finds that one by itself.
        s->chargeEntryScriptPath = "/srv/api/match_charge_entry.php";
        s->finishRewardsScriptPath = "/srv/api/match_finish_rewards.php";
        std::string error;
        EXPECT_TRUE(s->Settlements().OpenJournal(path.string(), error)) << error;
        // This pointer does not own the service. RunUntil reads it, so RunUntil may be called only
        // while that service lives or after a new Start.
        current = s.get();
        return s;
    }
    // The service last started, whose interpreters hold the clock still
    // while they run (ScriptClock.h).
    server::MatchEconomyService* current = nullptr;
    void RunUntil(const std::function<bool()>& done) {
        // After a minute of real time the loop just stops, and the caller's next expectation shows
        // that the goal was not reached. A pass moves the manual clock 20 ms for about 1 ms of
        // real time, so retry delays go by quickly.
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
        // Both charges write the same flag, so it alone cannot show that both are through; that no
        // routine is left alive does.
        RunUntil([&] { return charged && loop.Routines().LiveCount() == 0; });
        // The reward of "played" fails (the backend's disk is full) and waits for its next try...
        std::ofstream(dir / "fail").close();
        // The next try is an hour of manual time away, 180,000 passes of 20 ms, so the reward is
        // still owed when the process dies.
        service->Settlements().retrySeconds = 3600;
        loop.StartRoutine(service->SendMatchRewards("played", {"t1"}, {"t2"}), this);
        RunUntil([&] { return Calls().find("match_finish_rewards.php") != std::string::npos; });
        RunUntil([&] { return loop.Routines().LiveCount() == 1; });
        EXPECT_EQ(service->Settlements().Open(), 2u);
        // ... when the process dies: nothing more runs, nothing is written.
        loop.Routines().StopAll();
    }
    // The backend works again, and "calls" starts empty, so what is found in it below was run by
    // the restarted service.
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
    // The service must go first: while it lives it holds the lock, and `next` could not open the
    // file.
    restarted.reset();
    SettlementJournal next;
    std::vector<Settlement> owed;
    std::string error;
    ASSERT_TRUE(next.Open(path.string(), "key", owed, error)) << error;
    EXPECT_TRUE(owed.empty());
    EXPECT_EQ(Text(), "") << "a journal with nothing owed is empty after the next start";
}

TEST_F(RestartTest, WithoutAMatchKeyTheJournalDoesNotOpen) {
    server::MatchEconomyService service(loop.Routines());
    std::string error;
    EXPECT_FALSE(service.Settlements().OpenJournal(path.string(), error));
    EXPECT_NE(error.find("economy.api_key is empty"), std::string::npos) << error;
    EXPECT_FALSE(service.Settlements().Journal().IsOpen());
}

}  // namespace
