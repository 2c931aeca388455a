// The server's match records: one file per finished match, with a seat whose
// time runs out and a seat whose player leaves; no session token in any of
// them; every record passes the checker, and each single change to a card, a
// seed, a play or a score is caught and named, by the library and by the
// hokm-verify program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ServerFixture.h"
#include "rules/MatchRecord.h"
#include "rules/MatchRecordCheck.h"

namespace servertest {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs hokm-verify on the files; its exit status and output.
int RunVerify(const std::vector<fs::path>& files, std::string& output) {
    std::string command = HOKM_VERIFY_BIN;
    for (const fs::path& f : files) command += " '" + f.string() + "'";
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    output.clear();
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class MatchRecordTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        dir = fs::path(::testing::TempDir()) / ("records-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        manager->recordsDir = dir.string();
    }
    void TearDown() override {
        ServerFixture::TearDown();
        fs::remove_all(dir);
    }

    // Two rooms: one with a seat whose time always runs out, one with a
    // player who leaves after four tricks.
    void PlayTwoMatches() {
        for (int i = 0; i < 8; ++i) {
            loadtest::HeadlessBotOptions o;
            o.username = "P" + std::to_string(i);
            o.userId = 100 + i;
            o.token = "secret-session-" + std::to_string(i);
            o.thinkSeconds = 0.3;
            o.letTimeRunOut = i == 2;
            o.disconnectAfterTricks = i == 5 ? 4 : -1;
            AddBot(o);
        }
        ASSERT_TRUE(AdvanceUntil([this] { return AllBotsDone(); }, 3000.0));
        for (auto& b : bots) EXPECT_TRUE(b->violations.empty()) << b->violations.front();
    }

    std::vector<fs::path> Files() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path dir;
};

TEST_F(MatchRecordTest, EveryFinishedMatchIsARecordThatChecksAndHoldsNoToken) {
    PlayTwoMatches();
    std::vector<fs::path> files = Files();
    ASSERT_EQ(files.size(), 2u) << "one file per finished match, no temporary files left";
    bool sawTimeout = false, sawLeft = false, sawHuman = false, sawServerForLeaver = false;
    for (const fs::path& f : files) {
        std::string text = ReadAll(f);
        EXPECT_EQ(text.find("secret-session-"), std::string::npos) << "a token in " << f;
        rules::MatchRecord record;
        std::string error;
        ASSERT_TRUE(rules::MatchRecord::ReadFile(f.string(), record, error)) << error;
        EXPECT_EQ(f.filename().string(), record.matchId + ".json");
        rules::RecordCheck check = rules::CheckMatchRecord(record);
        EXPECT_TRUE(check.Ok()) << f << ": " << check.problems.front();
        ASSERT_EQ(record.seats.size(), 4u);
        for (const rules::RecordSeat& s : record.seats) {
            EXPECT_FALSE(s.bot);
            EXPECT_GE(s.userId, 100);
        }
        int timedOutSeat = -1, leftSeat = -1;
        for (const rules::RecordSeat& s : record.seats) {
            if (s.name == "P2") timedOutSeat = s.seat;
            if (s.name == "P5") leftSeat = s.seat;
        }
        if (timedOutSeat >= 0) {
            EXPECT_EQ(record.timedOutSeats, std::vector<int>{timedOutSeat});
            for (const rules::RecordRound& r : record.rounds)
                for (const rules::RecordPlay& p : r.plays) {
                    if (p.seat == timedOutSeat) EXPECT_EQ(p.by, "timeout");
                    sawTimeout |= p.by == "timeout";
                }
        }
        if (leftSeat >= 0) {
            ASSERT_EQ(record.seatEvents.size(), 1u);
            EXPECT_EQ(record.seatEvents[0].seat, leftSeat);
            EXPECT_EQ(record.seatEvents[0].event, "left");
            sawLeft = true;
            for (const rules::RecordRound& r : record.rounds)
                for (const rules::RecordPlay& p : r.plays)
                    if (p.seat == leftSeat && p.t > record.seatEvents[0].t) sawServerForLeaver |= p.by == "server";
        }
        for (const rules::RecordRound& r : record.rounds)
            for (const rules::RecordPlay& p : r.plays) sawHuman |= p.by == "human";
        // The accounts posted, by user id: the whole winning and losing teams.
        EXPECT_EQ(record.money.winnerUserIds.size() + record.money.loserUserIds.size(), 4u);
    }
    EXPECT_TRUE(sawTimeout);
    EXPECT_TRUE(sawLeft);
    EXPECT_TRUE(sawHuman);
    EXPECT_TRUE(sawServerForLeaver);

    std::string output;
    EXPECT_EQ(RunVerify(files, output), 0) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2) << output;
}

TEST_F(MatchRecordTest, EverySingleChangeIsCaughtAndNamed) {
    PlayTwoMatches();
    std::vector<fs::path> files = Files();
    ASSERT_FALSE(files.empty());
    rules::MatchRecord original;
    std::string error;
    ASSERT_TRUE(rules::MatchRecord::ReadFile(files[0].string(), original, error)) << error;
    ASSERT_TRUE(rules::CheckMatchRecord(original).Ok());
    ASSERT_GE(original.rounds.size(), 3u);

    auto flipHex = [](std::string& hex) { hex[10] = hex[10] == 'a' ? 'b' : 'a'; };
    auto otherCard = [](int card) { return (card + 1) % 52; };
    struct Case {
        const char* name;
        std::function<void(rules::MatchRecord&)> change;
        const char* named;  // the start of the first problem
    };
    const Case cases[] = {
        {"one dealt card", [&](rules::MatchRecord& r) { r.rounds[0].dealt[7].card = otherCard(r.rounds[0].dealt[7].card); },
         "round 1: dealt card 8 is "},
        {"one dealt card's seat", [](rules::MatchRecord& r) { r.rounds[1].dealt[0].seat = (r.rounds[1].dealt[0].seat + 1) % 4; },
         "round 2: dealt card 1 went to seat "},
        {"one seed", [&](rules::MatchRecord& r) { flipHex(r.rounds[1].seed); }, "round 2: seed does not match the commitment"},
        {"one commitment", [&](rules::MatchRecord& r) { flipHex(r.rounds[2].commitment); },
         "round 3: seed does not match the commitment"},
        {"the hakem-selection seed", [&](rules::MatchRecord& r) { flipHex(r.hakemSelection.seed); },
         "hakem selection: seed does not match the commitment"},
        {"one play's card", [&](rules::MatchRecord& r) { r.rounds[0].plays[5].card = otherCard(r.rounds[0].plays[5].card); },
         "round 1: play 6 "},
        {"one play's seat", [](rules::MatchRecord& r) { r.rounds[2].plays[1].seat = (r.rounds[2].plays[1].seat + 2) % 4; },
         "round 3: play 2 "},
        {"two plays swapped within a trick",
         [](rules::MatchRecord& r) { std::swap(r.rounds[1].plays[4].card, r.rounds[1].plays[5].card); }, "round 2: play 5 "},
        {"one trick winner", [](rules::MatchRecord& r) { r.rounds[0].tricks[2].winner = (r.rounds[0].tricks[2].winner + 1) % 4; },
         "round 1: trick 3 won by seat "},
        {"one trick score", [](rules::MatchRecord& r) { r.rounds[0].tricks[2].team0 += 1; }, "round 1: trick 3 score "},
        {"one round score", [](rules::MatchRecord& r) { r.rounds[1].team1Rounds += 1; }, "round 2: round score "},
        {"the result", [](rules::MatchRecord& r) { r.result.winnerTeam = 1 - r.result.winnerTeam; }, "result: team "},
        {"the trump", [](rules::MatchRecord& r) { r.rounds[0].trump = (r.rounds[0].trump + 1) % 4; }, "round 1: "},
        {"a winner posted for the losers",
         [](rules::MatchRecord& r) { std::swap(r.money.winnerUserIds, r.money.loserUserIds); }, "money: user "},
    };
    for (const Case& c : cases) {
        rules::MatchRecord changed = original;
        c.change(changed);
        rules::RecordCheck check = rules::CheckMatchRecord(changed);
        ASSERT_FALSE(check.Ok()) << c.name;
        EXPECT_EQ(check.problems.front().rfind(c.named, 0), 0u) << c.name << ": " << check.problems.front();
    }

    // The program names the change in its one line for the file and fails.
    rules::MatchRecord changed = original;
    flipHex(changed.rounds[1].seed);
    fs::path forged = dir / "forged.json";
    std::ofstream(forged) << changed.ToJsonText();
    std::string output;
    EXPECT_EQ(RunVerify({files[0], forged}, output), 1);
    EXPECT_NE(output.find("OK   " + files[0].string()), std::string::npos) << output;
    EXPECT_NE(output.find("FAIL " + forged.string() + ": round 2: seed does not match the commitment"), std::string::npos)
        << output;
    std::ofstream(dir / "broken.json") << "{ not json";
    EXPECT_EQ(RunVerify({dir / "broken.json"}, output), 1) << output;
}

}  // namespace
}  // namespace servertest
