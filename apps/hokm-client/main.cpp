// hokm-client: the player's app. Starts on the intro scene, which hands over
// to the loading scene. In a window (SDL) by default; --headless runs the same
// scenes without any SDL call. With --frames N it runs N frames and exits,
// saving the last one as PNG when --screenshot is given; --fixed-step S makes
// every frame S seconds long, so frame N shows the same moment everywhere.
// --script FILE plays the steps of a script and exits 0, or 2 when a step fails.
//
//   hokm-client [--config FILE] [--data-dir D] [--headless] [--frames N --screenshot FILE]
//               [--fixed-step S] [--script FILE]
#include <csignal>

#include "app/ClientApp.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace {
void OnSignal(int) { app::ClientApp::RequestStopFromSignal(); }
}  // namespace

int main(int argc, char** argv) {
    engine::Settings settings;
    app::ClientApp::DefineSettings(settings);
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "hokm-client"); status >= 0) return status;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    engine::Log::Info("[Client] settings:\n" + settings.Describe());

    app::ClientApp app(settings);
    app.SetCommandLine(argc, argv);
    int status = app.Start() ? app.Run() : (app.ExitCode() ? app.ExitCode() : 1);
    bool relaunch = app.RelaunchRequested();
    app.Close();
    if (relaunch) {
        // Everything is closed; the new run starts from the beginning.
        std::string reason;
        app.ExecRelaunch(reason);
        engine::Log::Error("[Client] relaunch failed: " + reason);
        status = 1;
    }
    return status;
}
