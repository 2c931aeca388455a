// The replay of a match record on the local table view: the steps hold the
// hands, the trick and the scores as they were, and the view in the
// local-play scene shows them, stepping by its buttons, its keys and its
// play clock. Headless, on the manual clock.
#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchInput.h"
#include "replay/MatchReplay.h"
#include "replay/MatchReplayView.h"
#include "rules/DealGenerator.h"
#include "rules/HokmCore.h"
#include "scenes/TrainingScene.h"

namespace {

// A record of one round played by the rules: the deck of a fixed seed dealt
// in the rules' order, the lowest legal card each turn, until a team has 7.
rules::MatchRecord OneRoundRecord() {
    rules::MatchRecord record;
    record.matchId = "replay-test";
    for (int s = 0; s < 4; ++s) record.seats.push_back({s, "Seat" + std::to_string(s), 10 + s, s == 3});
    record.hakemSelection.hakem = 2;
    rules::RecordRound round;
    round.round = 1;
    round.hakem = 2;
    round.trump = 3;
    rules::HokmCore core(nullptr);
    // This is a reference to the core's own round, so the legal cards asked of the core below
    // follow each play made on the table.
    rules::RoundState& table = core.RoundForTests();
    std::vector<int> deck = rules::DealGenerator::Deck(rules::DealSeed{});
    // The k-th card of the deck goes to the seat the rules name for it. Deal times end at 0.18 *
    // 51 = 9.18, well before the first play at 20.0.
    for (int k = 0; k < 52; ++k) round.dealt.push_back({rules::DealSeatOfCard(round.hakem, k), deck[k], 0.18 * k});
    table.Deal(deck, round.hakem);
    table.SetTrump(3);
    while (!table.RoundOver()) {
        int turn = table.Turn();
        int card = core.GetLowestPowerCard(core.GetLegalCards(turn));
        if (!table.Play(turn, card)) {
            // ASSERT can't be used in a function that returns a value, so the failure is noted and
            // the loop left. Without the break, the same refused card would be tried forever.
            ADD_FAILURE() << "the lowest legal card was refused";
            break;
        }
        // Seat 1's plays are all marked as timeouts, which gives the caption check in the first
        // test something to find.
        round.plays.push_back({turn, card, 20.0 + round.plays.size(), turn == 1 ? "timeout" : "human"});
        if (!table.TrickFull()) continue;
        int winner = table.CompleteTrick();
        // The team totals are read after CompleteTrick, so each entry holds the running score with
        // this trick included.
        round.tricks.push_back({winner, table.TeamTricks()[0], table.TeamTricks()[1]});
    }
    round.winnerTeam = table.TeamTricks()[0] == 7 ? 0 : 1;
    round.team0Rounds = round.winnerTeam == 0;
    round.team1Rounds = round.winnerTeam == 1;
    record.rounds.push_back(round);
    record.result = {round.winnerTeam, round.team0Rounds, round.team1Rounds};
    return record;
}

TEST(MatchReplay, StepsHoldTheTableAsItWas) {
    rules::MatchRecord record = OneRoundRecord();
    replay::MatchReplay replay(record);
    const rules::RecordRound& round = record.rounds[0];
    const std::vector<replay::ReplayStep>& steps = replay.Steps();
    // The start, the deal, each play, each trick taken, the round's end, the result.
    ASSERT_EQ(steps.size(), 1 + 1 + round.plays.size() + round.tricks.size() + 1 + 1);
    for (const std::vector<int>& hand : steps[0].hands) EXPECT_TRUE(hand.empty());
    for (const std::vector<int>& hand : steps[1].hands) EXPECT_EQ(hand.size(), 13u);
    EXPECT_EQ(steps[1].trump, 3);
    EXPECT_EQ(steps[1].hakem, 2);

    // s walks the steps and starts behind the start and the deal. It moves once for a play and
    // once more after a fourth card: plays 0 to 3 are steps 2 to 5, the trick taken is step 6, and
    // play 4 is step 7.
    size_t s = 2, trick = 0;
    std::array<size_t, 4> held{13, 13, 13, 13};
    for (size_t p = 0; p < round.plays.size(); ++p) {
        const rules::RecordPlay& play = round.plays[p];
        const replay::ReplayStep& step = steps[s++];
        // Counted down from the record alone, independently of the replay, to give the hand sizes
        // every step must show.
        held[play.seat] -= 1;
        EXPECT_EQ(step.trick[play.seat], play.card);
        EXPECT_EQ(step.lastPlayer, play.seat);
        for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(step.hands[seat].size(), held[seat]);
        EXPECT_EQ(std::count(step.hands[play.seat].begin(), step.hands[play.seat].end(), play.card), 0);
        if (play.by == "timeout") {
            EXPECT_NE(step.caption.find("وقتش تمام شد"), std::string::npos) << step.caption;
        }
        if (p % 4 == 3) {
            EXPECT_EQ(std::count(step.trick.begin(), step.trick.end(), -1), 0) << "the fourth card stays on the table";
            const replay::ReplayStep& taken = steps[s++];
            // An empty place in the trick is -1, so four of them mean that the table has been
            // cleared.
            EXPECT_EQ(std::count(taken.trick.begin(), taken.trick.end(), -1), 4);
            EXPECT_EQ(taken.tricks[0], round.tricks[trick].team0);
            EXPECT_EQ(taken.tricks[1], round.tricks[trick].team1);
            EXPECT_NE(taken.caption.find(replay.SeatName(round.tricks[trick].winner)), std::string::npos);
            ++trick;
        }
    }
    // The loop has used up every play and trick, so s now stands on the round's end. The result
    // step after it must repeat the same round score.
    EXPECT_EQ(steps[s].rounds[round.winnerTeam], 1);
    EXPECT_EQ(steps.back().rounds, steps[s].rounds);
}

class ReplayTable : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ui::Screen::SetSize(1080, 1920);
        // The touch input is one object for the whole process. It is reset before and after each
        // test, so that a key fed in one can't reach another.
        engine::ui::TouchInput::Global().Reset();
        loop.AddHandler(engine::FramePhase::Poll, [] { engine::ui::TouchInput::Global().BeginFrame(); });
        scenes::TrainingSceneSetup setup;
        // The scene gets a pointer to the fixture's replay. That member is declared before the
        // loop and the scenes, so it is destroyed after them.
        setup.replay = &replay;
        setup.replayStepSeconds = 0.5;
        scenes.Register("Replay", [setup](engine::Scene& s) { scenes::TrainingScene::Build(s, setup); });
        scenes.LoadScene("Replay");
        Frame();
        Frame();
        // Find's result is used without a check, so the scene has to be loaded by now; the two
        // frames above see to that.
        view = scenes.ActiveScene().Find("Canvas/Replay")->GetComponent<replay::MatchReplayView>();
    }
    void TearDown() override { engine::ui::TouchInput::Global().Reset(); }
    void Frame(double seconds = 1.0 / 60) {
        // The clock moves before the frame runs, so the frame sees the full time passed in.
        clock.Advance(seconds);
        loop.RunFrame();
    }
    int Shown(const char* group) {
        int n = 0;
        for (int seat = 0; seat < 4; ++seat) {
            engine::SceneObject* anchor =
                scenes.ActiveScene().Find(std::string("Canvas/") + group + "/Seat" + std::to_string(seat));
            // Objects marked for destruction can still hang under their anchor, so they are left
            // out of the count. A missing anchor counts as no cards.
            for (size_t i = 0; anchor && i < anchor->ChildCount(); ++i) n += !anchor->Child(i)->MarkedForDestroy();
        }
        return n;
    }
    engine::ui::Button* Control(const char* name) {
        return scenes.ActiveScene().Find(std::string("Canvas/Replay/") + name)->GetComponent<engine::ui::Button>();
    }

    replay::MatchReplay replay{OneRoundRecord()};
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};
    replay::MatchReplayView* view = nullptr;
};

TEST_F(ReplayTable, ButtonsKeysAndThePlayClockStepThroughTheMatch) {
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Step(), 0);
    EXPECT_EQ(scenes.ActiveScene().Find("Canvas/Recorder"), nullptr);
    Control("ReplayNext")->Press();
    Frame();
    EXPECT_EQ(view->Step(), 1);
    EXPECT_EQ(Shown("Hands"), 52) << "all four hands face up";
    EXPECT_EQ(Shown("Trick"), 0);
    engine::ui::TouchInput::Global().FeedKey(engine::ui::EditKey::Right);
    Frame();
    // Step 2 is the first play: one card has moved from a hand to the trick, so 51 and 1 still add
    // up to 52.
    EXPECT_EQ(view->Step(), 2);
    EXPECT_EQ(Shown("Hands"), 51);
    EXPECT_EQ(Shown("Trick"), 1);
    engine::ui::TouchInput::Global().FeedKey(engine::ui::EditKey::Left);
    Frame();
    EXPECT_EQ(view->Step(), 1);
    // Two presses from step 1 with no frame between them: the first goes to 0 and the second has
    // to stay there.
    Control("ReplayBack")->Press();
    Control("ReplayBack")->Press();
    EXPECT_EQ(view->Step(), 0) << "no step before the first";

    // Play: one step per half second until paused (space), then still.
    engine::ui::TouchInput::Global().FeedText(" ");
    Frame();
    EXPECT_TRUE(view->Playing());
    EXPECT_EQ(view->playButtonText->text, "توقف");
    // 60 frames of 0.05 make 3 seconds, or six steps of half a second. One step either way is
    // allowed for rounding and for the frame that started the play.
    for (int i = 0; i < 60; ++i) Frame(0.05);  // 3 seconds
    EXPECT_NEAR(view->Step(), 6, 1);
    Control("ReplayPlay")->Press();
    EXPECT_FALSE(view->Playing());
    int paused = view->Step();
    for (int i = 0; i < 60; ++i) Frame(0.05);
    EXPECT_EQ(view->Step(), paused);
    // The score text counts steps from 1, while Step() counts from 0.
    EXPECT_NE(view->scoreText->text.find(std::to_string(paused + 1) + "/"), std::string::npos) << view->scoreText->text;

    // Played to the end, it stops on the result.
    Control("ReplayPlay")->Press();
    // A round has at most 52 plays and 13 tricks, so with the four other steps there are 69 at
    // most. That takes 34.5 seconds or 690 frames, and 4000 is only a guard against a clock that
    // never stops.
    for (int i = 0; i < 4000 && view->Playing(); ++i) Frame(0.05);
    EXPECT_FALSE(view->Playing());
    EXPECT_EQ(view->Step(), static_cast<int>(replay.Steps().size()) - 1);
    EXPECT_EQ(view->captionText->text, replay.Steps().back().caption);
}

}  // namespace
