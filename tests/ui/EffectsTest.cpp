// Gradient image, scrolling background, intro sound and scene hand-off.
#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/ui/Animator.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiRenderer.h"
#include "ui/InfiniteUIImageScroll.h"
#include "ui/UIGradientImage.h"
#include "ui/intro_sound.h"
#include "ui/load_scene.h"
#include "ui/test.h"

namespace {

using engine::ui::Color32;
using engine::ui::UIVertex;

// Members are built in the order declared, since the loop takes the clock and the scene manager
// takes the loop. They are destroyed in reverse, so each one outlives whatever refers to it.
class EffectsTest : public ::testing::Test {
protected:
    engine::LogCapture logs;
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};
    // The clock moves before the frame runs, so that frame already sees the new time. The default
    // of 0.25 is exact in binary, so repeated steps add up without rounding error.
    void Frame(double seconds = 0.25) {
        clock.Advance(seconds);
        loop.RunFrame();
    }
    ui::UIGradientImage* Gradient() {
        return scenes.ActiveScene().CreateObject("gradient")->AddComponent<ui::UIGradientImage>();
    }
};

// A w × h rectangle as two triangles, all vertices white.
std::vector<UIVertex> Quad(float w, float h, Color32 colour = {}) {
    // One corner sits at the origin, so each vertex has x of 0 or w and y of 0 or h, and tests can
    // tell corners apart by comparing with 0.
    std::vector<UIVertex> v;
    engine::ui::AddQuad(v, {0, 0, w, h}, {0, 0, 1, 1}, colour);
    return v;
}

// Compares exact bytes with no tolerance, so a channel rounded the wrong way by one fails the
// test.
bool Same(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The mode is left unset, so this also pins vertical as the default, with colorA at the bottom.
TEST_F(EffectsTest, VerticalGradientRedBottomBlueTop) {
    auto* g = Gradient();
    g->colorA = {1, 0, 0, 1};
    g->colorB = {0, 0, 1, 1};
    std::vector<UIVertex> v = Quad(200, 50);
    g->ModifyMesh(v);
    // Two triangles that share no vertices give six entries, so the corners on the diagonal appear
    // twice and both copies must get the same colour.
    ASSERT_EQ(v.size(), 6u);
    for (const UIVertex& vertex : v) {
        Color32 expected = vertex.position.y == 0 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255};
        EXPECT_TRUE(Same(vertex.color, expected)) << vertex.position.x << "," << vertex.position.y;
    }
}

TEST_F(EffectsTest, FourCornersGiveEachCornerItsColourAndTheMiddleTheAverage) {
    auto* g = Gradient();
    g->mode = ui::GradientMode::FourCorners;
    g->bottomLeft = {1, 0, 0, 1};
    g->bottomRight = {0, 1, 0, 1};
    g->topLeft = {0, 0, 1, 1};
    g->topRight = {1, 1, 1, 0};
    // A 2 × 2 subdivided rectangle: its centre vertex is (1, 1).
    std::vector<UIVertex> v;
    for (int x = 0; x < 2; ++x) {
        // Each of the four quads covers one unit cell, but the colours must be spread over the
        // bounds of the whole mesh. Were each quad coloured by itself, the shared centre would get
        // a different corner colour from each one.
        for (int y = 0; y < 2; ++y) engine::ui::AddQuad(v, {float(x), float(y), 1, 1}, {0, 0, 1, 1}, {});
    }
    g->ModifyMesh(v);
    for (const UIVertex& vertex : v) {
        // At the centre each colour channel averages two ones and two zeros: 0.5 * 255 = 127.5,
        // which rounds to 128. Alpha averages 1, 1, 1 and 0: 0.75 * 255 = 191.25, which rounds to
        // 191. Edge midpoints such as (1, 0) are skipped.
        Color32 expected{};
        float x = vertex.position.x, y = vertex.position.y;
        if (x == 0 && y == 0) expected = {255, 0, 0, 255};
        else if (x == 2 && y == 0) expected = {0, 255, 0, 255};
        else if (x == 0 && y == 2) expected = {0, 0, 255, 255};
        else if (x == 2 && y == 2) expected = {255, 255, 255, 0};
        else if (x == 1 && y == 1) expected = {128, 128, 128, 191};  // 0.5, 0.5, 0.5, 0.75
        else continue;
        EXPECT_TRUE(Same(vertex.color, expected))
            << x << "," << y << " got " << int(vertex.color.r) << " " << int(vertex.color.g) << " "
            << int(vertex.color.b) << " " << int(vertex.color.a);
    }
}

// The expected byte is the vertex's own byte times the gradient factor, rounded and kept within 0
// to 255.
struct ChannelCase {
    const char* name;
    uint8_t own;
    float gradient;
    uint8_t expected;
};

// Printed by name: the raw bytes of the case would change with every build.
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }

class GradientChannelTest : public EffectsTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(GradientChannelTest, MultipliesAndRoundsHalvesToEven) {
    const ChannelCase& c = GetParam();
    auto* g = Gradient();
    g->mode = ui::GradientMode::Horizontal;
    // Equal end colours give every vertex the same factor wherever it lies, so looking at vertex 0
    // is enough and only the rounding of red is under test.
    g->colorA = g->colorB = {c.gradient, 1, 1, 1};
    std::vector<UIVertex> v = Quad(10, 10, {c.own, 255, 255, 255});
    g->ModifyMesh(v);
    EXPECT_EQ(int(v[0].color.r), int(c.expected));
    EXPECT_EQ(int(v[0].color.g), 255) << "white leaves a channel unchanged";
}

// The two half cases must go opposite ways: 127.5 goes up to 128 and 126.5 goes down to 126, both
// even. The last two leave the byte range, 200 * 3 = 600 stopping at 255 and 200 * -1 at 0.
INSTANTIATE_TEST_SUITE_P(Cases, GradientChannelTest,
                         ::testing::Values(ChannelCase{"half_of_128", 128, 0.5f, 64},
                                           ChannelCase{"half_up_to_even", 255, 0.5f, 128},          // 127.5
                                           ChannelCase{"half_down_to_even", 255, 126.5f / 255.0f, 126},  // 126.5
                                           ChannelCase{"clamped", 200, 3.0f, 255},
                                           ChannelCase{"negative", 200, -1.0f, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no width, a vertex's place across the mesh would be zero divided by zero. The expected
// result is the colour of position 0, which is colorA.
TEST_F(EffectsTest, DegenerateWidthGivesEveryVertexTheStartColour) {
    auto* g = Gradient();
    g->mode = ui::GradientMode::Horizontal;
    g->colorA = {1, 0, 0, 1};
    g->colorB = {0, 0, 1, 1};
    std::vector<UIVertex> v = Quad(0, 40);
    g->ModifyMesh(v);
    for (const UIVertex& vertex : v) EXPECT_TRUE(Same(vertex.color, {255, 0, 0, 255}));
}

TEST_F(EffectsTest, DisabledEffectAndWhiteGradientLeaveTheMesh) {
    auto* g = Gradient();
    std::vector<UIVertex> v = Quad(10, 10, {10, 20, 30, 40});
    // The colours are still the defaults here, so this first call shows that a new component
    // multiplies by white and changes nothing.
    g->ModifyMesh(v);
    EXPECT_TRUE(Same(v[2].color, {10, 20, 30, 40}));
    g->colorA = {0, 0, 0, 0};
    g->SetEnabled(false);
    g->ModifyMesh(v);
    EXPECT_TRUE(Same(v[2].color, {10, 20, 30, 40}));
    // An empty mesh has no vertex to take bounds from, so the enabled effect must cope with it and
    // add nothing.
    std::vector<UIVertex> none;
    g->SetEnabled(true);
    g->ModifyMesh(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(EffectsTest, RendererAppliesTheGradientToTheImage) {
    engine::ui::Screen::SetSize(1080, 1920);
    engine::SceneObject* canvas = scenes.ActiveScene().CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    engine::SceneObject* bar = canvas->CreateChild("bar");
    bar->AddComponent<engine::ui::RectTransform>();
    bar->AddComponent<engine::ui::Image>()->color = {1, 1, 1, 0.5f};
    auto* g = bar->AddComponent<ui::UIGradientImage>();
    g->colorA = {1, 0, 0, 1};
    g->colorB = {0, 0, 1, 1};
    engine::ui::DrawList list;
    engine::ui::UiRenderer::Build(scenes, list);
    // Only the bar carries an Image; the canvas object itself draws nothing, hence one command.
    ASSERT_EQ(list.commands.size(), 1u);
    // Vertex 0 is the bottom-left corner: red, with the image's own half alpha.
    EXPECT_TRUE(Same(list.commands[0].vertices[0].color, {255, 0, 0, 128}));
    // Vertex 1 lies on the top edge, so it is blue. The alpha is the image's 0.5 times the
    // gradient's 1: 127.5, rounded to 128.
    EXPECT_TRUE(Same(list.commands[0].vertices[1].color, {0, 0, 255, 128}));
}

TEST_F(EffectsTest, ScrollMovesOneTextureWidthInTwoSeconds) {
    engine::SceneObject* o = scenes.ActiveScene().CreateObject("bg");
    o->AddComponent<engine::ui::RectTransform>();
    auto* image = o->AddComponent<engine::ui::Image>();
    image->repeat = true;
    image->uvRect = {0.25f, 0, 1, 1};
    auto* scroll = o->AddComponent<ui::InfiniteUIImageScroll>();
    // The sums below rest on this default: 0.5 per second * 0.25 s = 0.125 per frame, so eight
    // frames move the offset by exactly 1, from 0.25 to 1.25.
    ASSERT_FLOAT_EQ(scroll->speed, 0.5f);
    for (int i = 0; i < 8; ++i) Frame(0.25);
    EXPECT_FLOAT_EQ(image->uvRect.x, 1.25f);
    for (int i = 0; i < 8; ++i) Frame(0.25);
    EXPECT_FLOAT_EQ(image->uvRect.x, 2.25f) << "never wrapped";
}

// An intro controller with one 4 s state on layer 0.
std::shared_ptr<engine::ui::AnimatorController> IntroController(float seconds) {
    // The first state lasts as long as the caller asks and is the one the animator starts in; the
    // second exists so that firing "mode" has somewhere to go.
    auto c = std::make_shared<engine::ui::AnimatorController>();
    c->parameters = {{"mode", engine::ui::AnimatorParameterType::Trigger, 0}};
    engine::ui::AnimatorLayer layer;
    layer.states = {engine::ui::AnimatorState{"Intro", {"intro", seconds, false, nullptr, {}}, 1},
                    engine::ui::AnimatorState{"Other", {"other", 1, false, nullptr, {}}, 1}};
    layer.transitions.push_back(
        {"Intro", "Other", {engine::ui::AnimatorCondition{"mode", engine::ui::ConditionMode::Trigger, 0}}, false, 1});
    // The layer is copied here, so its states and transitions must be complete before this line.
    c->layers.push_back(layer);
    return c;
}

// The device is installed as a plain pointer to a member of this fixture. TearDown clears it
// before the fixture is destroyed; otherwise the pointer would outlive the device.
class IntroSoundTest : public EffectsTest {
protected:
    engine::ui::RecordingAudioDevice device;
    void SetUp() override { engine::ui::AudioDevice::Install(&device); }
    void TearDown() override { engine::ui::AudioDevice::Install(nullptr); }

    // Builds the intro object inactive, lets `edit` change it, then activates it.
    ui::intro_sound* Intro(float animationSeconds, double musicSeconds, std::function<void(ui::intro_sound&)> edit = {}) {
        engine::SceneObject* o = scenes.ActiveScene().CreateObject("intro");
        // Inactive while it is put together, so that no component starts with its clip or animator
        // still unset.
        o->SetActive(false);
        auto* animator = o->AddComponent<engine::ui::Animator>();
        animator->controller = IntroController(animationSeconds);
        auto* source = o->AddComponent<engine::ui::AudioSource>();
        // Zero seconds means no clip at all, which is how a case asks for the missing-clip path.
        if (musicSeconds > 0) source->clip = engine::ui::MakeToneClip("intro", musicSeconds, 0);
        auto* intro = o->AddComponent<ui::intro_sound>();
        intro->targetAnimator = animator;
        // Runs after the normal wiring and before activation, so an edit can undo any part of it
        // and the component starts with the result.
        if (edit) edit(*intro);
        o->SetActive(true);
        return intro;
    }
};

// The pitch is music length over animation length: 5 / 4 = 1.25, so five seconds of music finish
// in four.
TEST_F(IntroSoundTest, MusicIsPitchedToEndWithTheAnimation) {
    Intro(4.0f, 5.0);
    Frame();
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].what, "play");
    EXPECT_FLOAT_EQ(device.calls[0].pitch, 1.25f);
    EXPECT_TRUE(logs.Contains("Audio synced. Animation Length: 4 | Audio Length: 5 | Pitch: 1.25")) << logs.Joined();
}

// A missing animator or clip prevents playback, whereas a length that can't be used only prevents
// the pitch change, so the music still plays at 1.
struct IntroFaultCase {
    const char* name;
    bool withAnimator;
    double musicSeconds;
    bool emptyController;
    const char* logged;
    bool plays;
};

// Printed by name: the raw bytes of the case would change with every build.
void PrintTo(const IntroFaultCase& c, std::ostream* os) { *os << c.name; }

class IntroFaultTest : public IntroSoundTest, public ::testing::WithParamInterface<IntroFaultCase> {};

TEST_P(IntroFaultTest, LogsTheMissingPieceAndPlaysOnlyWhenItCan) {
    const IntroFaultCase& c = GetParam();
    Intro(4.0f, c.musicSeconds, [&c](ui::intro_sound& intro) {
        if (!c.withAnimator) intro.targetAnimator = nullptr;
        // This replaces the controller with one that has no layers. It goes through
        // targetAnimator, so a case must not combine an empty controller with no animator.
        if (c.emptyController) intro.targetAnimator->controller = std::make_shared<engine::ui::AnimatorController>();
    });
    Frame();
    EXPECT_TRUE(logs.Contains(c.logged)) << logs.Joined();
    EXPECT_EQ(!device.calls.empty(), c.plays);
    if (c.plays) {
        EXPECT_FLOAT_EQ(device.calls[0].pitch, 1.0f) << "pitch left as it was";
    }
}

// The 0.00001 s in the last case is above zero, so a clip is assigned, yet it is too short for one
// sample: at 44100 samples per second it would be 0.44 of one.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntroFaultTest,
    ::testing::Values(IntroFaultCase{"no_animator", false, 5.0, false, "target animation controller is not assigned", false},
                      IntroFaultCase{"no_clip", true, 0, false, "audio source has no clip", false},
                      IntroFaultCase{"no_animation_clip", true, 5.0, true, "No animation clip was found", true},
                      IntroFaultCase{"music_of_no_samples", true, 0.00001, false, "Animation or audio length is invalid.", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Dividing by a length of zero gives no usable pitch, so it stays at 1 and the music is still
// played once.
TEST_F(IntroSoundTest, ZeroLengthAnimationIsInvalid) {
    Intro(0.0f, 5.0);
    Frame();
    EXPECT_TRUE(logs.Contains("Animation or audio length is invalid.")) << logs.Joined();
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_FLOAT_EQ(device.calls[0].pitch, 1.0f);
}

// The flag holds back only the play call; the pitch is still worked out and logged.
TEST_F(IntroSoundTest, NoPlayWhenNotAskedTo) {
    Intro(4.0f, 5.0, [](ui::intro_sound& intro) { intro.playAudioOnStart = false; });
    Frame();
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(logs.Contains("Pitch: 1.25"));
}

// The scene is registered before any frame runs, because the loader starts its load in its first
// frame. The starting scene has an empty name, which is how the tests see that no switch has
// happened.
class HandOffTest : public EffectsTest {
protected:
    int built = 0;
    ui::load_scene* loader = nullptr;
    void SetUp() override {
        scenes.Register("loading", [this](engine::Scene& s) {
            ++built;
            s.CreateObject("loading-root");
        });
        scenes.SetBackgroundLoadFrames(3);
        loader = scenes.ActiveScene().CreateObject("intro")->AddComponent<ui::load_scene>();
    }
};

TEST_F(HandOffTest, LoadingSceneWaitsForTheRelease) {
    // Ten frames are well past the three a load takes, so progress standing at 0.9 shows it
    // waiting for the release rather than still loading. The new scene has already been built once
    // by then.
    for (int i = 0; i < 10; ++i) Frame();
    ASSERT_NE(loader->PendingLoad(), nullptr);
    EXPECT_FLOAT_EQ(loader->PendingLoad()->progress, 0.9f);
    EXPECT_EQ(scenes.ActiveScene().Name(), "");
    EXPECT_EQ(built, 1);
    // Kept separately because the loader belongs to the scene being left, so the check after the
    // switch must not go through it.
    std::shared_ptr<engine::SceneLoad> load = loader->PendingLoad();
    loader->load_next_scene();
    Frame();
    EXPECT_EQ(scenes.ActiveScene().Name(), "loading");
    EXPECT_TRUE(load->isDone);
}

// The first frame starts the load, the release comes early, the second frame still shows the old
// scene and the third switches, matching the three frames set in SetUp.
TEST_F(HandOffTest, ReleaseBeforeTheLoadEndsSwitchesWhenReady) {
    Frame();
    std::shared_ptr<engine::SceneLoad> load = loader->PendingLoad();
    ASSERT_NE(load, nullptr);
    loader->load_next_scene();
    Frame();
    EXPECT_EQ(scenes.ActiveScene().Name(), "");
    Frame();
    EXPECT_EQ(scenes.ActiveScene().Name(), "loading");
}

TEST_F(HandOffTest, ReleaseWithoutALoadDoesNothing) {
    loader->load_next_scene();  // before its first frame
    // Must be changed before the first frame, when the name is used. No scene is registered under
    // it, so no load is created and the second release has nothing to act on either.
    loader->sceneName = "missing";
    Frame();
    EXPECT_EQ(loader->PendingLoad(), nullptr);
    loader->load_next_scene();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(scenes.ActiveScene().Name(), "");
}

TEST_F(EffectsTest, SetinFiresTheModeTrigger) {
    engine::SceneObject* o = scenes.ActiveScene().CreateObject("anim");
    auto* animator = o->AddComponent<engine::ui::Animator>();
    animator->controller = IntroController(4);
    // Done after the controller is assigned and before the trigger is set, since no frame has run
    // yet to prepare the animator.
    animator->Rebind();
    auto* t = o->AddComponent<ui::test>();
    t->setin();  // no animator: nothing happens
    t->animator = animator;
    t->setin();
    // The trigger stays set until a frame uses it, so it has to be checked before the next one.
    EXPECT_TRUE(animator->IsTriggerSet("mode"));
    // One 0.25 s frame is enough although the first state lasts 4 s, so the transition does not
    // wait for that state to end.
    Frame();
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Other"));
}

}  // namespace
