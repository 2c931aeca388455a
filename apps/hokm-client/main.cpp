// hokm-client: the player's app. Starts on the intro scene, which hands over
// to the loading scene. In a window (SDL) by default; --headless runs the same
// scenes without any SDL call. With --frames N it runs N frames and exits,
// saving the last one as PNG when --screenshot is given.
//
//   hokm-client [--config FILE] [--data-dir D] [--headless] [--frames N --screenshot FILE]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scenes/ClientScenes.h"
#include "art/ArtLibrary.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "engine/desktop/DesktopAlertView.h"
#include "engine/desktop/DesktopPlatformBridge.h"
#include "engine/sdl/SdlAudioDevice.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TouchInput.h"
#include "engine/ui/UiRenderer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/hokm";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/hokm";
    return "hokm-data";
}

void DefineSettings(engine::Settings& s) {
    s.DefineString("data_dir", DefaultDataDir(), "the app's persistent data folder");
    s.DefineBool("headless", false, "run without a window, sound or any SDL call");
    s.DefineInt("frames", 0, "run this many frames and exit (0: until the window closes)");
    s.DefineString("screenshot", "", "with --frames: save the last frame as this PNG file");
    s.DefineDouble("frame_rate", 60, "frames per second (0: as fast as possible)");
    s.DefineInt("window.width", 540, "window width in pixels");
    s.DefineInt("window.height", 960, "window height in pixels");
    s.DefineBool("window.software_renderer", true, "draw with SDL's software renderer (same pixels everywhere)");
    s.DefineBool("window.vsync", false, "wait for the display's refresh");
    s.DefineString("font.regular", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "main font (Persian, Latin, suits)");
    s.DefineString("font.bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "bold font");
    s.DefineString("font.fallbacks", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                   "comma-separated fonts for characters the main font lacks");
    s.DefineBool("audio.enabled", true, "play sound (the game runs silent when no device opens)");
    s.DefineString("link_opener", "xdg-open", "program that opens links and store pages");
}

struct Run {
    engine::Settings& settings;
    engine::RealClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};
    art::ArtLibrary art;
    engine::DesktopPlatformBridge bridge;
    engine::DesktopAlertView alertView{bridge};
    engine::SdlWindow window;
    engine::SdlAudioDevice audio;
    engine::DrawList list;
    bool headless = false;
    int64_t frames = 0;
    std::string screenshot;
    bool screenshotFailed = false;

    explicit Run(engine::Settings& s) : settings(s), bridge(s.GetString("link_opener")) {}

    bool OpenWindow() {
        engine::WindowOptions o;
        o.width = int(settings.GetInt("window.width"));
        o.height = int(settings.GetInt("window.height"));
        o.softwareRenderer = settings.GetBool("window.software_renderer");
        o.vsync = settings.GetBool("window.vsync");
        o.fonts.regular = settings.GetString("font.regular");
        o.fonts.bold = settings.GetString("font.bold");
        o.fonts.fallbacks = settings.GetList("font.fallbacks");
        std::string error;
        if (!window.Open(o, error)) {
            engine::Log::Error("[Client] " + error + " (try --headless)");
            return false;
        }
        window.pointerFilter = [this](int kind, engine::Vector2 p) {
            auto k = kind == 0 ? engine::DesktopAlertView::Pointer::Down
                     : kind == 1 ? engine::DesktopAlertView::Pointer::Move
                                 : engine::DesktopAlertView::Pointer::Up;
            return alertView.OnPointer(k, p);
        };
        if (settings.GetBool("audio.enabled") && audio.Open()) engine::AudioDevice::Install(&audio);
        return true;
    }

    void AddHandlers() {
        loop.AddHandler(engine::FramePhase::Poll, [this] {
            if (g_stop || (!headless && !window.PollEvents())) loop.RequestQuit();
            engine::TouchInput::Global().BeginFrame();
            bridge.Poll();
        });
        loop.AddHandler(engine::FramePhase::Render, [this] {
            bool last = frames > 0 && int64_t(loop.Time().frameCount) >= frames;
            if (!headless) {
                list.Clear();
                engine::UiRenderer::Build(scenes, list);
                alertView.AppendCommands(list);
                if (last && !screenshot.empty()) window.Renderer().RequestScreenshot(screenshot);
                window.Renderer().Draw(list);
                if (last && !screenshot.empty()) {
                    screenshotFailed = !window.Renderer().lastScreenshotOk;
                    if (!screenshotFailed) engine::Log::Info("[Client] saved " + screenshot);
                }
            }
            if (last) loop.RequestQuit();
        });
    }

    int Main() {
        headless = settings.GetBool("headless");
        frames = settings.GetInt("frames");
        screenshot = settings.GetString("screenshot");
        std::error_code ec;
        std::filesystem::create_directories(settings.GetString("data_dir"), ec);
        if (ec) engine::Log::Warning("[Client] data folder " + settings.GetString("data_dir") + ": " + ec.message());
        if (headless) {
            engine::Log::Info("[Client] headless: no window and no sound");
            engine::Screen::SetSize(int(settings.GetInt("window.width")), int(settings.GetInt("window.height")));
            if (!screenshot.empty()) engine::Log::Warning("[Client] no screenshot without a window");
        } else if (!OpenWindow()) {
            return 1;
        }
        engine::PlatformBridge::Install(&bridge);
        bridge.onRelaunchRequested = [this] { loop.RequestQuit(); };

        // Input reaches the UI of every scene through one persistent event system.
        engine::SceneObject* events = scenes.ActiveScene().CreateObject("EventSystem");
        events->AddComponent<engine::EventSystem>();
        scenes.MarkPersistent(events);
        client::ClientScenes::Register(scenes, art);
        scenes.LoadScene(client::ClientScenes::kIntro);

        AddHandlers();
        loop.Run(settings.GetDouble("frame_rate"));
        engine::Log::Info("[Client] stopped after " + std::to_string(loop.Time().frameCount) + " frames in scene " +
                          scenes.ActiveScene().Name());

        engine::PlatformBridge::Install(nullptr);
        engine::AudioDevice::Install(nullptr);
        return screenshotFailed ? 1 : 0;
    }

    void Close() {
        scenes.DestroyPersistent();
        audio.Close();
        window.Close();
    }
};

}  // namespace

int main(int argc, char** argv) {
    engine::Settings settings;
    DefineSettings(settings);
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "hokm-client"); status >= 0) return status;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    engine::Log::Info("[Client] settings:\n" + settings.Describe());

    bool relaunch = false;
    int status = 0;
    {
        auto run = std::make_unique<Run>(settings);
        run->bridge.SetCommandLine(argc, argv);
        status = run->Main();
        relaunch = run->bridge.RelaunchRequested() && !g_stop;
        run->Close();
        if (relaunch) {
            // Everything is closed; the new run starts from the beginning.
            std::string reason;
            run->bridge.ExecRelaunch(reason);
            engine::Log::Error("[Client] relaunch failed: " + reason);
            status = 1;
        }
    }
    return status;
}
