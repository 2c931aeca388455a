// Several real hokm-server processes sharing one matchmaking through a real
// PostgreSQL (scripts/services), with headless players of this process: a
// room of players from four processes, a rejoin through another process,
// seat tickets refused, a process killed during searches, and the database
// away for a few seconds.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <set>

#include "ClusterTestSupport.h"
#include "ProcessTestSupport.h"
#include "cluster/ClusterSecrets.h"
#include "engine/Log.h"
#include "protocol/HeadlessClient.h"

namespace {

using e2etest::Child;
using loadtest::HeadlessBot;
using Stage = loadtest::HeadlessBot::Stage;

class ClusterProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_POSTGRES();
        engine::Log::SetMinimumLevel(engine::LogLevel::Warning);  // the players' own lines are not needed
        schema = std::make_unique<e2etest::TestSchema>(e2etest::BaseDsn());
        ASSERT_TRUE(schema->Ok());
    }
    void TearDown() override {
        for (auto& s : servers) {
            s->Signal(SIGTERM);
            s->Wait(10.0);
            if (std::getenv("CLUSTER_TEST_LOGS")) std::fprintf(stderr, "---- server\n%s\n", s->stderrText.c_str());
        }
    }
    // Starts a server on a free port with the shared matchmaking; returns its port.
    int StartServer(std::vector<std::string> extra = {}, const std::string& dsn = "") {
        std::vector<std::string> args{HOKM_SERVER_PATH, "--port", "0", "--time-scale", "100", "--log-level",
                                      "warning", "--status-interval", "0", "--server-drain-seconds", "0", "--server-cluster-dsn",
                                      dsn.empty() ? schema->Dsn() : dsn, "--server-cluster-lapse-seconds", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        servers.push_back(std::make_unique<Child>(args));
        Child& s = *servers.back();
        EXPECT_TRUE(s.WaitForText("Shared matchmaking on", 20.0)) << s.stderrText;
        int port = e2etest::PortOf(s.stderrText);
        EXPECT_GT(port, 0);
        return port;
    }
    void PollServers() {
        for (auto& s : servers) s->Poll();
    }
    bool AllFinished() {
        return std::all_of(table.bots.begin(), table.bots.end(), [](auto& b) { return b->stage == Stage::Finished; });
    }
    void ExpectNoViolations() {
        for (auto& b : table.bots) {
            for (const std::string& v : b->violations) ADD_FAILURE() << "a player saw: " << v;
        }
    }
    size_t DirectoryRows(const std::string& table) { return schema->Query("SELECT 1 FROM " + table).rows.size(); }

    std::unique_ptr<e2etest::TestSchema> schema;
    std::vector<std::unique_ptr<Child>> servers;
    e2etest::PlayerTable table;
};

TEST_F(ClusterProcessTest, FourPlayersArrivingOnFourProcessesShareOneRoomAndPlayItToItsEnd) {
    std::vector<int> ports;
    for (int i = 0; i < 4; ++i) ports.push_back(StartServer());
    for (int i = 0; i < 4; ++i) table.Add("P" + std::to_string(i), ports[static_cast<size_t>(i)]);
    ASSERT_TRUE(table.RunUntil([&] { return AllFinished(); }, 60.0, [&] { PollServers(); }));
    std::set<std::string> matches;
    std::set<int> seats;
    int moves = 0;
    for (auto& b : table.bots) {
        matches.insert(b->matchId);
        seats.insert(b->seat);
        moves += b->moves;
        EXPECT_GE(b->cardsPlayedByMe, 1);
    }
    EXPECT_EQ(matches.size(), 1u);
    EXPECT_EQ(seats.size(), 4u);
    EXPECT_EQ(moves, 3);  // the room lives on one process; the other three came to it
    ExpectNoViolations();
    std::set<int> at;
    for (auto& b : table.bots) at.insert(b->serverPort);
    EXPECT_EQ(at.size(), 1u);
}

TEST_F(ClusterProcessTest, APlayerDroppedMidMatchComesBackThroughAnotherProcessToItsOwnSeat) {
    table.thinkSeconds = 0.1;  // rounds last a few seconds: the rejoin comes back to the same deal
    std::vector<std::string> rejoin{"--server-rejoin-seconds", "30"};
    std::vector<int> ports{StartServer(rejoin), StartServer(rejoin), StartServer(rejoin)};
    loadtest::HeadlessBotOptions leaving;
    leaving.disconnectAfterTricks = 2;
    HeadlessBot& gone = table.Add("Leaver", ports[0], leaving);
    for (int i = 0; i < 3; ++i) table.Add("Stayer" + std::to_string(i), ports[static_cast<size_t>(i)]);
    ASSERT_TRUE(table.RunUntil([&] { return gone.stage == Stage::Left; }, 40.0, [&] { PollServers(); }));
    std::vector<int> handWhenLeft = gone.Hand();
    int host = gone.serverPort;
    int other = *std::find_if(ports.begin(), ports.end(), [&](int p) { return p != host; });

    // Back through a process that does not hold the match, with the same account.
    loadtest::HeadlessBotOptions same;
    HeadlessBot& back = table.Add("Leaver", other, same);
    // Back in: it plays its own cards again.
    ASSERT_TRUE(table.RunUntil([&] { return back.cardsPlayedByMe >= 1 || back.stage == Stage::Failed; }, 30.0,
                               [&] { PollServers(); }));
    EXPECT_EQ(back.stage, Stage::InMatch);
    EXPECT_EQ(back.matchId, gone.matchId);
    EXPECT_EQ(back.seat, gone.seat);
    EXPECT_EQ(back.moves, 1);
    EXPECT_EQ(back.serverPort, host);
    // Its own hand only: what it got back is what it held (less what the server played for it).
    ASSERT_FALSE(back.syncedHand.empty());
    for (int card : back.syncedHand)
        EXPECT_NE(std::find(handWhenLeft.begin(), handWhenLeft.end(), card), handWhenLeft.end()) << card;
    ExpectNoViolations();
}

TEST_F(ClusterProcessTest, APlayerReturningToAMatchWhoseProcessDiedIsToldItIsGoneAndSearches) {
    std::vector<std::string> rejoin{"--server-rejoin-seconds", "30"};
    int holder = StartServer(rejoin), other = StartServer(rejoin);
    loadtest::HeadlessBotOptions leaving;
    leaving.disconnectAfterTricks = 1;
    HeadlessBot& gone = table.Add("Leaver", holder, leaving);
    for (int i = 0; i < 3; ++i) table.Add("Stayer" + std::to_string(i), holder);  // the room lives on `holder`
    ASSERT_TRUE(table.RunUntil([&] { return gone.stage == Stage::Left; }, 30.0, [&] { PollServers(); }));
    ASSERT_EQ(DirectoryRows("hokm_seat"), 4u);
    servers.front()->Kill();
    ASSERT_TRUE(table.RunUntil([&] { return DirectoryRows("hokm_process") == 1; }, 20.0, [&] { PollServers(); }));

    HeadlessBot& back = table.Add("Leaver", other);
    ASSERT_TRUE(table.RunUntil([&] { return back.matchesGone == 1; }, 20.0, [&] { PollServers(); }));
    EXPECT_EQ(back.stage, Stage::Joined);  // searching again
    EXPECT_EQ(back.moves, 0);
    EXPECT_TRUE(table.RunUntil([&] { return DirectoryRows("hokm_search") == 1; }, 10.0));
}

// A client that presents one seat ticket and records the answer.
class TicketProbe : public protocol::HokmPlayerListener {
public:
    TicketProbe(net::Transport& transport, std::string token, std::string ticket = "")
        : client_(transport, this), token_(std::move(token)), ticket_(std::move(ticket)) {}
    bool Start(int port) {
        std::string error;
        return client_.StartClient("127.0.0.1", port, error);
    }
    void OnLocalPlayerReady(protocol::HokmPlayer& p) override {
        if (ticket_.empty()) p.RequestJoinMatchmaking("Probe", 1, 0, token_);
        else p.RequestPresentSeatTicket(ticket_, "Probe", 1, 0, token_);
    }
    using protocol::HokmPlayerListener::On;
    void On(const protocol::TargetSeatElsewhere& c) override {
        elsewherePort = c.port;
        received = c.ticket;
    }
    void On(const protocol::TargetSeatTicketRefused&) override { ++refused; }
    void On(const protocol::TargetMatchmakingStatus&) override { ++statuses; }
    void On(const protocol::TargetMatchFound& c) override { seated = c.assignedPlayerIndex; }
    bool Answered() const { return refused > 0 || seated >= 0 || statuses > 0; }
    int elsewherePort = 0;
    std::string received;
    int refused = 0;
    int statuses = 0;
    int seated = -1;

private:
    protocol::HeadlessClient client_;
    std::string token_;
    std::string ticket_;
};

TEST_F(ClusterProcessTest, ForgedMisdirectedAndReusedSeatTicketsAreRefused) {
    int alone = StartServer(), crowded = StartServer();
    // Three players on one process and one on the other: the room lives where the three are.
    for (int i = 0; i < 3; ++i) table.Add("Crowd" + std::to_string(i), crowded);
    TicketProbe searcher(table.Transport(), "probe-token");
    ASSERT_TRUE(searcher.Start(alone));
    ASSERT_TRUE(table.RunUntil([&] { return !searcher.received.empty(); }, 20.0, [&] { PollServers(); }));
    ASSERT_EQ(searcher.elsewherePort, crowded);
    std::string ticket = searcher.received;

    struct Case {
        const char* what;
        int port;
        std::string token;
        std::string ticket;
        bool seats;
    };
    Case cases[] = {
        {"forged", crowded, "probe-token", cluster::NewTicket(), false},
        {"not a ticket at all", crowded, "probe-token", "' OR 1=1 --", false},
        {"another player's token", crowded, "someone-else", ticket, false},
        {"at a process that does not hold the seat", alone, "probe-token", ticket, false},
        {"its own", crowded, "probe-token", ticket, true},
        {"used again", crowded, "probe-token", ticket, false},
    };
    for (const Case& c : cases) {
        TicketProbe probe(table.Transport(), c.token, c.ticket);
        ASSERT_TRUE(probe.Start(c.port)) << c.what;
        ASSERT_TRUE(table.RunUntil([&] { return probe.Answered(); }, 20.0, [&] { PollServers(); })) << c.what;
        if (c.seats) {
            // Seated: the room is full now and its match is found.
            ASSERT_TRUE(table.RunUntil([&] { return probe.seated >= 0; }, 20.0)) << c.what;
            EXPECT_EQ(probe.refused, 0) << c.what;
        } else {
            EXPECT_EQ(probe.refused, 1) << c.what;
            EXPECT_EQ(probe.seated, -1) << c.what;
            EXPECT_EQ(probe.statuses, 0) << c.what;
        }
    }
}

TEST_F(ClusterProcessTest, PlayersSearchingOnAProcessThatIsKilledAreSeatedElsewhere) {
    int doomed = StartServer(), second = StartServer(), third = StartServer();
    loadtest::HeadlessBotOptions toThird;
    toThird.fallbackHost = "127.0.0.1";
    toThird.fallbackPort = third;
    HeadlessBot& x1 = table.Add("X1", doomed, toThird);
    HeadlessBot& x2 = table.Add("X2", doomed, toThird);
    table.Add("Y1", second);
    ASSERT_TRUE(table.RunUntil([&] { return DirectoryRows("hokm_search") == 3; }, 20.0, [&] { PollServers(); }));
    servers.front()->Kill();

    table.Add("Y2", second);
    ASSERT_TRUE(table.RunUntil([&] { return AllFinished(); }, 60.0, [&] { PollServers(); }));
    // Once, or twice when the room was placed on the killed process before it lapsed.
    EXPECT_GE(x1.searchesAgain, 1);
    EXPECT_GE(x2.searchesAgain, 1);
    std::set<std::string> matches;
    for (auto& b : table.bots) matches.insert(b->matchId);
    EXPECT_EQ(matches.size(), 1u);
    ExpectNoViolations();
    // The killed process leaves the directory once its heartbeat lapses.
    EXPECT_TRUE(table.RunUntil([&] { return DirectoryRows("hokm_process") == 2; }, 20.0, [&] { PollServers(); }));
}

TEST_F(ClusterProcessTest, WithTheDatabaseAwayMatchesGoOnAndSearchesWaitThenResume) {
    e2etest::TcpRelay relay(e2etest::DsnPort(schema->Dsn()));
    std::string throughRelay = e2etest::WithPort(schema->Dsn(), relay.Port());
    table.thinkSeconds = 0.1;  // a match of several seconds
    int a = StartServer({}, throughRelay), b = StartServer({}, throughRelay);
    for (int i = 0; i < 4; ++i) table.Add("Early" + std::to_string(i), i % 2 ? a : b);
    ASSERT_TRUE(table.RunUntil([&] {
        return std::all_of(table.bots.begin(), table.bots.end(), [](auto& x) { return x->tricksSeen >= 1; });
    }, 30.0, [&] { PollServers(); }));

    relay.Cut();
    int tricksAtCut = table.bots[0]->tricksSeen;
    for (int i = 0; i < 4; ++i) table.Add("Late" + std::to_string(i), i % 2 ? a : b);
    // Three seconds without the database (longer than the heartbeat lapse).
    table.RunUntil([] { return false; }, 3.0, [&] { PollServers(); });
    EXPECT_GT(table.bots[0]->tricksSeen, tricksAtCut);  // the match went on
    for (size_t i = 4; i < 8; ++i) EXPECT_EQ(table.bots[i]->stage, Stage::Joined) << i;  // still searching

    ASSERT_TRUE(relay.Restore());
    // The waiting searches resume and are seated; the early match is still on or over.
    EXPECT_TRUE(table.RunUntil([&] {
        return std::all_of(table.bots.begin() + 4, table.bots.end(), [](auto& x) { return x->matchWaitSeconds >= 0; });
    }, 30.0, [&] { PollServers(); }));
    for (auto& x : table.bots) EXPECT_TRUE(x->stage == Stage::InMatch || x->stage == Stage::Finished) << x->matchId;
    ExpectNoViolations();
}

}  // namespace
