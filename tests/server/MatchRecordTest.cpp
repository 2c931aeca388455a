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

// A file that cannot be opened gives an empty string, not an error, so a search that finds nothing
// in the text proves little by itself; the caller also parses the same file with ReadFile and
// asserts that this works.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs hokm-verify with the flags on the files; its exit status and output.
int RunVerify(const std::vector<fs::path>& files, std::string& output, const std::string& flags = "") {
    // The flags go in unquoted so that the shell splits "--public-key" and its value into two
    // arguments. Each path is wrapped in single quotes, which keeps spaces intact but means a path
    // must not itself hold a single quote.
    std::string command = std::string(HOKM_VERIFY_BIN) + " " + flags;
    for (const fs::path& f : files) command += " '" + f.string() + "'";
    // popen reads standard output only; standard error is merged in so that the tests see messages
    // from either stream.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    // Cleared here because the tests pass the same string to several runs. When popen fails the
    // old text stays and only the -1 tells.
    output.clear();
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose comes after the read loop has reached the end of the output, so the program cannot be
    // stuck on a full pipe. It returns a wait status, not an exit code: a program killed by a
    // signal gives -1, which matches neither the 0 nor the 1 that the tests expect.
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Plays whole matches with record writing switched on and hands the tests the resulting files.
// Records are unsigned unless a test gives `seed` to the manager before it calls PlayTwoMatches.
class MatchRecordTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // A fixed pattern, 1, 8, 15 and so on, so that every run signs with the same key.
        for (size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<uint8_t>(7 * i + 1);
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the name, so the directory is emptied first: a leftover record would upset the
        // file counts.
        dir = fs::path(::testing::TempDir()) / ("records-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        manager->recordsDir = dir.string();
    }
    void TearDown() override {
        // The reverse of SetUp: the server fixture goes down while its record directory still
        // exists.
        ServerFixture::TearDown();
        fs::remove_all(dir);
    }

    // Two rooms: one with a seat whose time always runs out, one with a
    // player who leaves after four tricks.
    void PlayTwoMatches() {
        // Eight clients fill two rooms of four. The tests find P2 and P5 by name in the records,
        // so they depend neither on the room nor on the seat these two get.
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
        // A failed ASSERT here leaves only this helper, not the test that called it, which is why
        // each test checks the list of files again before it indexes into it.
        ASSERT_TRUE(AdvanceUntil([this] { return AllBotsDone(); }, 3000.0));
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        for (auto& b : bots) EXPECT_TRUE(b->violations.empty()) << b->violations.front();
        ASSERT_TRUE(manager->RecordWriter());
        manager->RecordWriter()->WaitIdle();  // the files are written off the main loop
        EXPECT_EQ(manager->RecordWriter()->written, 2);
    }

    // Lists whatever is in the directory, so a leftover temporary file would show up in the count.
    // Directory order is unspecified; sorting makes files[0] the same file on each call as long as
    // the directory is unchanged.
    std::vector<fs::path> Files() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path dir;
    engine::Bytes32 seed{};
};

TEST_F(MatchRecordTest, EveryFinishedMatchIsARecordThatChecksAndHoldsNoToken) {
    PlayTwoMatches();
    std::vector<fs::path> files = Files();
    ASSERT_EQ(files.size(), 2u) << "one file per finished match, no temporary files left";
    // Either file may hold P2 or P5, so these are gathered over both records and checked after the
    // loop. Without them the checks inside the `if` blocks could pass by never running.
    bool sawTimeout = false, sawLeft = false, sawHuman = false, sawServerForLeaver = false;
    for (const fs::path& f : files) {
        std::string text = ReadAll(f);
        // The common prefix of all eight tokens, so one search covers every player.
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
        // Stays -1 when that player sat in the other room; the checks for it are then skipped for
        // this record.
        int timedOutSeat = -1, leftSeat = -1;
        for (const rules::RecordSeat& s : record.seats) {
            if (s.name == "P2") timedOutSeat = s.seat;
            if (s.name == "P5") leftSeat = s.seat;
        }
        if (timedOutSeat >= 0) {
            // The seat must be the only one listed, and every one of its plays, in every round,
            // must be marked as made by the timeout.
            EXPECT_EQ(record.timedOutSeats, std::vector<int>{timedOutSeat});
            for (const rules::RecordRound& r : record.rounds)
                for (const rules::RecordPlay& p : r.plays) {
                    if (p.seat == timedOutSeat) {
                        EXPECT_EQ(p.by, "timeout");
                    }
                    sawTimeout |= p.by == "timeout";
                }
        }
        if (leftSeat >= 0) {
            // Asserted, not just expected, because the next lines read element 0.
            ASSERT_EQ(record.seatEvents.size(), 1u);
            EXPECT_EQ(record.seatEvents[0].seat, leftSeat);
            EXPECT_EQ(record.seatEvents[0].event, "left");
            sawLeft = true;
            // Only plays later than the leaving event count: what the player did before leaving is
            // still its own.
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
    // One line of output per file, so two newlines for two records.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2) << output;
}

TEST_F(MatchRecordTest, EverySingleChangeIsCaughtAndNamed) {
    PlayTwoMatches();
    std::vector<fs::path> files = Files();
    ASSERT_FALSE(files.empty());
    rules::MatchRecord original;
    std::string error;
    ASSERT_TRUE(rules::MatchRecord::ReadFile(files[0].string(), original, error)) << error;
    // The untouched record must pass, or a failure below would not show that the change caused it.
    ASSERT_TRUE(rules::CheckMatchRecord(original).Ok());
    // The cases reach rounds[2], so a match of fewer rounds would be indexed past its end.
    ASSERT_GE(original.rounds.size(), 3u);

    // Always yields a different digit that is still valid hex: 'a' becomes 'b', anything else
    // becomes 'a'. The text therefore still parses and fails on its value.
    auto flipHex = [](std::string& hex) { hex[10] = hex[10] == 'a' ? 'b' : 'a'; };
    // Always another card within 0 to 51; 51 wraps to 0.
    auto otherCard = [](int card) { return (card + 1) % 52; };
    // A play changed to another card the seat held and could play, that it
    // never played and that leaves every trick's winner as it was, or another
    // trump that changes no trick, is a valid other match: only the signature
    // catches those (SignedRecordsCatchEveryChange).
    struct Case {
        const char* name;
        std::function<void(rules::MatchRecord&)> change;
        const char* named;  // in the first problem
        const char* orNamed = nullptr;  // or this instead
    };
    // The changes use indexes from 0 while the messages count from 1: rounds[0].dealt[7] is
    // reported as round 1, dealt card 8. With four plays to a trick, plays[5] is play 6 and
    // belongs to trick 2.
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
        {"one play's card: one another seat held",
         [](rules::MatchRecord& r) {
             // There is no break, so the play ends up with the last dealt card that went to
             // another seat, one this seat never held.
             rules::RecordPlay& p = r.rounds[0].plays[5];
             for (const rules::RecordCard& d : r.rounds[0].dealt)
                 if (d.seat != p.seat) p.card = d.card;
         },
         "round 1: play 6 "},
        {"one play's card: one the seat plays later",
         [](rules::MatchRecord& r) {
             // Walks back from the last play without stopping, so the card kept is the one this
             // seat plays soonest after play 6. That card then appears twice in the round.
             std::vector<rules::RecordPlay>& plays = r.rounds[0].plays;
             for (size_t k = plays.size() - 1; k > 5; --k)
                 if (plays[k].seat == plays[5].seat) plays[5].card = plays[k].card;
         },
         "play 6", "trick 2 won by"},  // its trick, when the winner changed first
        {"one play's seat", [](rules::MatchRecord& r) { r.rounds[2].plays[1].seat = (r.rounds[2].plays[1].seat + 2) % 4; },
         "round 3: play 2 "},
        {"two plays swapped within a trick",
         [](rules::MatchRecord& r) { std::swap(r.rounds[1].plays[4].card, r.rounds[1].plays[5].card); }, "round 2: play 5 "},
        {"one trick winner", [](rules::MatchRecord& r) { r.rounds[0].tricks[2].winner = (r.rounds[0].tricks[2].winner + 1) % 4; },
         "round 1: trick 3 won by seat "},
        {"one trick score", [](rules::MatchRecord& r) { r.rounds[0].tricks[2].team0 += 1; }, "round 1: trick 3 score "},
        {"one round score", [](rules::MatchRecord& r) { r.rounds[1].team1Rounds += 1; }, "round 2: round score "},
        {"the result", [](rules::MatchRecord& r) { r.result.winnerTeam = 1 - r.result.winnerTeam; }, "result: team "},
        {"a winner posted for the losers",
         [](rules::MatchRecord& r) { std::swap(r.money.winnerUserIds, r.money.loserUserIds); }, "money: user "},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that changes do not add up.
        rules::MatchRecord changed = original;
        c.change(changed);
        rules::RecordCheck check = rules::CheckMatchRecord(changed);
        ASSERT_FALSE(check.Ok()) << c.name;
        // One change can upset later checks too; only the first problem has to point at the place
        // that was changed.
        const std::string& first = check.problems.front();
        bool named = first.find(c.named) != std::string::npos || (c.orNamed && first.find(c.orNamed) != std::string::npos);
        EXPECT_TRUE(named) << c.name << ": " << first;
    }

    // The program names the change in its one line for the file and fails.
    rules::MatchRecord changed = original;
    flipHex(changed.rounds[1].seed);
    fs::path forged = dir / "forged.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program reads it.
    std::ofstream(forged) << changed.ToJsonText();
    std::string output;
    // One bad file makes the whole run exit with 1, yet the good file still gets its OK line.
    EXPECT_EQ(RunVerify({files[0], forged}, output), 1);
    EXPECT_NE(output.find("OK   " + files[0].string()), std::string::npos) << output;
    EXPECT_NE(output.find("FAIL " + forged.string() + ": round 2: seed does not match the commitment"), std::string::npos)
        << output;
    // Text that does not parse must end in an ordinary failure with status 1; a crash would come
    // back as -1.
    std::ofstream(dir / "broken.json") << "{ not json";
    EXPECT_EQ(RunVerify({dir / "broken.json"}, output), 1) << output;
}

TEST_F(MatchRecordTest, SignedRecordsCatchEveryChange) {
    // Set before the matches are played, since the records are written as part of that.
    manager->recordsSigningSeed = seed;
    PlayTwoMatches();
    std::vector<fs::path> files = Files();
    ASSERT_EQ(files.size(), 2u);
    const engine::Bytes32 publicKey = engine::Ed25519PublicKey(seed);
    rules::MatchRecord original;
    std::string error;
    ASSERT_TRUE(rules::MatchRecord::ReadFile(files[0].string(), original, error)) << error;
    // An Ed25519 signature is 64 bytes, hence 128 hex digits.
    EXPECT_EQ(original.signature.size(), 128u);
    // An empty string means the signature holds; otherwise the result is the problem as text.
    EXPECT_EQ(rules::CheckRecordSignature(original, publicKey), "");
    engine::Bytes32 otherKey = publicKey;
    // One flipped bit is enough for a key that must not accept the record.
    otherKey[0] ^= 1;
    EXPECT_NE(rules::CheckRecordSignature(original, otherKey), "");

    // Changes the rules cannot tell from another match, and some they can.
    const std::vector<std::function<void(rules::MatchRecord&)>> changes = {
        [](rules::MatchRecord& r) { r.rounds[0].trump = (r.rounds[0].trump + 1) % 4; },
        [](rules::MatchRecord& r) { r.rounds[1].plays[3].t += 0.5; },
        [](rules::MatchRecord& r) { r.rounds[0].plays[2].by = r.rounds[0].plays[2].by == "human" ? "server" : "human"; },
        [](rules::MatchRecord& r) { r.seats[1].name += "x"; },
        [](rules::MatchRecord& r) { r.rounds[0].dealt[7].card = (r.rounds[0].dealt[7].card + 1) % 52; },
        [](rules::MatchRecord& r) { r.result.team0Rounds += 1; },
        [](rules::MatchRecord& r) { r.signature[0] = r.signature[0] == '0' ? '1' : '0'; },
        [](rules::MatchRecord& r) { r.signature.clear(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        rules::MatchRecord changed = original;
        changes[i](changed);
        // rfind with position 0 tests for the prefix only. A damaged or emptied signature must be
        // reported in the same form as a changed field.
        EXPECT_EQ(rules::CheckRecordSignature(changed, publicKey).rfind("signature: ", 0), 0u) << "change " << i;
    }

    // The program with the key: the files pass; the changed trump fails on its signature.
    std::string output, key = "--public-key " + engine::HexOf(publicKey);
    EXPECT_EQ(RunVerify({files[0], files[1]}, output, key), 0) << output;
    EXPECT_NE(output.find(", signed"), std::string::npos) << output;
    rules::MatchRecord changed = original;
    changes[0](changed);
    fs::path forged = dir / "other-trump.json";
    std::ofstream(forged) << changed.ToJsonText();
    EXPECT_EQ(RunVerify({forged}, output, key), 1);
    EXPECT_NE(output.find("FAIL " + forged.string() + ": signature: does not match"), std::string::npos) << output;
}

}  // namespace
}  // namespace servertest
