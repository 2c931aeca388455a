/*
 * Checks the SDL audio device without needing sound hardware: each test names a driver through the
 * environment, opens a device of its own and plays generated sounds on it. The checks read only
 * what the device reports, such as voice ids, whether a voice is playing and the length a clip
 * would last at a pitch. A voice id of 0 stands for a refused play throughout. The driver has to
 * be chosen before Open, since SDL looks at the variable when its audio starts.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "art/SoundArt.h"
#include "engine/Log.h"
#include "engine/sdl/SdlAudioDevice.h"

namespace {

// Wraps generated samples as the mono clip the device takes. The samples are copied, so the clip
// does not depend on the sound it was made from.
engine::ui::AudioClip ClipOf(const art::Sound& sound, const std::string& name) {
    auto clip = std::make_shared<engine::ui::AudioClipData>();
    clip->name = name;
    clip->sampleRate = sound.sampleRate;
    clip->channels = 1;
    clip->samples = sound.samples;
    return clip;
}

// Tests set the driver themselves; each opens and closes its own device.
class AudioTest : public ::testing::Test {
protected:
    // The last argument overwrites an earlier value, so a driver left in the process by another
    // test does not carry over.
    void UseDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
};

TEST_F(AudioTest, DeviceThatCannotOpenStaysSilentAndRefusesEveryPlay) {
    UseDriver("no-such-driver");
    engine::LogCapture log;
    engine::sdl::SdlAudioDevice device;
    EXPECT_FALSE(device.Open());
    EXPECT_TRUE(device.IsSilent());
    EXPECT_EQ(log.Count("runs silent"), 1);
    engine::ui::AudioClip clip = ClipOf(art::SoundArt::Click(), "click");
    engine::ui::VoiceId voice = device.Play(clip, 1, 1, false);
    EXPECT_EQ(voice, 0u);
    device.PlayOneShot(clip, 1, 1);
    // The calls from here on use the refused id 0 and must do nothing, so callers need not check
    // whether sound is available.
    device.SetVolume(voice, 0.5f);
    device.SetPitch(voice, 2);
    device.Stop(voice);
    EXPECT_FALSE(device.IsPlaying(voice));
    EXPECT_EQ(device.PlayedLength(clip, 1), 0);
}

// The intro's music of 5 s played at pitch 1.25 lasts the 4 s of its animation.
TEST_F(AudioTest, PitchShortensThePlayedSound) {
    UseDriver("dummy");
    engine::sdl::SdlAudioDevice device;
    ASSERT_TRUE(device.Open());
    engine::ui::AudioClip music = ClipOf(art::SoundArt::IntroMusic(5.0), "intro");
    EXPECT_NEAR(device.PlayedLength(music, 1.0f), 5.0, 0.01);
    EXPECT_NEAR(device.PlayedLength(music, 1.25f), 4.0, 0.01);
    EXPECT_NEAR(device.PlayedLength(music, 0.5f), 10.0, 0.02);
}

TEST_F(AudioTest, VoicePlaysUntilStoppedAndOneShotsDoNotDisturbIt) {
    UseDriver("dummy");
    engine::sdl::SdlAudioDevice device;
    // Four channels are just enough for the voice and the three clicks below, so no click has a
    // reason to take the voice's channel.
    ASSERT_TRUE(device.Open(4));
    engine::ui::AudioClip music = ClipOf(art::SoundArt::IntroMusic(5.0), "intro");
    engine::ui::AudioClip click = ClipOf(art::SoundArt::Click(), "click");
    engine::ui::VoiceId voice = device.Play(music, 0.8f, 1.25f, true);
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(device.IsPlaying(voice));
    for (int i = 0; i < 3; ++i) device.PlayOneShot(click, 1, 1);
    EXPECT_TRUE(device.IsPlaying(voice));
    device.SetPitch(voice, 1.0f);
    EXPECT_TRUE(device.IsPlaying(voice)) << "a pitch change restarts the voice on its own channel";
    device.Stop(voice);
    EXPECT_FALSE(device.IsPlaying(voice));
    // All four channels are free again or busy with short clicks; a new voice gets its own id.
    engine::ui::VoiceId next = device.Play(music, 1, 1, false);
    EXPECT_NE(next, voice);
}

TEST_F(AudioTest, EmptyOrMalformedClipsAreRefused) {
    UseDriver("dummy");
    engine::sdl::SdlAudioDevice device;
    ASSERT_TRUE(device.Open());
    EXPECT_EQ(device.Play(nullptr, 1, 1, false), 0u);
    auto empty = std::make_shared<engine::ui::AudioClipData>();
    EXPECT_EQ(device.Play(empty, 1, 1, false), 0u);
    auto odd = std::make_shared<engine::ui::AudioClipData>();
    odd->channels = 6;
    // 600 samples are 100 whole frames of six channels, so the channel count is what gets this
    // clip refused, not a broken length.
    odd->samples.assign(600, 100);
    EXPECT_EQ(device.Play(odd, 1, 1, false), 0u);
}

}  // namespace
