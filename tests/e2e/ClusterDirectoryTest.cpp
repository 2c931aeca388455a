// The shared queue and directory on a real PostgreSQL (scripts/services),
// statement by statement: rooms from the oldest searches on the least loaded
// live process, lapsed processes, seat tickets and the seat directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "ClusterTestSupport.h"
#include "cluster/ClusterDirectory.h"
#include "cluster/ClusterSecrets.h"

namespace {

using cluster::ClusterDirectory;
using cluster::PassKind;
using cluster::RoomAssignment;
using cluster::SeatLookup;

// Two processes' views of one schema, each on its own connection.
class ClusterDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_POSTGRES();
        schema = std::make_unique<e2etest::TestSchema>(e2etest::BaseDsn());
        ASSERT_TRUE(schema->Ok());
        std::string error;
        ASSERT_TRUE(linkA.Connect(schema->Dsn(), 5, error)) << error;
        ASSERT_TRUE(linkB.Connect(schema->Dsn(), 5, error)) << error;
        ASSERT_TRUE(a.CreateSchema()) << a.LastError();
        ASSERT_TRUE(b.CreateSchema()) << b.LastError();
        Beat(a, 0);
        Beat(b, 0);
    }
    void Beat(ClusterDirectory& d, int load) {
        bool registered = false;
        ASSERT_TRUE(d.Heartbeat("127.0.0.1", d.ProcessId() == "A" ? 1001 : 1002, load, registered)) << d.LastError();
    }
    std::vector<RoomAssignment> Take(ClusterDirectory& d) {
        std::vector<RoomAssignment> out;
        EXPECT_TRUE(d.TakeAssignments(out)) << d.LastError();
        std::sort(out.begin(), out.end(), [](auto& x, auto& y) { return x.searcher < y.searcher; });
        return out;
    }
    void Lapse(const std::string& id) {
        ASSERT_TRUE(schema->Query("UPDATE hokm_process SET heartbeat = now() - interval '1 hour' WHERE id = $1", {id}).ok);
    }
    int Form(ClusterDirectory& d, int seats = 4) {
        int formed = -1;
        EXPECT_TRUE(d.FormRooms(seats, formed)) << d.LastError();
        return formed;
    }

    std::unique_ptr<e2etest::TestSchema> schema;
    cluster::PgLink linkA, linkB;
    ClusterDirectory a{linkA, "A"}, b{linkB, "B"};
};

TEST_F(ClusterDirectoryTest, RoomsTakeTheOldestSearchesOfEveryProcessAndLiveOnTheLeastLoaded) {
    Beat(a, 3);  // A holds three rooms, B none
    for (int s : {1, 2, 3}) ASSERT_TRUE(a.Enqueue(s, cluster::Digest("a" + std::to_string(s))));
    for (int s : {4, 5}) ASSERT_TRUE(b.Enqueue(s, cluster::Digest("b" + std::to_string(s))));
    EXPECT_EQ(Form(b), 1);
    EXPECT_EQ(Form(a), 0);  // one search is left: no second room

    std::vector<RoomAssignment> takenA = Take(a), takenB = Take(b);
    ASSERT_EQ(takenA.size(), 3u);
    ASSERT_EQ(takenB.size(), 1u);
    EXPECT_EQ(takenB[0].searcher, 4);  // the oldest four: 1, 2, 3 of A and 4 of B
    std::set<std::string> matches;
    for (const auto& t : takenA) matches.insert(t.matchId);
    matches.insert(takenB[0].matchId);
    EXPECT_EQ(matches.size(), 1u);
    for (const auto& t : takenA) {
        EXPECT_EQ(t.hostId, "B");  // the least loaded
        EXPECT_EQ(t.hostPort, 1002);
    }
    EXPECT_TRUE(Take(a).empty());  // taken once
    auto open = schema->Query("SELECT searcher FROM hokm_search WHERE match_id IS NULL");
    ASSERT_TRUE(open.ok);
    ASSERT_EQ(open.rows.size(), 1u);
    EXPECT_EQ(open.rows[0][0], "5");
}

TEST_F(ClusterDirectoryTest, AtEqualLoadTheRoomGoesWhereMostOfItsPlayersAre) {
    ASSERT_TRUE(a.Enqueue(1, ""));
    for (int s : {2, 3, 4}) ASSERT_TRUE(b.Enqueue(s, ""));
    EXPECT_EQ(Form(a), 1);
    for (const auto& t : Take(a)) EXPECT_EQ(t.hostId, "B");
}

TEST_F(ClusterDirectoryTest, ABurstOfSearchesBecomesRoomsSpreadOverTheProcessesInOnePass) {
    ClusterDirectory c(linkA, "C");
    bool registered = false;
    ASSERT_TRUE(c.Heartbeat("127.0.0.1", 1003, 0, registered));
    for (int s = 1; s <= 13; ++s) ASSERT_TRUE(a.Enqueue(s, ""));
    EXPECT_EQ(Form(a), 3);  // the thirteenth waits
    std::vector<RoomAssignment> taken = Take(a);
    ASSERT_EQ(taken.size(), 12u);
    std::map<std::string, std::set<std::string>> hostsOfMatch;
    std::map<std::string, int> roomsOnHost;
    for (const auto& t : taken) hostsOfMatch[t.matchId].insert(t.hostId);
    for (const auto& [match, hosts] : hostsOfMatch) {
        ASSERT_EQ(hosts.size(), 1u) << match;
        ++roomsOnHost[*hosts.begin()];
    }
    EXPECT_EQ(hostsOfMatch.size(), 3u);
    // Each room saw the load the one before it added: one room per process.
    EXPECT_EQ(roomsOnHost, (std::map<std::string, int>{{"A", 1}, {"B", 1}, {"C", 1}}));
    auto loads = schema->Query("SELECT id, load FROM hokm_process ORDER BY id");
    ASSERT_TRUE(loads.ok);
    for (const auto& row : loads.rows) EXPECT_EQ(row[1], "1") << row[0];
    // Oldest first: the searches 1..12 are the ones taken.
    EXPECT_EQ(taken.front().searcher, 1);
    EXPECT_EQ(taken.back().searcher, 12);
}

TEST_F(ClusterDirectoryTest, APlayerSearchingAgainTakesItsSearchOverAndKeepsItsPlace) {
    std::string token = cluster::Digest("same player");
    ASSERT_TRUE(a.Enqueue(1, token));
    ASSERT_TRUE(a.Enqueue(2, cluster::Digest("other")));
    ASSERT_TRUE(b.Enqueue(9, token));  // the same player, through B
    auto rows = schema->Query("SELECT owner, searcher FROM hokm_search ORDER BY created, id");
    ASSERT_TRUE(rows.ok);
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0], (std::vector<std::string>{"B", "9"}));  // first in line, as the search it took over
    EXPECT_EQ(rows.rows[1], (std::vector<std::string>{"A", "2"}));
    // Searches without a token never replace each other.
    ASSERT_TRUE(a.Enqueue(3, ""));
    ASSERT_TRUE(b.Enqueue(10, ""));
    EXPECT_EQ(schema->Query("SELECT 1 FROM hokm_search").rows.size(), 4u);
    ASSERT_TRUE(b.Enqueue(9, token));  // the same search posted again changes nothing
    EXPECT_EQ(schema->Query("SELECT 1 FROM hokm_search").rows.size(), 4u);
}

TEST_F(ClusterDirectoryTest, APlayerSearchingAgainAfterARoomTookItsSearchGetsThatSeat) {
    std::string token = cluster::Digest("returning");
    ASSERT_TRUE(a.Enqueue(1, token));
    for (int s : {2, 3, 4}) ASSERT_TRUE(a.Enqueue(s, ""));
    ASSERT_EQ(Form(a), 1);
    // Before A hands its players on, the first one searches again through B.
    ASSERT_TRUE(b.Enqueue(7, token));
    std::vector<RoomAssignment> takenB = Take(b), takenA = Take(a);
    ASSERT_EQ(takenB.size(), 1u);
    EXPECT_EQ(takenB[0].searcher, 7);
    EXPECT_EQ(takenB[0].hostId, "A");
    ASSERT_EQ(takenA.size(), 3u);
    EXPECT_EQ(takenA[0].matchId, takenB[0].matchId);
}

TEST_F(ClusterDirectoryTest, ALapsedProcessLeavesAndTheSearchesInItsRoomsGoBackToTheQueue) {
    for (int s : {1, 2, 3}) ASSERT_TRUE(a.Enqueue(s, ""));
    ASSERT_TRUE(b.Enqueue(4, ""));
    ASSERT_EQ(Form(a), 1);
    ASSERT_EQ(Take(b).size(), 1u);
    auto hosts = schema->Query("SELECT DISTINCT host FROM hokm_search WHERE match_id IS NOT NULL");
    ASSERT_TRUE(hosts.ok);
    // B's search was taken by B above; the three of A wait in A's room.
    ASSERT_EQ(hosts.rows.size(), 1u);
    EXPECT_EQ(hosts.rows[0][0], "A");
    ASSERT_TRUE(b.Enqueue(5, ""));
    Lapse("A");
    EXPECT_EQ(Form(b), 0);  // a lapsed process's searches are not matched

    int reaped = 0;
    ASSERT_TRUE(b.ReapLapsed(reaped)) << b.LastError();
    EXPECT_EQ(reaped, 1);
    // A's own searches went with it.
    EXPECT_EQ(schema->Query("SELECT 1 FROM hokm_search WHERE owner = 'A'").rows.size(), 0u);
    EXPECT_EQ(schema->Query("SELECT 1 FROM hokm_process WHERE id = 'A'").rows.size(), 0u);

    // Now B's searches placed in a room on a process that lapses go back.
    for (int s : {6, 7}) ASSERT_TRUE(b.Enqueue(s, ""));
    ClusterDirectory c(linkA, "C");
    bool registered = false;
    ASSERT_TRUE(c.Heartbeat("127.0.0.1", 1003, 0, registered));
    EXPECT_TRUE(registered);
    ASSERT_TRUE(schema->Query("UPDATE hokm_process SET load = 5 WHERE id = 'B'").ok);
    ASSERT_TRUE(c.Enqueue(1, ""));
    ASSERT_EQ(Form(c), 1);  // 5, 6, 7 of B and 1 of C, on C (load 0)
    EXPECT_EQ(schema->Query("SELECT 1 FROM hokm_search WHERE host = 'C' AND owner = 'B'").rows.size(), 3u);
    Lapse("C");
    ASSERT_TRUE(b.ReapLapsed(reaped));
    EXPECT_EQ(reaped, 1);
    EXPECT_EQ(schema->Query("SELECT 1 FROM hokm_search WHERE owner = 'B' AND match_id IS NULL").rows.size(), 3u);
    EXPECT_TRUE(Take(b).empty());
    // A process taken for dead that beats again is told so.
    ASSERT_TRUE(c.Heartbeat("127.0.0.1", 1003, 0, registered));
    EXPECT_TRUE(registered);
    ASSERT_TRUE(c.Heartbeat("127.0.0.1", 1003, 0, registered));
    EXPECT_FALSE(registered);
}

TEST_F(ClusterDirectoryTest, ASeatTicketOpensOnlyItsOwnSeatOnceBeforeItExpires) {
    std::string ticket = cluster::NewTicket(), other = cluster::NewTicket();
    std::string token = cluster::Digest("the player's token");
    ASSERT_EQ(ticket.size(), 64u);
    EXPECT_NE(ticket, other);
    ASSERT_TRUE(a.IssuePass(cluster::Digest(ticket), token, "B", "match-1", PassKind::Room));
    ClusterDirectory expiring(linkA, "A");
    expiring.ticketSeconds = -1;  // already past its time
    std::string stale = cluster::NewTicket();
    ASSERT_TRUE(expiring.IssuePass(cluster::Digest(stale), token, "B", "match-2", PassKind::Rejoin));

    struct Case {
        const char* what;
        ClusterDirectory* at;
        std::string ticket;
        std::string token;
        bool opens;
    };
    Case cases[] = {
        {"forged", &b, other, token, false},
        {"another player's token", &b, ticket, cluster::Digest("someone else"), false},
        {"presented at another process", &a, ticket, token, false},
        {"expired", &b, stale, token, false},
        {"its own, at its process", &b, ticket, token, true},
        {"used again", &b, ticket, token, false},
    };
    for (const Case& c : cases) {
        bool found = false;
        std::string matchId;
        PassKind kind = PassKind::Rejoin;
        ASSERT_TRUE(c.at->RedeemPass(cluster::Digest(c.ticket), c.token, found, matchId, kind)) << c.what;
        EXPECT_EQ(found, c.opens) << c.what;
        if (c.opens) {
            EXPECT_EQ(matchId, "match-1");
            EXPECT_EQ(kind, PassKind::Room);
        }
    }
    // Nothing but digests is kept.
    auto kept = schema->Query("SELECT digest, token_digest FROM hokm_pass");
    ASSERT_TRUE(kept.ok);
    for (const auto& row : kept.rows) {
        EXPECT_NE(row[0], stale);
        EXPECT_NE(row[1], "the player's token");
    }
}

TEST_F(ClusterDirectoryTest, TheSeatDirectoryTellsWhereARunningSeatIsAndWhenItsProcessDied) {
    std::string mine = cluster::Digest("seated"), stranger = cluster::Digest("stranger");
    ASSERT_TRUE(b.PublishSeats("match-7", {mine, cluster::Digest("partner")}));
    SeatLookup seat;
    ASSERT_TRUE(a.FindSeat(mine, seat));
    EXPECT_EQ(seat.status, SeatLookup::Live);
    EXPECT_EQ(seat.matchId, "match-7");
    EXPECT_EQ(seat.hostId, "B");
    EXPECT_EQ(seat.hostPort, 1002);
    ASSERT_TRUE(a.FindSeat(stranger, seat));
    EXPECT_EQ(seat.status, SeatLookup::None);

    Lapse("B");
    ASSERT_TRUE(a.FindSeat(mine, seat));
    EXPECT_EQ(seat.status, SeatLookup::Gone);
    EXPECT_EQ(seat.matchId, "match-7");
    ASSERT_TRUE(a.FindSeat(mine, seat));
    EXPECT_EQ(seat.status, SeatLookup::None);  // told once

    ASSERT_TRUE(a.PublishSeats("match-8", {stranger}));
    ASSERT_TRUE(a.DropSeats("match-8"));
    ASSERT_TRUE(a.FindSeat(stranger, seat));
    EXPECT_EQ(seat.status, SeatLookup::None);
}

}  // namespace
