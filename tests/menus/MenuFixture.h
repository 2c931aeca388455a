#pragma once
// The menu's pages built by their real scene data on a headless canvas of
// 1080 x 1920, on a manual clock, with a fake account (profile and recorded
// shop actions), a recording platform bridge and a preferences store in a
// temporary folder. Touches are fed as window pixels; at this size one
// canvas unit is one pixel, with the canvas centre at (540, 960).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "account/BackendClient.h"
#include "art/ArtLibrary.h"
#include "engine/Clock.h"
#include "engine/DataFolder.h"
#include "engine/MainLoop.h"
#include "engine/PlatformBridge.h"
#include "engine/PreferencesStore.h"
#include "engine/ScopedHooks.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TouchInput.h"
#include "menus/MenuAccount.h"
#include "menus/menu_bar.h"
#include "engine/Settings.h"
#include "menus/MainMenuUI.h"
#include "menus/costomize_panel_manager.h"
#include "menus/manager_menu.h"
#include "menus/manager_select_cart.h"
#include "menus/manager_select_character.h"
#include "menus/manager_select_table.h"
#include "menus/matching_manager.h"
#include "menus/music_manager.h"
#include "scenes/AccountScenes.h"
#include "scenes/ClientServices.h"
#include "scenes/MenuPages.h"
#include "scenes/MenuScene.h"
#include "ui/ScreenInfo.h"

namespace menutest {

class FakeAccount : public menus::MenuAccount {
public:
    menus::MenuPlayer player;
    // Set to false, Player() returns null, which stands for having no profile.
    bool present = true;
    std::vector<std::string> actions;

    const menus::MenuPlayer* Player() const override { return present ? &player : nullptr; }
    void SelectCard(int id) override { Record("SelectCard", id); }
    void BuyCard(int id, int price) override { Record("BuyCard", id, price); }
    void SelectCharacter(int id) override { Record("SelectCharacter", id); }
    void BuyCharacter(int id, int price) override { Record("BuyCharacter", id, price); }
    void SelectTable(int id) override { Record("SelectTable", id); }
    void BuyTable(int id, int price) override { Record("BuyTable", id, price); }
    void BuyEmote(int id, int price) override { Record("BuyEmote", id, price); }
    void SelectEmotes(const std::string& list) override { actions.push_back("SelectEmotes " + list); }

private:
    // A negative price means "no price" and is left out: SelectCard(3) gives "SelectCard 3", while
    // BuyCard(1, 0) still gives "BuyCard 1 0".
    void Record(const std::string& name, int id, int price = -1) {
        actions.push_back(name + " " + std::to_string(id) + (price >= 0 ? " " + std::to_string(price) : ""));
    }
};

class MenuFixture : public ::testing::Test {
protected:
    engine::ManualClock clock;
    std::unique_ptr<engine::MainLoop> loop = std::make_unique<engine::MainLoop>(clock);
    std::unique_ptr<engine::SceneManager> scenes = std::make_unique<engine::SceneManager>(*loop);
    engine::ui::TouchInput input;
    art::ArtLibrary art;
    FakeAccount account;
    engine::RecordingPlatformBridge bridge;
    std::filesystem::path dir;
    std::unique_ptr<engine::PreferencesStore> prefs;
    engine::SceneObject* canvas = nullptr;
    scenes::MenuPagesObjects menu;
    menus::MenuSettings settings;
    engine::Settings appSettings;
    // What the scenes set process-wide (the account's hooks, the device
    // folder), taken back at TearDown as the app does when it closes: a
    // later test of this process must not find them still set.
    engine::ScopedHooks hooks;
    scenes::ClientServices services;

    void SetUp() override {
        // Process id and test name together keep test processes running side by side out of each
        // other's folder.
        dir = std::filesystem::temp_directory_path() /
              ("hokm-menus-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<engine::PreferencesStore>(engine::DataFolder(dir.string()));
        // Install gets a raw pointer and the fixture stays the owner, which is why TearDown clears
        // it before the store is destroyed.
        engine::PreferencesStore::Install(prefs.get());
        engine::PlatformBridge::Install(&bridge);
        // No backend here: the menu's own tests need none (an app run before
        // in this process may have left its client installed).
        account::BackendClient::Install(nullptr);
        menus::MenuAccount::Install(&account);
        account.player.username = "Sara";
        account.player.coins = 500;
        account.player.gems = 250;
        engine::ui::Screen::SetSize(1080, 1920);
        ui::ScreenInfo::ResetShared();
        loop->AddHandler(engine::FramePhase::Poll, [this] { input.BeginFrame(); });
    }

    void TearDown() override {
        scenes.reset();
        loop.reset();
        hooks.Clear();
        menus::MenuAccount::Install(nullptr);
        engine::PlatformBridge::Install(nullptr);
        engine::PreferencesStore::Install(nullptr);
        prefs.reset();
        std::filesystem::remove_all(dir);
    }

    // The app's "Menu" scene with every builder (the account's and the
    // menu's), loaded and run for a frame; the fake account stands in for
    // the profile holder and the actions.
    void BuildMenu() {
        menus::MenuSettings::DefineSettings(appSettings);
        std::string error;
        const std::pair<const char*, std::string> values[] = {
            {"server.address", settings.serverAddress},
            {"server.port", std::to_string(settings.serverPort)},
            {"links.telegram", settings.telegramLink},
            {"links.instagram", settings.instagramLink},
            {"links.rubika", settings.rubikaLink},
            {"links.bazaar_details_prefix", settings.bazaarDetailsPrefix},
            {"links.myket_comment_prefix", settings.myketCommentPrefix},
        };
        for (const auto& [key, value] : values) EXPECT_TRUE(appSettings.Set(key, value, error)) << error;
        services.settings = &appSettings;
        services.loop = loop.get();
        services.scenes = scenes.get();
        services.art = &art;
        services.prefs = prefs.get();
        services.dataDir = dir.string();
        services.hooks = &hooks;
        scenes::AccountScenes::Install(services);
        scenes::MenuPages::Install();
        menus::MenuAccount::Install(&account);
        // One persistent event system, as the app has.
        engine::SceneObject* events = scenes->ActiveScene().CreateObject("EventSystem");
        events->AddComponent<engine::ui::EventSystem>()->input = &input;
        scenes->MarkPersistent(events);
        scenes->Register(scenes::MenuScene::kName, [this](engine::Scene& s) { scenes::MenuScene::Build(s, services); });
        scenes->LoadScene(scenes::MenuScene::kName);
        Frame();
        Frame();
        engine::Scene& scene = scenes->ActiveScene();
        canvas = scene.Find("Canvas");
        menu = Collect(scene);
        menu.bar->input = &input;
        Frame();
    }

    // The menu's parts in the loaded scene.
    static scenes::MenuPagesObjects Collect(engine::Scene& scene) {
        scenes::MenuPagesObjects m;
        scene.Walk([&m](engine::SceneObject& o) {
            if (auto* c = o.GetComponent<menus::menu_bar>()) m.bar = c;
            if (auto* c = o.GetComponent<menus::manager_menu>()) m.header = c;
            if (auto* c = o.GetComponent<menus::MainMenuUI>()) m.search = c;
            if (auto* c = o.GetComponent<menus::matching_manager>()) m.waiting = c;
            if (auto* c = o.GetComponent<menus::music_manager>()) m.music = c;
            if (auto* c = o.GetComponent<menus::manager_select_cart>()) m.cards = c;
            if (auto* c = o.GetComponent<menus::manager_select_character>()) m.characters = c;
            if (auto* c = o.GetComponent<menus::manager_select_table>()) m.tables = c;
            if (auto* c = o.GetComponent<menus::costomize_panel_manager>()) m.tabs = c;
        });
        EXPECT_NE(m.bar, nullptr);
        // The lines below follow pointers held by these four parts, so without one of them the
        // result is returned partly filled.
        if (!m.bar || !m.search || !m.cards || !m.waiting) return m;
        m.pages = m.bar->panels->Object();
        // Child order gives the page number less one: ChangeMenu(4), the settings page, is
        // page[3], and the leaderboard, page 2, is page[1].
        for (size_t i = 0; i < m.pages->ChildCount(); ++i) m.page.push_back(m.pages->Child(i));
        m.settingsPage = m.page[3];
        m.leaderboardList = m.page[1]->Find("List");
        m.leaderboardContent = m.page[1]->Find("List/Content");
        m.noCoin = m.search->nocoin;
        m.noGem = m.cards->no_gem;
        m.waitingPanel = m.waiting->matching_obj;
        m.weakConnection = m.search->weakConnectionObject;
        return m;
    }

    void Frame(double seconds = 1.0 / 60) {
        // Time moves before the frame runs, so the frame already sees the new time.
        clock.Advance(seconds);
        loop->RunFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Window pixels of a canvas point (units from the canvas centre).
    static engine::ui::Vector2 Px(engine::ui::Vector2 canvasPoint) { return {540 + canvasPoint.x, 960 + canvasPoint.y}; }

    // The canvas point at the centre of an object's rectangle (for Down/Up).
    static engine::ui::Vector2 CanvasCentre(engine::SceneObject* o) {
        engine::ui::Rect r = engine::ui::RectTransform::Of(o)->ScreenBounds();
        return {r.x + r.width / 2 - 540, r.y + r.height / 2 - 960};
    }
    // A finger put down and lifted on the object's centre.
    void TapOn(engine::SceneObject* o) {
        engine::ui::Vector2 at = CanvasCentre(o);
        Down(at);
        Up(at);
    }

    void Down(engine::ui::Vector2 p) {
        // Every helper uses finger 1, so Down, Move and Up form one gesture. The touch is fed
        // before the frame and is waiting when the Poll handler runs. Points count from the canvas
        // centre: {200, -100} becomes pixel (740, 860).
        input.FeedFingerDown(1, Px(p));
        Frame();
    }
    void Move(engine::ui::Vector2 p) {
        input.FeedFingerMove(1, Px(p));
        Frame();
    }
    void Up(engine::ui::Vector2 p) {
        input.FeedFingerUp(1, Px(p));
        Frame();
    }
    // A drag in a few steps, lifted at the end, then the page change settles.
    void Swipe(engine::ui::Vector2 from, engine::ui::Vector2 to, int steps = 4) {
        Down(from);
        for (int i = 1; i <= steps; ++i) {
            // Runs from 1/steps up to 1, so the last move already lies on the end point and
            // lifting adds no distance. From x 400 to -400 in four steps the finger passes 200, 0,
            // -200 and -400, one frame each.
            float t = static_cast<float>(i) / steps;
            Move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        Up(to);
        Settle();
    }
    // Forty frames are about 0.67 s on the manual clock; an animation that lasts longer would
    // still be moving afterwards.
    void Settle() { Frames(40); }
};

}  // namespace menutest
