// The match room over real loopback connections: the load grace time, late
// loaders, leaving during a match, the result, and who receives what.
#include <gtest/gtest.h>

#include "ServerFixture.h"

namespace servertest {
namespace {

using server::MatchRoomState;

// Economy for the settlement test: it accepts the entry fee without any wait, so the fee costs no
// game time, and it keeps what each payout call was given.
class RewardRecorder : public server::MatchEconomy {
public:
    // Winners' tokens come first in each pair, losers' second. Entry i belongs to the match id at
    // index i of rewardedMatchIds, because one call pushes to both.
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> rewarded;
    engine::Routine ChargeEntryFee(std::string, std::vector<std::string>, ChargeCallback callback) override {
        callback(true, "");
        co_return;
    }
    std::vector<std::string> rewardedMatchIds;
    engine::Routine SendMatchRewards(std::string matchId, std::vector<std::string> winners,
                                     std::vector<std::string> losers) override {
        rewardedMatchIds.push_back(matchId);
        rewarded.push_back({winners, losers});
        co_return;
    }
};

class MatchRoomTest : public ServerFixture {
protected:
    // Four humans seated; the match has been found.
    void FillRoom() {
        // Name and token both carry the loop index, which is also the seat, since joiners take
        // seats in order. A token such as "token-2" in a payout therefore points straight to seat
        // 2.
        for (int i = 0; i < 4; ++i) t[i] = &Join("P" + std::to_string(i), "token-" + std::to_string(i));
        room = manager->activeRooms.begin()->second;
    }
    std::array<TestClient*, 4> t{};
    // Not owned by the test. The manager drops a room soon after its match ends, so tests that run
    // to the end take later facts from the recorders or the manager.
    server::MatchRoom* room = nullptr;
};

TEST_F(MatchRoomTest, MatchFoundCarriesTheSeatsAndTheFullArrays) {
    FillRoom();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t[i]->recorder.matchFoundSeat, i);
        EXPECT_EQ(t[i]->recorder.matchId, room->matchId);
        EXPECT_EQ(t[i]->recorder.matchNames, (std::array<std::string, 4>{"P0", "P1", "P2", "P3"}));
    }
    EXPECT_EQ(room->matchId.size(), 36u);
    EXPECT_EQ(t[0]->recorder.countdowns, std::vector<int>{5});
}

TEST_F(MatchRoomTest, AllLoadingWithinTheFirstSecondStartsAtOnceWithoutMoreCountdown) {
    FillRoom();
    Advance(0.5);
    for (auto* c : t) Load(*c);
    EXPECT_TRUE(room->gameSequenceStarted);
    EXPECT_EQ(t[0]->recorder.gameStarted, 1);
    // Had the countdown gone on, these three seconds would have added 4, 3 and 2 to the list. It
    // still holds only the 5 sent when the match was found.
    Advance(3.0);
    EXPECT_EQ(t[0]->recorder.countdowns, std::vector<int>{5});
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(room->autoControlled[i]);
}

TEST_F(MatchRoomTest, SeatThatNeverLoadsIsPlayedByTheServerAfterTheGraceTime) {
    FillRoom();
    for (int i = 0; i < 3; ++i) Load(*t[i]);
    // 4.9 and then 0.2 seconds put the two checks on either side of the five second grace time:
    // not started at 4.9, started by 5.1.
    Advance(4.9);
    EXPECT_FALSE(room->gameSequenceStarted);
    Advance(0.2);
    EXPECT_TRUE(room->gameSequenceStarted);
    EXPECT_EQ(t[0]->recorder.countdowns, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(t[3]->recorder.countdowns, (std::vector<int>{5, 4, 3, 2, 1}));  // seated, not loaded: still told
    EXPECT_TRUE(room->autoControlled[3]);
    EXPECT_TRUE(room->IsSeatBotOrAuto(3));
    EXPECT_FALSE(room->autoControlled[0]);
    EXPECT_EQ(t[0]->recorder.gameStarted, 1);
}

TEST_F(MatchRoomTest, LoadedReportBeforeTheMatchStartsChangesNothing) {
    TestClient& a = Join("A");
    Load(a);
    // The pointer stays good when the fourth join moves the room out of waitingRooms, so the same
    // room is checked before and after the start.
    server::MatchRoom* waiting = manager->waitingRooms.at(0);
    EXPECT_FALSE(waiting->gameplayLoaded[0]);
    for (int i = 0; i < 3; ++i) Join("B" + std::to_string(i));
    EXPECT_EQ(waiting->state, MatchRoomState::Playing);
    EXPECT_FALSE(waiting->gameplayLoaded[0]);
    // Nobody's load report counts here, as A's came too early and the others sent none, so the
    // game can only start by the grace time running out.
    Advance(5.1);
    EXPECT_TRUE(waiting->gameSequenceStarted);
}

TEST_F(MatchRoomTest, LateLoaderGetsTheSnapshotAndThenPlaysItsOwnTurns) {
    FillRoom();
    for (int i = 0; i < 3; ++i) Load(*t[i]);
    // Deep into the first round: hakem chosen, cards dealt, turns running.
    ASSERT_TRUE(AdvanceUntil([&] { return room->hokmCore && room->hokmCore->phase() == rules::HokmGamePhase::Playing; },
                             120.0));
    Advance(3.0);
    EXPECT_TRUE(room->autoControlled[3]);
    Load(*t[3]);
    ASSERT_EQ(t[3]->recorder.snapshots.size(), 1u);
    std::vector<int> own = t[3]->recorder.snapshots[0];
    // Compared with the server's hand at this moment, order included. No game time may be advanced
    // between the load and this line, or seat 3 could have played a card.
    EXPECT_EQ(own, room->hokmCore->playerHands()[3]);
    EXPECT_FALSE(room->autoControlled[3]);
    EXPECT_TRUE(room->gameplayLoaded[3]);
    // From now on seat 3 is a human: its turn brings its legal cards and a timer.
    ASSERT_TRUE(AdvanceUntil([&] { return !t[3]->recorder.turns.empty() && t[3]->recorder.turns.back().seat == 3; },
                             60.0));
    const std::vector<int> legal = t[3]->recorder.turns.back().legal;
    ASSERT_FALSE(legal.empty());
    // Read before the card is sent, so the last check is about ticks heard up to this turn and not
    // about those of later turns.
    int ticks = t[3]->recorder.timerTicks;
    t[3]->Player()->RequestPlayCard(legal[0]);
    // Long enough for the request and its answer to travel, yet short, because played.back() must
    // still be seat 3's card and not that of the next seat.
    Advance(0.05);
    ASSERT_FALSE(t[0]->recorder.played.empty());
    EXPECT_EQ(t[0]->recorder.played.back(), std::make_pair(3, legal[0]));
    EXPECT_GE(ticks, 1);
}

TEST_F(MatchRoomTest, PlayerWhoLeavesMidMatchIsPlayedForAndStillSettled) {
    RewardRecorder economy;
    // Must be set before the seats fill, because the entry fee is asked for as soon as the fourth
    // player joins.
    manager->economy = &economy;
    FillRoom();
    for (auto* c : t) Load(*c);
    ASSERT_TRUE(AdvanceUntil([&] { return room->hokmCore->phase() == rules::HokmGamePhase::Playing; }, 120.0));
    size_t statusesBefore = t[0]->recorder.statuses.size();
    t[1]->client->StopClient();
    Settle();
    EXPECT_EQ(room->players[1], nullptr);
    EXPECT_TRUE(room->autoControlled[1]);
    EXPECT_TRUE(room->IsSeatBotOrAuto(1));
    // The player pointer is cleared but the token stays with the seat. The payout below depends on
    // it: the leaver's account is still settled with its team.
    EXPECT_EQ(room->sessionTokens[1], "token-1");
    EXPECT_EQ(t[0]->recorder.statuses.size(), statusesBefore + 1);  // told that a seat emptied
    EXPECT_EQ(manager->playerRooms.size(), 3u);

    // The others never act either: every seat is played by the server and the match still ends.
    ASSERT_TRUE(AdvanceUntil([&] { return t[0]->recorder.finishedWinner >= 0; }, 2000.0));
    int winner = t[0]->recorder.finishedWinner;
    ASSERT_EQ(economy.rewarded.size(), 1u);
    EXPECT_EQ(economy.rewardedMatchIds, std::vector<std::string>{t[0]->recorder.matchId});
    // Seats 0 and 2 form team 0, seats 1 and 3 team 1. If team 1 wins, the winners must be token-1
    // and token-3, the leaver included, and the losers token-0 and token-2.
    auto team = [](int teamIndex) {
        return teamIndex == 0 ? std::vector<std::string>{"token-0", "token-2"}
                              : std::vector<std::string>{"token-1", "token-3"};
    };
    EXPECT_EQ(economy.rewarded[0].first, team(winner));
    EXPECT_EQ(economy.rewarded[0].second, team(1 - winner));
    // The finished room is dropped; its players stay marked as having played.
    Advance(0.2);
    EXPECT_EQ(manager->RoomCount(), 0u);
    EXPECT_TRUE(t[0]->Player()->IsInMatch());
}

TEST_F(MatchRoomTest, RoomWhoseHumansAllLeftRunsToItsEndOutsideTheDirectory) {
    FillRoom();
    for (auto* c : t) Load(*c);
    Advance(2.0);
    for (auto* c : t) c->client->StopClient();
    Settle();
    // The directory and the ownership of rooms are separate: the room can no longer be found in
    // activeRooms, yet it still counts in RoomCount and keeps running until its match is finished.
    EXPECT_TRUE(manager->activeRooms.empty());
    EXPECT_EQ(manager->RoomCount(), 1u);
    ASSERT_TRUE(AdvanceUntil([&] { return manager->FinishedMatches() == 1; }, 2000.0));
    EXPECT_EQ(manager->RoomCount(), 0u);
}

TEST_F(MatchRoomTest, OnePlayerObjectPlaysOneMatch) {
    FillRoom();
    for (auto* c : t) Load(*c);
    ASSERT_TRUE(AdvanceUntil([&] { return t[0]->recorder.finishedWinner >= 0; }, 2000.0));
    // The player is still marked as in a match after the result, and that mark makes the server
    // ignore the new search. A second match needs a new connection.
    t[0]->Player()->RequestJoinMatchmaking("P0", 1, 1, "");
    Advance(0.2);
    EXPECT_TRUE(manager->waitingRooms.empty());
    EXPECT_EQ(t[0]->recorder.statuses.size(), 4u);  // nothing after the four joins
}

TEST_F(MatchRoomTest, DealtCardsAndLegalCardsReachOnlyTheirOwner) {
    FillRoom();
    for (auto* c : t) Load(*c);
    ASSERT_TRUE(AdvanceUntil([&] { return t[0]->recorder.turns.size() >= 8; }, 200.0));
    for (int r = 0; r < 4; ++r) {
        const Recorder& rec = t[r]->recorder;
        ASSERT_FALSE(rec.dealt.empty());
        for (const auto& d : rec.dealt) {
            if (d.owner == r) {
                EXPECT_TRUE(d.mine);
                EXPECT_GE(d.card, 0);
            } else {
                EXPECT_FALSE(d.mine);
                // Other seats learn that a card was dealt and to whom, but get -1 in place of the
                // card. For r = 2, a card dealt to seat 1 must arrive as owner 1, card -1.
                EXPECT_EQ(d.card, -1);
            }
        }
        for (const auto& turn : rec.turns) {
            if (turn.seat == r) EXPECT_FALSE(turn.legal.empty());
            else EXPECT_TRUE(turn.legal.empty());
        }
    }
}

TEST_F(MatchRoomTest, CommandsOutOfTurnOrPhaseChangeNothing) {
    FillRoom();
    for (auto* c : t) Load(*c);
    // Before the trump choice is open: a trump and a card are both ignored.
    t[0]->Player()->RequestSelectHokm(2);
    t[0]->Player()->RequestPlayCard(0);
    Advance(0.2);
    EXPECT_EQ(room->hokmCore->hokmSuit(), -1);
    ASSERT_TRUE(AdvanceUntil([&] { return room->hokmCore->phase() == rules::HokmGamePhase::Playing; }, 120.0));
    int onTurn = room->hokmCore->currentTurnPlayerIndex();
    int other = (onTurn + 1) % 4;
    // One card serves two refusals: its holder is not on turn, and the seat on turn does not hold
    // it.
    int card = room->hokmCore->playerHands()[other].front();
    size_t playedBefore = t[0]->recorder.played.size();
    t[other]->Player()->RequestPlayCard(card);                      // not on turn
    t[onTurn]->Player()->RequestPlayCard(card);                     // not in its hand
    t[onTurn]->Player()->RequestSelectHokm(1);                      // trump already fixed
    // Kept short so that the server does not play for the seat on turn when its time runs out,
    // which would change the count and the turn for another reason.
    Advance(0.05);
    EXPECT_EQ(t[0]->recorder.played.size(), playedBefore);
    EXPECT_EQ(room->hokmCore->currentTurnPlayerIndex(), onTurn);
    EXPECT_TRUE(room->hokmCore->waitingForCard());
}

}  // namespace
}  // namespace servertest
