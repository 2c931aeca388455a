#pragma once
// Scene data of the match scene "Gameplay", laid out for a 1080x1920 portrait
// screen: the selected table, the four characters with their names and turn
// bars, the fanned own hand and the three face-down hands, the table cards,
// the hakem selection and deal animations, the trump panels, the trick
// markers, match score and trump, the countdown, and the win and lose panels
// with the way back to "Menu". The controller, view, router and audio are the
// components of src/client/match; this file only builds and wires them.
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace art {
class ArtLibrary;
}
namespace engine {
class ScopedHooks;
}

namespace scenes {

class GameplayScene {
public:
    static constexpr const char* kName = "Gameplay";
    // Registers the scene and the scripted player's match step; the art
    // library must outlive the manager. With the app's hooks, the match's
    // links to the app's connection and profile are set through them now
    // (taken back when the app closes); without, the first build sets those
    // nobody has set.
    static void Register(engine::SceneManager& scenes, art::ArtLibrary& art, engine::ScopedHooks* hooks = nullptr);
    // Builds the scene's objects; the art library must outlive the scene.
    static void Build(engine::Scene& scene, art::ArtLibrary& art);
};

}  // namespace scenes
