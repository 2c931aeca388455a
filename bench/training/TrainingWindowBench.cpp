// The local-play scene in a real SDL window (the offscreen driver when no
// display is set), 1080x1920 by default, every frame the whole main loop:
// input, the recorder, the table view, the draw list with the overlays and
// the window's software renderer. Prints:
//   frame time with all four hands of 13 shown and the KOOD overlay, nothing
//   played (every seat manual, trump chosen);
//   frames and samples per second with automatic play as fast as frames go
//   (one card per frame, a save after every trick and hand, no pause between
//   hands).
//
//   training_window_bench [--frames N] [--width W --height H] [--dir D]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "art/ArtLibrary.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/sdl/WindowDebugGui.h"
#include "engine/ui/TouchInput.h"
#include "engine/ui/UiRenderer.h"
#include "scenes/TrainingScene.h"
#include "training/HokmGameCore.h"
#include "training/HokmTrainingController.h"

using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    double meanMs = 0, p95Ms = 0, seconds = 0;
    int frames = 0;
};

// Runs `frames` frames of the scene in the window, timing each.
Figures RunFrames(engine::sdl::SdlWindow& window, training::HokmGameCore& core, training::HokmTrainingController& rec,
                  int frames, bool manual) {
    engine::RealClock clock;
    engine::MainLoop loop(clock);
    art::ArtLibrary art;
    engine::sdl::WindowDebugGui gui;
    engine::ui::DrawList list;
    engine::SceneManager scenes(loop);
    scenes::TrainingSceneSetup setup{&core, &rec, &art};
    setup.nextHandDelaySeconds = 0;
    scenes::TrainingScene::Register(scenes, setup);
    scenes.LoadScene(scenes::TrainingScene::kName);
    loop.AddHandler(engine::FramePhase::Poll, [&] {
        window.PollEvents();
        engine::ui::TouchInput::Global().BeginFrame();
    });
    loop.AddHandler(engine::FramePhase::Render, [&] {
        list.Clear();
        engine::ui::UiRenderer::Build(scenes, list);
        list.clearColor = scenes::TrainingScene::kRoomColour;
        gui.BeginFrame();
        scenes::TrainingScene::DrawOverlays(rec, gui);
        list.commands.insert(list.commands.end(), gui.Commands().begin(), gui.Commands().end());
        window.Renderer().Draw(list);
    });
    rec.ManualControl = {manual, manual, manual, manual};
    loop.RunFrame();  // loads the scene: the first hand starts
    if (manual) core.SetTrumpSuit(training::Suit::Spades);  // thirteen cards each, nobody plays
    for (int i = 0; i < 10; ++i) loop.RunFrame();  // warm: faces made, labels cached

    std::vector<double> times;
    auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        auto t = Clock::now();
        loop.RunFrame();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    Figures f;
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.frames = frames;
    for (double t : times) f.meanMs += t / frames;
    std::sort(times.begin(), times.end());
    f.p95Ms = times[static_cast<size_t>(frames * 0.95)];
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600, width = 1080, height = 1920;
    std::string dir = (std::filesystem::temp_directory_path() / "hokm-training-window-bench").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--dir")) dir = argv[i + 1];
    }
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    engine::sdl::SdlWindow window;
    engine::sdl::WindowOptions options;
    options.width = width;
    options.height = height;
    options.resizable = false;
    options.softwareRenderer = true;
    std::string error;
    if (!window.Open(options, error)) {
        std::fprintf(stderr, "cannot open a window: %s\n", error.c_str());
        return 1;
    }
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        engine::Random random(11);
        training::HokmGameCore core(random);
        training::HokmTrainingController rec(random, dir);
        Figures f = RunFrames(window, core, rec, frames, true);
        int shown = 0;
        for (const auto& p : core.Players) shown += static_cast<int>(p.Hand.size());
        std::printf("window %dx%d (%s), %d cards in four hands and the overlay: mean %.2f ms, p95 %.2f ms per frame "
                    "over %d frames\n", width, height, window.RendererName().c_str(), shown, f.meanMs, f.p95Ms,
                    f.frames);
    }
    {
        engine::Random random(12);
        training::HokmGameCore core(random);
        training::HokmTrainingController rec(random, dir);
        Figures f = RunFrames(window, core, rec, frames, false);
        rec.SaveAllWaiting();
        std::printf("automatic play in the window: %.0f frames/s, %.0f samples recorded/s, %lld saved in %lld saves; "
                    "mean %.2f ms, p95 %.2f ms per frame\n", f.frames / f.seconds,
                    rec.totalSamplesRecorded / f.seconds, static_cast<long long>(rec.totalSamplesSaved),
                    static_cast<long long>(rec.savesDone), f.meanMs, f.p95Ms);
    }
    std::filesystem::remove_all(dir);
    window.Close();
    return 0;
}
