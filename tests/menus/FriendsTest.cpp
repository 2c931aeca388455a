// Playing with friends from the menu, against the game server's own network
// manager on loopback: the play page's panel creates a table, shows and
// copies its code, shows the seats as friends join, swaps two seats and
// starts (test bots for the empty ones) into "Gameplay"; it joins a friend's
// table by a typed code, shows a refusal's reason and goes back when the host
// closes the table. The shop's emote tab buys and selects emotes.
#include <algorithm>

#include "MenuFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "menus/ClientNetwork.h"
#include "menus/EmoteShopPanel.h"
#include "menus/PrivateTablePanel.h"
#include "net/Transport.h"
#include "protocol/GameplayLoadData.h"
#include "protocol/HeadlessClient.h"
#include "protocol/HokmPlayer.h"
#include "scenes/FriendsScenes.h"
#include "server/HokmNetworkManager.h"
#include "server/MatchEconomy.h"

namespace menutest {
namespace {

using menus::EmoteShopPanel;
using menus::PrivateTablePanel;

// A friend's client without any view: what it hears of tables.
class Friend : public protocol::HokmPlayerListener {
public:
    // The last code, refusal reasons, seat names and assigned seat this client was sent. Tests
    // poll these fields while pumping frames, so each wait ends on something the server really
    // delivered to this friend.
    std::string code;
    std::vector<int> refusals;
    std::array<std::string, 4> seats;
    // -1 until a match is found, so a wait for seat 0 or higher cannot pass by default.
    int matchSeat = -1;
    using protocol::HokmPlayerListener::On;
    // Seats and code keep just the latest call, while refusals pile up, so a test can tell whether
    // one ever came and read the newest with back().
    void On(const protocol::TargetPrivateTableCreated& c) override { code = c.code; }
    void On(const protocol::TargetPrivateTableRefused& c) override { refusals.push_back(c.reason); }
    void On(const protocol::TargetPrivateTableSeats& c) override { seats = c.usernames; }
    void On(const protocol::TargetMatchFound& c) override { matchSeat = c.assignedPlayerIndex; }
};

// Runs the real server and the friends' clients in one process on one loop: the menu under test
// connects over loopback as one player, each FriendClient as another. Nothing moves between them
// unless frames are pumped, so every step that needs an answer goes through PumpUntil.
class FriendsTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // The match record is static and outlives a test; without the reset a seat or match id
        // from an earlier test could satisfy the checks here.
        protocol::GameplayLoadData::Reset();
        serverTransport.Attach(*loop);
        friendTransport.Attach(*loop);
        server = std::make_unique<server::HokmNetworkManager>(*loop, serverTransport);
        std::string error;
        // Port 0 lets the system pick a free port, which is why the settings, and each friend,
        // take the number from ListenPort() afterwards.
        ASSERT_TRUE(server->StartServer("127.0.0.1", 0, error)) << error;
        settings.serverAddress = "127.0.0.1";
        settings.serverPort = server->ListenPort();
        scenes->Register("Gameplay", [](engine::Scene& s) { s.CreateObject("MatchPlaceholder"); });
        // This stored token is the one the host's seat must carry on the server; the start test
        // reads it back from the room.
        prefs->SetString("auth_token", "token-of-sara");
        // Install comes before BuildMenu and the search for the panels after it, since both
        // pointers are taken from the scene that BuildMenu creates.
        scenes::FriendsScenes::Install();
        BuildMenu();
        scenes->ActiveScene().Walk([this](engine::SceneObject& o) {
            if (auto* p = o.GetComponent<PrivateTablePanel>()) panel = p;
            if (auto* e = o.GetComponent<EmoteShopPanel>()) emotes = e;
        });
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(emotes, nullptr);
    }
    // Users go before what they use: the friends' clients and the menu's scenes first, then the
    // server, and then the transports leave the loop before the base fixture winds down.
    void TearDown() override {
        friends.clear();
        scenes.reset();
        server.reset();
        friendTransport.Detach();
        serverTransport.Detach();
        MenuFixture::TearDown();
    }
    // Runs frames until the condition holds. Each turn also waits up to a millisecond for socket
    // traffic, so loopback data gets real time to arrive while game time advances. The condition
    // is tested before the first frame, so one that already holds costs none.
    template <typename Pred>
    bool PumpUntil(Pred pred, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            Frame();
            serverTransport.WaitForTraffic(0.001);
        }
        // One more look after the last frame, which may be the one that made the condition true.
        return pred();
    }
    // Presses the first button bound to the operation that a player could use now: interactable
    // and active with all its parents. A false result therefore also means that the button is
    // hidden or disabled, which the tests rely on when they assert a press.
    bool Press(const std::string& operation) {
        for (engine::ui::Button* b : canvas->GetComponentsInChildren<engine::ui::Button>()) {
            if (b->operation == operation && b->IsInteractable() && b->Object()->ActiveInHierarchy())
                return b->Press(), true;
        }
        return false;
    }
    std::string Shown(engine::ui::Text* t) const { return t ? t->text : ""; }
    // The client holds a pointer to heard. Members are destroyed in reverse order, so heard must
    // stay declared before client to outlive it.
    struct FriendClient {
        Friend heard;
        std::unique_ptr<protocol::HeadlessClient> client;
        protocol::HokmPlayer* Player() const { return client->Player(); }
    };
    // Connects another player and returns once its player object exists, since requests are sent
    // through that object. The reference stays valid when more friends are added: the vector holds
    // pointers, and the FriendClient itself never moves.
    FriendClient& NewFriend() {
        auto f = std::make_unique<FriendClient>();
        f->client = std::make_unique<protocol::HeadlessClient>(friendTransport, &f->heard);
        std::string error;
        EXPECT_TRUE(f->client->StartClient("127.0.0.1", server->ListenPort(), error)) << error;
        // The wait runs before f is moved into the list, so the lambda takes the plain pointer.
        FriendClient* raw = f.get();
        EXPECT_TRUE(PumpUntil([raw] { return raw->Player() != nullptr; }));
        friends.push_back(std::move(f));
        return *friends.back();
    }

    net::Transport serverTransport, friendTransport;
    std::unique_ptr<server::HokmNetworkManager> server;
    std::vector<std::unique_ptr<FriendClient>> friends;
    PrivateTablePanel* panel = nullptr;
    EmoteShopPanel* emotes = nullptr;
};

// A seat's box holds a long name cut with an ellipsis, the host's mark after it.
TEST_F(FriendsTest, LongNamesAtTheTableEndInAnEllipsis) {
    // Guards the cases below: they mean something only if the built scene has set a limit.
    ASSERT_GT(panel->nameMaxChars, 0u);
    protocol::TargetPrivateTableSeats seats;
    seats.code = "ABC234";
    seats.usernames = {"AVeryLongPlayerName2027", "علیرضا محمدی‌نژاد خراسانی", "Neda", ""};
    // Handed straight to the panel, so this test needs no table on the server. Both long names
    // keep nine characters before the ellipsis; the Persian one takes more bytes for them, so the
    // cut must count characters and not bytes. The host's mark is added after the cut and is not
    // shortened.
    panel->On(seats);
    EXPECT_EQ(Shown(panel->seatNames[0]), "AVeryLong\u2026 (میزبان)");
    EXPECT_EQ(Shown(panel->seatNames[1]), "علیرضا مح\u2026");
    EXPECT_EQ(Shown(panel->seatNames[2]), "Neda");
    EXPECT_EQ(Shown(panel->seatNames[3]), "جای خالی");
    // A copy of the panel (an instantiated scene) cuts names the same way.
    std::unique_ptr<engine::Component> copy = panel->Clone();
    EXPECT_EQ(static_cast<PrivateTablePanel*>(copy.get())->nameMaxChars, panel->nameMaxChars);
}

// Follows one table from its creation to the match, checking both ends: what the host's panel
// shows and what the friend's client and the server's room hold.
TEST_F(FriendsTest, TheHostCreatesCopiesSwapsAndStartsWithBots) {
    ASSERT_TRUE(Press("PrivateTables"));
    EXPECT_TRUE(panel->panel->ActiveSelf());
    EXPECT_TRUE(panel->choicePage->ActiveSelf());
    // The bar's list of objects that block swipes must contain the open panel, or a swipe over it
    // would turn the menu page underneath.
    const auto& blocking = menu.bar->blockSwipeObjects;
    EXPECT_NE(std::find(blocking.begin(), blocking.end(), panel->panel), blocking.end()) << "no page change behind it";
    ASSERT_TRUE(Press("PrivateCreate"));
    ASSERT_TRUE(PumpUntil([this] { return panel->AtTable(); }));
    // Being at the table and the seats being drawn are separate conditions, so the count text is
    // awaited too. The result is not asserted; the seat checks below fail if the report never
    // came.
    PumpUntil([this] { return Shown(panel->countText) == "بازیکنان میز: 1 از 4"; });
    const std::string code = panel->Code();
    ASSERT_EQ(code.size(), 6u);
    EXPECT_TRUE(panel->IsHost());
    EXPECT_TRUE(panel->tablePage->ActiveSelf());
    EXPECT_EQ(Shown(panel->codeText), "کد میز: " + code);
    EXPECT_EQ(Shown(panel->seatNames[0]), "Sara (میزبان)");
    EXPECT_EQ(Shown(panel->seatNames[1]), "جای خالی");
    EXPECT_TRUE(panel->hostControls->ActiveSelf());

    ASSERT_TRUE(Press("PrivateCopy"));
    EXPECT_EQ(bridge.copiedTexts, (std::vector<std::string>{code}));

    FriendClient& neda = NewFriend();
    neda.Player()->RequestJoinPrivateTable(code, "Neda", 3, 7, "token-of-neda");
    // The second player gets the first free seat, index 1, beside the host at index 0.
    ASSERT_TRUE(PumpUntil([this] { return Shown(panel->seatNames[1]) == "Neda"; }));
    EXPECT_EQ(Shown(panel->countText), "بازیکنان میز: 2 از 4");
    // Two taps swap seats 1 and 2: Neda becomes the host's partner.
    ASSERT_TRUE(Press("PrivateSeat2"));
    // Button names count seats from 1 and the panel from 0, so "PrivateSeat2" picks seat 1 and
    // "PrivateSeat3" below means seat 2.
    EXPECT_EQ(panel->PickedSeat(), 1);
    ASSERT_TRUE(Press("PrivateSeat3"));
    ASSERT_TRUE(PumpUntil([this] { return Shown(panel->seatNames[2]) == "Neda"; }));
    EXPECT_EQ(neda.heard.seats[2], "Neda");
    // The finished swap clears the pick; -1 means that no seat is chosen, so the next tap starts a
    // new pair.
    EXPECT_EQ(panel->PickedSeat(), -1);

    ASSERT_TRUE(Press("PrivateStart"));
    ASSERT_TRUE(PumpUntil([this] { return scenes->ActiveScene().Name() == "Gameplay"; }));
    EXPECT_EQ(protocol::GameplayLoadData::playerIndex, 0);
    // The seats of the table carry over into the match: Neda plays at index 2, where the swap put
    // her, and not at index 1, where she joined.
    EXPECT_TRUE(PumpUntil([&] { return neda.heard.matchSeat == 2; }));
    // Client and server share the process, so the match id the client stored can look up the
    // server's own room. Seats 1 and 3 were empty and must hold bots.
    server::MatchRoom* room = server->GetRoomByMatchId(protocol::GameplayLoadData::matchId);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->isBot[1] && room->isBot[3]);
    EXPECT_EQ(room->sessionTokens[0], "token-of-sara");
}

// The roles turn round here: a friend hosts and the menu under test is the guest, first refused
// twice and then seated.
TEST_F(FriendsTest, AGuestJoinsByATypedCodeAndHearsWhenTheHostCloses) {
    FriendClient& host = NewFriend();
    host.Player()->RequestCreatePrivateTable("Omid", 1, 9, "token-of-omid");
    ASSERT_TRUE(PumpUntil([&] { return !host.heard.code.empty(); }));
    ASSERT_TRUE(Press("PrivateTables"));

    struct Case {
        const char* what;
        std::string typed;
        std::string status;
    } refused[] = {
        {"nothing typed", "", "کد میز را بنویسید"},
        {"a wrong code", "ZZZZZ2", "میزی با این کد نیست"},
    };
    // The two expected texts differ, so the wait for the second cannot be met by the message still
    // standing from the first.
    for (const Case& c : refused) {
        panel->codeInput->SetText(c.typed);
        ASSERT_TRUE(Press("PrivateJoin")) << c.what;
        EXPECT_TRUE(PumpUntil([&] { return Shown(panel->statusText) == c.status; })) << c.what << ": "
                                                                                      << Shown(panel->statusText);
        EXPECT_FALSE(panel->AtTable()) << c.what;
    }
    std::string lower = host.heard.code;
    // The code is typed in lower case and must still find the table. The cast to unsigned char is
    // needed because std::tolower is undefined for negative values.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    panel->codeInput->SetText(lower);
    ASSERT_TRUE(Press("PrivateJoin"));
    ASSERT_TRUE(PumpUntil([this] { return panel->AtTable(); }));
    PumpUntil([this] { return Shown(panel->seatNames[1]) == "Sara"; });
    EXPECT_EQ(Shown(panel->seatNames[0]), "Omid (میزبان)");
    EXPECT_EQ(Shown(panel->seatNames[1]), "Sara");
    EXPECT_FALSE(panel->IsHost());
    EXPECT_FALSE(panel->hostControls->ActiveSelf()) << "only the host starts";
    EXPECT_EQ(host.heard.seats[1], "Sara");

    // For a host at a private table, cancelling the matchmaking closes the table, and the guest
    // falls back to the choice page with the reason.
    host.Player()->RequestCancelMatchmaking();
    ASSERT_TRUE(PumpUntil([this] { return !panel->AtTable(); }));
    EXPECT_TRUE(panel->choicePage->ActiveSelf());
    EXPECT_EQ(Shown(panel->statusText), "میزبان میز را بست");
}

TEST_F(FriendsTest, LeavingTheTableFreesTheSeatAndClosingTheHostsTableTellsTheGuests) {
    ASSERT_TRUE(Press("PrivateTables"));
    ASSERT_TRUE(Press("PrivateCreate"));
    ASSERT_TRUE(PumpUntil([this] { return panel->AtTable(); }));
    FriendClient& guest = NewFriend();
    guest.Player()->RequestJoinPrivateTable(panel->Code(), "Neda", 3, 7, "");
    // The guest must be seated before the host closes; otherwise the join could reach a table
    // already gone and be refused for another reason than TableClosed.
    ASSERT_TRUE(PumpUntil([&] { return guest.heard.seats[1] == "Neda"; }));
    ASSERT_TRUE(Press("PrivateClose"));
    // Checked without a frame in between: the panel hides at the press itself and does not wait
    // for the server.
    EXPECT_FALSE(panel->panel->ActiveSelf());
    ASSERT_TRUE(PumpUntil([&] { return !guest.heard.refusals.empty(); }));
    EXPECT_EQ(guest.heard.refusals.back(), static_cast<int>(protocol::PrivateTableRefusal::TableClosed));
}

// The backend refuses the entry fee: no match, and the table's players are told.
class RefusingEconomy : public server::MatchEconomy {
public:
    // Reports the refusal through the callback without ever suspending; co_return is what makes
    // this body a coroutine.
    engine::Routine ChargeEntryFee(std::string, std::vector<std::string>, ChargeCallback callback) override {
        callback(false, "not enough coins");
        co_return;
    }
    engine::Routine SendMatchRewards(std::string, std::vector<std::string>, std::vector<std::string>) override {
        co_return;
    }
};

// The menu must leave the table with a message and stay in "Menu" when the server cannot take the
// fee, though the host passed the client's own coin check.
TEST_F(FriendsTest, AStartWhoseEntryFeeFailsClosesTheTable) {
    RefusingEconomy economy;
    server->economy = &economy;
    ASSERT_TRUE(Press("PrivateTables"));
    ASSERT_TRUE(Press("PrivateCreate"));
    ASSERT_TRUE(PumpUntil([this] { return panel->AtTable(); }));
    ASSERT_TRUE(Press("PrivateStart"));
    ASSERT_TRUE(PumpUntil([this] { return !panel->AtTable(); }));
    EXPECT_TRUE(panel->choicePage->ActiveSelf());
    EXPECT_EQ(Shown(panel->statusText), "میز بسته شد");
    EXPECT_EQ(scenes->ActiveScene().Name(), "Menu");
    // The economy lives on this test's stack and the server until TearDown, so the pointer is
    // cleared before the object goes.
    server->economy = nullptr;
}

TEST_F(FriendsTest, TheHostNeedsTheEntryFeeInCoins) {
    // One coin below the 50 with which a search is allowed in MatchmakingTest.
    account.player.coins = 49;
    ASSERT_TRUE(Press("PrivateTables"));
    ASSERT_TRUE(Press("PrivateCreate"));
    EXPECT_TRUE(menu.noCoin->ActiveSelf());
    // A condition that never holds simply runs 30 frames, giving a connection started by mistake
    // time to show.
    PumpUntil([] { return false; }, 30);
    EXPECT_FALSE(panel->AtTable());
    EXPECT_EQ(server->ConnectionCount(), 0u) << "nothing is asked of the server";
}

TEST(EmoteShopDecisions, WhatATilePressDoes) {
    using P = EmoteShopPanel::Press;
    // Having exactly the price is enough (100 for 100 buys, 99 does not). Gems no longer matter
    // once an emote is owned. The last selected emote cannot be deselected (count 1 does nothing,
    // 2 deselects), and with 8 selected no further one is added.
    struct Case {
        bool owned, selected;
        int gems, price, selectedCount;
        P press;
    } cases[] = {
        {false, false, 100, 100, 1, P::Buy},    {false, false, 99, 100, 1, P::NoGem},
        {true, false, 0, 100, 1, P::Select},    {true, true, 0, 0, 2, P::Deselect},
        {true, true, 0, 0, 1, P::Nothing},      {true, false, 0, 0, 8, P::Nothing},
    };
    // The final 8 is the limit on selected emotes that the last case runs into.
    for (const Case& c : cases)
        EXPECT_EQ(EmoteShopPanel::Decide(c.owned, c.selected, c.gems, c.price, c.selectedCount, 8), c.press)
            << c.owned << c.selected << " gems " << c.gems << " price " << c.price << " selected " << c.selectedCount;
    // The list is rewritten without spaces, an id can go from the middle, and adding one already
    // there changes nothing.
    EXPECT_EQ(EmoteShopPanel::WithEmote("1, 3", 5, true), "1,3,5");
    EXPECT_EQ(EmoteShopPanel::WithEmote("1,3,5", 3, false), "1,5");
    EXPECT_EQ(EmoteShopPanel::WithEmote("1,3", 3, true), "1,3");
}

TEST_F(FriendsTest, TheShopsFourthTabBuysAndSelectsEmotes) {
    // 250 gems cover emote 2 at 100 but not emote 6 at 500, so a single balance reaches both
    // outcomes.
    account.player.gems = 250;
    account.player.unlocked_emotes = "1,3";
    account.player.selected_emotes = "1";
    ASSERT_TRUE(Press("select_costomize(4)"));
    Frame();
    emotes->Rebuild();
    ASSERT_EQ(emotes->tiles.size(), 6u);
    // Joins the names of all active markers, so a tile showing two states at once gives
    // "ownedselected" and fails. Ids start at 1 and tiles at 0, hence id - 1.
    auto markers = [&](int id) {
        engine::SceneObject* state = emotes->tiles[id - 1]->Child(0)->Child(1);
        return std::string(state->Child(0)->ActiveSelf() ? "locked" : "") +
               (state->Child(1)->ActiveSelf() ? "owned" : "") + (state->Child(2)->ActiveSelf() ? "selected" : "");
    };
    EXPECT_EQ(markers(1), "selected");
    EXPECT_EQ(markers(2), "locked");
    EXPECT_EQ(markers(3), "owned");
    EXPECT_EQ(Shown(emotes->selectionLine), "شکلک‌های انتخاب‌شده برای بازی: 1 از 6");
    // A selection sends the whole new list, not the one change: with "1" selected, tile 3 sends
    // "1,3".
    struct Case {
        int id;
        std::string action;
    } cases[] = {
        {2, "BuyEmote 2 100"},
        {3, "SelectEmotes 1,3"},
        {1, ""},  // the last selected emote stays
        {6, ""},  // 500 gems: the not-enough-gems panel
    };
    for (const Case& c : cases) {
        // Cleared before each press, so the comparison proves that the tile caused exactly this
        // action, or none.
        account.actions.clear();
        ASSERT_TRUE(Press("EmoteTile" + std::to_string(c.id)));
        EXPECT_EQ(account.actions, c.action.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.action})
            << "tile " << c.id;
    }
    EXPECT_TRUE(menu.noGem->ActiveSelf());
    // After the refresh that follows a selection the tiles show it.
    account.player.selected_emotes = "1,3";
    emotes->Rebuild();
    EXPECT_EQ(markers(3), "selected");
    account.actions.clear();
    ASSERT_TRUE(Press("EmoteTile1"));
    // With "1,3" selected, emote 1 is no longer the last one, so the same tile that did nothing
    // before now deselects and leaves "3".
    EXPECT_EQ(account.actions, std::vector<std::string>{"SelectEmotes 3"});
}

}  // namespace
}  // namespace menutest
