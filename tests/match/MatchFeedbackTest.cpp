// What the match scene tells a player beyond the rules' calls, read from what
// it draws on the manual clock: a refused tap shakes the card and says why
// (also without sound), the playable cards stand out, the seconds of the own
// turn and trump choice, the round banner and the result panel's rewards.
#include "TableFixture.h"
#include "client/match/HandCardMotion.h"
#include "client/match/MatchRewardsLine.h"
#include "client/match/RoundResultBanner.h"
#include "engine/ui/Digits.h"

#include <cmath>
#include <functional>

namespace matchtest {
namespace {

enum Suit { C = 0, D = 1, H = 2, S = 3 };
constexpr int Card(int rank, int suit) { return 13 * suit + rank - 2; }
constexpr int A = 14;

class MatchFeedback : public TableFixture {
protected:
    engine::SceneObject* CardObject(int id) {
        for (const auto& c : View().myHandCards)
            if (c.cardId == id) return c.cardObject;
        return nullptr;
    }
    static float Y(engine::SceneObject* o) { return engine::ui::RectTransform::Of(o)->anchoredPosition.y; }
    static float X(engine::SceneObject* o) { return engine::ui::RectTransform::Of(o)->anchoredPosition.x; }
    std::string TextOf(const std::string& name) {
        engine::SceneObject* o = scenes.ActiveScene().Find("Canvas/" + name);
        if (!o) return "<missing>";
        if (!o->ActiveInHierarchy()) return "<hidden>";
        engine::SceneObject* label = o->Find("Text");
        return label ? label->GetComponent<engine::ui::Text>()->text : o->GetComponent<engine::ui::Text>()->text;
    }
};

TEST_F(MatchFeedback, ARefusedTapShakesTheCardAndSaysWhyEvenWithoutSound) {
    engine::ui::AudioDevice::Install(nullptr);  // a phone without sound
    StartMatch(0);
    Send(protocol::TargetNewRoundStarted{0});
    const std::vector<int> hand = {Card(A, S), Card(4, D), Card(9, D), Card(2, C)};
    DealOwn(hand);
    Frames(90);  // the fan settles
    engine::SceneObject* spade = CardObject(Card(A, S));
    engine::SceneObject* diamond = CardObject(Card(9, D));
    float restingY = Y(spade);
    Send(protocol::TargetTurnStarted{0, 6.0f, {Card(4, D), Card(9, D)}});
    Frames(90);
    // The playable cards stand out; the others are darker than before the turn.
    EXPECT_GT(Y(diamond) - Y(spade), 50);
    EXPECT_NEAR(Y(spade), restingY, 1);
    auto tint = [](engine::SceneObject* o) { return o->GetComponent<engine::ui::Image>()->tint.r; };
    EXPECT_LT(tint(spade), 0.86f - 0.05f);
    EXPECT_FLOAT_EQ(tint(diamond), 1);
    EXPECT_EQ(TextOf("hand_hint"), "<hidden>");

    float restingX = X(spade);
    ASSERT_TRUE(Tap(spade));
    EXPECT_EQ(TextOf("hand_hint"), "باید خال زمین را بازی کنی");
    float moved = 0;
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        moved = std::max(moved, std::abs(X(spade) - restingX));
    }
    EXPECT_GT(moved, 5) << "the card shakes";
    EXPECT_TRUE(ops.calls.empty()) << "nothing is sent";
    Frames(70);  // a second later
    EXPECT_EQ(TextOf("hand_hint"), "<hidden>");
    EXPECT_NEAR(X(spade), restingX, 1) << "and comes back to its place";

    // The playable card is sent once; a tap on it afterwards is not answered
    // as a wrong one.
    ASSERT_TRUE(Tap(diamond));
    ASSERT_TRUE(Tap(diamond));
    Settle();
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"card " + std::to_string(Card(9, D))}));
    EXPECT_EQ(TextOf("hand_hint"), "<hidden>");
    // Off turn every card is back in the fan with the resting tint.
    Send(protocol::TargetTurnStarted{1, 6.0f, {}});
    Frames(90);
    EXPECT_NEAR(Y(diamond), Y(CardObject(Card(4, D))), 30);
    EXPECT_FLOAT_EQ(tint(spade), 0.86f);
    // When every card may be played the whole hand rises a little: the own
    // turn, with nothing to tell apart.
    Send(protocol::TargetTurnStarted{0, 6.0f, hand});
    Frames(90);
    EXPECT_NEAR(Y(spade) - restingY, View().turnLift, 2);
}

TEST_F(MatchFeedback, SecondsLeftOfTheOwnTurnAndTheTrumpChoiceCountFromTheServersValues) {
    StartMatch(2);
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* turn;
        const char* hokm;
    };
    const Step steps[] = {
        {"trump choice opens", [&] { Send(protocol::TargetHokmSelectionStarted{2, 6}); }, "<hidden>", "6"},
        {"0.5 s later", [&] { Frames(30); }, "<hidden>", "6"},
        {"2.5 s later", [&] { Frames(120); }, "<hidden>", "4"},
        {"6.2 s later", [&] { Frames(222); }, "<hidden>", "0"},
        {"trump announced", [&] { Send(protocol::TargetHokmSelected{1}); }, "<hidden>", "<hidden>"},
        {"own turn", [&] { Send(protocol::TargetTurnStarted{2, 6.0f, {}}); }, "6", "<hidden>"},
        {"a tick", [&] { Send(protocol::TargetTurnTimer{2, 4.9f, 6.0f}); }, "5", "<hidden>"},
        {"last tick", [&] { Send(protocol::TargetTurnTimer{2, 0.0f, 6.0f}); }, "0", "<hidden>"},
        {"own card played", [&] { Send(protocol::TargetCardPlayed{2, Card(5, C)}); }, "<hidden>", "<hidden>"},
        {"another seat's turn", [&] { Send(protocol::TargetTurnStarted{3, 6.0f, {}}); }, "<hidden>", "<hidden>"},
        {"its tick", [&] { Send(protocol::TargetTurnTimer{3, 3.0f, 6.0f}); }, "<hidden>", "<hidden>"},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(TextOf("Seats/turn_seconds"), s.turn) << s.what;
        EXPECT_EQ(TextOf("hakemChooseHokmRoot/Panel/hokm_seconds"), s.hokm) << s.what;
    }
    // The panel is opaque: nothing of the table shows through its edge.
    EXPECT_FLOAT_EQ(View().hakemChooseHokmRoot->Find("Panel")->GetComponent<engine::ui::Image>()->color.a, 1);
    // A seat that is not the hakem sees no count.
    Send(protocol::TargetHokmSelectionStarted{1, 6});
    EXPECT_EQ(TextOf("hakemChooseHokmRoot/Panel/hokm_seconds"), "<hidden>");
}

TEST_F(MatchFeedback, TheEndOfARoundShowsWhoWonItForAboutASecondAndAHalf) {
    StartMatch(1);  // team 1
    struct Step {
        int t0, t1;
        const char* shown;
    } steps[] = {{0, 1, "این دور را بردیم"}, {1, 1, "این دور را باختیم"}, {1, 2, "این دور را بردیم"}};
    for (const Step& s : steps) {
        Send(protocol::TargetMatchScoreUpdated{s.t0, s.t1});
        EXPECT_EQ(TextOf("round_result"), s.shown);
        Frames(84);  // 1.4 s
        EXPECT_EQ(TextOf("round_result"), s.shown);
        Frames(12);
        EXPECT_EQ(TextOf("round_result"), "<hidden>");
    }
    // The same score again, or a jump (a state sync), shows nothing.
    Send(protocol::TargetMatchScoreUpdated{1, 2});
    Send(protocol::TargetMatchScoreUpdated{2, 0});
    EXPECT_EQ(TextOf("round_result"), "<hidden>");
}

TEST_F(MatchFeedback, TheResultPanelShowsWhatTheMatchPaidOnceTheProfileHasIt) {
    struct Case {
        int winner;
        client::match::MatchProfile after;
        const char* line;
    };
    const client::match::MatchProfile before{true, 450, 20, 3, 80, 200};
    const Case cases[] = {
        {0, {true, 550, 30, 3, 120, 200}, "+100 سکه، +10 جام، +40 تجربه"},
        {1, {true, 460, 17, 3, 95, 200}, "+10 سکه، -3 جام، +15 تجربه"},
        {0, {true, 550, 30, 4, 20, 250}, "+100 سکه، +10 جام، +140 تجربه"},  // a level gained
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        client::match::MatchProfile held = before;
        int refreshes = 0;
        client::match::GameplayLinks::profile = [&held] { return held; };
        client::match::GameplayLinks::refreshProfile = [&refreshes] { ++refreshes; };
        client::match::GameplayLinks::profileRefreshing = [] { return false; };
        StartMatch(0);
        Frames(5);
        EXPECT_GE(refreshes, 1) << "the balances after the fee are read when the match starts";
        Send(protocol::TargetMatchFinished{c.winner, c.winner == 0 ? 3 : 1, c.winner == 0 ? 1 : 3});
        engine::SceneObject* panel = c.winner == 0 ? Manager().winObject : Manager().loseObject;
        engine::SceneObject* line = panel->Find("Card/match_rewards");
        ASSERT_NE(line, nullptr);
        Frames(90);  // the backend has not paid yet: the line waits
        EXPECT_FALSE(line->ActiveSelf());
        held = c.after;
        Frames(60);
        ASSERT_TRUE(line->ActiveSelf());
        EXPECT_EQ(line->GetComponent<engine::ui::Text>()->text, c.line);
    }
    engine::ui::Digits::persian = true;
    EXPECT_EQ(client::match::MatchRewardsLine::Describe(before, {true, 550, 20, 3, 80, 200}), "+۱۰۰ سکه");
    engine::ui::Digits::persian = false;
}

}  // namespace
}  // namespace matchtest
