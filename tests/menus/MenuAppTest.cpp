// The whole app against the real programs: hokm-backend on loopback with its
// own SQLite database, and hokm-server with three test bots. The scripted
// player signs in as a guest, buys and selects a card design in the shop
// (the backend takes its catalogue price and stores the selection), and
// reaches a match from the menu's search. An app opened and closed twice
// leaves no process-wide lookup or hook set.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <httplib.h>

#include "account/BackendClient.h"
#include "account/DeviceIdentity.h"
#include "account/MenuPlayerActionsManager.h"
#include "account/NativeAlert.h"
#include "account/NetworkStatusUI.h"
#include "account/PlayerDataManager.h"
#include "app/ClientApp.h"
#include "client/match/GameplayLinks.h"
#include "client/match/GameplayManager.h"
#include "client/match/HokmGameplayAudio.h"
#include "client/match/HokmGameplayUI.h"
#include "client/script/ScriptPlayer.h"
#include "engine/ChildProcess.h"
#include "engine/Json.h"
#include "engine/PlatformBridge.h"
#include "engine/PreferencesStore.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "engine/ui/Digits.h"
#include "menus/ClientNetwork.h"
#include "menus/MainMenuUI.h"
#include "menus/MenuAccount.h"
#include "menus/manager_select_cart.h"
#include "protocol/GameplayLoadData.h"

namespace {

// The same key goes into backend.toml, onto the client's command line and into the form that
// Profile() posts. All three read this constant, so the backend and its two callers can't drift
// apart.
const char* kApiKey = "menu-test-client-key";

// Each test gets its own pair of freshly started programs and an empty directory. SetUp brings
// them up, StartApp points a client at their ports, and RunScript drives it. The app is declared
// last, so it is destroyed before the settings it was built from.
class MenuAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The load data is static and outlives a test. Without the reset, a match id left by an
        // earlier test in this process would satisfy the check that the menu's search produced
        // one.
        protocol::GameplayLoadData::Reset();
        // The process id keeps test processes running at the same time apart. Tests within one
        // process share the path, which is why it is emptied before use.
        dir = std::filesystem::temp_directory_path() / ("hokm-menu-app-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "backend");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the backend is started on it. Port 0 asks the system for any free
        // port, and the port file is how the test learns which one it got.
        std::ofstream(dir / "backend.toml")
            << "[http]\naddress = \"127.0.0.1\"\nport = 0\nthreads = 4\nport_file = \"" << (dir / "port").string()
            << "\"\n[store]\nkind = \"sqlite\"\ndata_dir = \"" << (dir / "backend").string() << "\"\n"
            << "[keys]\napi_key = \"" << kApiKey << "\"\nmatch_api_key = \"menu-test-match-key\"\n";
        engine::ChildProcess::Options b;
        b.program = HOKM_BACKEND_BIN;
        b.arguments = {"--config", (dir / "backend.toml").string()};
        b.outputFile = (dir / "backend.log").string();
        std::string error;
        // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
        // TearDown, so whatever has been started is killed.
        ASSERT_TRUE(backend.Start(b, error)) << error;
        // Polls up to 1000 times with 10 ms pauses, about ten seconds in all. A missing or still
        // empty port file leaves backendPort at 0, which keeps the loop going.
        for (int i = 0; i < 1000 && backendPort == 0; ++i) {
            std::ifstream in(dir / "port");
            if (!(in >> backendPort)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GT(backendPort, 0) << "hokm-backend did not start";

        engine::ChildProcess::Options s;
        s.program = HOKM_SERVER_BIN;
        s.arguments = {"--port", "0", "--bots", "3", "--frame-rate", "1000"};
        ASSERT_TRUE(server.Start(s, error)) << error;
        // The port is parsed from this line of output, so the wait has to succeed before the log
        // is searched below.
        ASSERT_TRUE(server.WaitForOutput("Listening on 127.0.0.1:", 20));
        // Both streams are joined so that the search works whichever one carries the line. Binding
        // the joined string to a const reference keeps it alive to the end of SetUp.
        const std::string& log = server.ErrorOutput() + server.Output();
        serverPort = std::atoi(log.c_str() + log.find("Listening on 127.0.0.1:") + 23);
        ASSERT_GT(serverPort, 0);
    }
    void TearDown() override {
        // The programs go first because the backend keeps its database and log inside the
        // directory that is removed next.
        server.Kill();
        backend.Kill();
        std::filesystem::remove_all(dir);
    }

    // The app on a fixed step running the script; the real programs answer in real time.
    bool StartApp(const std::string& script, bool persianDigits = false) {
        std::ofstream(dir / "menu.script") << script;
        // Starting from fresh settings keeps a second StartApp in the same test from inheriting
        // values of the first, such as the Persian digits.
        settings = engine::Settings();
        app::ClientApp::DefineSettings(settings);
        std::string base = "http://127.0.0.1:" + std::to_string(backendPort);
        // The client's data directory is the same for each start within a test, so a second run
        // finds the account that the first one created. These strings are named locals because
        // argv below holds pointers into them.
        std::string scriptPath = (dir / "menu.script").string(), data = (dir / "client").string();
        std::string port = std::to_string(serverPort);
        const char* argv[] = {"hokm-client",      "--headless",       "--fixed-step",    "0.0333333",
                              "--frame-rate",     "0",                "--script",        scriptPath.c_str(),
                              "--data-dir",       data.c_str(),       "--backend-base-url", base.c_str(),
                              "--backend-api-key", kApiKey,           "--server-port",   port.c_str()};
        std::string error;
        // The digits setting is applied only once parsing has succeeded, and either failure leaves
        // its reason in error. ADD_FAILURE is used because the ASSERT macros return no value and
        // can't stand in a function returning bool; the caller's ASSERT_TRUE ends the test.
        if (!settings.Parse(int(std::size(argv)), argv, error) ||
            (persianDigits && !settings.Set("ui.persian_digits", "true", error))) {
            ADD_FAILURE() << error;
            return false;
        }
        // The new app is constructed before this assignment would destroy an old one. A test that
        // starts a second run therefore closes and resets the first beforehand, so that two apps
        // never overlap.
        app = std::make_unique<app::ClientApp>(settings);
        return app->Start();
    }
    // Frames until the script ends (or a step fails), a little real time apart
    // so the programs' replies arrive between frames.
    template <typename Each>
    void RunScript(Each each, int limit = 60000) {
        // The ASSERTs in here leave only RunScript, not the calling test, which goes on to its own
        // checks.
        client::script::ScriptPlayer* player = app->Script();
        ASSERT_NE(player, nullptr);
        // The limit turns a script that never ends into a failure. At a thirtieth of a second per
        // step, 60000 frames are about 2000 seconds of app time, and the pauses alone add up to at
        // least 18 real seconds.
        for (int i = 0; i < limit && !player->Finished(); ++i) {
            app->RunFrame();
            each();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        ASSERT_TRUE(player->Finished());
        EXPECT_EQ(player->ExitCode(), 0) << player->FailureLine();
    }
    // The signed-in player's profile straight from the backend.
    engine::Json Profile() {
        httplib::Client http("127.0.0.1", backendPort);
        // The token comes from the running app's preferences, so this has to be called before the
        // app is closed, when the current store is gone.
        std::string token = engine::PreferencesStore::Current()->GetString("auth_token");
        httplib::Params form{{"api_key", kApiKey}, {"token", token}};
        auto reply = http.Post("/pelorin/api/get_player_data.php", form);
        engine::Json json;
        std::string error;
        // No reply, or a body that isn't JSON, gives an empty object instead of a failure, so a
        // caller can simply poll again. The reply is tested first because its body may only be
        // read when there is one.
        if (!reply || !engine::ParseJson(reply->body, json, error)) return engine::Json::object();
        return json.contains("player") ? json["player"] : engine::Json::object();
    }

    std::filesystem::path dir;
    engine::ChildProcess backend, server;
    // Zero means the port isn't known yet. The polling loop in SetUp relies on it, and the ASSERTs
    // there reject it.
    int backendPort = 0, serverPort = 0;
    engine::Settings settings;
    std::unique_ptr<app::ClientApp> app;
};

TEST_F(MenuAppTest, GuestBuysAndSelectsACardDesignOnTheBackend) {
    // The new guest's 100 gems are exactly the price of design 2. The first tap on its tile buys
    // it and leaves 0 gems, and the second tap selects it.
    ASSERT_TRUE(StartApp("wait-scene load 60\n"
                         "tap CreateNewGuestAccountAndRestart\n"
                         "wait-scene Menu 60\n"
                         "expect-text GemsValue 100\n"
                         "tap ChangeMenu(1)\n"
                         "wait 1\n"
                         "tap CardTile2\n"
                         "expect-text GemsValue 0\n"
                         "tap CardTile2\n"
                         "wait 1\n"));
    // The second tile's marker as the shop shows it, each change recorded.
    std::vector<std::string> shown;
    // This runs after each frame. The shop component is looked up anew each time and not kept,
    // since the scene it belongs to can change between frames.
    RunScript([&] {
        if (app->Scenes().ActiveScene().Name() != "Menu") return;
        menus::manager_select_cart* cards = nullptr;
        app->Scenes().ActiveScene().Walk([&](engine::SceneObject& o) {
            if (auto* c = o.GetComponent<menus::manager_select_cart>()) cards = c;
        });
        if (!cards || cards->tabels.size() < 2) return;
        engine::SceneObject* markers = cards->tabels[1]->Child(0)->Child(1);
        // The three markers exclude each other, so their active flags add up to 1 once the tile
        // has been built. Any other sum is a passing state and isn't recorded.
        int on = markers->Child(0)->ActiveSelf() + markers->Child(1)->ActiveSelf() + markers->Child(2)->ActiveSelf();
        if (on != 1) return;  // not yet built from the profile
        std::string now = markers->Child(2)->ActiveSelf() ? "selected" : markers->Child(1)->ActiveSelf() ? "owned" : "locked";
        // Repeats are dropped, so many frames of "locked" count once. A marker that fell back
        // would still show, as "locked, owned, locked, selected", and fail the comparison below.
        if (shown.empty() || shown.back() != now) shown.push_back(now);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"locked", "owned", "selected"}));
    // The backend's record: the catalogue price (100 gems) taken, design 2
    // owned and selected.
    engine::Json profile;
    // The shop may show the selection before the backend has stored it. Up to 100 tries, 20 ms
    // apart, wait for it, and the app keeps running frames so that its requests can go on. If the
    // loop runs out, the checks below report the last profile read.
    for (int i = 0; i < 100; ++i) {
        profile = Profile();
        if (engine::JsonInt(profile, "selected_card") == 2) break;
        app->RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(engine::JsonInt(profile, "gems"), 0);
    EXPECT_EQ(engine::JsonInt(profile, "selected_card"), 2);
    EXPECT_NE(engine::JsonString(profile, "unlocked_cards").find('2'), std::string::npos);
    app->Close();
}

TEST_F(MenuAppTest, ScriptedPlayerReachesTheMatchFromTheMenu) {
    ASSERT_TRUE(StartApp("wait-scene load 60\n"
                         "tap CreateNewGuestAccountAndRestart\n"
                         "wait-scene Menu 60\n"
                         "tap OnStartSearchClicked\n"
                         "wait-scene Gameplay 60\n"));
    RunScript([] {});
    EXPECT_FALSE(protocol::GameplayLoadData::matchId.empty());
    int seat = protocol::GameplayLoadData::playerIndex;
    // The seat is used as an index on the next line, so a negative one has to end the test here.
    ASSERT_GE(seat, 0);
    EXPECT_NE(protocol::GameplayLoadData::usernames[seat].find("Guest"), std::string::npos)
        << protocol::GameplayLoadData::usernames[seat];
    app->Close();
}

// Everything process-wide the app and its scenes set, as one list: a name and
// whether it is set now.
std::vector<std::pair<std::string, bool>> ProcessWideHooks(const engine::PlatformBridge* appBridge) {
    using client::match::GameplayLinks;
    // The platform bridge is returned by reference and can't be compared with null, so it counts
    // as set while the current one is the app's own. The caller's pointer is only compared, which
    // lets the list be built again after the app is gone.
    return {
        {"PreferencesStore", engine::PreferencesStore::Current() != nullptr},
        {"PlatformBridge", &engine::PlatformBridge::Current() == appBridge},
        {"BackendClient", account::BackendClient::Current() != nullptr},
        {"MenuAccount", menus::MenuAccount::Current() != nullptr},
        {"SceneManager", engine::SceneManager::Current() != nullptr},
        {"ClientNetwork", menus::ClientNetwork::Instance() != nullptr},
        {"MainMenuUI", menus::MainMenuUI::Instance() != nullptr},
        {"PlayerDataManager", account::PlayerDataManager::Instance() != nullptr},
        {"MenuPlayerActionsManager", account::MenuPlayerActionsManager::Instance() != nullptr},
        {"NetworkStatusUI", account::NetworkStatusUI::Instance() != nullptr},
        {"GameplayManager", client::match::GameplayManager::Instance != nullptr},
        {"HokmGameplayUI", client::match::HokmGameplayUI::Instance != nullptr},
        {"HokmGameplayAudio", client::match::HokmGameplayAudio::Instance != nullptr},
        {"GameplayLinks::localPlayer", bool(GameplayLinks::localPlayer)},
        {"GameplayLinks::selectedTable", bool(GameplayLinks::selectedTable)},
        {"GameplayLinks::selectedCard", bool(GameplayLinks::selectedCard)},
        {"GameplayLinks::onLeaveMatch", bool(GameplayLinks::onLeaveMatch)},
        {"GameplayLinks::profile", bool(GameplayLinks::profile)},
        {"GameplayLinks::refreshProfile", bool(GameplayLinks::refreshProfile)},
        {"GameplayLinks::profileRefreshing", bool(GameplayLinks::profileRefreshing)},
        {"DeviceIdentity::platformFolder", !account::DeviceIdentity::platformFolder.empty()},
        {"Digits::persian", engine::ui::Digits::persian},
    };
}

TEST_F(MenuAppTest, AnAppOpenedAndClosedTwiceLeavesNothingProcessWideSet) {
    // The first run reaches the match (its scene's objects register
    // themselves); the second comes back as the same guest to the menu.
    const char* scripts[] = {"wait-scene load 60\n"
                             "tap CreateNewGuestAccountAndRestart\n"
                             "wait-scene Menu 60\n"
                             "tap OnStartSearchClicked\n"
                             "wait-scene Gameplay 60\n"
                             "wait 1\n",
                             "wait-scene Menu 60\n"};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        // Persian digits are switched on so that their process-wide flag is really set during the
        // run. With the default, finding it false afterwards would prove nothing.
        ASSERT_TRUE(StartApp(scripts[run], true));
        RunScript([] {});
        // The address is taken while the app is running, because after closing, Current() is
        // expected to refer to a different bridge.
        const engine::PlatformBridge* appBridge = &engine::PlatformBridge::Current();
        // Set while it runs (the match's objects only in the first run).
        for (const auto& [name, set] : ProcessWideHooks(appBridge)) {
            bool matchOnly = name == "GameplayManager" || name == "HokmGameplayUI" || name == "HokmGameplayAudio";
            bool menuOnly = name == "MainMenuUI" || name == "MenuPlayerActionsManager" || name == "NetworkStatusUI";
            // Run 0 ends in the match and run 1 in the menu, so objects of the other scene aren't
            // expected to be registered. The exception covers only this check; the one after
            // closing goes through the whole list.
            if ((matchOnly && run == 1) || (menuOnly && run == 0)) continue;
            EXPECT_TRUE(set) << name << " while the app runs";
        }
        app->Close();
        app.reset();
        for (const auto& [name, set] : ProcessWideHooks(appBridge)) EXPECT_FALSE(set) << name << " after the app";
        EXPECT_FALSE(account::NativeAlert::restartInProcess);
    }
}

}  // namespace
