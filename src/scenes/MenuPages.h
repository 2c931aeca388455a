#pragma once
// Scene data of the main menu's own parts: the five pages on their strip with
// the bottom bar (shop, leaderboard, home with the search, settings, links),
// the header with the profile summary, the waiting panel with its four
// player slots, and the no-coins and no-gems panels. Built under the menu
// scene's canvas; every control carries the name of the operation it starts.
//
// Needs a ClientNetwork in the process for the search (Build makes a
// persistent one when the scene has a manager and none exists). The art
// library must outlive the scene. Main loop only.
#include <vector>

#include "menus/MenuSettings.h"

namespace art {
class ArtLibrary;
}
namespace engine {
class SceneObject;
}  // namespace engine
namespace menus {
class MainMenuUI;
class costomize_panel_manager;
class manager_menu;
class manager_select_cart;
class manager_select_character;
class manager_select_table;
class matching_manager;
class menu_bar;
class music_manager;
}  // namespace menus

namespace scenes {

struct MenuPagesObjects {
    menus::menu_bar* bar = nullptr;
    menus::manager_menu* header = nullptr;
    menus::MainMenuUI* search = nullptr;
    menus::matching_manager* waiting = nullptr;
    menus::music_manager* music = nullptr;
    menus::manager_select_cart* cards = nullptr;
    menus::manager_select_character* characters = nullptr;
    menus::manager_select_table* tables = nullptr;
    menus::costomize_panel_manager* tabs = nullptr;
    engine::SceneObject* pages = nullptr;         // the strip
    std::vector<engine::SceneObject*> page;        // the five pages, left to right
    engine::SceneObject* leaderboardList = nullptr;  // the leaderboard page's scrolling list
    engine::SceneObject* leaderboardContent = nullptr;
    engine::SceneObject* settingsPage = nullptr;
    engine::SceneObject* noCoin = nullptr;
    engine::SceneObject* noGem = nullptr;
    engine::SceneObject* waitingPanel = nullptr;
    engine::SceneObject* weakConnection = nullptr;
};

// Where the menu's parts go: the scene's canvas, the header band, the strip
// with its five page slots (page i at x (i - 3) x 1080), the bottom band and
// the overlay above everything for modal panels.
struct MenuFrame {
    engine::SceneObject* canvas = nullptr;
    engine::SceneObject* header = nullptr;
    engine::SceneObject* strip = nullptr;
    std::vector<engine::SceneObject*> pages;
    engine::SceneObject* bottomBar = nullptr;
    engine::SceneObject* overlay = nullptr;
};

class MenuPages {
public:
    static constexpr int ItemCount = 5;

    // A frame of the menu scene's layout on a canvas of its own (header 1080 x
    // 200 at y 860, pages 1080 x 1480 at y 20, bar 1080 x 240 at y -840), with
    // the background; the overlay is its last child.
    static MenuFrame MakeFrame(engine::SceneObject* canvas, art::ArtLibrary& art);
    // Builds everything into the frame and returns the parts (for the menu
    // scene's other builders and for tests).
    static MenuPagesObjects Build(const MenuFrame& frame, art::ArtLibrary& art, const menus::MenuSettings& settings);

    // Adds the menu's builders to the "Menu" scene (after the account's have
    // been added): "menu" (order 10) builds the pages, the bar, the header
    // (in place of the plain "profile" header, which it removes) and the
    // panels, and publishes "leaderboard.content", "leaderboard.list",
    // "settings.page" and "shop.panels" for later builders; "menu.actions"
    // (order 300) has the player actions redraw the shop panels and play the
    // click. Main thread, before the scene loads.
    static void Install();
};

}  // namespace scenes
