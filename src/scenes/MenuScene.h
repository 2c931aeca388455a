#pragma once
// The menu scene "Menu", which the loading scene hands over to once the
// profile is loaded. The scene itself only lays out the frame; everything on
// it is added by builder functions that each feature registers for itself,
// so a new page or panel never means editing this file:
//
//   MenuScene::AddBuilder("shop", 100, [](MenuSceneParts& parts) {
//       BuildShop(parts.pages[MenuScene::Shop]);
//   });
//
// On every load of the scene the builders run in rising `order` (equal
// orders in the order they were added), each with the scene's named parts:
//   canvas    the scene's canvas (1080x1920 reference, y up, origin centred)
//   header    the top band (1080x200 at y 860): the profile summary
//   pageArea  the band between header and bottom bar (1080x1480 at y 20)
//   strip     a child of pageArea holding the five page slots side by side,
//             pages[i] at x (i - 2) * 1080, so the home page shows at start;
//             a menu bar moves the strip to show another page
//   bottomBar the bottom band (1080x240 at y -840) for the menu bar
//   overlay   a full-screen layer kept above everything the builders add, for
//             modal panels and notices (it catches no presses itself)
//   services  what the app's scenes are built with
//   named     objects a builder publishes for later builders (for example a
//             list to fill, or a notice to show); keys are documented by the
//             builder that sets them
// A builder added under a name already taken replaces the earlier one, and
// RemoveBuilder drops one (a full header may replace the "profile" builder).
//
// Registration is process-wide, from the main thread, before the scene is
// loaded (where the app registers its scenes). The parts are valid only
// while the builders run; keep the objects, not the struct.
#include <array>
#include <functional>
#include <map>
#include <string>

#include "scenes/ClientServices.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace scenes {

struct MenuSceneParts {
    engine::Scene* scene = nullptr;
    engine::SceneObject* canvas = nullptr;
    engine::SceneObject* header = nullptr;
    engine::SceneObject* pageArea = nullptr;
    engine::SceneObject* strip = nullptr;
    std::array<engine::SceneObject*, 5> pages{};
    engine::SceneObject* bottomBar = nullptr;
    engine::SceneObject* overlay = nullptr;
    const ClientServices* services = nullptr;
    std::map<std::string, engine::SceneObject*> named;
    // The published object, or nullptr.
    engine::SceneObject* Named(const std::string& key) const;
};

class MenuScene {
public:
    static constexpr const char* kName = "Menu";
    enum Page { Shop = 0, Leaderboard = 1, Home = 2, Settings = 3, Links = 4, PageCount = 5 };

    using Builder = std::function<void(MenuSceneParts&)>;
    static void AddBuilder(const std::string& name, int order, Builder builder);
    static void RemoveBuilder(const std::string& name);
    static bool HasBuilder(const std::string& name);

    // Lays out the frame and runs every builder.
    static void Build(engine::Scene& scene, const ClientServices& services);
};

}  // namespace scenes
