// The search against a game server on loopback (the server's own network
// manager with test bots, on real sockets): coins checked, joining with the
// profile and the stored token, the waiting slots from the server's report,
// cancelling, the match-found call loading "Gameplay", and a server that
// stops, closes the connection or never answers.
#include <asio.hpp>

#include "MenuFixture.h"
#include "engine/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/ClientNetwork.h"
#include "menus/MainMenuUI.h"
#include "menus/matching_manager.h"
#include "net/Transport.h"
#include "protocol/GameplayLoadData.h"
#include "protocol/HokmPlayer.h"
#include "server/HokmNetworkManager.h"
#include "server/MatchQueue.h"
#include "server/MatchRoom.h"

namespace menutest {
namespace {

// What the client heard of the waiting room, straight from its player object.
class StatusRecorder : public protocol::HokmPlayerListener {
public:
    std::vector<std::array<std::string, 4>> names;
    std::vector<std::array<int, 4>> characters;
    using protocol::HokmPlayerListener::On;
    void On(const protocol::TargetMatchmakingStatus& c) override {
        names.push_back(c.usernames);
        characters.push_back(c.selectedCharacters);
    }
};

class MatchmakingTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        protocol::GameplayLoadData::Reset();
        serverTransport.Attach(*loop);
        server = std::make_unique<server::HokmNetworkManager>(*loop, serverTransport);
        std::string error;
        ASSERT_TRUE(server->StartServer("127.0.0.1", 0, error)) << error;
        settings.serverAddress = "127.0.0.1";
        settings.serverPort = server->ListenPort();
        scenes->Register("Gameplay", [](engine::Scene& s) { s.CreateObject("MatchPlaceholder"); });
        prefs->SetString("auth_token", "token-of-sara");
        account.player.id = 41;
        account.player.selected_character = 2;
    }
    void TearDown() override {
        if (menus::ClientNetwork* net = menus::ClientNetwork::Instance()) net->RemoveListener(&recorder);
        scenes.reset();  // the client's objects go first
        server.reset();
        serverTransport.Detach();
        MenuFixture::TearDown();
    }
    void Bots(int count) {
        server->enableTestBots = count > 0;
        server->testBots.assign(count, server::TestBotPlayerConfig{true});
    }
    void BuildAndListen() {
        BuildMenu();
        search = menu.search;
        ASSERT_NE(menus::ClientNetwork::Instance(), nullptr);
        menus::ClientNetwork::Instance()->AddListener(&recorder);
    }
    // Frames of 1/60 s until the condition holds (at most about 10 s of game time).
    template <typename Pred>
    bool PumpUntil(Pred pred, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            Frame();
            serverTransport.WaitForTraffic(0.001);
        }
        return pred();
    }
    void Pump(int frames) {
        PumpUntil([] { return false; }, frames);
    }
    bool Press(const std::string& operation) {
        for (engine::ui::Button* b : canvas->GetComponentsInChildren<engine::ui::Button>()) {
            if (b->operation == operation && b->IsInteractable()) return b->Press(), true;
        }
        return false;
    }
    // The server's own object of this client (the only human), or nullptr.
    protocol::HokmPlayer* ServerSide() const {
        return server->playerRooms.empty() ? nullptr : server->playerRooms.begin()->first;
    }
    std::string SlotName(int j) const {
        engine::SceneObject* plate = menu.waiting->players[j]->Child(1);
        return plate->ActiveSelf() ? plate->Child(0)->GetComponent<engine::ui::Text>()->text : "";
    }
    engine::ui::Color SlotColour(int j) const { return menu.waiting->players[j]->GetComponent<engine::ui::Image>()->color; }

    net::Transport serverTransport;
    std::unique_ptr<server::HokmNetworkManager> server;
    StatusRecorder recorder;
    menus::MainMenuUI* search = nullptr;
};

TEST_F(MatchmakingTest, SearchJoinsWithTheProfileAndTheSlotsShowTheServersReport) {
    Bots(2);
    account.player.coins = 50;
    BuildAndListen();
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    ASSERT_TRUE(PumpUntil([this] { return search->isInMatchmaking; }));
    Pump(2);
    protocol::HokmPlayer* mine = ServerSide();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->Username(), "Sara");
    EXPECT_EQ(mine->SelectedCharacter(), 2);
    EXPECT_EQ(mine->UserId(), 41);
    EXPECT_EQ(mine->SessionToken(), "token-of-sara");
    EXPECT_TRUE(mine->IsInMatchmaking());

    ASSERT_FALSE(recorder.names.empty());
    const auto& names = recorder.names.back();
    EXPECT_TRUE(menu.waitingPanel->ActiveSelf());
    EXPECT_EQ(SlotName(0), "Sara");
    // The bots took seats 0 and 1, the player seat 2: each sits where the
    // table will put it (the seat k places after the own one in slot k).
    ASSERT_EQ(mine->PlayerIndex(), 2);
    for (int seat : {0, 1}) {
        int slot = (seat - 2 + 4) % 4;
        EXPECT_EQ(SlotName(slot), names[size_t(seat)]) << "seat " << seat;
        EXPECT_FLOAT_EQ(SlotColour(slot).r, 1) << "seat " << seat;
    }
    EXPECT_EQ(SlotName(1), "");  // seat 3, the next opponent's, is still free
    EXPECT_FLOAT_EQ(SlotColour(1).r, 0);
    EXPECT_FLOAT_EQ(SlotColour(1).a, 1);

    // A second click while searching sends nothing more.
    size_t reports = recorder.names.size();
    search->OnStartSearchClicked();
    Pump(5);
    EXPECT_EQ(server->ConnectionCount(), 1u);
    EXPECT_EQ(recorder.names.size(), reports);

    // Cancel: the server lets the player go; the panel hides, the connection stays.
    ASSERT_TRUE(Press("OnCancelSearchClicked"));
    ASSERT_TRUE(PumpUntil([this] { return server->playerRooms.empty(); }));
    Pump(2);
    EXPECT_FALSE(menu.waitingPanel->ActiveSelf());
    EXPECT_FALSE(search->isSearching);
    EXPECT_EQ(server->ConnectionCount(), 1u);
    EXPECT_TRUE(menus::ClientNetwork::Instance()->IsClientConnected());
    // A later search reuses the connection.
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    ASSERT_TRUE(PumpUntil([this] { return search->isInMatchmaking; }));
    EXPECT_EQ(server->ConnectionCount(), 1u);
}

TEST_F(MatchmakingTest, FullRoomFillsTheMatchRecordAndLoadsGameplay) {
    Bots(3);
    BuildAndListen();
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    ASSERT_TRUE(PumpUntil([this] { return scenes->ActiveScene().Name() == "Gameplay"; }));
    EXPECT_FALSE(protocol::GameplayLoadData::matchId.empty());
    int seat = protocol::GameplayLoadData::playerIndex;
    ASSERT_GE(seat, 0);
    ASSERT_LT(seat, 4);
    EXPECT_EQ(protocol::GameplayLoadData::usernames[seat], "Sara");
    EXPECT_EQ(protocol::GameplayLoadData::selectedCharacters[seat], 2);
    EXPECT_EQ(protocol::GameplayLoadData::teamIndex, seat % 2);
    // The connection and its player object outlive the menu scene.
    ASSERT_NE(menus::ClientNetwork::Instance(), nullptr);
    EXPECT_NE(menus::ClientNetwork::Instance()->LocalPlayer(), nullptr);
    EXPECT_EQ(menus::MainMenuUI::Instance(), nullptr);
}

TEST_F(MatchmakingTest, AfterAFinishedMatchTheNextSearchConnectsAnewWithoutAnAlert) {
    Bots(3);
    BuildAndListen();
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    ASSERT_TRUE(PumpUntil([this] { return scenes->ActiveScene().Name() == "Gameplay"; }));
    std::string firstMatch = protocol::GameplayLoadData::matchId;
    protocol::HokmPlayer* serverSide = ServerSide();
    ASSERT_NE(serverSide, nullptr);
    // The match ends: the server's player object is spent (one match per object).
    serverSide->Send(protocol::TargetMatchFinished{0, 3, 1});
    ASSERT_TRUE(PumpUntil([] { return !menus::ClientNetwork::Instance()->IsClientActive(); }));
    Pump(10);
    EXPECT_TRUE(bridge.alerts.empty()) << "closing a finished match's connection is no lost server";
    EXPECT_FALSE(menus::ClientNetwork::Instance()->AlertShown());

    // Back in the menu, the next search gets a new connection and a new match.
    scenes->LoadScene(scenes::MenuScene::kName);
    Pump(3);
    canvas = scenes->ActiveScene().Find("Canvas");
    menu = Collect(scenes->ActiveScene());
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    ASSERT_TRUE(PumpUntil([&] {
        return scenes->ActiveScene().Name() == "Gameplay" && protocol::GameplayLoadData::matchId != firstMatch;
    }));
    EXPECT_TRUE(bridge.alerts.empty());
}

// Stand-ins for the shared matchmaking of two processes: the first sends
// every search to the second with a ticket; the second seats a player who
// presents that ticket with its token in a room of three bots, and refuses
// anything else.
class SendingQueue : public server::MatchQueue {
public:
    std::vector<int> ports;  // where search k is sent (the last one again and again)
    int searches = 0;
    void Search(protocol::HokmPlayer* p) override {
        int port = ports[std::min(ports.size() - 1, static_cast<size_t>(searches++))];
        p->Send(protocol::TargetSeatElsewhere{"127.0.0.1", port, "the-ticket"});
    }
    bool Cancel(protocol::HokmPlayer*) override { return false; }
    void Forget(protocol::HokmPlayer*) override {}
    void PresentSeatTicket(protocol::HokmPlayer* p, const std::string&) override {
        p->Send(protocol::TargetSeatTicketRefused{});
    }
    void MatchStarted(const server::MatchRoom&) override {}
    void MatchEnded(const std::string&) override {}
};
class SeatingQueue : public SendingQueue {
public:
    server::HokmNetworkManager* manager = nullptr;
    std::vector<std::string> presented;
    void PresentSeatTicket(protocol::HokmPlayer* p, const std::string& ticket) override {
        presented.push_back(ticket + " " + p->SessionToken() + " " + p->Username());
        if (ticket != "the-ticket" || p->SessionToken() != "token-of-sara") {
            p->Send(protocol::TargetSeatTicketRefused{});
            return;
        }
        manager->SeatInHostedRoom(p, manager->HostedRoom("match-held-here"));
    }
};

// A loopback port where nothing listens.
int ClosedPort() {
    asio::io_context io;
    asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

class SeatElsewhereTest : public MatchmakingTest {
protected:
    void SearchThroughAnotherProcess(bool firstHostDied);
};

TEST_F(SeatElsewhereTest, ASeatHeldByAnotherProcessIsReachedThereWithTheTicketAndNoAlert) {
    SearchThroughAnotherProcess(false);
}

TEST_F(SeatElsewhereTest, WhenTheProcessSentToIsGoneTheSearchStartsAgainAtTheFirstServer) {
    SearchThroughAnotherProcess(true);
}

void SeatElsewhereTest::SearchThroughAnotherProcess(bool firstHostDied) {
    net::Transport holderTransport;
    holderTransport.Attach(*loop);
    auto holder = std::make_unique<server::HokmNetworkManager>(*loop, holderTransport);
    holder->enableTestBots = true;
    holder->testBots.assign(3, server::TestBotPlayerConfig{true});
    std::string error;
    ASSERT_TRUE(holder->StartServer("127.0.0.1", 0, error)) << error;
    SendingQueue sending;
    if (firstHostDied) sending.ports.push_back(ClosedPort());
    sending.ports.push_back(holder->ListenPort());
    server->sharedQueue = &sending;
    SeatingQueue seating;
    seating.manager = holder.get();
    holder->sharedQueue = &seating;

    BuildAndListen();
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    ASSERT_TRUE(PumpUntil([this] { return scenes->ActiveScene().Name() == "Gameplay"; }));
    EXPECT_EQ(protocol::GameplayLoadData::matchId, "match-held-here");
    ASSERT_EQ(seating.presented.size(), 1u);
    EXPECT_EQ(seating.presented[0], "the-ticket token-of-sara Sara");
    EXPECT_TRUE(bridge.alerts.empty()) << "the move to the seat's process is no lost server";
    EXPECT_EQ(sending.searches, firstHostDied ? 2 : 1);  // searched again at the first server when the move failed
    EXPECT_EQ(server->ConnectionCount(), 0u);  // the first connection was closed
    EXPECT_EQ(holder->ConnectionCount(), 1u);

    scenes.reset();
    server->sharedQueue = nullptr;
    holder.reset();
    holderTransport.Detach();
}

TEST_F(MatchmakingTest, FewerThanFiftyCoinsShowTheNoCoinPanelAndConnectNothing) {
    Bots(3);
    account.player.coins = 49;
    BuildAndListen();
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    Pump(30);
    EXPECT_TRUE(menu.noCoin->ActiveSelf());
    EXPECT_FALSE(search->isSearching);
    EXPECT_FALSE(menus::ClientNetwork::Instance()->IsClientActive());
    EXPECT_EQ(server->ConnectionCount(), 0u);
    // The panel's own button closes it.
    ASSERT_TRUE(Press("CloseNoCoin"));
    EXPECT_FALSE(menu.noCoin->ActiveSelf());
}

TEST_F(MatchmakingTest, StoppingTheServerWhileSearchingShowsTheConnectionAlertOnce) {
    Bots(2);
    BuildAndListen();
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    ASSERT_TRUE(PumpUntil([this] { return search->isInMatchmaking; }));
    engine::LogCapture log;
    server->StopServer();
    ASSERT_TRUE(PumpUntil([this] { return !bridge.alerts.empty(); }));
    Pump(30);
    ASSERT_EQ(bridge.alerts.size(), 1u);
    EXPECT_EQ(log.Count("Disconnected from server."), 1);
    EXPECT_EQ(bridge.alerts[0].title, "خطای اتصال");
    EXPECT_EQ(bridge.alerts[0].message,
              "اتصال به سرور قطع شده یا اینترنت ضعیف است. لطفاً اینترنت خود را بررسی کنید.");
    EXPECT_EQ(bridge.alerts[0].button, "شروع دوباره");
    EXPECT_EQ(menus::ClientNetwork::Instance()->LocalPlayer(), nullptr);
    bridge.PressAlertButton();
    EXPECT_EQ(bridge.relaunchCount, 1);
}

TEST_F(MatchmakingTest, ServerThatClosesTheConnectionMidSearchShowsTheAlert) {
    // A listener that takes the connection and closes it without a word.
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    settings.serverPort = acceptor.local_endpoint().port();
    BuildAndListen();
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    asio::ip::tcp::socket peer(io);
    acceptor.non_blocking(true);
    asio::error_code ec;
    ASSERT_TRUE(PumpUntil([&] {
        acceptor.accept(peer, ec);
        return !ec;
    }));
    peer.close();
    ASSERT_TRUE(PumpUntil([this] { return !bridge.alerts.empty(); }));
    EXPECT_FALSE(search->ConnectionWaitRunning());
    EXPECT_EQ(bridge.alerts.size(), 1u);
}

TEST_F(MatchmakingTest, ServerAddressThatCannotBeUsedShowsTheConnectionAlert) {
    settings.serverPort = 70000;
    BuildAndListen();
    engine::LogCapture capture;
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    ASSERT_TRUE(PumpUntil([this] { return !bridge.alerts.empty(); }));
    EXPECT_TRUE(capture.Contains("Could not connect to 127.0.0.1"));
    EXPECT_FALSE(search->ConnectionWaitRunning());
    EXPECT_EQ(bridge.alerts.size(), 1u);
}

TEST_F(MatchmakingTest, ServerThatNeverAnswersShowsTheWeakConnectionSignAndTheWaitGoesOn) {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});  // never accepts
    settings.serverPort = acceptor.local_endpoint().port();
    BuildAndListen();
    engine::LogCapture capture;
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    Pump(60 * 7);
    EXPECT_FALSE(menu.weakConnection->ActiveSelf());
    Pump(60 * 2);
    EXPECT_TRUE(menu.weakConnection->ActiveSelf());
    EXPECT_TRUE(capture.Contains("Connection is weak or server did not respond in time."));
    EXPECT_TRUE(search->ConnectionWaitRunning());
    EXPECT_TRUE(bridge.alerts.empty());
    // Cancelling clears the search and ends the wait: nothing joins later.
    search->OnCancelSearchClicked();
    EXPECT_FALSE(search->isSearching);
    EXPECT_FALSE(menu.weakConnection->ActiveSelf());
    EXPECT_FALSE(search->ConnectionWaitRunning());
}

TEST_F(MatchmakingTest, SearchCancelledBeforeTheConnectionIsUpNeverJoins) {
    Bots(2);
    BuildAndListen();
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    // The waiting panel and its cancel button are there from the start of the
    // connection wait; a finger on the button cancels.
    Frame();
    ASSERT_TRUE(search->ConnectionWaitRunning());
    ASSERT_TRUE(menu.waitingPanel->ActiveSelf());
    EXPECT_EQ(SlotName(0), "Sara");
    TapOn(menu.waitingPanel->Find("Card/Cancel"));
    EXPECT_FALSE(search->isSearching);
    EXPECT_FALSE(search->ConnectionWaitRunning());
    // The connection still comes up (a later search uses it) but nobody joins.
    ASSERT_TRUE(PumpUntil([] { return menus::ClientNetwork::Instance()->LocalPlayer() != nullptr; }));
    Pump(30);
    EXPECT_TRUE(server->playerRooms.empty());
    EXPECT_FALSE(menu.waitingPanel->ActiveSelf());
    ASSERT_TRUE(Press("OnStartSearchClicked"));
    ASSERT_TRUE(PumpUntil([this] { return !server->playerRooms.empty() && search->isInMatchmaking; }));
    EXPECT_EQ(server->ConnectionCount(), 1u);
}

// The waiting-room report as the screen reads it, without a server.
TEST_F(MatchmakingTest, ReportsAreReadUpToTheShorterListAndDrawnAroundTheLocalPlayer) {
    BuildAndListen();
    struct Case {
        const char* label;
        std::vector<std::string> names;
        std::vector<int> ids;
        std::vector<std::string> slots;  // names in slots 1..3, "" for empty
    };
    const std::string longName(300, 'x');
    const Case cases[] = {
        {"three names, two ids", {"Sara", "", "Reza"}, {2, 3}, {"", "", ""}},
        {"own name never twice", {"Ali", "Sara", "Mina"}, {1, 2, 3}, {"Ali", "Mina", ""}},
        {"only me", {"Sara"}, {2}, {"", "", ""}},
        {"more than fit", {"A", "B", "C", "D", "E"}, {1, 1, 1, 1, 1}, {"A", "B", "C"}},
        {"overlong and unknown", {longName, "Bot Ali"}, {99, -4}, {std::string(9, 'x') + "\u2026", "Bot Ali", ""}},
    };
    for (const Case& c : cases) {
        search->UpdateMatchmakingPlayers(&c.names, &c.ids);
        Frame();
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(SlotName(j), c.slots[j - 1]) << c.label << " slot " << j;
        EXPECT_EQ(SlotName(0), "Sara") << c.label;
        EXPECT_EQ(menu.waitingPanel->ActiveSelf(), search->isInMatchmaking) << c.label;
        EXPECT_EQ(search->isInMatchmaking, !search->matchmakingPlayers.empty()) << c.label;
    }
    EXPECT_EQ(search->matchmakingPlayers.size(), 2u);

    // A character id of 0 keeps the slot's sprite, drawn in white.
    std::vector<std::string> names{"Sara", "Ali"};
    std::vector<int> ids{2, 4};
    search->UpdateMatchmakingPlayers(&names, &ids);
    Frame();
    engine::ui::TextureId drawn = menu.waiting->players[1]->GetComponent<engine::ui::Image>()->sprite.texture;
    EXPECT_EQ(drawn, menu.waiting->chara[3].texture);
    ids = {2, 0};
    search->UpdateMatchmakingPlayers(&names, &ids);
    Frame();
    EXPECT_EQ(menu.waiting->players[1]->GetComponent<engine::ui::Image>()->sprite.texture, drawn);
    EXPECT_FLOAT_EQ(SlotColour(1).g, 1);

    // Missing lists clear the list; the panel hides on the next frame.
    search->UpdateMatchmakingPlayers(nullptr, &ids);
    EXPECT_TRUE(search->matchmakingPlayers.empty());
    EXPECT_FALSE(search->isInMatchmaking);
    Frame();
    EXPECT_FALSE(menu.waitingPanel->ActiveSelf());
}

}  // namespace
}  // namespace menutest
