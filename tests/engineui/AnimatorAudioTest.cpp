// Animation controllers and audio sources on the main loop.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Animator.h"
#include "engine/ui/AudioSource.h"

namespace {

using engine::ui::AnimatorCondition;
using engine::ui::ConditionMode;

// Idle (loops, 1 s) --trigger "deal"--> Fly (0.5 s) --exit--> Rest;
// any state --mode == 2--> Result.
std::shared_ptr<engine::ui::AnimatorController> CardController(std::vector<std::string>* events) {
    // The clip event keeps the events pointer, so the vector must still exist whenever an animator
    // plays this controller.
    auto c = std::make_shared<engine::ui::AnimatorController>();
    c->parameters = {{"deal", engine::ui::AnimatorParameterType::Trigger, 0}, {"mode", engine::ui::AnimatorParameterType::Int, 0}};
    engine::ui::AnimatorLayer layer;
    engine::ui::AnimatorState idle{"Idle", {"idle", 1.0f, true, nullptr, {}}, 1};
    engine::ui::AnimatorState fly{"Fly", {"fly", 0.5f, false, nullptr, {}}, 1};
    // The event time is in seconds, not a fraction of the clip: at 0.2 s the clip is 0.4 through
    // and the event has not fired yet, while at 0.3 s it has.
    fly.clip.events.push_back({0.25f, [events] { events->push_back("half-way"); }});
    engine::ui::AnimatorState rest{"Rest", {"rest", 2.0f, false, nullptr, {}}, 1};
    engine::ui::AnimatorState result{"Result", {"result", 1.0f, false, nullptr, {}}, 1};
    layer.states = {idle, fly, rest, result};
    layer.transitions.push_back({"Idle", "Fly", {AnimatorCondition{"deal", ConditionMode::Trigger, 0}}, false, 1});
    // No conditions and the exit flag set: this transition waits for the clip's end, unlike the
    // other two, which fire as soon as their condition holds.
    layer.transitions.push_back({"Fly", "Rest", {}, true, 1});
    // An empty source name stands for any state.
    layer.transitions.push_back({"", "Result", {AnimatorCondition{"mode", ConditionMode::Equals, 2}}, false, 1});
    c->layers.push_back(layer);
    return c;
}

class AnimatorTest : public uitest::UiFixture {
protected:
    std::vector<std::string> events;
    engine::ui::Animator* animator = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        animator = scenes.ActiveScene().CreateObject("card")->AddComponent<engine::ui::Animator>();
        animator->controller = CardController(&events);
        // Rebind() follows the controller assignment so that the animator is already in Idle
        // before the first frame, which the first test reads straight away.
        animator->Rebind();
    }
};

TEST_F(AnimatorTest, TriggerStartsAStateThatEndsByExitTime) {
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Idle"));
    // 2.5 s over a 1 s looping clip gives 2.5, not 0.5. The tolerance of 0.11 leaves room for one
    // 0.1 s step.
    engine::RunFor(loop, clock, 2.5, 0.1);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Idle"));
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 2.5, 0.11) << "looping time keeps counting";

    animator->SetTrigger("deal");
    // This frame only makes the switch; Fly starts at time zero. The next frame of 0.2 s therefore
    // reads 0.2 / 0.5 = 0.4.
    Frame(0.1);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Fly"));
    EXPECT_FALSE(animator->IsTriggerSet("deal")) << "the transition consumed the trigger";
    EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo(0).length, 0.5f);
    Frame(0.2);
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.4, 1e-4);
    EXPECT_TRUE(events.empty());
    // Brings Fly to 0.3 s and so crosses the event at 0.25 s, which must be reported once.
    Frame(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"half-way"}));
    // 0.3 + 0.2 reaches the clip's full 0.5 s, so the exit transition leads to Rest.
    Frame(0.2);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Rest"));
    ASSERT_EQ(animator->GetCurrentClipInfo(0).size(), 1u);
    EXPECT_FLOAT_EQ(animator->GetCurrentClipInfo(0)[0].length, 2.0f);
}

TEST_F(AnimatorTest, IntegerConditionFromAnyStateAndTimeScaleZero) {
    // Unlike a trigger, an integer is not consumed by the transition. The condition stays true
    // while Result plays, so the any-state transition must not restart the state it is already in.
    animator->SetInteger("mode", 2);
    Frame();
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Result"));
    EXPECT_EQ(animator->GetInteger("mode"), 2);
    Frame(0.25);
    float before = animator->GetCurrentStateInfo(0).normalizedTime;
    // With the scale at zero, three more seconds of frames must not move the animation at all.
    loop.SetTimeScale(0);
    engine::RunFor(loop, clock, 3, 0.1);
    EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo(0).normalizedTime, before);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Result")) << "no transition back to itself";
}

TEST_F(AnimatorTest, UnknownParametersAreIgnored) {
    // Setting an undeclared name must not create it: the later read still gives 0, not 4.
    animator->SetTrigger("nothing");
    animator->SetInteger("nothing", 4);
    EXPECT_EQ(animator->GetInteger("nothing"), 0);
    EXPECT_FALSE(animator->Play("Nowhere"));
    // Plays on layer 0 from the middle of the clip. The new state and its normalized time are
    // visible at once, without a frame in between.
    EXPECT_TRUE(animator->Play("Rest", 0, 0.5f));
    EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo(0).normalizedTime, 0.5f);
}

class AudioSourceTest : public uitest::UiFixture {
protected:
    engine::ui::RecordingAudioDevice device;
    void SetUp() override {
        UiFixture::SetUp();
        // The device takes its time from the loop, so simulated frames age a voice and no test has
        // to wait for real seconds.
        device.now = [this] { return loop.Time().realtime; };
        engine::ui::AudioDevice::Install(&device);
    }
    // The installed device is a member of this fixture, so the global pointer to it is cleared
    // before the fixture goes away.
    void TearDown() override { engine::ui::AudioDevice::Install(nullptr); }
};

TEST_F(AudioSourceTest, PlayUsesVolumeAndPitchAndEndsAfterLengthOverPitch) {
    auto* source = scenes.ActiveScene().CreateObject("music")->AddComponent<engine::ui::AudioSource>();
    source->clip = engine::ui::MakeToneClip("music", 5.0, 440);
    EXPECT_NEAR(source->clip->Length(), 5.0, 1e-6);
    // Volume and pitch are set before Play() and add no device calls of their own; they travel
    // with the single "play" call.
    source->SetVolume(0.5f);
    source->SetPitch(1.25f);
    source->Play();
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].what, "play");
    EXPECT_FLOAT_EQ(device.calls[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(device.calls[0].pitch, 1.25f);
    // 3.9 s is just short of the 5 / 1.25 = 4 s playing time, and the next 0.2 s passes it.
    engine::RunFor(loop, clock, 3.9, 0.1);
    EXPECT_TRUE(source->IsPlaying());
    engine::RunFor(loop, clock, 0.2, 0.1);
    EXPECT_FALSE(source->IsPlaying()) << "5 s of music at pitch 1.25 lasts 4 s";

    // The one-shot's own volume is multiplied by the source's: 0.5 * 0.5 = 0.25.
    source->PlayOneShot(engine::ui::MakeToneClip("click", 0.1, 880), 0.5f);
    EXPECT_EQ(device.calls.back().what, "oneshot");
    EXPECT_FLOAT_EQ(device.calls.back().volume, 0.25f);
}

TEST_F(AudioSourceTest, DisablingStopsTheVoice) {
    auto* source = scenes.ActiveScene().CreateObject("music")->AddComponent<engine::ui::AudioSource>();
    source->clip = engine::ui::MakeToneClip("music", 5.0, 440);
    // Looping keeps the voice from ending by itself, so the stop seen below can come only from the
    // deactivation.
    source->loop = true;
    source->Play();
    // On a playing voice, a pitch change has to reach the device at once as its own call.
    source->SetPitch(2);
    EXPECT_EQ(device.calls.back().what, "pitch");
    source->Object()->SetActive(false);
    EXPECT_EQ(device.calls.back().what, "stop");
    EXPECT_FALSE(source->IsPlaying());
}

}  // namespace
