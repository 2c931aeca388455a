// The app's "Menu" scene (every builder, a profile standing in for the
// backend's) in a real SDL window at 1080 x 1920 (the offscreen
// driver when no display is set), each frame the whole main loop: input,
// scene objects, the draw list and the window's renderer.
//  - page changes: the strip slides from page to page without pause (each
//    change 0.5 s), every frame of the animations timed;
//  - the shop page at rest;
//  - idle: the home page paced at 60 frames per second, processor time of the
//    process over wall time (share of one core), drawn and with the drawing
//    left out (what the scene itself costs).
//
//   menu_frame_bench [--seconds S] [--gpu]
//
// --gpu lets SDL pick its renderer (OpenGL under Xvfb) instead of the software one.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "art/ArtLibrary.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TouchInput.h"
#include "engine/ui/UiRenderer.h"
#include "menus/MenuAccount.h"
#include "menus/costomize_panel_manager.h"
#include "menus/menu_bar.h"
#include "engine/Settings.h"
#include "menus/MenuSettings.h"
#include "scenes/AccountScenes.h"
#include "scenes/ClientServices.h"
#include "scenes/MenuPages.h"
#include "scenes/MenuScene.h"

namespace {

// A profile for the header and the shop; actions do nothing here.
class StillAccount : public menus::MenuAccount {
public:
    menus::MenuPlayer player;
    const menus::MenuPlayer* Player() const override { return &player; }
    void SelectCard(int) override {}
    void BuyCard(int, int) override {}
    void SelectCharacter(int) override {}
    void BuyCharacter(int, int) override {}
    void SelectTable(int) override {}
    void BuyTable(int, int) override {}
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ProcessorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Print(const char* what, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    double mean = 0;
    for (double v : ms) mean += v;
    mean /= double(ms.size());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(double(ms.size()) * q))]; };
    std::printf("  %-14s frames %5zu  mean %6.2f ms  p50 %6.2f  p99 %6.2f  max %6.2f  (%.0f fps at the mean)\n", what,
                ms.size(), mean, at(0.5), at(0.99), ms.back(), 1000 / mean);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    bool gpu = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--gpu")) gpu = true;
        else if (i + 1 < argc && !std::strcmp(argv[i], "--seconds")) seconds = std::max(1.0, std::atof(argv[++i]));
    }
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    engine::sdl::WindowOptions options;
    options.width = 1080;
    options.height = 1920;
    options.resizable = false;
    options.softwareRenderer = !gpu;
    engine::sdl::SdlWindow window;
    std::string error;
    if (!window.Open(options, error)) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        return 1;
    }
    StillAccount account;
    account.player.username = "سارا";
    account.player.coins = 1250;
    account.player.gems = 250;
    account.player.unlocked_cards = "1,3";
    account.player.selected_card = 3;
    menus::MenuAccount::Install(&account);

    engine::RealClock clock;
    engine::MainLoop loop(clock);
    engine::SceneManager scenes(loop);
    art::ArtLibrary art;
    engine::ui::DrawList list;
    loop.AddHandler(engine::FramePhase::Poll, [&] {
        window.PollEvents();
        engine::ui::TouchInput::Global().BeginFrame();
    });
    bool draw = true;  // off: the draw list is built but not drawn (the scene's own work)
    loop.AddHandler(engine::FramePhase::Render, [&] {
        list.Clear();
        engine::ui::UiRenderer::Build(scenes, list);
        if (draw) window.Renderer().Draw(list);
    });
    engine::Settings settings;
    menus::MenuSettings::DefineSettings(settings);
    scenes::ClientServices services;
    services.settings = &settings;
    services.loop = &loop;
    services.scenes = &scenes;
    services.art = &art;
    scenes::AccountScenes::Install(services);
    scenes::MenuPages::Install();
    menus::MenuAccount::Install(&account);
    engine::SceneObject* events = scenes.ActiveScene().CreateObject("EventSystem");
    events->AddComponent<engine::ui::EventSystem>();
    scenes.MarkPersistent(events);
    scenes.Register("Menu", [&](engine::Scene& scene) { scenes::MenuScene::Build(scene, services); });
    scenes.LoadScene("Menu");
    for (int i = 0; i < 30; ++i) loop.RunFrame();  // switch in, upload textures, cache labels
    menus::menu_bar* bar = nullptr;
    menus::costomize_panel_manager* tabs = nullptr;
    scenes.ActiveScene().Walk([&](engine::SceneObject& o) {
        if (auto* b = o.GetComponent<menus::menu_bar>()) bar = b;
        if (auto* t = o.GetComponent<menus::costomize_panel_manager>()) tabs = t;
    });
    if (!bar || !tabs) {
        std::fprintf(stderr, "the menu scene has no menu bar or shop\n");
        return 1;
    }
    std::printf("menu frame time, window %dx%d (%s renderer, video driver %s), %.0f s per figure\n",
                window.DrawableWidth(), window.DrawableHeight(), window.RendererName().c_str(),
                std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default", seconds);

    // Page changes back to back, visiting every page.
    std::vector<double> ms;
    const int order[] = {4, 5, 4, 3, 2, 1, 2, 3};
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int k = 0; std::chrono::steady_clock::now() < end; ++k) {
        bar->ChangeMenu(order[k % 8]);
        while (bar->isMoving) {
            auto start = std::chrono::steady_clock::now();
            loop.RunFrame();
            ms.push_back(Seconds(std::chrono::steady_clock::now() - start) * 1000);
        }
    }
    Print("page change", ms);

    // The shop page at rest, each tab in turn.
    bar->ChangeMenu(1);
    while (bar->isMoving) loop.RunFrame();
    ms.clear();
    end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int k = 0; std::chrono::steady_clock::now() < end; ++k) {
        if (k % 60 == 0) tabs->select_costomize(1 + (k / 60) % 3);
        auto start = std::chrono::steady_clock::now();
        loop.RunFrame();
        ms.push_back(Seconds(std::chrono::steady_clock::now() - start) * 1000);
    }
    Print("shop page", ms);

    // Idle on the home page at 60 frames per second, drawn and not drawn.
    bar->ChangeMenu(3);
    while (bar->isMoving) loop.RunFrame();
    for (bool drawn : {true, false}) {
        draw = drawn;
        double cpu0 = ProcessorSeconds();
        auto wall0 = std::chrono::steady_clock::now();
        auto next = wall0;
        ms.clear();
        while (std::chrono::steady_clock::now() < wall0 + std::chrono::duration<double>(seconds)) {
            auto start = std::chrono::steady_clock::now();
            loop.RunFrame();
            ms.push_back(Seconds(std::chrono::steady_clock::now() - start) * 1000);
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        double share = (ProcessorSeconds() - cpu0) / Seconds(std::chrono::steady_clock::now() - wall0);
        Print(drawn ? "idle home" : "idle, no draw", ms);
        std::printf("  %s at 60 fps: %.1f %% of one core\n", drawn ? "idle home" : "idle home without drawing",
                    share * 100);
    }
    menus::MenuAccount::Install(nullptr);
    window.Close();
    return 0;
}
