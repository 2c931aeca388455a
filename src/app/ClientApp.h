#pragma once
// The player's app as a library: the settings, the window (or none when
// headless), the main loop on a real or fixed-step clock, the services every
// scene is built with (ClientServices: HTTP client on the loop, preferences
// in the data folder, the art), the scenes, and the scripted player when a
// script is given. hokm-client's main only parses flags and runs it; tests
// start the same app in-process.
//
// Lifetime: make it, Start() once, then Run() (or RunFrame() from a test),
// then Close() or destroy it. Every process-wide lookup and hook it or its
// scenes set (PreferencesStore, PlatformBridge, AudioDevice, the backend
// client, the menus' account view, the match's links, ...) is set through
// one engine::ScopedHooks that Close() clears, so nothing outlives the app
// and one app runs at a time. Main thread only.
//
// Settings: DefineSettings defines the app's own and then every subsystem's,
// through the list in ClientApp.cpp: a subsystem adds one line there naming
// its own function (such as account::DefineSettings(engine::Settings&)).
#include <csignal>
#include <memory>
#include <string>

#include "engine/Clock.h"
#include "scenes/ClientServices.h"

namespace engine {
class MainLoop;
class SceneManager;
class Settings;
}  // namespace engine

namespace engine::desktop {
class DesktopPlatformBridge;
}  // namespace engine::desktop

namespace client::script {
class ScriptPlayer;
}  // namespace client::script

namespace app {

class ClientApp {
public:
    static void DefineSettings(engine::Settings& settings);

    // The settings must outlive the app.
    explicit ClientApp(engine::Settings& settings);
    ~ClientApp();
    ClientApp(const ClientApp&) = delete;
    ClientApp& operator=(const ClientApp&) = delete;

    // Opens the window (unless headless), makes the services, registers the
    // scenes, loads the intro and starts the script. False (logged) when the
    // window cannot open or the script cannot be read.
    bool Start();
    // One frame; with a fixed step the clock moves on by exactly that step first.
    void RunFrame();
    // Runs frames, paced to the frame rate, until the window closes, the
    // frame count is reached, the script ends or Stop is asked. Returns the
    // exit code: 0, 1 when a screenshot failed, 2 when a script step failed.
    int Run();
    // Ends the run at the end of this frame with the exit code.
    void Quit(int exitCode);
    bool QuitRequested() const;
    // Safe from a signal handler: the next frame ends the run.
    static void RequestStopFromSignal();
    // Closes the window and sound and removes the installed services.
    void Close();

    int ExitCode() const { return exitCode_; }
    bool RelaunchRequested() const;
    // Replaces this process with a new start of the program (after Close).
    bool ExecRelaunch(std::string& error);
    void SetCommandLine(int argc, const char* const* argv);

    scenes::ClientServices& Services();
    engine::MainLoop& Loop();
    engine::SceneManager& Scenes();
    // The scripted player; nullptr without --script.
    client::script::ScriptPlayer* Script();
    bool Headless() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    int exitCode_ = 0;
    static volatile std::sig_atomic_t stopSignal_;
};

}  // namespace app
