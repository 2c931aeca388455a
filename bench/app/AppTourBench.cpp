// The player's app as hokm-client runs it (same settings and flags), with
// every frame timed: how long the frame's work took (the pacing sleep left
// out) and the process's CPU time, grouped by the scene that was active.
// Meant to run a script on the demo system (scripts/demo-app with
// DEMO_CLIENT pointing here); prints one row per scene when the app ends,
// with the moment of the scene's first frame: since this program started, and
// since APP_BENCH_T0 (seconds since the epoch, such as `date +%s.%N` taken
// when the demo started) when that is set.
//
//   app_tour_bench [hokm-client flags] --script FILE
//   bench/app/tour_figures.sh BUILD_DIR   (both renderers, first and second start)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/ClientApp.h"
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
    double firstFrameSeconds = -1;  // end of its first frame, since the program started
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

// Seconds from APP_BENCH_T0 to the program's start; negative when unset.
double DemoStartToProgramStart(std::chrono::system_clock::time_point programStart) {
    const char* t0 = std::getenv("APP_BENCH_T0");
    if (!t0 || !*t0) return -1;
    double since = std::chrono::duration<double>(programStart.time_since_epoch()).count();
    return since - std::strtod(t0, nullptr);
}

void Print(const std::map<std::string, SceneFigures>& scenes, const engine::Settings& settings, double demoToProgram) {
    std::printf("window.renderer %s, window.software_renderer %s\n", settings.GetString("window.renderer").c_str(),
                settings.GetBool("window.software_renderer") ? "true" : "false");
    std::printf("%-12s %8s %10s %10s %10s %8s %12s %12s\n", "scene", "frames", "p50 ms", "p99 ms", "max ms", "CPU %",
                "first s", "from demo s");
    // In the order the scenes came on screen.
    std::vector<std::pair<std::string, const SceneFigures*>> rows;
    for (const auto& [name, f] : scenes) rows.emplace_back(name.empty() ? "(before)" : name, &f);
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.second->firstFrameSeconds < b.second->firstFrameSeconds; });
    for (const auto& [name, figures] : rows) {
        const SceneFigures& f = *figures;
        double maxMs = f.frameMs.empty() ? 0 : *std::max_element(f.frameMs.begin(), f.frameMs.end());
        double cpu = f.wallSeconds > 0 ? 100 * f.cpuSeconds / f.wallSeconds : 0;
        std::printf("%-12s %8zu %10.2f %10.2f %10.2f %8.1f %12.2f", name.c_str(), f.frameMs.size(),
                    Percentile(f.frameMs, 0.5), Percentile(f.frameMs, 0.99), maxMs, cpu, f.firstFrameSeconds);
        if (demoToProgram >= 0) std::printf(" %12.2f", demoToProgram + f.firstFrameSeconds);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto programStart = std::chrono::system_clock::now();
    const auto programStartSteady = std::chrono::steady_clock::now();
    engine::Settings settings;
    app::ClientApp::DefineSettings(settings);
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "app_tour_bench"); status >= 0) return status;

    app::ClientApp app(settings);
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
        // The scene's first frame is on screen once that frame is presented.
        if (f.firstFrameSeconds < 0)
            f.firstFrameSeconds = std::chrono::duration<double>(worked - programStartSteady).count();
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
    Print(scenes, settings, DemoStartToProgramStart(programStart));
    return status;
}
