// Frame time of the client's UI in a real SDL window (the offscreen driver
// when no display is set): an empty canvas (clear and present only), an idle scene (a background and one label) and a
// scene of 200 objects (150 card images and 50 Persian labels with numbers),
// still and with every object moving each frame.
// Each frame runs the whole main loop: input, scene objects, the draw list
// and the window's renderer. Also measured without a window (draw list only).
//
//   client_frame_bench [--frames N] [--width W --height H] [--gpu]
//
// --gpu lets SDL pick its renderer (OpenGL under Xvfb) instead of the software one.
#include <algorithm>
#include <cmath>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "art/ArtLibrary.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchInput.h"
#include "engine/ui/UiRenderer.h"

namespace {

// Makes the root that the builders hang their elements on. The reference size is 1080x1920 and the
// default window is 540x960, half of that on both axes, so the shape stays the same unless --width
// or --height changes it.
engine::SceneObject* MakeCanvas(engine::Scene& scene) {
    engine::SceneObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    auto* scaler = canvas->AddComponent<engine::ui::UiScaler>();
    scaler->referenceResolution = {1080, 1920};
    scaler->matchWidthOrHeight = 1;
    return canvas;
}

engine::SceneObject* Element(engine::SceneObject* parent, const std::string& name, engine::ui::Vector2 at,
                             engine::ui::Vector2 size) {
    engine::SceneObject* o = parent->CreateChild(name);
    auto* rt = o->AddComponent<engine::ui::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
}

// The art library goes unnamed here but stays in the signature, because Measure takes a pointer to
// a function of exactly this type.
void BuildEmpty(engine::Scene& scene, art::ArtLibrary&) { MakeCanvas(scene); }

void BuildIdle(engine::Scene& scene, art::ArtLibrary& art) {
    engine::SceneObject* canvas = MakeCanvas(scene);
    engine::SceneObject* bg = Element(canvas, "Background", {0, 0}, {1080, 1920});
    bg->AddComponent<engine::ui::Image>()->sprite = art.Table(1);
    auto* label = Element(canvas, "Title", {0, 600}, {900, 120})->AddComponent<engine::ui::Text>();
    label->text = "شروع دوباره";
    label->fontSize = 64;
    label->alignment = engine::ui::TextAlignment::MiddleCenter;
}

// The 200 objects are 1 background, 150 cards and 49 labels; the canvas they hang under comes on
// top of that.
void BuildBusy(engine::Scene& scene, art::ArtLibrary& art) {
    engine::SceneObject* canvas = MakeCanvas(scene);
    engine::SceneObject* bg = Element(canvas, "Background", {0, 0}, {1080, 1920});
    bg->AddComponent<engine::ui::Image>()->sprite = art.Table(2);
    int objects = 1;
    for (int i = 0; i < 150; ++i, ++objects) {
        // Ten cards to a row, with i / 10 an integer division that gives the row. Card 0 lands at
        // (-450, 800) and card 149, column 9 of row 14, at (450, -600).
        float x = -450 + (i % 10) * 100.0f, y = 800 - (i / 10) * 100.0f;
        auto* card = Element(canvas, "Card" + std::to_string(i), {x, y}, {90, 126})->AddComponent<engine::ui::Image>();
        // The first argument runs over 1 to 5 and the second over 0 to 51. The pair repeats only
        // after 260 cards, so all 150 ask for a different combination.
        card->sprite = art.CardFace(1 + i % 5, i % 52);
    }
    for (int i = 0; i < 199 - 150; ++i, ++objects) {
        // Five labels to a row, rows 20 apart. Label 48 is column 3 of row 9, so x is 180 and y is
        // -880, which the + 120 below turns into -760. The labels are 40 high, so neighbouring
        // rows overlap.
        float x = -360 + (i % 5) * 180.0f, y = -700 - (i / 5) * 20.0f;
        auto* t = Element(canvas, "Label" + std::to_string(i), {x, y + 120}, {170, 40})->AddComponent<engine::ui::Text>();
        t->text = "امتیاز " + std::to_string(10 + i);
        t->fontSize = 28;
        t->alignment = engine::ui::TextAlignment::MiddleCenter;
    }
}

// The busy scene with every card and label drifting each frame (a hand being
// dealt, a fan opening): nothing but the background stays the same.
void BuildMoving(engine::Scene& scene, art::ArtLibrary& art) { BuildBusy(scene, art); }

// Adds a small step to the current position instead of setting it from a stored origin, so a call
// moves an object by at most 3 units on each axis and the moves add up from frame to frame. The
// name prefixes choose what moves; renaming the objects in BuildBusy would leave them still. The
// transform is used without a null check, which holds because Element gives one to each card and
// label.
void Drift(engine::Scene& scene, double time) {
    scene.Walk([&](engine::SceneObject& o) {
        if (o.Name().rfind("Card", 0) != 0 && o.Name().rfind("Label", 0) != 0) return;
        auto* rt = o.GetComponent<engine::ui::RectTransform>();
        // Hashing the name gives an object the same phase in every frame of a run without storing
        // it. The remainder 0 to 627 becomes 0 to 6.27, just under a full turn in radians, so the
        // objects don't all move in step.
        float phase = float(std::hash<std::string>{}(o.Name()) % 628) / 100.0f;
        rt->anchoredPosition.x += float(std::sin(time * 3 + phase)) * 3;
        rt->anchoredPosition.y += float(std::cos(time * 2 + phase)) * 3;
    });
}

struct Figures {
    double mean = 0, p50 = 0, p95 = 0, p99 = 0, max = 0;
};

// Takes the times by value because it sorts them, leaving the caller's list in frame order. An
// empty list gives all zeros. With 300 frames the sorted indices are 150 for p50, 285 for p95, 297
// for p99 and 299 for max.
Figures Summarise(std::vector<double> ms) {
    Figures f;
    if (ms.empty()) return f;
    for (double v : ms) f.mean += v;
    f.mean /= double(ms.size());
    std::sort(ms.begin(), ms.end());
    f.p50 = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    f.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    f.max = ms.back();
    return f;
}

// Runs one scene with its own clock, loop and scene manager, so handlers and scenes don't carry
// over between runs; only the art library and the window are shared. A null window leaves out
// event polling and drawing but still builds the draw list.
Figures Measure(const std::string& sceneName, engine::sdl::SdlWindow* window, int frames,
                void (*build)(engine::Scene&, art::ArtLibrary&), art::ArtLibrary& art) {
    engine::RealClock clock;
    engine::MainLoop loop(clock);
    engine::SceneManager scenes(loop);
    scenes.Register(sceneName, [&](engine::Scene& s) { build(s, art); });
    engine::ui::DrawList list;
    loop.AddHandler(engine::FramePhase::Poll, [&] {
        if (window) window->PollEvents();
        engine::ui::TouchInput::Global().BeginFrame();
    });
    // The builder's address decides whether Drift runs. BuildMoving makes the same scene as
    // BuildBusy and has to stay a function of its own for this test to tell them apart. Drift runs
    // inside the frame, so its name checks and hashing count towards the "moving" times.
    if (build == BuildMoving)
        loop.AddHandler(engine::FramePhase::Update, [&] { Drift(scenes.ActiveScene(), loop.Time().realtime); });
    loop.AddHandler(engine::FramePhase::Render, [&] {
        // The list outlives the frame, so it is emptied before the next build. After the loop it
        // still holds the last frame, whose command count is printed below.
        list.Clear();
        engine::ui::UiRenderer::Build(scenes, list);
        if (window) window->Renderer().Draw(list);
    });
    scenes.LoadScene(sceneName);
    for (int i = 0; i < 30; ++i) loop.RunFrame();  // switch in, upload textures, cache labels
    std::vector<double> ms;
    ms.reserve(size_t(frames));
    for (int i = 0; i < frames; ++i) {
        // Only RunFrame lies between the two clock readings; storing the result falls outside. The
        // steady clock can't jump back when the system time is set.
        auto start = std::chrono::steady_clock::now();
        loop.RunFrame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Figures f = Summarise(ms);
    std::printf("  %-6s %-9s commands %4zu  mean %7.3f ms  p50 %7.3f  p95 %7.3f  p99 %7.3f  max %7.3f\n",
                sceneName.c_str(), window ? "window" : "headless", list.commands.size(), f.mean, f.p50, f.p95, f.p99,
                f.max);
    return Summarise(ms);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300, width = 540, height = 960;
    bool gpu = false;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value is ignored when it is the last argument, so argv[++i] never
        // runs past the end. Text that isn't a number reads as 0 and is raised to the minimum: 1
        // frame, or 64 for a side.
        bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--gpu")) gpu = true;
        else if (hasValue && !std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(argv[++i]));
        else if (hasValue && !std::strcmp(argv[i], "--width")) width = std::max(64, std::atoi(argv[++i]));
        else if (hasValue && !std::strcmp(argv[i], "--height")) height = std::max(64, std::atoi(argv[++i]));
    }
    // Has to come before the window opens, since SDL reads the variable when it starts video. A
    // driver or display the user has set is left alone.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    art::ArtLibrary art;
    engine::sdl::WindowOptions options;
    options.width = width;
    options.height = height;
    options.softwareRenderer = !gpu;
    options.keepSoftwareGl = gpu;  // under Xvfb that is Mesa's llvmpipe
    engine::sdl::SdlWindow window;
    std::string error;
    if (!window.Open(options, error)) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        return 1;
    }
    std::printf("client frame time, %d frames, window %dx%d (%s renderer, video driver %s)\n", frames,
                window.DrawableWidth(), window.DrawableHeight(), window.RendererName().c_str(),
                std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default");
    Measure("empty", &window, frames, BuildEmpty, art);
    Measure("idle", &window, frames, BuildIdle, art);
    Measure("busy", &window, frames, BuildBusy, art);
    Measure("moving", &window, frames, BuildMoving, art);
    // The same scenes without a window: the gap to the runs above is roughly what event polling
    // and the renderer cost.
    Measure("idle", nullptr, frames, BuildIdle, art);
    Measure("busy", nullptr, frames, BuildBusy, art);
    Measure("moving", nullptr, frames, BuildMoving, art);
    window.Close();
    return 0;
}
