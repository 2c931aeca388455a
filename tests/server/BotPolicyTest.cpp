// The bots.* policy in real rooms: each use (test bots, seats whose player
// left, humans whose time ran out) reaches the search only when set to it,
// and with every use on "rules" no room gets a search at all.
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "rules/SearchPool.h"

namespace servertest {
namespace {

using rules::BotPolicyKind;
using rules::SearchStats;
constexpr BotPolicyKind R = BotPolicyKind::Rules;
constexpr BotPolicyKind S = BotPolicyKind::Search;

class BotPolicyTest : public ServerFixture {
protected:
    // Two test bots and two humans who load and never act; one of them
    // leaves once play starts when `oneLeaves`.
    server::MatchRoom* StartRoom(const rules::BotPolicySettings& policy, bool oneLeaves) {
        policy_ = policy;
        manager->botPolicy = &policy_;
        EnableBots(2);
        TestClient& a = Join("A");
        TestClient& b = Join("B");
        server::MatchRoom* room = manager->activeRooms.begin()->second;
        Load(a);
        Load(b);
        EXPECT_TRUE(AdvanceUntil([&] { return room->hokmCore->phase() == rules::HokmGamePhase::Playing; }, 120.0));
        if (oneLeaves) {
            a.client->StopClient();
            Settle();
        }
        return room;
    }
    rules::BotPolicySettings policy_;
};

TEST_F(BotPolicyTest, EachUseReachesTheSearchOnlyWhenSetToIt) {
    struct Case {
        BotPolicyKind testBots, leftSeats, timedOut;
        bool oneLeaves;
        bool searches;
        int threads = 0;  // workers of a search pool; 0: the search runs on the main loop
    };
    const Case cases[] = {
        {S, R, R, false, true},
        {R, S, R, true, true},
        {R, S, R, false, false},  // nobody left: the left-seat policy never plays
        {R, R, S, false, true},
        {S, R, R, false, true, 2},
        {R, S, R, true, true, 1},
        {R, R, S, false, true, 2},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        rules::BotPolicySettings policy;
        policy.testBots = c.testBots;
        policy.leftSeats = c.leftSeats;
        policy.timedOutSeats = c.timedOut;
        policy.search.samples = 4;
        policy.search.budgetSeconds = 0;
        std::unique_ptr<rules::SearchPool> pool;
        if (c.threads > 0) pool = std::make_unique<rules::SearchPool>(c.threads);
        policy.searchPool = pool.get();
        rules::SearchPool* workers = pool.get();
        beforeStep = [workers] {
            if (workers) workers->WaitIdle();
        };
        server::MatchRoom* room = StartRoom(policy, c.oneLeaves);
        ASSERT_NE(room->SeatPolicy(), nullptr);
        auto searched = [room] { return room->SeatPolicy()->Stats().decisions >= 5; };
        if (c.searches) {
            EXPECT_TRUE(AdvanceUntil(searched, 200.0));
            SearchStats onWorkers = room->SeatPolicy()->PoolStats();
            EXPECT_EQ(onWorkers.decisions, c.threads > 0 ? room->SeatPolicy()->Stats().decisions : 0);
        } else {
            Advance(150.0);  // about a whole round
            EXPECT_EQ(room->SeatPolicy()->Stats().decisions, 0);
            // The seats played on by the fixed policy: a round ended, or a good part of one went by.
            int roundsDone = room->hokmCore->matchRoundScores[0] + room->hokmCore->matchRoundScores[1];
            EXPECT_TRUE(roundsDone > 0 || room->hokmCore->roundPlays().size() > 20u)
                << roundsDone << " rounds, " << room->hokmCore->roundPlays().size() << " plays";
        }
    }
}

TEST_F(BotPolicyTest, RulesEverywhereInstallsNoSearch) {
    server::MatchRoom* room = StartRoom(rules::BotPolicySettings{}, true);
    EXPECT_EQ(room->SeatPolicy(), nullptr);
    EXPECT_EQ(room->hokmCore->seatPolicy, nullptr);
}

}  // namespace
}  // namespace servertest
