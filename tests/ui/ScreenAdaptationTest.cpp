// Screen metrics and canvas scaling.
#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "ui/ScreenInfo.h"
#include "ui/background_sezer.h"
#include "ui/canvas_scaler.h"
#include "ui/eleman_sizefiller.h"

namespace {

// Shared fixture holding a fresh engine with one canvas and a 1080x1920 reference resolution. Time
// moves only when a test calls Frame, so a test decides which update sees a changed size or match
// value.
class ScreenAdaptationTest : public ::testing::Test {
protected:
    // Declaration order matters here: the loop is built on the clock and the scenes on the loop,
    // so each must be constructed before its user and destroyed after it.
    engine::LogCapture logs;
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};
    // Both pointers are filled in by SetUp and never deleted by the fixture.
    engine::SceneObject* canvas = nullptr;
    engine::ui::UiScaler* scaler = nullptr;

    // ScreenInfo is read through static calls, so its results would carry over from one test to
    // the next without the reset. The backgrounds test depends on starting from a width of 0.
    void SetUp() override {
        ui::ScreenInfo::ResetShared();
        canvas = scenes.ActiveScene().CreateObject("Canvas");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        scaler = canvas->AddComponent<engine::ui::UiScaler>();
        scaler->referenceResolution = {1080, 1920};
    }
    // Advances the clock before running the loop, so the frame sees a sixtieth of a second
    // elapsed.
    void Frame() {
        clock.Advance(1.0 / 60);
        loop.RunFrame();
    }
    // Screen size and match must be set before this call if the test reads the result without
    // running a frame, because activation does the first computation.
    ui::ScreenInfo* AddScreenInfo() {
        auto* info = scenes.ActiveScene().CreateObject("ScreenInfo");
        // Set the scaler before the object joins a live scene: it computes when created.
        info->SetActive(false);
        auto* component = info->AddComponent<ui::ScreenInfo>();
        component->scaler = scaler;
        info->SetActive(true);
        return component;
    }
};

struct AspectCase {
    const char* name;
    int width, height;
    // Compared exactly: 0 fits the width, 1 fits the height.
    float expectedMatch;
};

// Printed by name: the raw bytes of the case would change with every build.
void PrintTo(const AspectCase& c, std::ostream* os) { *os << c.name; }

class AspectTest : public ScreenAdaptationTest, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(AspectTest, TallScreensFitTheWidth) {
    const AspectCase& c = GetParam();
    engine::ui::Screen::SetSize(c.width, c.height);
    auto* chooser = scenes.ActiveScene().CreateObject("scaler")->AddComponent<ui::canvas_scaler>();
    // Starts at a value no case expects, so a passing result can only come from the chooser.
    scaler->matchWidthOrHeight = 0.5f;
    chooser->_canvas_scaler = {scaler};
    Frame();
    EXPECT_EQ(scaler->matchWidthOrHeight, c.expectedMatch);
    EXPECT_EQ(chooser->lastWidth, c.width);
    EXPECT_EQ(chooser->lastHeight, c.height);
}

// The boundary is a width/height ratio of 18/37, about 0.4865, and only ratios strictly below it
// get 0. 1080/2400 is 0.45 and gives 0; 1080/2220 equals 18/37 and gives 1, as do 0.5625 and the
// landscape 1.78.
INSTANTIATE_TEST_SUITE_P(Cases, AspectTest,
                         ::testing::Values(AspectCase{"ratio_045", 1080, 2400, 0}, AspectCase{"ratio_9_16", 1080, 1920, 1},
                                           AspectCase{"exactly_18_37", 1080, 2220, 1},
                                           AspectCase{"landscape", 1920, 1080, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenAdaptationTest, MatchSceneKeepsItsSecondScaler) {
    engine::ui::Screen::SetSize(1080, 2400);
    auto* second = scenes.ActiveScene().CreateObject("Other")->AddComponent<engine::ui::UiScaler>();
    second->matchWidthOrHeight = 0.7f;
    auto* chooser = scenes.ActiveScene().CreateObject("scaler")->AddComponent<ui::canvas_scaler>();
    chooser->_canvas_scaler = {scaler, second};
    // With this scene name only the first scaler in the list is changed; the second keeps its 0.7.
    chooser->scene_name = "game";
    Frame();
    EXPECT_EQ(scaler->matchWidthOrHeight, 0);
    EXPECT_FLOAT_EQ(second->matchWidthOrHeight, 0.7f);
    // The screen size stays the same between the two frames, so the chooser must not skip its work
    // merely because the size is unchanged.
    chooser->scene_name = "Menu";
    Frame();
    EXPECT_EQ(second->matchWidthOrHeight, 0);
}

struct SizeCase {
    const char* name;
    int width, height;
    float match;
    // Screen pixels per UI unit; the expected UI size is the screen size divided by this.
    float expectedScale;
    float uiWidth, uiHeight;
};

// Printed by name: the raw bytes of the case would change with every build.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class ScreenSizeTest : public ScreenAdaptationTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ScreenSizeTest, SizeInUiUnits) {
    const SizeCase& c = GetParam();
    // The scale formula is checked on its own first, without a component, so a failure here
    // separates the arithmetic from the wiring tested below.
    EXPECT_NEAR(ui::ScreenInfo::ScaleFor(c.width, c.height, {1080, 1920}, c.match), c.expectedScale, 1e-6);
    engine::ui::Screen::SetSize(c.width, c.height);
    scaler->matchWidthOrHeight = c.match;
    AddScreenInfo();
    EXPECT_NEAR(ui::ScreenInfo::Width(), c.uiWidth, 1e-3);
    EXPECT_NEAR(ui::ScreenInfo::Height(), c.uiHeight, 1e-3);
    EXPECT_EQ(ui::ScreenInfo::Size().x, ui::ScreenInfo::Width());
}

// In fit_width_tall the scale is 1080/1080 = 1, so the height stays 2340. In half_way both axes
// give 4/3 (1440/1080 and 2560/1920), so blending them gives 4/3 again and the UI size is the
// reference size.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenSizeTest,
                         ::testing::Values(SizeCase{"fit_height", 720, 1280, 1, 1280 / 1920.0f, 1080, 1920},
                                           SizeCase{"half_way", 1440, 2560, 0.5f, 4 / 3.0f, 1080, 1920},
                                           SizeCase{"fit_width_tall", 1080, 2340, 0, 1, 1080, 2340},
                                           // Within a millionth of 1 counts as 1.
                                           SizeCase{"nearly_one", 720, 1280, 0.9999995f, 1280 / 1920.0f, 1080, 1920}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenAdaptationTest, OnlyTheFirstComputationIsLogged) {
    engine::ui::Screen::SetSize(1080, 2340);
    scaler->matchWidthOrHeight = 0;
    ui::ScreenInfo* info = AddScreenInfo();
    // Checked before any frame runs, so the line has to come from the computation done on
    // activation.
    EXPECT_TRUE(logs.Contains("Screen: 1080x2340 | UI Size: 1080 x 2340 | Match: 0")) << logs.Joined();
    Frame();
    // Rotation: recomputed within a frame, silently.
    engine::ui::Screen::SetSize(2340, 1080);
    Frame();
    EXPECT_NEAR(ui::ScreenInfo::Width(), 1080, 1e-3);
    // Match 0 fits the width: the scale is 2340/1080, about 2.167, which leaves the width at 1080
    // and makes the height about 498.5.
    EXPECT_NEAR(ui::ScreenInfo::Height(), 1080 * 1080 / 2340.0f, 1e-3);
    EXPECT_EQ(info->lastScreenW, 2340);
    // A new match value (by canvas_scaler or anyone) also recomputes.
    scaler->matchWidthOrHeight = 1;
    Frame();
    EXPECT_NEAR(ui::ScreenInfo::Height(), 1920, 1e-3);
    EXPECT_FLOAT_EQ(info->lastMatch, 1);
    // Counts over the whole test, covering the first computation and both recomputations.
    EXPECT_EQ(logs.Count("Screen: "), 1);
}

TEST_F(ScreenAdaptationTest, Approximately) {
    EXPECT_TRUE(ui::ScreenInfo::Approximately(0, 0));
    EXPECT_TRUE(ui::ScreenInfo::Approximately(1, 1.0000005f));
    EXPECT_FALSE(ui::ScreenInfo::Approximately(1, 1.000002f));
    // The tolerance has no fixed floor as large as 1e-30, so a tiny value still differs from zero,
    // while near 1 a gap of 0.0000005 passes and 0.000002 does not.
    EXPECT_FALSE(ui::ScreenInfo::Approximately(0, 1e-30f));
}

TEST_F(ScreenAdaptationTest, BackgroundsFillTheScreenAndBarsItsWidth) {
    engine::ui::Screen::SetSize(720, 1280);
    scaler->matchWidthOrHeight = 1;
    engine::SceneObject* background = canvas->CreateChild("background");
    auto* brt = background->AddComponent<engine::ui::RectTransform>();
    background->AddComponent<ui::background_sezer>();
    engine::SceneObject* bar = canvas->CreateChild("bar");
    auto* rt = bar->AddComponent<engine::ui::RectTransform>();
    // The width of 300 must be replaced, while the height of 150 must survive.
    rt->sizeDelta = {300, 150};
    bar->AddComponent<ui::eleman_sizefiller>();
    // Sized before ScreenInfo computed: 0 for one frame, then right.
    EXPECT_EQ(brt->Size().x, 0);
    // The scale is 1280/1920 = 2/3, so 720x1280 pixels become 1080x1920 units. The frame that
    // follows lets both sizing components pick up the new values.
    AddScreenInfo();
    Frame();
    EXPECT_NEAR(brt->Size().x, 1080, 1e-3);
    EXPECT_NEAR(brt->Size().y, 1920, 1e-3);
    EXPECT_NEAR(rt->Size().x, 1080, 1e-3);
    EXPECT_NEAR(rt->Size().y, 150, 1e-3);
}

}  // namespace
