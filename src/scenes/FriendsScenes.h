#pragma once
// Scene data for playing with friends: the play page's "بازی با دوستان"
// button and its private-table panel, the shop's emote tab, and the emote
// button, panel and bubbles of the match scene. Each part is added by a
// builder of its own, so the pages it joins keep their own files.
namespace engine {
class Scene;
class SceneObject;
}  // namespace engine
namespace art {
class ArtLibrary;
}

namespace scenes {

class FriendsScenes {
public:
    // Registers the menu builders (process-wide, before the menu loads).
    static void Install();
    // Adds the emote controls to a match scene being built on `canvas`.
    static void BuildMatchEmotes(engine::Scene& scene, engine::SceneObject* canvas, art::ArtLibrary& art);
};

}  // namespace scenes
