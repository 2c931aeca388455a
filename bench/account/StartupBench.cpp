// The app as a player starts it with a stored session token: a real
// hokm-backend on loopback (a fresh SQLite database), the real app in a
// window (the offscreen driver when no display is set) at 1080 x 1920, real
// clock, 60 frames per second. Each run starts a new app on the same data
// folder and times:
//  - app start to the first drawn frame of "Menu" (this includes the intro,
//    whose animation lasts 4 s by design);
//  - the loading scene's first frame to the first drawn frame of "Menu"
//    (sign-in with the stored token, profile, menu built in the background);
//  - the in-process restart (as the alerts' button does) to the menu again;
//  - the idle menu: processor time of the process over wall time while the
//    menu sits still for --idle seconds (session checks keep running).
//
// With --new-process each run starts as a new process would: the process's
// texture store is emptied first, so only what the data folder keeps between
// starts is at hand (run 1 is a first start, the later runs a returning
// player's). --renderer picks software or accelerated (default: auto).
//
//   account_startup_bench [--runs N] [--idle S] [--new-process] [--renderer auto|software|accelerated]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "account/FullGameRestarter.h"
#include "app/ClientApp.h"
#include "engine/ChildProcess.h"
#include "engine/DataFolder.h"
#include "engine/HttpClient.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/PreferencesStore.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "engine/ui/TextureStore.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kKey = "bench-client-key";

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Posts a form and waits (a tool may block; the app never does).
std::string PostAndWait(const std::string& url, const engine::HttpClient::Form& form) {
    engine::HttpClient http;
    auto t = http.PostForm(url, form, 10);
    while (!t->done) {
        http.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return t->body;
}

struct RunTimes {
    double startToMenu = 0, loadToMenu = 0, restartToMenu = 0, idleShare = 0;
};

RunTimes RunApp(const std::string& dataDir, const std::string& baseUrl, double idleSeconds, bool newProcess,
               const std::string& renderer) {
    RunTimes r;
    if (newProcess) engine::ui::TextureStore::Global().Clear();
    Clock::time_point start = Clock::now();
    engine::Settings settings;
    app::ClientApp::DefineSettings(settings);
    std::string error;
    for (auto [k, v] : std::vector<std::pair<std::string, std::string>>{{"data_dir", dataDir},
                                                                        {"window.width", "1080"},
                                                                        {"window.height", "1920"},
                                                                        {"frame_rate", "60"},
                                                                        {"audio.enabled", "false"},
                                                                        {"backend.base_url", baseUrl},
                                                                        {"backend.api_key", kKey},
                                                                        {"window.renderer", renderer}})
        settings.Set(k, v, error);
    app::ClientApp app(settings);
    if (!app.Start()) {
        std::fprintf(stderr, "the app did not start\n");
        std::exit(1);
    }
    enum class Stage { Intro, Loading, Idle, Restart, Done } stage = Stage::Intro;
    Clock::time_point loadStart, idleStart, restartStart;
    double idleCpu = 0;
    app.Loop().AddHandler(engine::FramePhase::Render, [&] {
        const std::string& scene = app.Scenes().ActiveScene().Name();
        switch (stage) {
            case Stage::Intro:
                if (scene == "load") {
                    loadStart = Clock::now();
                    stage = Stage::Loading;
                }
                break;
            case Stage::Loading:
                if (scene == "Menu") {
                    r.startToMenu = Since(start);
                    r.loadToMenu = Since(loadStart);
                    idleStart = Clock::now();
                    idleCpu = CpuSeconds();
                    stage = Stage::Idle;
                }
                break;
            case Stage::Idle:
                if (Since(idleStart) >= idleSeconds) {
                    r.idleShare = (CpuSeconds() - idleCpu) / Since(idleStart);
                    restartStart = Clock::now();
                    account::FullGameRestarter::RestartToLoading();
                    stage = Stage::Restart;
                }
                break;
            case Stage::Restart:
                if (scene == "Menu") {
                    r.restartToMenu = Since(restartStart);
                    stage = Stage::Done;
                    app.Quit(0);
                }
                break;
            case Stage::Done: break;
        }
    });
    app.Run();
    app.Close();
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    double idle = 10;
    bool newProcess = false;
    std::string renderer = "auto";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--new-process")) newProcess = true;
        else if (i + 1 >= argc) break;
        else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--idle")) idle = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--renderer")) renderer = argv[++i];
    }
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hokm-startup-bench-" + engine::NewUuid4());
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "backend.toml") << "[http]\naddress = \"127.0.0.1\"\nport = 0\nport_file = \""
                                        << (dir / "port").string() << "\"\n[store]\nkind = \"sqlite\"\ndata_dir = \""
                                        << (dir / "db").string() << "\"\n[keys]\napi_key = \"" << kKey
                                        << "\"\nmatch_api_key = \"bench-match-key\"\n";
    engine::ChildProcess backend;
    engine::ChildProcess::Options o;
    o.program = HOKM_BACKEND_BIN;
    o.arguments = {"--config", (dir / "backend.toml").string()};
    o.outputFile = (dir / "backend.log").string();
    std::string error;
    if (!backend.Start(o, error)) {
        std::fprintf(stderr, "hokm-backend: %s\n", error.c_str());
        return 1;
    }
    int port = 0;
    for (int i = 0; i < 1000 && port == 0; ++i) {
        port = std::atoi(ReadAll((dir / "port").string()).c_str());
        if (!port) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    // A guest account whose token the data folder holds, as after a first start.
    engine::Json reply;
    engine::ParseJson(PostAndWait(base + "/pelorin/api/account_access.php",
                                  {{"api_key", kKey}, {"action", "create_guest"}, {"device_id", "bench-device"}}),
                      reply, error);
    {
        engine::PreferencesStore prefs{engine::DataFolder((dir / "data").string())};
        prefs.SetString("auth_token", engine::JsonString(reply, "token"));
        prefs.SetString("device_id", "bench-device");
        prefs.SetInt("login", 1);
        prefs.Save();
    }
    std::vector<double> total, load, restart, share;
    for (int i = 0; i < runs; ++i) {
        RunTimes t = RunApp((dir / "data").string(), base, idle, newProcess, renderer);
        total.push_back(t.startToMenu);
        load.push_back(t.loadToMenu);
        restart.push_back(t.restartToMenu);
        share.push_back(t.idleShare);
        std::printf("run %d: start to menu %.3f s, loading scene to menu %.1f ms, restart to menu %.1f ms, "
                    "idle menu %.1f %% of a core\n",
                    i + 1, t.startToMenu, t.loadToMenu * 1000, t.restartToMenu * 1000, t.idleShare * 100);
        std::fflush(stdout);
    }
    std::printf("median of %d runs: start to menu %.3f s (the intro's animation is 4 s of it), loading scene to menu "
                "%.1f ms, restart to menu %.1f ms, idle menu %.1f %% of a core\n",
                runs, Median(total), Median(load) * 1000, Median(restart) * 1000, Median(share) * 100);
    backend.Kill();
    std::filesystem::remove_all(dir);
    return 0;
}
