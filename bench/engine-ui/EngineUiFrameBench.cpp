// Frame time of the headless UI layer: a whole main-loop frame (input, scene
// objects' per-frame work, routines, end of frame, hit tests of taps and the
// draw list) for an idle scene and for a scene of 200 objects. No
// window: what the client pays before any pixel is drawn.
//
//   engine_ui_frame_bench [--frames N]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchInput.h"
#include "engine/ui/UiRenderer.h"
#include "ui/UIGradientImage.h"

namespace {

// Moves its element a little every frame, as a card in flight would.
class Wobble : public engine::CopyableComponent<Wobble> {
public:
    float phase = 0;
    // Uses the summed frame time as an angle in radians, so the rotation swings between -10 and 10
    // and a full swing takes about 6.28 seconds of game time. An element without a RectTransform
    // is left alone.
    void OnFrame() override {
        phase += static_cast<float>(Time().deltaTime);
        if (auto* rt = Object()->GetComponent<engine::ui::RectTransform>()) rt->rotation = 10 * std::sin(phase);
    }
};

engine::SceneObject* Element(engine::SceneObject* parent, const std::string& name, engine::ui::Vector2 at,
                             engine::ui::Vector2 size) {
    engine::SceneObject* o = parent->CreateChild(name);
    auto* rt = o->AddComponent<engine::ui::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
}

// Also adds the event system, as an object beside the canvas and not under it, so the idle scene
// carries one too and its figures compare with those of the busy scene.
engine::SceneObject* Canvas(engine::Scene& scene) {
    engine::SceneObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    auto* scaler = canvas->AddComponent<engine::ui::UiScaler>();
    scaler->matchWidthOrHeight = 1;
    scene.CreateObject("EventSystem")->AddComponent<engine::ui::EventSystem>();
    return canvas;
}

void BuildIdle(engine::Scene& scene) {
    engine::SceneObject* canvas = Canvas(scene);
    Element(canvas, "Background", {0, 0}, {1080, 1920})->AddComponent<engine::ui::Image>();
    auto* label = Element(canvas, "Label", {0, 0}, {800, 120})->AddComponent<engine::ui::Text>();
    label->text = "شروع دوباره";
}

// 200 objects: 100 cards (image, button, wobble; every other one with a
// gradient), 50 labels mixing Persian and numbers, 50 plain images.
void BuildBusy(engine::Scene& scene) {
    engine::SceneObject* canvas = Canvas(scene);
    // The cards, labels and dots are children of this table. They make up the 200; the table, the
    // canvas and the event system come on top.
    engine::SceneObject* table = Element(canvas, "Table", {0, 0}, {1080, 1920});
    for (int i = 0; i < 100; ++i) {
        // Ten cards to a row; i / 10 is divided as integers before the cast, which gives the row.
        // Card 99 is column 9 of row 9 and lands at (450, 650).
        engine::SceneObject* card = Element(table, "Card" + std::to_string(i), {float(i % 10) * 100 - 450, float(i / 10) * 150 - 700}, {90, 130});
        card->AddComponent<engine::ui::Image>();
        card->AddComponent<engine::ui::Button>();
        // A different starting phase per card keeps them from turning in step.
        card->AddComponent<Wobble>()->phase = float(i);
        if (i % 2 == 0) card->AddComponent<ui::UIGradientImage>()->colorB = {0.5f, 0.5f, 1, 1};
    }
    for (int i = 0; i < 50; ++i) {
        // Labels climb from y -750 to 720 in steps of 30 and are 40 high, so each overlaps the
        // next by 10.
        auto* t = Element(table, "Label" + std::to_string(i), {0, float(i) * 30 - 750}, {600, 40})->AddComponent<engine::ui::Text>();
        t->text = "امتیاز " + std::to_string(i);
    }
    for (int i = 0; i < 50; ++i) Element(table, "Dot" + std::to_string(i), {float(i) * 20 - 500, 900}, {16, 16})->AddComponent<engine::ui::Image>();
}

// Times are in microseconds. The command count is that of the last frame.
struct Figures {
    double mean, median, p99;
    size_t commands;
    size_t objects;
};

// Builds a fresh loop and scene manager for one case and times its frames on a manual clock. Game
// time moves 1/60 s per frame however long the frame really took, so animation goes through the
// same steps on a fast or a slow machine. Needs frames to be at least 1, because the sum is
// divided by it and the sorted list is indexed; main passes 10 or more.
Figures Measure(void (*build)(engine::Scene&), int frames, bool finger) {
    engine::ManualClock clock;
    engine::MainLoop loop(clock);
    engine::SceneManager scenes(loop);
    // The touch input is global and outlives this call, so state from the case before is dropped
    // first.
    engine::ui::TouchInput::Global().Reset();
    loop.AddHandler(engine::FramePhase::Poll, [] { engine::ui::TouchInput::Global().BeginFrame(); });
    engine::ui::DrawList list;
    loop.AddHandler(engine::FramePhase::Render, [&] {
        list.Clear();
        engine::ui::UiRenderer::Build(scenes, list);
    });
    scenes.Register("bench", build);
    scenes.LoadScene("bench");
    // One frame runs untimed, which keeps the first frame after LoadScene out of the figures.
    clock.Advance(1.0 / 60);
    loop.RunFrame();
    std::vector<double> times;
    times.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        // A tap on a card every other frame: each frame then has a finger that
        // begins or ends, so the UI is hit-tested every frame.
        if (finger && i % 2 == 0) {
            // (540, 960) is the middle of the 1080x1920 screen that main sets. Press and release
            // are both fed before the frame runs and before timing starts, so only their handling
            // is measured.
            engine::ui::TouchInput::Global().FeedFingerDown(1, {540, 960});
            engine::ui::TouchInput::Global().FeedFingerUp(1, {540, 960});
        }
        clock.Advance(1.0 / 60);
        auto start = std::chrono::steady_clock::now();
        loop.RunFrame();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double t : times) sum += t;
    // With 2000 frames the median is sorted index 1000 and p99 is index 1980. With the minimum of
    // 10 frames p99 is index 9, the slowest frame.
    return {sum / frames, sorted[frames / 2], sorted[std::min<size_t>(frames - 1, frames * 99 / 100)], list.commands.size(),
            scenes.ActiveScene().ObjectCount()};
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 2000;
    // Stops one short of the end so that argv[i + 1] exists; a trailing --frames is ignored. Text
    // that isn't a number reads as 0 and becomes 10.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(10, std::atoi(argv[i + 1]));
    }
    // No window is opened here to supply a size, so it is set by hand before the first scene is
    // built.
    engine::ui::Screen::SetSize(1080, 1920);
    // The last two cases share a builder and differ only in the taps, so the gap between them
    // shows what handling a tap costs.
    struct Case {
        const char* name;
        void (*build)(engine::Scene&);
        bool finger;
    } cases[] = {{"idle scene", BuildIdle, false},
                 {"200 objects", BuildBusy, false},
                 {"200 objects, a tap every 2 frames", BuildBusy, true}};
    std::printf("headless UI frame time over %d frames (1080x1920, microseconds per frame)\n", frames);
    std::printf("%-30s %8s %10s %10s %10s %10s\n", "scene", "objects", "mean", "median", "p99", "commands");
    for (const Case& c : cases) {
        Figures f = Measure(c.build, frames, c.finger);
        std::printf("%-30s %8zu %10.1f %10.1f %10.1f %10zu\n", c.name, f.objects, f.mean, f.median, f.p99, f.commands);
    }
    return 0;
}
