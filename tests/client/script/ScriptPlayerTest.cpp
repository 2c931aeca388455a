// The scripted player on a small headless UI and a manual clock: steps reach
// controls through touch input and the event system, wait for what they need,
// and a step that cannot complete ends the script with its line and code 2.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/script/ScriptPlayer.h"
#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchInput.h"

namespace {

// Sums the horizontal movement of the drags it receives.
class DragRecorder : public engine::CopyableComponent<DragRecorder>, public engine::ui::PointerHandler {
public:
    // Signed, and in the unit the script uses for its lengths: a swipe of 240 and one of -180
    // leave 60.
    float dragged = 0;
    // Counts beginnings, so one drag is 1 however many moves it is made of.
    int drags = 0;
    bool TakesDrags() const override { return true; }
    void OnBeginDrag(const engine::ui::PointerEvent&) override { ++drags; }
    void OnDrag(const engine::ui::PointerEvent& e) override { dragged += e.delta.x; }
};

// Joins a real main loop, scene manager and touch input to the player, with no window. Nothing
// happens between calls of Frame, so a test decides how much time passes.
class ScriptPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ui::Screen::SetSize(540, 960);  // half the canvas reference: one canvas unit is half a pixel
        loop.AddHandler(engine::FramePhase::Poll, [this] { input.BeginFrame(); });
        scenes.Register("menu", [this](engine::Scene& s) { BuildMenu(s); });
        scenes.Register("lobby", [](engine::Scene& s) { s.CreateObject("Lobby"); });
        scenes.LoadScene("menu");
        Frame();
        // The player reports a finger as a number: 0 is down, 1 is a move and anything else is up.
        player.feedPointer = [this](int kind, engine::ui::Vector2 p) {
            if (kind == 0) input.FeedMouseDown(p);
            else if (kind == 1) input.FeedMouseMove(p);
            else input.FeedMouseUp(p);
        };
        player.feedText = [this](const std::string& text) { input.FeedText(text); };
    }

    // Makes a child with a place and a size in canvas units. Children made later lie over earlier
    // ones, so the order of calls in BuildMenu decides what covers what.
    engine::SceneObject* Element(engine::SceneObject* parent, const std::string& name, engine::ui::Vector2 at,
                                 engine::ui::Vector2 size) {
        engine::SceneObject* o = parent->CreateChild(name);
        auto* rt = o->AddComponent<engine::ui::RectTransform>();
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        return o;
    }
    // The object name and the operation are separate, so a script can be tested with either. The
    // label shows the object name.
    engine::ui::Button* MakeButton(engine::SceneObject* parent, const std::string& name, const std::string& operation,
                               engine::ui::Vector2 at) {
        engine::SceneObject* o = Element(parent, name, at, {400, 150});
        o->AddComponent<engine::ui::Image>();
        auto* b = o->AddComponent<engine::ui::Button>();
        b->operation = operation;
        auto* label = Element(o, "Label", {0, 0}, {380, 120})->AddComponent<engine::ui::Text>();
        label->text = name;
        return b;
    }

    // Runs at each load of the menu and points recorder, locked and field at the new objects;
    // pointers kept from an earlier load are stale. The click counters are not reset.
    void BuildMenu(engine::Scene& s) {
        engine::SceneObject* canvas = s.CreateObject("Canvas");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        auto* scaler = canvas->AddComponent<engine::ui::UiScaler>();
        scaler->referenceResolution = {1080, 1920};
        // Both sides give the same scale here, 540 / 1080 and 960 / 1920, so which of them is
        // matched makes no difference.
        scaler->matchWidthOrHeight = 1;
        s.CreateObject("EventSystem")->AddComponent<engine::ui::EventSystem>()->input = &input;

        // Made first and as large as the canvas, so it lies under everything and receives the
        // drags that no other control takes.
        engine::SceneObject* surface = Element(canvas, "Surface", {0, 0}, {1080, 1920});
        surface->AddComponent<engine::ui::Image>();
        recorder = surface->AddComponent<DragRecorder>();

        MakeButton(canvas, "Play", "OnStartSearchClicked", {0, 300})->onClick.AddListener([this] {
            ++playClicks;
            if (loadLobbyOnPlay) scenes.LoadScene("lobby");
        });
        locked = MakeButton(canvas, "Locked", "Unlock", {0, 600});
        // Starts locked; a test that wants the click has to unlock it while the script runs.
        locked->interactable = false;
        locked->onClick.AddListener([this] { ++lockedClicks; lockedClickTime = loop.Time().realtime; });
        MakeButton(canvas, "Hidden", "Covered", {0, -300})->onClick.AddListener([this] { ++coveredClicks; });
        // Same centre as the button before it and larger, 600 by 300 over 400 by 150, so no part
        // of the button is left free. A tap must find it covered and coveredClicks stays 0.
        Element(canvas, "Curtain", {0, -300}, {600, 300})->AddComponent<engine::ui::Image>();

        engine::SceneObject* fieldObject = Element(canvas, "Name", {0, -600}, {600, 120});
        fieldObject->AddComponent<engine::ui::Image>();
        field = fieldObject->AddComponent<engine::ui::InputField>();
        field->textComponent = Element(fieldObject, "Text", {0, 0}, {580, 100})->AddComponent<engine::ui::Text>();
        // The finger has to reach the field itself, not the text lying over it.
        field->textComponent->raycastTarget = false;

        auto* greeting = Element(canvas, "Greeting", {0, 800}, {600, 100})->AddComponent<engine::ui::Text>();
        greeting->text = "سلام";
        greeting->raycastTarget = false;
    }

    // One sixtieth of a second of manual time. The clock moves first, so the frame already runs at
    // the new time.
    void Frame() {
        clock.Advance(1.0 / 60);
        loop.RunFrame();
    }
    // Parses and plays the script, at most `limit` seconds; its exit code.
    int Play(const std::string& script, double limit = 120) {
        std::string error;
        EXPECT_TRUE(player.Parse(script, "test.script", error)) << error;
        // EXPECT_TRUE does not end the function, so a script that was refused is stopped here and
        // never started.
        if (!error.empty()) return -1;
        player.Start();
        // Measured on the manual clock, so 120 seconds are about 7200 quick frames. It is longer
        // than the 30 seconds after which a waiting step gives up, so a single stuck step ends
        // with its own failure line first.
        double end = clock.Now() + limit;
        while (!player.Finished() && clock.Now() < end) Frame();
        // Taken from the loop's time, the same source the test handlers compare with their 1.0 or
        // 2.0 seconds.
        finishedAt = loop.Time().realtime;
        EXPECT_TRUE(player.Finished()) << "still running after " << limit << " s";
        return player.ExitCode();
    }

    // The order matters: the loop is built on the clock, the scenes on the loop and the player on
    // both, and they are destroyed the other way round.
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};
    engine::ui::TouchInput input;
    client::script::ScriptPlayer player{loop, scenes};
    DragRecorder* recorder = nullptr;
    engine::ui::Button* locked = nullptr;
    engine::ui::InputField* field = nullptr;
    int playClicks = 0, lockedClicks = 0, coveredClicks = 0;
    double lockedClickTime = 0;
    // Read at the moment of the click, so a test sets it before it plays the script.
    bool loadLobbyOnPlay = false;
    double finishedAt = 0;
};

TEST_F(ScriptPlayerTest, BadScriptsAreRefusedWithTheirLine) {
    struct Case {
        const char* script;
        const char* reason;
    } cases[] = {
        {"wait-scene menu\nfly away\n", "test.script:2: unknown step \"fly\""},
        {"tap\n", "test.script:1: \"tap\": takes 1 arguments"},
        {"wait soon\n", "\"soon\" is not a number"},
        {"wait -1\n", "a time cannot be negative"},
        {"wait-scene menu 2 3\n", "takes 1 to 2 arguments"},
        {"# a comment\n\ntype Name \"unclosed\n", "test.script:3: a quote is not closed"},
        {"expect-text Greeting\n", "takes 2 or more arguments"},
        {"swipe 1e999\n", "is not a number"},
        {"drag Surface 100\n", "takes 3 arguments"},
        {"drag Surface 100 down\n", "\"down\" is not a number"},
        {"expect-hidden\n", "takes 1 arguments"},
    };
    for (const Case& c : cases) {
        // A new player for each case, so nothing of one refused script can reach the next.
        client::script::ScriptPlayer p(loop, scenes);
        std::string error;
        EXPECT_FALSE(p.Parse(c.script, "test.script", error)) << c.script;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.script << " gave: " << error;
    }
}

// The tap names the operation, not the object. The click replaces the scene the button is in, and
// the script has to go on in the new one.
TEST_F(ScriptPlayerTest, TapsReachControlsByOperationOrObjectNameAndTheSceneThatFollows) {
    loadLobbyOnPlay = true;
    EXPECT_EQ(Play("wait-scene menu\ntap OnStartSearchClicked\nwait-scene lobby 5\n"), 0) << player.FailureLine();
    EXPECT_EQ(playClicks, 1);
    EXPECT_EQ(scenes.ActiveScene().Name(), "lobby");
}

// The two taps must stay apart: each needs its own press and release to count as a click.
TEST_F(ScriptPlayerTest, TapByObjectNameAndTwoTapsAreTwoClicks) {
    EXPECT_EQ(Play("tap Play\ntap Play\n"), 0) << player.FailureLine();
    EXPECT_EQ(playClicks, 2);
}

TEST_F(ScriptPlayerTest, ATapWaitsUntilTheControlIsInteractable) {
    // Unlocks the button two seconds in. The step begins well before that, so one click between
    // 2.0 and 2.2 shows that it waited, and then tapped within about twelve frames.
    loop.AddHandler(engine::FramePhase::Update, [this] {
        if (loop.Time().realtime >= 2.0) locked->interactable = true;
    });
    EXPECT_EQ(Play("tap Unlock\n"), 0) << player.FailureLine();
    EXPECT_EQ(lockedClicks, 1);
    EXPECT_GE(lockedClickTime, 2.0);
    EXPECT_LT(lockedClickTime, 2.2);
}

// Each case plays the step followed by a tap on the play button, which must not run. A step that
// could still succeed waits for its limit: the one it names, 2 or 5 seconds, or else 30. A step
// that no waiting can help, such as typing into a label, fails at once, which is the 0 in the
// table.
TEST_F(ScriptPlayerTest, StepsThatCannotCompleteEndTheScriptWithTheirLineAndCodeTwo) {
    struct Case {
        const char* step;
        double endsAt;  // seconds after the start (checked to a tenth)
        const char* line;
    } cases[] = {
        {"wait-scene Nowhere 2", 2,
         "[Script] test.script:1 \"wait-scene Nowhere 2\" did not complete in 2 s: waited for the scene \"Nowhere\" "
         "(active scene: \"menu\")"},
        {"tap Covered", 30, "did not complete in 30 s: waited for \"Covered\" to take a finger: it is covered by \"Curtain\""},
        {"tap Unlock", 30, "waited for \"Unlock\" to take a finger: it is not interactable"},
        {"tap LoginToSavedAccount", 30,
         "waited for a control with the operation or an object named \"LoginToSavedAccount\" (active scene: \"menu\")"},
        {"expect-text Greeting goodbye", 30, "waited for \"Greeting\" to show \"goodbye\" (it shows \"سلام\")"},
        {"play-match 5", 5, "did not complete in 5 s: waited for the match scene \"Gameplay\""},
        {"type Greeting abc", 0, "\"type Greeting abc\" failed: \"Greeting\" is not an input field"},
        {"screenshot shot.png", 0, "failed: there is no window to take a screenshot of (headless)"},
        {"expect-visible Covered", 30, "waited for \"Covered\" to be seen: it is covered by \"Curtain\""},
        {"expect-visible Ghost", 30, "waited for \"Ghost\" to be seen: there is no such object"},
        {"expect-hidden Greeting", 30, "waited for \"Greeting\" to be out of sight: it is seen"},
    };
    for (const Case& c : cases) {
        scenes.LoadScene("menu");  // a fresh menu scene and player for each case
        Frame();
        client::script::ScriptPlayer p(loop, scenes);
        // These functions feed the fixture's input, so the new player touches the same screen as
        // the old one.
        p.feedPointer = player.feedPointer;
        p.feedText = player.feedText;
        std::string error;
        ASSERT_TRUE(p.Parse(std::string(c.step) + "\ntap OnStartSearchClicked\n", "test.script", error)) << error;
        // Loading the menu again does not reset the counter, so the cases compare with its value
        // before the start.
        int clicksBefore = playClicks;
        double start = loop.Time().realtime;
        // Twice the longest case, so a step that never gives up fails the next check instead of
        // looping forever.
        p.Start();
        while (!p.Finished() && loop.Time().realtime < start + 60) Frame();
        ASSERT_TRUE(p.Finished()) << c.step;
        EXPECT_EQ(p.ExitCode(), 2) << c.step;
        EXPECT_NE(p.FailureLine().find(c.line), std::string::npos) << c.step << " gave: " << p.FailureLine();
        EXPECT_EQ(p.FailureLine().find('\n'), std::string::npos) << "one line";
        // A tenth of a second is six frames, room for the frames a step needs to start and to
        // notice its limit.
        EXPECT_NEAR(loop.Time().realtime - start, c.endsAt, 0.1) << c.step;
        EXPECT_EQ(playClicks, clicksBefore) << "nothing after the failed step runs";
        EXPECT_EQ(coveredClicks, 0);
    }
}

// Words after the name are joined by a space, so the unquoted text typed here equals the quoted
// one expected. The step taps the field first, which is why it still has the focus at the end.
TEST_F(ScriptPlayerTest, TypeGoesThroughTheKeyboardIntoTheTappedField) {
    EXPECT_EQ(Play("type Name Ali Reza\nexpect-text Name \"Ali Reza\"\n"), 0) << player.FailureLine();
    EXPECT_EQ(field->GetText(), "Ali Reza");
    EXPECT_TRUE(field->IsFocused());
}

TEST_F(ScriptPlayerTest, ExpectTextWaitsForTheTextToShow) {
    engine::ui::Text* greeting = scenes.FindObject("Greeting")->GetComponent<engine::ui::Text>();
    // The label shows something else for the first second, so finishing at 1.0 or later proves
    // that the step waited and did not pass on the old text.
    loop.AddHandler(engine::FramePhase::Update, [&] {
        if (loop.Time().realtime >= 1.0) greeting->text = "خوش آمدید";
    });
    EXPECT_EQ(Play("expect-text Greeting خوش آمدید\n"), 0) << player.FailureLine();
    EXPECT_GE(finishedAt, 1.0);
}

// The sign gives the direction. In the last case 240 and -180 add up to 60 over two drags, so the
// count shows that they were not merged into one.
TEST_F(ScriptPlayerTest, SwipesAreHorizontalDragsOfTheirLength) {
    struct Case {
        const char* script;
        float dragged;
        int drags;
    } cases[] = {{"swipe 300\n", 300, 1}, {"swipe -120\n", -120, 1}, {"swipe 240\nswipe -180\n", 60, 2}};
    for (const Case& c : cases) {
        client::script::ScriptPlayer p(loop, scenes);
        p.feedPointer = player.feedPointer;
        // The menu is not loaded again between cases, so the recorder still holds the sums of the
        // case before.
        recorder->dragged = 0;
        recorder->drags = 0;
        std::string error;
        ASSERT_TRUE(p.Parse(c.script, "test.script", error)) << error;
        p.Start();
        // At most 200 frames, a little over three seconds. A player that is still running then is
        // caught by the checks that follow.
        for (int i = 0; i < 200 && !p.Finished(); ++i) Frame();
        EXPECT_EQ(p.ExitCode(), 0) << p.FailureLine();
        EXPECT_NEAR(recorder->dragged, c.dragged, 0.5f) << c.script;
        EXPECT_EQ(recorder->drags, c.drags) << c.script;
    }
    EXPECT_EQ(playClicks, 0) << "a drag is not a click";
}

// The recorder adds up only the horizontal part, so the -50 is not checked here. It sits on the
// surface itself, so the count of 1 also shows that the drag began there and not on a button.
TEST_F(ScriptPlayerTest, DragsStartOnTheirObjectAndMoveByTheirOffset) {
    EXPECT_EQ(Play("drag Surface 200 -50\n"), 0) << player.FailureLine();
    EXPECT_NEAR(recorder->dragged, 200, 0.5f);
    EXPECT_EQ(recorder->drags, 1);
    EXPECT_EQ(playClicks, 0);
}

// Seen: shown, centre on the screen, nothing drawn over it (a label that takes
// no finger counts; a control under a curtain does not).
TEST_F(ScriptPlayerTest, ExpectVisibleAndHiddenLookAtWhatIsDrawn) {
    // Hides the greeting after one second. The last step has to wait for that, since until then
    // the greeting is in sight.
    loop.AddHandler(engine::FramePhase::Update, [&] {
        if (loop.Time().realtime >= 1.0) scenes.FindObject("Greeting")->SetActive(false);
    });
    // Hidden covers two different cases: an object that is there but lies under another, and a
    // name that no object has. For expect-visible both are failures.
    EXPECT_EQ(Play("expect-visible Play\nexpect-visible Name\nexpect-hidden Covered\nexpect-hidden Ghost\n"
                   "expect-hidden Greeting\n"),
              0)
        << player.FailureLine();
    EXPECT_GE(finishedAt, 1.0);
}

TEST_F(ScriptPlayerTest, WaitLetsTheAppRunForItsTime) {
    EXPECT_EQ(Play("wait 1.5\n"), 0);
    // A tolerance of two frames, since a step can only end on a frame.
    EXPECT_NEAR(finishedAt, 1.5, 1.0 / 30);
}

// RegisterStep belongs to the class, not to one player, so the fixture's player, built earlier,
// finds the step too. The first version does nothing; had it stayed, no click would be counted.
TEST_F(ScriptPlayerTest, RegisteredStepsRunAndTheLastRegistrationWins) {
    client::script::ScriptPlayer::RegisterStep("press-twice", [](client::script::ScriptPlayer&, const client::script::ScriptStep&) -> engine::Routine {
        co_return;
    });
    client::script::ScriptPlayer::RegisterStep("press-twice", [](client::script::ScriptPlayer& p, const client::script::ScriptStep&) -> engine::Routine {
        engine::ui::Vector2 centre;
        // Turns the control's place into a screen point, which is what Tap takes.
        client::script::ScriptPlayer::ScreenCentre(p.FindTarget("OnStartSearchClicked"), centre);
        // Waiting for the first tap to end before the second begins is what makes them two clicks.
        co_await p.Tap(centre);
        co_await p.Tap(centre);
    });
    EXPECT_EQ(Play("press-twice\n"), 0) << player.FailureLine();
    EXPECT_EQ(playClicks, 2);
}

}  // namespace
