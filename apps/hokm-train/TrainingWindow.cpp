/*
 * Opens the window, then runs one main loop whose Poll phase takes input and whose Render phase
 * builds the frame, draws it and decides whether it was the last. The caller's core and trainer
 * reach the scene through TrainingSceneSetup, and ended hands are counted by a subscription on the
 * core. The loop, scene manager, art and overlays live in an inner block, so they are destroyed
 * before the window closes and before the trainer saves its waiting samples.
 */
#include "TrainingWindow.h"

#include <csignal>
#include <cstdio>

#include "art/ArtLibrary.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/sdl/WindowDebugGui.h"
#include "engine/ui/TouchInput.h"
#include "engine/ui/UiRenderer.h"
#include "scenes/TrainingScene.h"
#include "training/HokmGameCore.h"
#include "training/HokmTrainingController.h"

namespace {

// Written by the handler and polled once per frame; the handler does nothing else, so the shutdown
// itself runs in normal code.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

}  // namespace

int RunTrainingWindow(const TrainingWindowOptions& options, training::HokmGameCore& core,
                      training::HokmTrainingController& trainer) {
    engine::sdl::SdlWindow window;
    std::string error;
    if (!window.Open(options.window, error)) {
        engine::Log::Error("[Training] " + error + " (hokm-train runs headless without --window)");
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    int64_t handsEnded = 0;
    // The lambda refers to a local of this function while the core belongs to the caller, so this
    // must be unsubscribed before returning.
    int handCounter = core.OnHandEnded.Subscribe([&handsEnded](int) { ++handsEnded; });
    bool screenshotFailed = false;
    {
        engine::RealClock clock;
        engine::MainLoop loop(clock);
        art::ArtLibrary art;
        engine::sdl::WindowDebugGui gui;
        engine::ui::DrawList list;
        engine::SceneManager scenes(loop);
        scenes::TrainingSceneSetup setup;
        setup.core = &core;
        setup.trainer = &trainer;
        setup.art = &art;
        setup.cardDesign = options.cardDesign;
        setup.nextHandDelaySeconds = options.nextHandDelaySeconds;
        setup.replay = options.replay;
        setup.replayStepSeconds = options.replayStepSeconds;
        setup.replayFirstStep = options.replayFirstStep;
        scenes::TrainingScene::Register(scenes, setup);
        scenes.LoadScene(scenes::TrainingScene::kName);

        loop.AddHandler(engine::FramePhase::Poll, [&] {
            if (g_stop || !window.PollEvents()) loop.RequestQuit();
            engine::ui::TouchInput::Global().BeginFrame();
        });
        loop.AddHandler(engine::FramePhase::Render, [&] {
            // A limit of 0 is off. With hands at 3, the frame that sees the third ended hand is
            // the last, and it is still drawn before the loop quits.
            bool last = (options.frames > 0 && int64_t(loop.Time().frameCount) >= options.frames) ||
                        (options.hands > 0 && handsEnded >= options.hands);
            list.Clear();
            engine::ui::UiRenderer::Build(scenes, list);
            list.clearColor = scenes::TrainingScene::kRoomColour;
            gui.BeginFrame();
            if (!options.replay) scenes::TrainingScene::DrawOverlays(trainer, gui);
            // Appended after the scene's commands so that the overlays are drawn on top.
            list.commands.insert(list.commands.end(), gui.Commands().begin(), gui.Commands().end());
            // The request must come before Draw, which serves it; the result is read straight
            // after.
            if (last && !options.screenshot.empty()) window.Renderer().RequestScreenshot(options.screenshot);
            window.Renderer().Draw(list);
            if (last && !options.screenshot.empty()) screenshotFailed = !window.Renderer().lastScreenshotOk;
            if (last) loop.RequestQuit();
        });
        loop.Run(options.frameRate);
        double seconds = loop.Time().realtime;
        uint64_t frames = loop.Time().frameCount;
        std::printf("window: %llu frames in %.2f s (%.1f frames/s), %lld hands, %lld samples recorded\n",
                    static_cast<unsigned long long>(frames), seconds, seconds > 0 ? frames / seconds : 0.0,
                    static_cast<long long>(handsEnded), static_cast<long long>(trainer.totalSamplesRecorded));
    }
    core.OnHandEnded.Unsubscribe(handCounter);
    window.Close();
    // The scene is gone; what the last saves left in memory goes out now,
    // after a check of the file that may still be running.
    trainer.SaveAllWaiting();
    // Samples left unsaved do not change this status; main checks trainer.samplesInMemory itself.
    return screenshotFailed ? 1 : 0;
}
