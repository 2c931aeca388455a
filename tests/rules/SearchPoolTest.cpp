// Search decisions on worker threads: the same choices as on the spot for the
// same seed, and while a decision is out the engine waits for it frame by
// frame, ignores the seat's own late card or trump, and plays the choice (or
// the fixed policy's, when there is none) once it is ready.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingRoom.h"
#include "engine/Random.h"
#include "rules/SearchPool.h"
#include "rules/ServerSeatPolicy.h"
#include "rules/SimulatedMatch.h"

namespace {

using rules::BotPolicyKind;
using rulestest::DeckStartingWith;
using rulestest::RecordingRoom;
using rulestest::TestPlayer;

constexpr int AceOfSpades = 51;

// Every event of a whole match, with its time.
std::vector<std::string> PlayedLines(uint64_t deckSeed, rules::SeatPolicy* policy, std::array<bool, 4> silent) {
    engine::SetSeedSourceSeed(deckSeed);
    std::vector<std::string> lines;
    rules::SimulatedMatchOptions options;
    options.seatPolicy = policy;
    options.silentHumans = silent;
    rules::SimulatedMatch match([&lines](const std::string& line) { lines.push_back(line); }, options);
    EXPECT_TRUE(match.Play().finished);
    return lines;
}

// The pooled policy, waiting for its workers after each submission: the
// simulated clock jumps from wake-up to wake-up, and under load it would
// otherwise run out the match's game time while a worker is not scheduled.
class Settled : public rules::SeatPolicy {
public:
    Settled(rules::SeatPolicy& inner, rules::SearchPool& pool) : inner_(inner), pool_(pool) {}
    int ChooseCard(const rules::HokmCore& core, int seat, const std::vector<int>& legal) override {
        return inner_.ChooseCard(core, seat, legal);
    }
    int ChooseTrump(const rules::HokmCore& core, int hakem) override { return inner_.ChooseTrump(core, hakem); }
    std::shared_ptr<rules::PendingChoice> BeginCard(const rules::HokmCore& core, int seat,
                                                    const std::vector<int>& legal) override {
        auto pending = inner_.BeginCard(core, seat, legal);
        pool_.WaitIdle();
        return pending;
    }
    std::shared_ptr<rules::PendingChoice> BeginTrump(const rules::HokmCore& core, int hakem) override {
        auto pending = inner_.BeginTrump(core, hakem);
        pool_.WaitIdle();
        return pending;
    }

private:
    rules::SeatPolicy& inner_;
    rules::SearchPool& pool_;
};

TEST(SearchPool, ChoicesAreTheSameOnThePoolAsOnTheSpot) {
    rules::SearchSettings settings;
    settings.samples = 12;
    settings.budgetSeconds = 0;  // the samples alone decide, so the machine's pace cannot
    settings.seed = 77;
    struct Case {
        const char* name;
        std::array<bool, 4> silentHumans;  // their timers run out and the timed-out policy plays
        int threads;
    };
    const Case cases[] = {
        {"bots only, one worker", {false, false, false, false}, 1},
        {"two silent humans, three workers", {true, false, false, true}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto search = [](int seat) { return seat == 2 ? BotPolicyKind::Rules : BotPolicyKind::Search; };
        rules::SearchPool pool(c.threads);
        rules::ServerSeatPolicy onTheSpot(settings, search);
        rules::ServerSeatPolicy pooled(settings, search, nullptr, &pool);
        Settled settled(pooled, pool);
        for (uint64_t deck = 5; deck < 8; ++deck)
            EXPECT_EQ(PlayedLines(deck, &settled, c.silentHumans), PlayedLines(deck, &onTheSpot, c.silentHumans));
        EXPECT_GT(pooled.PoolStats().decisions, 100);
        EXPECT_EQ(pooled.Stats().decisions, pooled.PoolStats().decisions) << "no search ran on the main loop";
        EXPECT_EQ(pooled.Stats().decisions, onTheSpot.Stats().decisions);
        EXPECT_EQ(onTheSpot.PoolStats().decisions, 0);
    }
}

// Hands out decisions the test finishes by hand.
class HeldPolicy : public rules::SeatPolicy {
public:
    int ChooseCard(const rules::HokmCore&, int, const std::vector<int>&) override { return rules::NoCard; }
    int ChooseTrump(const rules::HokmCore&, int) override { return -1; }
    std::shared_ptr<rules::PendingChoice> BeginCard(const rules::HokmCore&, int seat,
                                                    const std::vector<int>& legal) override {
        seats.push_back(seat);
        legals.push_back(legal);
        return cards.emplace_back(std::make_shared<rules::PendingChoice>());
    }
    std::shared_ptr<rules::PendingChoice> BeginTrump(const rules::HokmCore&, int hakem) override {
        trumpSeats.push_back(hakem);
        return trump = std::make_shared<rules::PendingChoice>();
    }
    std::vector<int> seats;
    std::vector<std::vector<int>> legals;
    std::vector<std::shared_ptr<rules::PendingChoice>> cards;
    std::vector<int> trumpSeats;
    std::shared_ptr<rules::PendingChoice> trump;
};

TEST(SearchPool, ATimedOutHumanWaitsForTheChoiceAndItsLateInputIsIgnored) {
    RecordingRoom room;
    HeldPolicy policy;
    room.core.seatPolicy = &policy;
    room.human = {true, false, false, false};
    room.core.deckArranger = DeckStartingWith({AceOfSpades});  // seat 0 is the hakem
    room.Start();
    TestPlayer human(0);
    ASSERT_TRUE(room.RunUntil([&] { return policy.trump != nullptr; }));
    EXPECT_EQ(policy.trumpSeats, std::vector<int>{0});
    room.core.SelectHokmFromPlayer(&human, 1);  // too late: the server is choosing
    room.Run(1.0);
    EXPECT_EQ(room.Count("HokmSelected"), 0) << "the engine waits for the choice";
    policy.trump->Finish(3);
    room.Run(0.02);
    ASSERT_EQ(room.Count("HokmSelected"), 1);
    EXPECT_EQ(room.core.hokmSuit(), 3);

    ASSERT_TRUE(room.RunUntil([&] { return !policy.cards.empty(); }));
    ASSERT_EQ(policy.seats[0], 0);
    EXPECT_EQ(room.Count("TurnTimer"), 61) << "asked once the turn's time ran out";
    int late = policy.legals[0].back();
    room.core.PlayerPlayCard(&human, late);
    room.Run(2.0);
    EXPECT_EQ(room.Count("CardPlayed"), 0);
    int chosen = policy.legals[0].front();
    policy.cards[0]->Finish(chosen);
    room.Run(0.02);
    ASSERT_EQ(room.Count("CardPlayed"), 1);
    EXPECT_EQ(room.First("CardPlayed")->args[1], chosen);
}

TEST(SearchPool, ABotsDecisionRunsDuringItsWaitAndNoChoiceLeavesItToTheFixedPolicy) {
    RecordingRoom room;
    HeldPolicy policy;
    room.core.seatPolicy = &policy;
    room.core.deckArranger = DeckStartingWith({AceOfSpades});
    room.Start();
    ASSERT_TRUE(room.RunUntil([&] { return policy.trump != nullptr; }));
    double asked = room.Now();
    policy.trump->Finish(-1);  // no choice: the fixed rule names the trump
    ASSERT_TRUE(room.RunUntil([&] { return room.Count("HokmSelected") == 1; }));
    EXPECT_NEAR(room.Now() - asked, rules::HokmCore::AutoHokmWait, 0.011) << "no frame lost to a ready choice";
    EXPECT_EQ(room.core.hokmSuit(), room.core.CalculateBestSuitForHakem());

    ASSERT_TRUE(room.RunUntil([&] { return !policy.cards.empty(); }));
    const rulestest::Event* turn = room.Last("TurnStarted");
    EXPECT_EQ(turn->time, room.Now()) << "asked as the turn starts";
    rules::HokmCore judge = room.core;
    int fixed = judge.ChooseBestCard(policy.seats[0], policy.legals[0]);
    policy.cards[0]->Finish(rules::NoCard);
    ASSERT_TRUE(room.RunUntil([&] { return room.Count("CardPlayed") == 1; }));
    EXPECT_EQ(room.First("CardPlayed")->args[1], fixed);
    EXPECT_NEAR(room.First("CardPlayed")->time - turn->time, rules::HokmCore::AutoCardWait, 0.011);
}

}  // namespace
