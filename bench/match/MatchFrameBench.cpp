// Frame time of the match scene at 1080x1920 in a real SDL window (the
// offscreen driver when no display is set) while one client plays whole
// matches by tapping, as a person would, against the game server with three
// test bots in the same process. Every frame runs the whole main loop (input,
// network, server, scene objects, draw list, renderer). Frames are grouped
// by what is on screen: the deal (the deal panel shows) and a trick (play
// with cards on the table). Also the process's CPU over the whole match, and
// the screens of the match saved as PNG.
//
//   match_frame_bench [--gpu | --headless] [--realtime] [--matches N] [--think S] [--screens DIR]
//
// --headless opens no window: frames build the draw list but draw nothing, so
// the figures are the scene's own cost without the renderer.
// --gpu uses SDL's OpenGL renderer (under Xvfb; also where the GL draws on the
// processor, as Mesa's llvmpipe does without a GPU) instead of the
// software one. Without --realtime game time moves 1/60 s per frame and
// frames run back to back (a match in seconds); with it frames are paced to
// 60 per second on the real clock, so the CPU share is that of a player.
// --think is how long the player waits before tapping a card (default 0.8 s).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "art/ArtLibrary.h"
#include "client/match/GameplayLinks.h"
#include "client/match/GameplayManager.h"
#include "client/match/HokmGameplayUI.h"
#include "client/match/PlayMatchStep.h"
#include "client/match/TapPoint.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TouchInput.h"
#include "engine/ui/UiRenderer.h"
#include "net/Transport.h"
#include "protocol/HeadlessClient.h"
#include "protocol/HokmPlayer.h"
#include "scenes/GameplayScene.h"
#include "server/HokmNetworkManager.h"

namespace {

using Steady = std::chrono::steady_clock;

// Loads the match scene when the match is found, as the matchmaking screen does.
struct SceneLoader : protocol::HokmPlayerListener {
    engine::SceneManager* scenes = nullptr;
    using protocol::HokmPlayerListener::On;
    void On(const protocol::TargetMatchFound&) override {
        scenes->LoadScene(scenes::GameplayScene::kName);
    }
};

struct Options {
    bool gpu = false, realtime = false, headless = false;
    int matches = 1;
    double think = 0.8;
    std::string screens;
};

struct Series {
    std::vector<double> ms;
    void Print(const char* name) {
        if (ms.empty()) return std::printf("%-6s no frames\n", name), void();
        std::sort(ms.begin(), ms.end());
        double sum = 0;
        for (double v : ms) sum += v;
        auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
        std::printf("%-6s %6zu frames  mean %6.2f ms  p50 %6.2f  p99 %6.2f  max %6.2f ms\n", name, ms.size(),
                    sum / ms.size(), at(0.5), at(0.99), ms.back());
    }
};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The screens to save, each once, the first time its moment comes.
struct Screens {
    std::string dir;
    std::vector<std::string> taken;
    bool Want(const std::string& name) {
        return !dir.empty() && std::find(taken.begin(), taken.end(), name) == taken.end();
    }
    bool AllTaken() const { return taken.size() >= 6; }
};

int ActiveChildren(engine::SceneObject* root) {
    int n = 0;
    for (size_t i = 0; i < root->ChildCount(); ++i) n += root->Child(i)->ActiveSelf() ? 1 : 0;
    return n;
}

// The moment on screen worth a picture, or "".
std::string Moment(Screens& screens, bool myTurnLong) {
    client::match::HokmGameplayUI* view = client::match::HokmGameplayUI::Instance;
    client::match::GameplayManager* manager = client::match::GameplayManager::Instance;
    if (!view || !manager) return "";
    auto want = [&](const char* name, bool now) { return now && screens.Want(name) ? std::string(name) : ""; };
    int seatCards = 0;
    for (auto* image : view->hakemCardImages) seatCards += image && image->Enabled() ? 1 : 0;
    std::string m;
    if ((m = want("hakem-selection", view->hakemSelectionRoot->ActiveSelf() && seatCards >= 3)) != "") return m;
    if ((m = want("deal", view->dealAnimationRoot->ActiveSelf() && view->myHandCards.size() >= 3 &&
                              view->handParents[2]->ChildCount() >= 3)) != "")
        return m;
    if ((m = want("trump-choice", view->hakemChooseHokmRoot->ActiveSelf() && view->myHandCards.size() == 5)) != "")
        return m;
    int onTable = 0;
    for (auto* o : view->groundObjects) onTable += o->ActiveSelf() ? 1 : 0;
    if ((m = want("trick", myTurnLong && onTable >= 2)) != "") return m;
    if ((m = want("trick-markers", ActiveChildren(view->myTeamTrickScoreRoot) >= 3 &&
                                       ActiveChildren(view->enemyTeamTrickScoreRoot) >= 2 && onTable == 0)) != "")
        return m;
    if ((m = want("win", manager->winObject->ActiveSelf())) != "") return m;
    return "";
}

int Run(const Options& o) {
    engine::RealClock realClock;
    engine::ManualClock stepClock;
    engine::MainLoop loop(o.realtime ? static_cast<engine::Clock&>(realClock) : stepClock);
    engine::SceneManager scenes(loop);
    art::ArtLibrary art;
    engine::sdl::SdlWindow window;
    engine::sdl::WindowOptions wo;
    wo.width = 1080;
    wo.height = 1920;
    wo.resizable = false;
    wo.softwareRenderer = !o.gpu;
    wo.keepSoftwareGl = o.gpu;  // GL even where it draws on the processor (no GPU)
    std::string error;
    if (o.headless) {
        engine::ui::Screen::SetSize(1080, 1920);
    } else {
        if (!window.Open(wo, error)) return std::fprintf(stderr, "window: %s\n", error.c_str()), 1;
        window.PollEvents();
    }
    std::printf("renderer: %s, %dx%d, %s clock\n", o.headless ? "none (headless)" : window.RendererName().c_str(),
                engine::ui::Screen::Width(),
                engine::ui::Screen::Height(), o.realtime ? "real" : "1/60 s per frame");

    net::Transport transport;
    transport.Attach(loop);
    server::HokmNetworkManager server(loop, transport);
    server.enableTestBots = true;
    server.testBots.assign(3, server::TestBotPlayerConfig{true});
    if (!server.StartServer("127.0.0.1", 0, error)) return std::fprintf(stderr, "server: %s\n", error.c_str()), 1;

    engine::SceneObject* events = scenes.ActiveScene().CreateObject("EventSystem");
    events->AddComponent<engine::ui::EventSystem>();
    scenes.MarkPersistent(events);
    scenes::GameplayScene::Register(scenes, art);
    loop.AddHandler(engine::FramePhase::Poll, [&] {
        if (!o.headless) window.PollEvents();
        engine::ui::TouchInput::Global().BeginFrame();
    });
    engine::ui::DrawList list;
    Screens screens{o.screens, {}};
    std::string pendingShot;
    loop.AddHandler(engine::FramePhase::Render, [&] {
        list.Clear();
        engine::ui::UiRenderer::Build(scenes, list);
        if (!o.headless) {
            if (!pendingShot.empty()) window.Renderer().RequestScreenshot(pendingShot);
            window.Renderer().Draw(list);
        }
        pendingShot.clear();
    });
    if (o.headless) screens.dir.clear();
    if (!screens.dir.empty()) std::filesystem::create_directories(screens.dir);

    Series deal, trick;
    double cpuTotal = 0, wallTotal = 0;
    int finished = 0;
    for (int match = 0; match < o.matches || (!screens.dir.empty() && !screens.AllTaken() && match < 8); ++match) {
        protocol::HeadlessClient client(transport, nullptr);
        if (!client.StartClient("127.0.0.1", server.ListenPort(), error)) return 1;
        auto player = [&] { return static_cast<protocol::HokmPlayer*>(client.LocalPlayer()); };
        client::match::GameplayLinks::localPlayer = player;
        for (int i = 0; i < 1000 && !player(); ++i) loop.RunFrame(), transport.WaitForTraffic(0.001);
        if (!player()) return std::fprintf(stderr, "no player object\n"), 1;
        SceneLoader loader;
        loader.scenes = &scenes;
        player()->AddListener(&loader);
        player()->RequestJoinMatchmaking("Bench", 1 + match % 5, 1, "");
        bool tapping = false;
        int pressFrames = 0;
        double turnSince = -1;
        double cpu0 = CpuSeconds();
        auto wall0 = Steady::now();
        for (int frame = 0; frame < 200000; ++frame) {
            if (!o.realtime) stepClock.Advance(1.0 / 60);
            auto t0 = Steady::now();
            loop.RunFrame();
            double ms = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
            client::match::HokmGameplayUI* view = client::match::HokmGameplayUI::Instance;
            if (view && scenes.ActiveScene().Name() == scenes::GameplayScene::kName) {
                bool dealing = view->dealAnimationRoot->ActiveSelf();
                bool playing = view->currentLeadLocalSeat >= 0 || !view->legalCardsThisTurn.empty();
                if (dealing) deal.ms.push_back(ms);
                else if (playing) trick.ms.push_back(ms);
            }
            auto* m = client::match::GameplayManager::Instance;
            if (m && (m->winObject->ActiveSelf() || m->loseObject->ActiveSelf())) {
                for (int i = 0; i < 30; ++i) {
                    if (!o.realtime) stepClock.Advance(1.0 / 60);
                    std::string shot = Moment(screens, false);
                    if (!shot.empty()) {
                        pendingShot = o.screens + "/" + shot + ".png";
                        screens.taken.push_back(shot);
                    }
                    loop.RunFrame();
                }
                ++finished;
                break;
            }
            // A person: taps a playable card after thinking, the trump at once.
            double now = loop.Time().time;
            engine::SceneObject* target = client::match::NextMatchTapTarget();
            bool card = target && view && !view->hakemChooseHokmRoot->ActiveSelf();
            if (!target) turnSince = -1;
            else if (turnSince < 0) turnSince = now;
            std::string shot = Moment(screens, card && now - turnSince > 1.2);
            if (!shot.empty()) {
                pendingShot = o.screens + "/" + shot + ".png";
                screens.taken.push_back(shot);
            }
            double think = card ? o.think + (screens.Want("trick") ? 1.5 : 0) : 0.4;
            engine::ui::Vector2 at;
            if (tapping && ++pressFrames >= 2) {
                engine::ui::TouchInput::Global().FeedMouseUp(engine::ui::TouchInput::Global().PointerPosition());
                tapping = false;
            } else if (!tapping && target && now - turnSince >= think && client::match::TapPoint(scenes, target, at)) {
                engine::ui::TouchInput::Global().FeedMouseDown(at);
                tapping = true;
                pressFrames = 0;
            }
            if (o.realtime) std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
        }
        cpuTotal += CpuSeconds() - cpu0;
        wallTotal += std::chrono::duration<double>(Steady::now() - wall0).count();
        if (player()) player()->RemoveListener(&loader);
        client.StopClient();
        for (int i = 0; i < 5; ++i) loop.RunFrame();
    }
    std::printf("matches finished: %d\n", finished);
    deal.Print("deal");
    trick.Print("trick");
    std::printf("CPU: %.1f s over %.1f s of wall time (%.0f %% of one core), server in the same process\n", cpuTotal,
                wallTotal, wallTotal > 0 ? 100 * cpuTotal / wallTotal : 0);
    for (const std::string& s : screens.taken) std::printf("saved %s/%s.png\n", o.screens.c_str(), s.c_str());
    client::match::GameplayLinks::Reset();
    server.StopServer();
    transport.Detach();
    return finished > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--gpu") o.gpu = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--realtime") o.realtime = true;
        else if (a == "--matches") o.matches = std::max(1, std::atoi(next().c_str()));
        else if (a == "--think") o.think = std::atof(next().c_str());
        else if (a == "--screens") o.screens = next();
        else return std::fprintf(stderr, "usage: match_frame_bench [--gpu | --headless] [--realtime] [--matches N] [--think S] [--screens DIR]\n"), 2;
    }
    return Run(o);
}
