// A player whose connection dropped in the middle of a match joins again with
// the same session token: within the rejoin window it takes its own seat back
// and plays on; after the window, or while its first connection lives, the
// join is an ordinary new search.
#include <gtest/gtest.h>

#include "ServerFixture.h"

namespace servertest {
namespace {

using loadtest::HeadlessBot;
using server::MatchRoomState;

class RejoinTest : public ServerFixture {
protected:
    HeadlessBot& Player(int i, double think = 0.3) {
        loadtest::HeadlessBotOptions o;
        o.username = "P" + std::to_string(i);
        o.token = "tok-" + std::to_string(i);
        o.thinkSeconds = think;
        return AddBot(o);
    }
    // Four players in one running match, at a moment when the trick on the
    // table holds one to three cards.
    server::MatchRoom* MatchInTheMiddleOfATrick() {
        for (int i = 0; i < 4; ++i) Player(i);
        server::MatchRoom* room = nullptr;
        bool ok = AdvanceUntil(
            [&] {
                if (manager->activeRooms.empty()) return false;
                room = manager->activeRooms.begin()->second;
                if (!room->hokmCore || room->hokmCore->phase() != rules::HokmGamePhase::Playing) return false;
                size_t onTable = room->hokmCore->currentTrick().size();
                return onTable >= 1 && onTable <= 3;
            },
            300.0);
        EXPECT_TRUE(ok);
        return room;
    }
};

TEST_F(RejoinTest, APlayerDroppedMidTrickTakesItsSeatBackAndPlaysToTheEnd) {
    manager->rejoinSeconds = 30;
    server::MatchRoom* room = MatchInTheMiddleOfATrick();
    ASSERT_NE(room, nullptr);
    std::string matchId = room->matchId;
    int seat = bots[1]->seat;
    bots[1]->Disconnect();
    Settle();
    ASSERT_EQ(room->players[seat], nullptr);
    ASSERT_TRUE(room->IsSeatBotOrAuto(seat));
    Advance(5.0);

    HeadlessBot& again = Player(1);
    ASSERT_TRUE(AdvanceUntil([&] { return again.stage == HeadlessBot::Stage::InMatch; }, 5.0));
    EXPECT_EQ(again.matchId, matchId) << "the match-found call of the same match";
    EXPECT_EQ(again.seat, seat);
    ASSERT_NE(room->players[seat], nullptr);
    EXPECT_EQ(room->players[seat], ServerPlayerOf("P1"));
    // Once its view is loaded the server stops playing the seat.
    ASSERT_TRUE(AdvanceUntil([&] { return !room->autoControlled[seat]; }, 5.0));
    EXPECT_FALSE(again.Hand().empty()) << "the snapshot gave the hand back";

    ASSERT_TRUE(AdvanceUntil([&] { return again.stage == HeadlessBot::Stage::Finished; }, 3000.0));
    EXPECT_GT(again.cardsPlayedByMe, 0);
    EXPECT_TRUE(again.violations.empty()) << again.violations.front();
    for (int i : {0, 2, 3}) EXPECT_EQ(bots[i]->stage, HeadlessBot::Stage::Finished);
}

TEST_F(RejoinTest, AJoinAfterTheWindowOrWithTheDefaultIsANewSearch) {
    struct Case {
        const char* what;
        double window;
        double away;
    } cases[] = {
        {"after the window", 10.0, 12.0},
        {"rejoin off (the default)", 0.0, 1.0},
    };
    for (const Case& c : cases) {
        manager->rejoinSeconds = c.window;
        server::MatchRoom* room = MatchInTheMiddleOfATrick();
        ASSERT_NE(room, nullptr) << c.what;
        int seat = bots[1]->seat;
        bots[1]->Disconnect();
        Advance(c.away);
        HeadlessBot& again = Player(1);
        Advance(1.0);
        EXPECT_EQ(again.stage, HeadlessBot::Stage::Joined) << c.what;
        EXPECT_EQ(room->players[seat], nullptr) << c.what;
        protocol::HokmPlayer* searching = ServerPlayerOf("P1");
        ASSERT_NE(searching, nullptr) << c.what;
        EXPECT_TRUE(searching->IsInMatchmaking()) << c.what;
        EXPECT_NE(searching->MatchId(), room->matchId) << c.what;
        bots.clear();
        Settle();
    }
}

TEST_F(RejoinTest, ASecondConnectionWithTheTokenOfALiveSeatDoesNotTakeIt) {
    manager->rejoinSeconds = 30;
    server::MatchRoom* room = MatchInTheMiddleOfATrick();
    ASSERT_NE(room, nullptr);
    int seat = bots[1]->seat;
    protocol::HokmPlayer* holder = room->players[seat];
    HeadlessBot& intruder = Player(1);
    Advance(1.0);
    EXPECT_EQ(room->players[seat], holder);
    EXPECT_EQ(intruder.stage, HeadlessBot::Stage::Joined);
    EXPECT_TRUE(intruder.matchId.empty());
    EXPECT_EQ(bots[1]->stage, HeadlessBot::Stage::InMatch);
}

}  // namespace
}  // namespace servertest
