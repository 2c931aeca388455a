#pragma once
// The main menu's header and links. The header (name, coins, gems, trophies,
// level and the level bar) is refreshed from the cached profile when the
// object is created and on every frame, so every profile change shows without
// a notification; without a profile holder the labels keep their texts. The
// five link operations hand the configured links to the platform bridge: the
// three social links to the system's link opener, the review and rating pages
// as intents to the Cafe Bazaar and Myket store apps. A link that cannot be
// opened shows the link notice for a moment.
//
// Lives with the menu scene; main loop only. Pointers are scene references.
#include "engine/Component.h"
#include "engine/RoutineScheduler.h"
#include "menus/MenuSettings.h"

namespace engine {
class PlatformBridge;
}  // namespace engine

namespace engine::ui {
class Slider;
class Text;
}  // namespace engine::ui

namespace menus {

class MenuAccount;

class manager_menu : public engine::CopyableComponent<manager_menu> {
public:
    static constexpr const char* AppPackageId = "com.lumeto.pelorin";
    static constexpr const char* BazaarPackage = "com.farsitel.bazaar";

    engine::ui::Text* username = nullptr;
    engine::ui::Text* coin = nullptr;
    engine::ui::Text* gem = nullptr;
    engine::ui::Text* cup = nullptr;
    engine::ui::Text* level = nullptr;
    engine::ui::Text* hp = nullptr;
    engine::ui::Slider* level_slider = nullptr;
    // A longer name shows cut, ending in an ellipsis, so it stays on the
    // header's one line; 0 shows it whole.
    size_t usernameMaxChars = 0;
    // The link addresses.
    MenuSettings links;
    // The profile read; the installed account when null.
    MenuAccount* account = nullptr;
    // The bridge used; the process's bridge when null.
    engine::PlatformBridge* bridge = nullptr;
    // Shown for noticeSeconds when a link or store page could not be opened.
    engine::SceneObject* linkNotice = nullptr;
    float noticeSeconds = 2.5f;

    void setting_info();
    void telegram();
    void instagram();
    void rubika();
    void OpenBazaarComments();
    void OpenMyketRating();

    void OnCreated() override { setting_info(); }
    void OnFrame() override { setting_info(); }
    void RemapReferences(const engine::ObjectMap& map) override;

private:
    engine::PlatformBridge& Bridge() const;
    void Opened(bool ok);
    engine::Routine HideNoticeLater();
    engine::RoutineHandle noticeTimer_;
};

}  // namespace menus
