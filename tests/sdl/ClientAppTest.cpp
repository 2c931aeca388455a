// The client's scenes run headless on a manual clock, and the hokm-client
// program itself, in a window (offscreen driver) and headless.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "scenes/ClientScenes.h"
#include "art/ArtLibrary.h"
#include "engine/ChildProcess.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/ui/AudioDevice.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiRenderer.h"
#include "ui/load_scene.h"

namespace {

class IntroScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::SetSize(540, 960);
        device.now = [this] { return clock.Now(); };
        engine::AudioDevice::Install(&device);
        client::ClientScenes::Register(scenes, art);
        scenes.LoadScene(client::ClientScenes::kIntro);
    }
    void TearDown() override { engine::AudioDevice::Install(nullptr); }
    void RunUntil(double seconds) {
        while (clock.Now() + 1e-9 < seconds) {
            clock.Advance(1.0 / 60);
            loop.RunFrame();
        }
    }
    std::string Active() { return scenes.ActiveScene().Name(); }

    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};
    engine::RecordingAudioDevice device;
    engine::TextureStore textures;
    art::ArtLibrary art{textures};
};

TEST_F(IntroScene, MusicIsPitchedToTheAnimationAndTheLoadingSceneWaitsForItsEnd) {
    engine::LogCapture log;
    RunUntil(0.1);
    ASSERT_EQ(Active(), "intro");
    ASSERT_FALSE(device.calls.empty());
    const engine::RecordingAudioDevice::Call play = device.calls.front();
    EXPECT_EQ(play.what, "play");
    EXPECT_EQ(play.clip, "intro");
    EXPECT_FLOAT_EQ(play.pitch, 1.25f) << "5 s of music over 4 s of animation";
    EXPECT_TRUE(log.Contains("Audio synced. Animation Length: 4 | Audio Length: 5 | Pitch: 1.25"));

    // The loading scene is built in the background long before the end, but held back.
    RunUntil(3.9);
    EXPECT_EQ(Active(), "intro");
    engine::SceneObject* loader = scenes.FindObject("SceneLoader");
    ASSERT_NE(loader, nullptr);
    const std::shared_ptr<engine::SceneLoad>& load = loader->GetComponent<ui::load_scene>()->PendingLoad();
    ASSERT_NE(load, nullptr);
    EXPECT_FLOAT_EQ(load->progress, 0.9f) << "built and waiting for its release";
    EXPECT_FALSE(load->allowActivation);
    RunUntil(4.1);
    EXPECT_EQ(Active(), "loading");
    EXPECT_FALSE(device.IsPlaying(play.voice)) << "the music ended with the animation";
}

TEST_F(IntroScene, TimeScaleZeroHoldsTheIntro) {
    RunUntil(1.0);
    loop.SetTimeScale(0);
    RunUntil(8.0);
    EXPECT_EQ(Active(), "intro");
    loop.SetTimeScale(1);
    RunUntil(11.2);
    EXPECT_EQ(Active(), "loading");
}

TEST_F(IntroScene, ScenesDrawPersianTextAndTheirArt) {
    RunUntil(3.5);
    engine::DrawList list;
    engine::UiRenderer::Build(scenes, list);
    bool title = false, subtitle = false;
    int textured = 0;
    for (const engine::DrawCommand& c : list.commands) {
        title = title || (c.kind == engine::DrawKind::Text && c.text == "حکم" && c.rightToLeft);
        subtitle = subtitle || (c.kind == engine::DrawKind::Text && c.text == "بازی آنلاین حکم");
        textured += c.kind == engine::DrawKind::Mesh && c.texture != 0 ? 1 : 0;
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(subtitle);
    EXPECT_GE(textured, 5) << "the suit pattern and four aces";
}

// Runs hokm-client with the arguments and extra environment; its exit code,
// or -2 when it did not end within the time limit.
int RunClient(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
              std::string& errorOutput) {
    engine::ChildProcess child;
    engine::ChildProcess::Options options;
    options.program = HOKM_CLIENT_PROGRAM;
    options.arguments = args;
    options.environment = env;
    std::string error;
    if (!child.Start(options, error)) {
        errorOutput = error;
        return -3;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (child.Running() && std::chrono::steady_clock::now() < deadline) {
        child.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child.Poll();
    if (child.Running()) {
        child.Kill();
        return -2;
    }
    errorOutput = child.ErrorOutput();
    return child.ExitCode();
}

class ClientProgram : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("hokm-client-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(ClientProgram, SavesTheLastOfItsFramesAsPng) {
    const std::string shot = (dir / "intro.png").string();
    std::string log;
    int code = RunClient({"--frames", "20", "--screenshot", shot, "--data-dir", (dir / "data").string()},
                         {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}}, log);
    ASSERT_EQ(code, 0) << log;
    EXPECT_NE(log.find("stopped after 20 frames in scene intro"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
    SDL_Surface* image = IMG_Load(shot.c_str());
    ASSERT_NE(image, nullptr) << IMG_GetError();
    EXPECT_EQ(image->w, 540);
    EXPECT_EQ(image->h, 960);
    SDL_FreeSurface(image);
}

// Headless makes no SDL call: it runs where no video or audio driver exists.
TEST_F(ClientProgram, HeadlessRunsWithoutAnyVideoOrAudioDriver) {
    std::string log;
    int code = RunClient({"--headless", "--frames", "10", "--data-dir", (dir / "data").string()},
                         {{"SDL_VIDEODRIVER", "no-such-driver"}, {"SDL_AUDIODRIVER", "no-such-driver"}}, log);
    ASSERT_EQ(code, 0) << log;
    EXPECT_NE(log.find("headless"), std::string::npos);
    EXPECT_EQ(log.find("[Window]"), std::string::npos);
    EXPECT_NE(log.find("Audio synced."), std::string::npos) << "the intro runs headless too";
}

TEST_F(ClientProgram, WindowThatCannotOpenEndsWithAReason) {
    std::string log;
    int code = RunClient({"--frames", "5", "--data-dir", (dir / "data").string()},
                         {{"SDL_VIDEODRIVER", "no-such-driver"}}, log);
    EXPECT_EQ(code, 1);
    EXPECT_NE(log.find("try --headless"), std::string::npos) << log;
}

TEST_F(ClientProgram, SilentWhenNoSoundDeviceOpens) {
    std::string log;
    int code = RunClient({"--frames", "5", "--data-dir", (dir / "data").string()},
                         {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "no-such-driver"}}, log);
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("runs silent"), std::string::npos) << log;
}

TEST_F(ClientProgram, BadFlagIsRefused) {
    std::string log;
    EXPECT_EQ(RunClient({"--frames", "many"}, {}, log), 2);
}

}  // namespace
