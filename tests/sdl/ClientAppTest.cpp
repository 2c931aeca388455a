// The client's scenes run headless on a manual clock, and the hokm-client
// program itself, in a window (offscreen driver) and headless.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <thread>

#include "account/BackendClient.h"
#include "app/ClientApp.h"
#include "client/script/ScriptPlayer.h"
#include "engine/Settings.h"
#include "scenes/ClientScenes.h"
#include "art/ArtLibrary.h"
#include "engine/ChildProcess.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/PreferencesStore.h"
#include "engine/SceneManager.h"
#include "engine/ui/AudioDevice.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiRenderer.h"
#include "ui/load_scene.h"

namespace {

// Runs the client's scenes in-process with a recording audio device. The test moves the clock by
// hand, so seconds of animation pass without real waiting.
class IntroScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ui::Screen::SetSize(540, 960);
        // The device stamps its calls with the clock that also drives the loop, so times of music
        // and animation can be compared directly.
        device.now = [this] { return clock.Now(); };
        engine::ui::AudioDevice::Install(&device);
        services.art = &art;
        scenes::ClientScenes::Register(scenes, services);
        scenes.LoadScene(scenes::ClientScenes::kIntro);
    }
    // The device is a member of the fixture and dies with it, so the global pointer to it has to
    // go first.
    void TearDown() override { engine::ui::AudioDevice::Install(nullptr); }
    void RunUntil(double seconds) {
        // Sums of 1/60 carry rounding errors. Without the small tolerance, a clock a hair short of
        // the target would run one frame too many: 0.1 s should be 6 frames, not 7.
        while (clock.Now() + 1e-9 < seconds) {
            clock.Advance(1.0 / 60);
            loop.RunFrame();
        }
    }
    std::string Active() { return scenes.ActiveScene().Name(); }

    // The order of these members matters: the loop refers to the clock, the scenes to the loop and
    // the art to the textures. Each must be built before its user and destroyed after it.
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};
    engine::ui::RecordingAudioDevice device;
    engine::ui::TextureStore textures;
    art::ArtLibrary art{textures};
    scenes::ClientServices services;
};

TEST_F(IntroScene, MusicIsPitchedToTheAnimationAndTheLoadingSceneWaitsForItsEnd) {
    engine::LogCapture log;
    RunUntil(0.1);
    ASSERT_EQ(Active(), "intro");
    ASSERT_FALSE(device.calls.empty());
    // A copy, so that it still holds for the voice check at the end, whatever later frames add to
    // the list.
    const engine::ui::RecordingAudioDevice::Call play = device.calls.front();
    EXPECT_EQ(play.what, "play");
    EXPECT_EQ(play.clip, "intro");
    // The pitch is music length over animation length, 5 / 4 = 1.25. Played that much faster, the
    // 5 s of music last exactly 4 s.
    EXPECT_FLOAT_EQ(play.pitch, 1.25f) << "5 s of music over 4 s of animation";
    EXPECT_TRUE(log.Contains("Audio synced. Animation Length: 4 | Audio Length: 5 | Pitch: 1.25"));

    // The loading scene is built in the background long before the end, but held back.
    RunUntil(3.9);
    EXPECT_EQ(Active(), "intro");
    engine::SceneObject* loader = scenes.FindObject("SceneLoader");
    ASSERT_NE(loader, nullptr);
    const std::shared_ptr<engine::SceneLoad>& load = loader->GetComponent<ui::load_scene>()->PendingLoad();
    ASSERT_NE(load, nullptr);
    // Progress stops at 0.9 while activation is not allowed, so this value together with the flag
    // below tells a held load from one still being built.
    EXPECT_FLOAT_EQ(load->progress, 0.9f) << "built and waiting for its release";
    EXPECT_FALSE(load->allowActivation);
    RunUntil(4.1);
    EXPECT_EQ(Active(), "load");
    EXPECT_FALSE(device.IsPlaying(play.voice)) << "the music ended with the animation";
}

// The intro's music starts on its first frame and plays in real time; the
// animation runs on frame deltas. A slow scene build or a slow first drawn
// frame must not be passed on to the animation, or it runs ahead of the music
// and the hand-over cuts the music off.
TEST_F(IntroScene, MusicAndAnimationEndTogetherAfterASlowBuildAndFirstFrame) {
    // The cases cover no delay, a slow build alone, and both together. The 0.2 s first frame lies
    // under the 0.25 s delta cap set below, so the cap alone would pass it on in full; the delays
    // of 0.35, 0.6 and 1.5 s lie above it.
    struct Case {
        double build, firstRender;  // seconds the clock moves on inside them
    } cases[] = {{0, 0}, {0.35, 0}, {0.35, 0.2}, {1.5, 0.6}};
    for (const Case& c : cases) {
        // A loop and scenes of its own for each case, on a clock of its own.
        engine::ManualClock time;
        // Drops the calls of the case before, since the check below takes the first call as this
        // case's music.
        device.calls.clear();
        device.now = [&time] { return time.Now(); };
        engine::MainLoop frames{time};
        frames.SetMaxDeltaTime(0.25);
        engine::SceneManager manager{frames};
        scenes::ClientScenes::Register(manager, services);
        // Registered after the client's own scenes, under the same name, so that the intro is
        // built by this wrapper. It builds the real scene and then moves the clock, which makes
        // the build itself seem to take that long.
        manager.Register(scenes::ClientScenes::kIntro, [this, c, &time](engine::Scene& s) {
            scenes::ClientScenes::BuildIntro(s, art);
            time.Advance(c.build);
        });
        auto active = [&manager] { return manager.ActiveScene().Name(); };
        bool rendered = false;
        // Moves the clock inside the first render with the intro active, and only there: the flag
        // is set right after the check, so later frames cost nothing extra.
        frames.AddHandler(engine::FramePhase::Render, [&] {
            if (!rendered && active() == "intro") time.Advance(c.firstRender);
            rendered = rendered || active() == "intro";
        });
        manager.LoadScene(scenes::ClientScenes::kIntro);
        // The 10 s limit turns a hand-over that never comes into a failed assertion instead of an
        // endless loop.
        while (active() != "load" && time.Now() < 10) {
            time.Advance(1.0 / 60);
            frames.RunFrame();
        }
        double animationEnd = time.Now();
        ASSERT_EQ(active(), "load");
        ASSERT_FALSE(device.calls.empty());
        const engine::ui::RecordingAudioDevice::Call& play = device.calls.front();
        ASSERT_EQ(play.what, "play");
        // Counts from the moment play was called: music started at 0.5 s with pitch 1.25 would end
        // at 0.5 + 5 / 1.25 = 4.5 s.
        double musicEnd = play.time + scenes::ClientScenes::kMusicSeconds / play.pitch;
        // The scene can change only on a frame, so the two ends may lie up to one frame apart; the
        // extra millisecond is for rounding.
        EXPECT_NEAR(animationEnd, musicEnd, 1.0 / 60 + 1e-3)
            << "build " << c.build << " s, first frame " << c.firstRender << " s";
    }
    // The lambda set in the loop refers to a clock that no longer exists here, so the device goes
    // back to the fixture's clock.
    device.now = [this] { return clock.Now(); };
}

TEST_F(IntroScene, TimeScaleZeroHoldsTheIntro) {
    RunUntil(1.0);
    loop.SetTimeScale(0);
    RunUntil(8.0);
    EXPECT_EQ(Active(), "intro");
    loop.SetTimeScale(1);
    // One second ran before the hold and none of the 7 s during it. The remaining 3 s start at 8 s
    // and end near 11 s, and 0.2 s is left for frame steps.
    RunUntil(11.2);
    EXPECT_EQ(Active(), "load");
}

TEST_F(IntroScene, ScenesDrawPersianTextAndTheirArt) {
    // Late in the 4 s intro but before the hand-over, so its texts and pictures are still there to
    // be drawn.
    RunUntil(3.5);
    engine::ui::DrawList list;
    engine::ui::UiRenderer::Build(scenes, list);
    bool title = false, subtitle = false;
    int textured = 0;
    for (const engine::ui::DrawCommand& c : list.commands) {
        title = title || (c.kind == engine::ui::DrawKind::Text && c.text == "حکم" && c.rightToLeft);
        subtitle = subtitle || (c.kind == engine::ui::DrawKind::Text && c.text == "بازی آنلاین حکم");
        textured += c.kind == engine::ui::DrawKind::Mesh && c.texture != 0 ? 1 : 0;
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
    // A program that cannot be started gives -3, with the reason in errorOutput, so it is not
    // mistaken for one that ran too long.
    if (!child.Start(options, error)) {
        errorOutput = error;
        return -3;
    }
    // Real time on a steady clock, which changes to the system time cannot shorten or stretch.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (child.Running() && std::chrono::steady_clock::now() < deadline) {
        child.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more poll after the loop, so that a child that ended during the last sleep is not taken
    // for a hanging one.
    child.Poll();
    // On this path errorOutput keeps what the caller passed in; the child's output is handed over
    // only when it has ended.
    if (child.Running()) {
        child.Kill();
        return -2;
    }
    errorOutput = child.ErrorOutput();
    return child.ExitCode();
}

// Gives each test a folder of its own for scripts, screenshots and the program's data.
class ClientProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests running side by side out of each other's
        // files. Clearing the path first removes what an earlier process with the same id may have
        // left.
        dir = std::filesystem::temp_directory_path() /
              ("hokm-client-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

// The real app, in-process and headless, on a fixed step: a script on the
// intro and the loading scene passes; one whose step cannot complete fails
// with that step's line and code 2.
class ClientAppScript : public ClientProgram {
protected:
    // Writes the script to a file, runs the app on it and returns the exit code. The failure line,
    // the last scene and the frame count are read before Close, and the app itself is gone when
    // this returns.
    int RunScript(const std::string& script, std::string& failure, std::string& endScene) {
        std::ofstream(dir / "steps.script") << script;
        engine::Settings settings;
        app::ClientApp::DefineSettings(settings);
        std::string error;
        for (auto [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"headless", "true"},
                 {"fixed_step", "0.02"},
                 {"frame_rate", "0"},
                 {"data_dir", (dir / "data").string()},
                 {"script", (dir / "steps.script").string()}})
            EXPECT_TRUE(settings.Set(key, value, error)) << error;
        app::ClientApp app(settings);
        // When Start refuses, Run is skipped and the code comes from the app, so no frame is
        // counted.
        int code = app.Start() ? app.Run() : app.ExitCode();
        failure = app.Script() ? app.Script()->FailureLine() : "";
        endScene = app.Scenes().ActiveScene().Name();
        frames = app.Loop().Time().frameCount;
        // The global pointers are checked on both sides of Close: set while the app lives, null
        // afterwards, so that nothing left over reaches into a destroyed app.
        EXPECT_NE(app.Services().http, nullptr);
        EXPECT_EQ(engine::PreferencesStore::Current(), app.Services().prefs);
        EXPECT_NE(account::BackendClient::Current(), nullptr);
        app.Close();
        EXPECT_EQ(engine::PreferencesStore::Current(), nullptr) << "removed when the app closes";
        EXPECT_EQ(account::BackendClient::Current(), nullptr) << "it points at the closed app's HTTP client";
        return code;
    }
    // Frames the last RunScript ran, kept here because the app that counted them is destroyed
    // inside it.
    uint64_t frames = 0;
};

TEST_F(ClientAppScript, AScriptOnTheIntroAndTheLoadingScenePasses) {
    std::string failure, scene;
    // The number after a scene's name is the longest wait in seconds. The intro needs 4 s, so 6
    // leaves room for the hand-over.
    int code = RunScript(
        "# the intro, then the scene it hands over to\n"
        "wait-scene intro 1\n"
        "expect-text Subtitle \"بازی آنلاین حکم\"\n"
        "wait-scene load 6\n"
        "expect-text Status در حال بارگذاری…\n"
        "wait 1\n",
        failure, scene);
    EXPECT_EQ(code, 0) << failure;
    EXPECT_EQ(scene, "load");
    // The intro lasts 4 s: at 0.02 s a frame the hand-over comes near frame 200.
    EXPECT_GE(frames, 240u);
    // About 200 frames to the hand-over and 1 s / 0.02 = 50 for the last wait make roughly 250;
    // the bounds allow a few frames for the steps between.
    EXPECT_LE(frames, 265u);
}

TEST_F(ClientAppScript, AStepThatCannotCompleteEndsTheAppWithCodeTwo) {
    std::string failure, scene;
    // Nothing on the loading scene answers to this name, so the second step runs into its 30 s
    // limit. It gives no limit of its own.
    int code = RunScript("wait-scene load 6\ntap CreateNewGuestAccountAndRestart\nwait 100\n", failure, scene);
    EXPECT_EQ(code, 2);
    EXPECT_NE(failure.find("steps.script:2 \"tap CreateNewGuestAccountAndRestart\" did not complete in 30 s: waited "
                           "for a control with the operation or an object named \"CreateNewGuestAccountAndRestart\""),
              std::string::npos)
        << failure;
    // Up to 250 frames (5 s) to reach the loading scene, 30 / 0.02 = 1500 for the failing step and
    // 5 to spare. The 100 s wait would add 5000 more and break the bound.
    EXPECT_LE(frames, 250u + 30 / 0.02 + 5) << "the wait after the failed step never ran";
}

TEST_F(ClientAppScript, AnUnreadableScriptIsRefusedBeforeTheFirstFrame) {
    std::string failure, scene;
    // The first line is a valid step, yet it must not run either: the unknown word in the second
    // refuses the whole script.
    EXPECT_EQ(RunScript("wait-scene intro\nwobble 3\n", failure, scene), 2);
    EXPECT_EQ(frames, 0u);
}

TEST_F(ClientProgram, SavesTheLastOfItsFramesAsPng) {
    const std::string shot = (dir / "intro.png").string();
    std::string log;
    // The offscreen and dummy drivers let the windowed program run on a machine without display or
    // sound card.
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
    // The same missing video driver as in the headless test, but without the flag. Here it ends
    // the program with code 1, and the message has to name the way out.
    int code = RunClient({"--frames", "5", "--data-dir", (dir / "data").string()},
                         {{"SDL_VIDEODRIVER", "no-such-driver"}}, log);
    EXPECT_EQ(code, 1);
    EXPECT_NE(log.find("try --headless"), std::string::npos) << log;
}

TEST_F(ClientProgram, SilentWhenNoSoundDeviceOpens) {
    std::string log;
    int code = RunClient({"--frames", "5", "--data-dir", (dir / "data").string()},
                         {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "no-such-driver"}}, log);
    // Unlike a missing window, missing sound is no reason to stop: the exit code stays 0 and the
    // log tells of the silence.
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("runs silent"), std::string::npos) << log;
}

TEST_F(ClientProgram, AScriptStepThatCannotCompleteEndsTheProgramWithCodeTwoAndOneLine) {
    // The limit of 1.5 s ends well inside the 4 s intro, which is why the message below can name
    // "intro" as the active scene.
    std::ofstream(dir / "steps.script") << "wait-scene intro\nwait-scene Menu 1.5\n";
    std::string log;
    int code = RunClient({"--headless", "--fixed-step", "0.05", "--frame-rate", "0", "--data-dir",
                          (dir / "data").string(), "--script", (dir / "steps.script").string()},
                         {}, log);
    EXPECT_EQ(code, 2) << log;
    std::string line = "\"wait-scene Menu 1.5\" did not complete in 1.5 s: waited for the scene \"Menu\" (active scene: \"intro\")";
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

// With a fixed step, frame N shows the same moment on every run.
TEST_F(ClientProgram, FixedStepFramesAreTheSamePixelsFromRunToRun) {
    std::vector<std::string> shots;
    for (int run = 0; run < 2; ++run) {
        shots.push_back((dir / ("run" + std::to_string(run) + ".png")).string());
        std::string log;
        // 100 frames of 0.025 s put the picture at 2.5 s. The software renderer keeps the graphics
        // hardware out of the comparison.
        int code = RunClient({"--frames", "100", "--fixed-step", "0.025", "--frame-rate", "0", "--screenshot",
                              shots.back(), "--window-software-renderer", "true", "--data-dir", (dir / "data").string()},
                             {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}}, log);
        ASSERT_EQ(code, 0) << log;
        // The second start has the pictures the first one kept in the data folder.
        EXPECT_EQ(log.find("pictures kept from the last start") != std::string::npos, run == 1) << log;
    }
    SDL_Surface* a = IMG_Load(shots[0].c_str());
    SDL_Surface* b = IMG_Load(shots[1].c_str());
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->w, b->w);
    ASSERT_EQ(a->h, b->h);
    // The comparison below covers whole rows, padding included, so both pictures need the same row
    // length in bytes as well as the same size.
    ASSERT_EQ(a->pitch, b->pitch);
    EXPECT_EQ(std::memcmp(a->pixels, b->pixels, size_t(a->pitch) * a->h), 0);
    // 2.5 s into the intro the aces are on the screen: not a blank frame.
    const uint8_t* p = static_cast<const uint8_t*>(a->pixels);
    bool varied = false;
    for (int i = 1; i < a->pitch * a->h && !varied; ++i) varied = p[i] != p[0];
    EXPECT_TRUE(varied);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
}

// Missing fonts and decks: one warning each and the stand-ins, never a failed start.
TEST_F(ClientProgram, MissingFontsAndDecksGiveOneWarningEachAndTheAppRuns) {
    const std::string shot = (dir / "fallback.png").string();
    std::string log;
    // All three paths lead nowhere, so both fonts and the deck fail in a single start, and 30
    // frames of 0.05 s carry the app 1.5 s into the intro.
    int code = RunClient({"--frames", "30", "--fixed-step", "0.05", "--frame-rate", "0", "--window-software-renderer",
                          "true", "--screenshot", shot, "--data-dir", (dir / "data").string(), "--font-regular",
                          "/nonexistent/Main.ttf", "--font-persian", "/nonexistent/Persian.ttf", "--cards-decks",
                          "/nonexistent/deck.svgz"},
                         {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}}, log);
    ASSERT_EQ(code, 0) << log;
    // Counts every occurrence, so a warning that is repeated on later frames fails the test just
    // as a missing one does.
    auto count = [&log](const std::string& fragment) {
        int n = 0;
        for (size_t at = log.find(fragment); at != std::string::npos; at = log.find(fragment, at + 1)) ++n;
        return n;
    };
    // The replacement is named by its full path, so this check needs that font installed on the
    // machine running the test.
    EXPECT_EQ(count("main font /nonexistent/Main.ttf is missing; using /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 1) << log;
    EXPECT_EQ(count("Persian font /nonexistent/Persian.ttf is missing"), 1) << log;
    // All five designs share one warning; only the first shows a path, the one given by the flag.
    EXPECT_EQ(count("no card deck for design 1 (/nonexistent/deck.svgz), 2, 3, 4, 5"), 1) << log;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(ClientProgram, BadFlagIsRefused) {
    std::string log;
    // "many" is not a number. The program answers with 2, the code it also uses for failed
    // scripts, and not with the 1 of a window that cannot open.
    EXPECT_EQ(RunClient({"--frames", "many"}, {}, log), 2);
}

}  // namespace
