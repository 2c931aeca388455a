/*
 * Puts the client together and drives it frame by frame. Start opens window and sound, fills the
 * services the scenes use, loads the intro and hangs two handlers on the main loop: Poll takes in
 * signals, window events and loaded pictures, Render builds the draw list, draws it and saves
 * screenshots. Run repeats frames until the quit flag is set; a closed window, a stop signal, the
 * frame limit, a script's end and a relaunch request all set it through Quit. The state lives in
 * Parts, which the handlers hold by reference, and Close takes it down in a fixed order.
 */
#include "app/ClientApp.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "account/BackendClient.h"
#include "art/ArtLibrary.h"
#include "client/script/ScriptPlayer.h"
#include "engine/DataFolder.h"
#include "engine/ui/TextureDiskCache.h"
#include "engine/ui/TextureStore.h"
#include "engine/HttpClient.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/PlatformBridge.h"
#include "engine/PreferencesStore.h"
#include "engine/SceneManager.h"
#include "engine/ScopedHooks.h"
#include "engine/Settings.h"
#include "engine/desktop/DesktopAlertView.h"
#include "engine/desktop/DesktopPlatformBridge.h"
#include "engine/sdl/SdlAudioDevice.h"
#include "engine/sdl/SdlClipboard.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Digits.h"
#include "engine/ui/TouchInput.h"
#include "engine/ui/UiRenderer.h"
#include "menus/MenuSettings.h"
#include "scenes/ClientScenes.h"

namespace app {

namespace {

// The shell's own settings: window, clock, fonts, sound, script.
void DefineShellSettings(engine::Settings& s) {
    engine::DataFolder::Define(s);
    s.DefineBool("headless", false, "run without a window, sound or any SDL call");
    s.DefineInt("frames", 0, "run this many frames and exit (0: until the window closes)");
    s.DefineString("screenshot", "", "with --frames: save the last frame as this PNG file");
    s.DefineDouble("frame_rate", 60, "frames per second (0: as fast as possible)");
    s.DefineDouble("fixed_step", 0,
                   "advance the clock by exactly this many seconds per frame (0: real time); "
                   "the same frame number then shows the same moment on every machine");
    s.DefineDouble("max_frame_delta", 0.25,
                   "longest time one frame may move animations and waits on (a stall counts as this much)");
    s.DefineString("script", "", "run the steps of this script file, then exit (2 when a step fails)");
    s.DefineInt("window.width", 540, "window width in pixels");
    s.DefineInt("window.height", 960, "window height in pixels");
    s.DefineString("window.renderer", "auto",
                   "auto: an accelerated renderer where the system has one, the software one without a display "
                   "(SDL_VIDEODRIVER offscreen or dummy); accelerated; software (same pixels everywhere)");
    s.DefineBool("window.software_renderer", false, "always draw with SDL's software renderer");
    s.DefineDouble("window.idle_redraw_rate", 2,
                   "frames per second drawn while nothing on screen changes (0: only when something changes)");
    s.DefineBool("window.vsync", false, "wait for the display's refresh");
    s.DefineString("font.regular", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "main font (Persian, Latin, suits)");
    s.DefineString("font.bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "bold font");
    s.DefineString("font.persian", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                   "font for Persian text (empty: the main font)");
    s.DefineString("font.persian_bold", "/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf",
                   "bold font for Persian text (empty: the main bold font)");
    s.DefineString("font.fallbacks", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                   "comma-separated fonts for characters the main font lacks");
    s.DefineBool("audio.enabled", true, "play sound (the game runs silent when no device opens)");
    s.DefineString("link_opener", "xdg-open", "program that opens links and store pages");
    s.DefineBool("ui.persian_digits", false,
                 "show the numbers the app formats (coins, prices, scores, seconds, ranks...) in Persian digits");
}

// Every subsystem's settings, one line each, in the order they are defined.
using SettingsDefinition = void (*)(engine::Settings&);
const SettingsDefinition kSubsystemSettings[] = {
    &DefineShellSettings,
    &menus::MenuSettings::DefineSettings,
    &art::ArtLibrary::DefineSettings,
    &account::DefineSettings,
};

// The file if it is there, else the first of the stand-ins that is (one
// warning); empty when none is.
std::string FontOrStandIn(const std::string& file, const std::vector<std::string>& standIns, const char* what) {
    // The error_code overload does not throw: a path that cannot be examined just counts as a
    // missing file.
    std::error_code ec;
    // An empty setting is a choice, not a missing file, so it comes back as it is without a
    // warning.
    if (file.empty() || std::filesystem::is_regular_file(file, ec)) return file;
    for (const std::string& other : standIns) {
        if (std::filesystem::is_regular_file(other, ec)) {
            engine::Log::Warning(std::string("[Client] ") + what + " font " + file + " is missing; using " + other);
            return other;
        }
    }
    engine::Log::Warning(std::string("[Client] ") + what + " font " + file + " is missing and no stand-in is installed");
    // The main font keeps its configured path even though nothing is there, so the window is still
    // given a file name to try; the other faces become empty, which means no such face.
    return what == std::string("main") ? file : "";
}

// Whether the window draws in software: asked for, or "auto" without a display
// (frames made for files there, where an accelerated renderer would only be a
// software one of the GL library with other pixels).
bool SoftwareRenderer(const engine::Settings& s) {
    // The older yes/no switch wins: with it on, even a window.renderer of "accelerated" draws in
    // software.
    if (s.GetBool("window.software_renderer")) return true;
    std::string choice = s.GetString("window.renderer");
    if (choice == "software") return true;
    if (choice == "accelerated") return false;
    // An unknown word is only warned about and then goes on to the same display check as "auto".
    if (choice != "auto") engine::Log::Warning("[Client] unknown window.renderer \"" + choice + "\"; using auto");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    std::string d = driver ? driver : "";
    return d == "offscreen" || d == "dummy";
}

engine::sdl::FontFiles FontsFromSettings(const engine::Settings& s) {
    const std::vector<std::string> sans = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"};
    const std::vector<std::string> bold = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"};
    engine::sdl::FontFiles f;
    f.regular = FontOrStandIn(s.GetString("font.regular"), sans, "main");
    f.bold = FontOrStandIn(s.GetString("font.bold"), bold, "bold");
    // A missing Persian face falls back to the main font, which covers Persian too.
    f.persian = FontOrStandIn(s.GetString("font.persian"), {}, "Persian");
    f.persianBold = FontOrStandIn(s.GetString("font.persian_bold"), {}, "Persian bold");
    // Each fallback is checked by itself, so one missing file does not cost the others; the order
    // of the setting is kept.
    for (const std::string& file : s.GetList("font.fallbacks")) {
        std::string found = FontOrStandIn(file, {}, "fallback");
        if (!found.empty()) f.fallbacks.push_back(found);
    }
    return f;
}

// What the generated pictures depend on: this build of the program (its file's
// size and time) and the settings that choose art.
std::string ArtKey(const engine::Settings& s) {
    // The link /proc/self/exe names the running program on Linux. If it cannot be read, the key
    // holds no size or time and rests on the deck list alone.
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string key = "program " + self.string();
    if (!ec) {
        auto size = std::filesystem::file_size(self, ec);
        auto time = std::filesystem::last_write_time(self, ec).time_since_epoch().count();
        // A rebuilt program normally differs in size or time, so pictures cached by the previous
        // build no longer match the key.
        key += " " + std::to_string(size) + " " + std::to_string(time);
    }
    return key + "\ncards.decks " + s.GetString("cards.decks");
}

}  // namespace

// A signal handler may write only a few kinds of object, and a volatile sig_atomic_t is one of
// them. It is static because the handler has no app to point to, and once set it stays set for the
// life of the process.
volatile std::sig_atomic_t ClientApp::stopSignal_ = 0;

// Everything the app owns. The order of the members matters: they are built from top to bottom and
// destroyed in reverse, so fixedStep and both clocks come before the loop that is bound to one of
// them, the loop before the scenes, and the bridge before the alert view that refers to it.
struct ClientApp::Parts {
    engine::Settings& settings;
    double fixedStep;
    engine::RealClock realClock;
    engine::ManualClock fixedClock;
    engine::MainLoop loop;
    engine::SceneManager scenes{loop};
    art::ArtLibrary art;
    engine::HttpClient http;
    std::unique_ptr<engine::PreferencesStore> prefs;
    engine::desktop::DesktopPlatformBridge bridge;
    engine::desktop::DesktopAlertView alertView{bridge};
    engine::sdl::SdlWindow window;
    engine::sdl::SdlAudioDevice audio;
    engine::ui::DrawList list;
    scenes::ClientServices services;
    // Every process-wide lookup and hook the app and its scenes set; cleared
    // when the app closes.
    engine::ScopedHooks hooks;
    std::unique_ptr<engine::ui::TextureDiskCache> textureCache;
    std::unique_ptr<client::script::ScriptPlayer> script;
    // The screenshot a script is waiting for; null when none is pending. The script player holds
    // the same object and reads the result from it.
    std::shared_ptr<client::script::ScreenshotRequest> scriptShot;
    bool headless = false;
    int64_t frames = 0;
    std::string screenshot;
    bool quit = false;
    // Lets Close run once only, although both the owner and the destructor may call it.
    bool closed = false;
    // Loop time of the last frame really drawn; negative until the first one, which forces that
    // first draw.
    double lastDraw = -1;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // Picks the clock for the life of the app. A zero or negative fixed_step becomes 0 and selects
    // the real clock; the cast gives both branches of the choice the same base type, so the loop
    // gets a reference to the member and not to a copy.
    explicit Parts(engine::Settings& s)
        : settings(s),
          fixedStep(s.GetDouble("fixed_step") > 0 ? s.GetDouble("fixed_step") : 0),
          loop(fixedStep > 0 ? static_cast<engine::Clock&>(fixedClock) : realClock),
          bridge(s.GetString("link_opener")) {}
};

// Has to run before an app is constructed, because the constructor already reads fixed_step and
// link_opener.
void ClientApp::DefineSettings(engine::Settings& settings) {
    for (SettingsDefinition define : kSubsystemSettings) define(settings);
}

ClientApp::ClientApp(engine::Settings& settings) : parts_(std::make_unique<Parts>(settings)) {}

ClientApp::~ClientApp() { Close(); }

// The order of the steps counts: the window comes first because it can fail, the services are
// filled before the scenes are registered with them, and the script comes last because it acts on
// the loaded scenes. After a false return Close, or the destructor, still has to clean up what was
// set so far.
bool ClientApp::Start() {
    Parts& p = *parts_;
    engine::Settings& s = p.settings;
    p.headless = s.GetBool("headless");
    p.frames = s.GetInt("frames");
    p.screenshot = s.GetString("screenshot");
    p.loop.SetMaxDeltaTime(s.GetDouble("max_frame_delta"));
    p.hooks.Set(engine::ui::Digits::persian, s.GetBool("ui.persian_digits"));

    engine::DataFolder folder = engine::DataFolder::FromSettings(s);
    // Not fatal: the app goes on with the folder path as it is.
    if (!folder.Ensure()) engine::Log::Warning("[Client] data folder " + folder.Path() + " could not be made");

    if (p.headless) {
        engine::Log::Info("[Client] headless: no window and no sound");
        // Without a window the layout still needs a screen size, so it is taken straight from the
        // settings.
        engine::ui::Screen::SetSize(int(s.GetInt("window.width")), int(s.GetInt("window.height")));
        if (!p.screenshot.empty()) engine::Log::Warning("[Client] no screenshot without a window");
    } else {
        engine::sdl::WindowOptions o;
        o.width = int(s.GetInt("window.width"));
        o.height = int(s.GetInt("window.height"));
        o.softwareRenderer = SoftwareRenderer(s);
        o.keepSoftwareGl = s.GetString("window.renderer") == "accelerated";  // asked for: GL even when drawn in software
        o.vsync = s.GetBool("window.vsync");
        o.fonts = FontsFromSettings(s);
        std::string error;
        if (!p.window.Open(o, error)) {
            engine::Log::Error("[Client] " + error + " (try --headless)");
            return false;
        }
        // An open alert gets the pointer before the scenes do. The window's numbers are translated
        // here: 0 is down, 1 is move and the rest are up.
        p.window.pointerFilter = [&p](int kind, engine::ui::Vector2 at) {
            auto k = kind == 0   ? engine::desktop::DesktopAlertView::Pointer::Down
                     : kind == 1 ? engine::desktop::DesktopAlertView::Pointer::Move
                                 : engine::desktop::DesktopAlertView::Pointer::Up;
            return p.alertView.OnPointer(k, at);
        };
        // The device is installed only if it opened; otherwise whatever was current stays in place
        // and the game runs silent.
        if (s.GetBool("audio.enabled") && p.audio.Open())
            p.hooks.Install(&engine::ui::AudioDevice::Install, [] { return &engine::ui::AudioDevice::Current(); },
                            static_cast<engine::ui::AudioDevice*>(&p.audio));
    }

    // The services every scene is built with.
    p.art.Configure(s);
    if (!p.headless) {
        // The pictures of the last start are read while the intro plays, so
        // the menu finds its art made.
        p.textureCache = std::make_unique<engine::ui::TextureDiskCache>(folder.FilePath("textures.cache"), ArtKey(s));
        p.textureCache->StartLoad();
    }
    // Attached before any scene exists, so requests made by the first scene already have a loop to
    // report on.
    p.http.AttachTo(p.loop);
    p.prefs = std::make_unique<engine::PreferencesStore>(folder);
    p.hooks.Install(&engine::PreferencesStore::Install, &engine::PreferencesStore::Current, p.prefs.get());
    p.hooks.Install(&engine::PlatformBridge::Install, [] { return &engine::PlatformBridge::Current(); },
                    static_cast<engine::PlatformBridge*>(&p.bridge));
    // A relaunch is an ordinary end of the run with code 0. The new process is started later by
    // the owner, who asks RelaunchRequested and then calls ExecRelaunch.
    p.bridge.onRelaunchRequested = [this] { Quit(0); };
    // The clipboard function belongs to SDL, which a headless run must not call, so there it is
    // left unset.
    if (!p.headless) p.bridge.copyText = engine::sdl::SetClipboardText;
    // The services hold plain pointers into Parts. They stay valid because Parts is on the heap
    // and lives until the app is destroyed.
    p.services.settings = &s;
    p.services.loop = &p.loop;
    p.services.scenes = &p.scenes;
    p.services.art = &p.art;
    p.services.http = &p.http;
    p.services.prefs = p.prefs.get();
    p.services.dataDir = folder.Path();
    p.services.hooks = &p.hooks;

    // Input reaches the UI of every scene through one persistent event system.
    engine::SceneObject* events = p.scenes.ActiveScene().CreateObject("EventSystem");
    events->AddComponent<engine::ui::EventSystem>();
    // Marked persistent before the intro loads, so the change of scene does not take the event
    // system away; Close destroys it through DestroyPersistent.
    p.scenes.MarkPersistent(events);
    scenes::ClientScenes::Register(p.scenes, p.services);
    p.scenes.LoadScene(scenes::ClientScenes::kIntro);

    p.loop.AddHandler(engine::FramePhase::Poll, [this, &p] {
        // A stop signal is looked at first, and the window is then not polled at all. Passing
        // exitCode_ back into Quit keeps a failure code that was set earlier.
        if (stopSignal_ || (!p.headless && !p.window.PollEvents())) Quit(exitCode_);
        // Asked every frame because the cache file is read while frames are already running;
        // pictures reach the store here, on the main thread.
        if (p.textureCache) p.textureCache->Install(engine::ui::TextureStore::Global());
        engine::ui::TouchInput::Global().BeginFrame();
        p.bridge.Poll();
    });
    p.loop.AddHandler(engine::FramePhase::Render, [this, &p] {
        // With frames at 0 this is never true and the run has no limit. With frames at 100, the
        // first frame whose count reaches 100 is the last.
        bool last = p.frames > 0 && int64_t(p.loop.Time().frameCount) >= p.frames;
        if (!p.headless) {
            p.list.Clear();
            engine::ui::UiRenderer::Build(p.scenes, p.list);
            // Added after the scenes' commands, so an alert is drawn on top of them.
            p.alertView.AppendCommands(p.list);
            // A script's request wins over the final screenshot when both fall on the same frame.
            std::string shot = p.scriptShot ? p.scriptShot->path : last ? p.screenshot : "";
            // Has to come before the draw below, since the picture is saved as part of drawing.
            if (!shot.empty()) p.window.Renderer().RequestScreenshot(shot);
            // A frame that shows nothing new is not drawn again, but for a low idle rate.
            double now = p.loop.Time().realtime;
            double idle = p.settings.GetDouble("window.idle_redraw_rate");
            // TakeNeedsRedraw stands first so that it is asked in every frame and its request is
            // not left over for a later one. At an idle rate of 2, an unchanged picture is drawn
            // again once 0.5 s have passed; a rate of 0 turns that off and also avoids the
            // division.
            bool force = p.window.TakeNeedsRedraw() || p.lastDraw < 0 || (idle > 0 && now - p.lastDraw >= 1 / idle);
            // True means the frame was really drawn, so the idle time is counted from actual draws
            // and not from frames left out.
            if (p.window.Renderer().DrawIfChanged(p.list, force)) {
                if (p.lastDraw < 0) {
                    std::chrono::duration<double> since = std::chrono::steady_clock::now() - p.started;
                    engine::Log::Info("[Client] first frame drawn " + std::to_string(since.count()) + " s after start");
                }
                p.lastDraw = now;
            }
            if (!shot.empty()) {
                bool ok = p.window.Renderer().lastScreenshotOk;
                if (ok) engine::Log::Info("[Client] saved " + shot);
                // A script learns of success or failure through its request, and dropping our
                // reference keeps the next frame from taking the picture again. Only the
                // --screenshot file sets the app's own exit code.
                if (p.scriptShot) {
                    p.scriptShot->done = true;
                    p.scriptShot->ok = ok;
                    p.scriptShot->error = p.window.Renderer().lastScreenshotError;
                    p.scriptShot.reset();
                } else if (!ok) {
                    exitCode_ = 1;
                }
            }
        }
        // Comes after the screenshot, so a failed save has already set exitCode_ to 1 and is
        // passed on.
        if (last) Quit(exitCode_);
    });

    std::string scriptPath = s.GetString("script");
    if (!scriptPath.empty()) {
        p.script = std::make_unique<client::script::ScriptPlayer>(p.loop, p.scenes);
        std::string error;
        // An unreadable script gives the same code as a failed step, 2; the caller finds it in
        // ExitCode because Run is not reached.
        if (!p.script->Load(scriptPath, error)) {
            engine::Log::Error("[Script] " + error);
            exitCode_ = 2;
            return false;
        }
        p.script->feedPointer = [&p](int kind, engine::ui::Vector2 at) {
            // The same path as the window's pointer: an alert on top sees it first.
            auto k = kind == 0   ? engine::desktop::DesktopAlertView::Pointer::Down
                     : kind == 1 ? engine::desktop::DesktopAlertView::Pointer::Move
                                 : engine::desktop::DesktopAlertView::Pointer::Up;
            if (p.alertView.OnPointer(k, at)) return;
            engine::ui::TouchInput& input = engine::ui::TouchInput::Global();
            if (kind == 0) input.FeedMouseDown(at);
            else if (kind == 1) input.FeedMouseMove(at);
            else input.FeedMouseUp(at);
        };
        // Without a window nothing could fulfil a request, so the player is given no screenshot
        // function at all.
        if (!p.headless) {
            p.script->requestScreenshot = [&p](const std::string& path) {
                // Both sides share the request: Render fills in done, ok and error and lets go,
                // and the player can still read them afterwards.
                p.scriptShot = std::make_shared<client::script::ScreenshotRequest>();
                p.scriptShot->path = path;
                return p.scriptShot;
            };
        }
        // The script's result becomes the exit code of the whole run.
        p.script->onFinished = [this](int code) { Quit(code); };
        p.script->Start();
    }
    return true;
}

// The fixed clock moves before the loop reads it, so the first frame already sees one step: at
// 0.02 the fifth frame shows the moment 0.1 s. With a real clock there is nothing to advance.
void ClientApp::RunFrame() {
    Parts& p = *parts_;
    if (p.fixedStep > 0) p.fixedClock.Advance(p.fixedStep);
    p.loop.RunFrame();
}

int ClientApp::Run() {
    Parts& p = *parts_;
    double rate = p.settings.GetDouble("frame_rate");
    // A rate of 60 gives about 16.7 ms per frame; 0 or less gives no length, and the loop below
    // then runs without sleeping.
    auto frameLength = std::chrono::duration<double>(rate > 0 ? 1.0 / rate : 0.0);
    auto next = std::chrono::steady_clock::now();
    while (!p.quit) {
        RunFrame();
        if (rate <= 0) continue;
        // The due time grows from the previous due time and not from now, so small errors in
        // sleeping do not add up. If at 60 frames per second a frame takes 40 ms, its due time of
        // 16.7 ms has passed, next becomes now, and the following frame is due 16.7 ms after that.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frameLength);
        auto now = std::chrono::steady_clock::now();
        if (next > now) std::this_thread::sleep_until(next);
        else next = now;  // fell behind: don't try to catch up
    }
    engine::Log::Info("[Client] stopped after " + std::to_string(p.loop.Time().frameCount) + " frames in scene " +
                      p.scenes.ActiveScene().Name());
    if (!p.headless && p.window.IsOpen())
        engine::Log::Info("[Client] drew " + std::to_string(p.window.Renderer().FramesDrawn()) + " frames, left out " +
                          std::to_string(p.window.Renderer().FramesSkipped()) + " unchanged, rebuilt kept layers " +
                          std::to_string(p.window.Renderer().LayerBuilds()) + " times");
    return exitCode_;
}

// Sets the flag that Run checks and tells the loop as well. The code of the latest call replaces
// the one before, which is why callers with no result of their own pass exitCode_.
void ClientApp::Quit(int exitCode) {
    exitCode_ = exitCode;
    parts_->quit = true;
    parts_->loop.RequestQuit();
}

bool ClientApp::QuitRequested() const { return parts_->quit; }

// Does nothing but write the flag, as a signal handler requires; the Poll handler of the next
// frame turns it into a Quit.
void ClientApp::RequestStopFromSignal() { stopSignal_ = 1; }

// Takes things down while what they use is still there: the script goes before the scenes it plays
// on, and the persistent objects go while the hooks are still set. The hooks are cleared before
// the sound device closes, because one of them points to it. The preferences and services stay in
// Parts until the app is destroyed.
void ClientApp::Close() {
    Parts& p = *parts_;
    if (p.closed) return;
    p.closed = true;
    p.script.reset();
    p.scenes.DestroyPersistent();
    // A headless run has no cache. Otherwise the file is written only when this last Install
    // returns true, and a failed save costs just a warning.
    if (p.textureCache && p.textureCache->Install(engine::ui::TextureStore::Global(), true)) {
        std::string error;
        if (!p.textureCache->Save(engine::ui::TextureStore::Global(), error)) engine::Log::Warning("[Client] " + error);
    }
    p.textureCache.reset();
    p.hooks.Clear();
    p.audio.Close();
    p.window.Close();
}

// A stop signal outranks a relaunch: someone who asked the process to end does not get a new one.
bool ClientApp::RelaunchRequested() const { return parts_->bridge.RelaunchRequested() && !stopSignal_; }
bool ClientApp::ExecRelaunch(std::string& error) { return parts_->bridge.ExecRelaunch(error); }
void ClientApp::SetCommandLine(int argc, const char* const* argv) { parts_->bridge.SetCommandLine(argc, argv); }
// The pointers inside are null or unset until Start has filled them.
scenes::ClientServices& ClientApp::Services() { return parts_->services; }
engine::MainLoop& ClientApp::Loop() { return parts_->loop; }
engine::SceneManager& ClientApp::Scenes() { return parts_->scenes; }
// Also nullptr once Close has run, so the pointer must not be kept beyond that.
client::script::ScriptPlayer* ClientApp::Script() { return parts_->script.get(); }
bool ClientApp::Headless() const { return parts_->headless; }

}  // namespace app
