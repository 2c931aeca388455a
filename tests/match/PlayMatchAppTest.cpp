// The scripted player's play-match step in the real app (headless, on a
// fixed step): the app's own network client joins a game server with three
// test bots, the match-found call loads the match scene, and the script plays
// it through the finger path until the win or lose panel shows, whose
// control leads back to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ClientApp.h"
#include "client/match/GameplayLinks.h"
#include "client/script/ScriptPlayer.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "menus/ClientNetwork.h"
#include "net/Transport.h"
#include "protocol/GameplayLoadData.h"
#include "protocol/HokmPlayer.h"
#include "server/HokmNetworkManager.h"

namespace {

TEST(PlayMatchApp, ScriptPlaysAWholeMatchInTheAppAndTheEndPanelLeadsBackToTheMenu) {
    client::match::GameplayLinks::Reset();
    protocol::GameplayLoadData::Reset();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hokm-play-match-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "match.script") << "wait-scene Gameplay 120\nplay-match 900\ntap ReturnToMenu\nwait-scene Menu 30\n";

    engine::Settings settings;
    app::ClientApp::DefineSettings(settings);
    std::string script = (dir / "match.script").string(), data = (dir / "data").string();
    const char* argv[] = {"hokm-client", "--headless", "--fixed-step", "0.0333333", "--frame-rate", "0",
                          "--script", script.c_str(), "--data-dir", data.c_str()};
    std::string error;
    ASSERT_TRUE(settings.Parse(10, argv, error)) << error;
    app::ClientApp app(settings);
    ASSERT_TRUE(app.Start());

    // The game server, on the app's own loop and clock.
    net::Transport serverTransport;
    serverTransport.Attach(app.Loop());
    server::HokmNetworkManager server(app.Loop(), serverTransport);
    server.enableTestBots = true;
    server.testBots.assign(3, server::TestBotPlayerConfig{true});
    ASSERT_TRUE(server.StartServer("127.0.0.1", 0, error)) << error;

    // The app's network client, as the menu makes it, joining as the matchmaking screen does.
    engine::SceneObject* holder = app.Scenes().ActiveScene().CreateObject("ClientNetwork");
    auto* network = holder->AddComponent<menus::ClientNetwork>();
    app.Scenes().MarkPersistent(holder);
    app.RunFrame();
    ASSERT_TRUE(network->StartClient("127.0.0.1", server.ListenPort(), error)) << error;
    for (int i = 0; i < 3000 && !network->LocalPlayer(); ++i) {
        app.RunFrame();
        serverTransport.WaitForTraffic(0.001);
    }
    ASSERT_NE(network->LocalPlayer(), nullptr);
    network->LocalPlayer()->RequestJoinMatchmaking("Scripted", 3, 11, "");

    client::script::ScriptPlayer* player = app.Script();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 200000 && !player->Finished(); ++i) {
        app.RunFrame();
        serverTransport.WaitForTraffic(0);
    }
    ASSERT_TRUE(player->Finished());
    EXPECT_EQ(player->ExitCode(), 0) << player->FailureLine();
    // The script ended on the menu, reached through the end panel's control.
    EXPECT_EQ(app.Scenes().ActiveScene().Name(), "Menu");
    // The server counts a match when it sweeps its finished rooms, a moment later.
    for (int i = 0; i < 100 && server.FinishedMatches() == 0; ++i) app.RunFrame();
    EXPECT_EQ(server.FinishedMatches(), 1u);

    server.StopServer();
    app.Close();
    serverTransport.Detach();
    client::match::GameplayLinks::Reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
