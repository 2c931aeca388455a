// The player's app as hokm-client runs it (same settings and flags), with
// every frame timed: how long the frame's work took (the pacing sleep left
// out) and the process's CPU time, grouped by the scene that was active.
// Meant to run a script on the demo system (scripts/demo-app with
// DEMO_CLIENT pointing here); prints one row per scene when the app ends.
//
//   app_tour_bench [hokm-client flags] --script FILE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/app/ClientApp.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct SceneFigures {
    std::vector<double> frameMs;
    double cpuSeconds = 0;
    double wallSeconds = 0;
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    return v[i];
}

void Print(const std::map<std::string, SceneFigures>& scenes, bool software) {
    std::printf("renderer: %s\n", software ? "software" : "accelerated (SDL's choice)");
    std::printf("%-12s %8s %10s %10s %10s %8s\n", "scene", "frames", "p50 ms", "p99 ms", "max ms", "CPU %");
    for (const auto& [name, f] : scenes) {
        double maxMs = f.frameMs.empty() ? 0 : *std::max_element(f.frameMs.begin(), f.frameMs.end());
        double cpu = f.wallSeconds > 0 ? 100 * f.cpuSeconds / f.wallSeconds : 0;
        std::printf("%-12s %8zu %10.2f %10.2f %10.2f %8.1f\n", name.c_str(), f.frameMs.size(),
                    Percentile(f.frameMs, 0.5), Percentile(f.frameMs, 0.99), maxMs, cpu);
    }
}

}  // namespace

int main(int argc, char** argv) {
    engine::Settings settings;
    client::ClientApp::DefineSettings(settings);
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "app_tour_bench"); status >= 0) return status;

    client::ClientApp app(settings);
    if (!app.Start()) return app.ExitCode() ? app.ExitCode() : 1;
    double rate = settings.GetDouble("frame_rate");
    auto frameLength = std::chrono::duration<double>(rate > 0 ? 1.0 / rate : 0.0);
    using Clock = std::chrono::steady_clock;

    std::map<std::string, SceneFigures> scenes;
    auto next = Clock::now();
    while (!app.QuitRequested()) {
        // The scene that is on screen when the frame starts owns the frame.
        SceneFigures& f = scenes[app.Scenes().ActiveScene().Name()];
        auto start = Clock::now();
        double cpuStart = ProcessCpuSeconds();
        app.RunFrame();
        auto worked = Clock::now();
        f.frameMs.push_back(std::chrono::duration<double, std::milli>(worked - start).count());
        if (rate > 0) {
            next += std::chrono::duration_cast<Clock::duration>(frameLength);
            if (next > worked) std::this_thread::sleep_until(next);
            else next = worked;
        }
        f.cpuSeconds += ProcessCpuSeconds() - cpuStart;
        f.wallSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    int status = app.ExitCode();
    app.Close();
    Print(scenes, settings.GetBool("window.software_renderer"));
    return status;
}
