#pragma once
// The client's scenes as scene data: the intro ("intro"), which plays a
// four-second animation in time with its music and hands over to the loading
// scene ("load", LoadScene), which signs the player in and hands over to the
// menu ("Menu", MenuScene, whose pages and panels come from builders).
#include "engine/SceneManager.h"
#include "scenes/ClientServices.h"

namespace art {
class ArtLibrary;
}

namespace scenes {

class ClientScenes {
public:
    static constexpr const char* kIntro = "intro";
    static constexpr const char* kLoad = "load";
    static constexpr const char* kMenu = "Menu";
    static constexpr float kIntroSeconds = 4.0f;   // the intro animation
    static constexpr double kMusicSeconds = 5.0;   // the intro music, pitched to fit

    // Registers the app's scenes. The services (the art at least) must
    // outlive the manager; the builders keep a copy of the pointers. What
    // the scenes set process-wide (the backend client, which points at the
    // app's HTTP client, the menus' account view, the match's links) is set
    // through services.hooks, so the app takes it back when it closes.
    static void Register(engine::SceneManager& scenes, const ClientServices& services);
    static void BuildIntro(engine::Scene& scene, art::ArtLibrary& art);
};

}  // namespace scenes
