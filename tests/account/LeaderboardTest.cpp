// The season leaderboard: the backend's top players in order with the local
// player's row marked, the refresh guard, and the view's rules for short,
// empty and odd lists.
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/PlayerDataManager.h"
#include "account/SeasonLeaderboardManager.h"
#include "account/manager_lader.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ui/Digits.h"
#include "engine/ui/Image.h"

namespace accounttest {
namespace {

using account::SeasonLeaderboardManager;

// Places count from 1. The lookup returns hidden rows too, which lets the tests check ActiveSelf
// on a row that is switched off, and it returns nullptr for a place that has no prepared row, such
// as 21.
engine::SceneObject* Row(ClientRig& c, int place) {
    return c.scenes.ActiveScene().Find("Canvas/PageArea/Strip/LeaderboardPage/List/Content/Row" + std::to_string(place));
}

// Both sides of the comparison come from the same backend: the test posts for the leaderboard
// itself and then expects the client's rows to match that reply field by field.
TEST(Leaderboard, ShowsTheBackendsTopPlayersInOrderWithTheLocalPlayersRowMarked) {
    TempFolder folder;
    BackendProcess backend(folder.Sub("backend"));
    std::string error;
    ASSERT_TRUE(backend.Start(error)) << error;
    ClientRig c(folder.Sub("phone"), backend.BaseUrl());
    c.Start();
    ASSERT_TRUE(c.RunUntil([&] { return c.Shown("SignIn"); }));
    c.Tap("CreateNewGuestAccountAndRestart");
    ASSERT_TRUE(c.RunUntilScene("Menu"));
    // Both values exist only once the menu is reached: the token lets the test pay rewards to this
    // account, and the id is what identifies its row later.
    std::string mine = c.prefs->GetString("auth_token");
    int myId = account::PlayerDataManager::Instance()->Player.id;

    // Five accounts with 50, 40, 30, 20 (the local player) and 10 trophies.
    std::vector<std::string> tokens;
    for (int i = 0; i < 4; ++i) tokens.push_back(backend.NewGuest("rival-" + std::to_string(i)));
    // The local player is put fourth, so the marked row is neither the first nor the last, and it
    // is also the first place whose rank is written as a plain number.
    std::vector<std::string> byPlace = {tokens[0], tokens[1], tokens[2], mine, tokens[3]};
    // Each round pays the first 5 - round accounts, so a better place wins more often. The fourth
    // account wins in rounds 0 and 1 only, and at 10 trophies a win it ends with 20; the first
    // wins all five rounds and ends with 50.
    for (int round = 0; round < 5; ++round) {
        std::vector<std::string> winners;
        for (int p = 0; p < 5 - round; ++p) winners.push_back(byPlace[size_t(p)]);
        ASSERT_TRUE(backend.Rewards(winners, {}));
    }
    // Read after the last reward, so this reply holds the final order that the rows are checked
    // against.
    engine::Json names = backend.Post("get_season_leaderboard.php", {});
    ASSERT_EQ(names["players"].size(), 5u) << names.dump();

    auto* board = c.Get<SeasonLeaderboardManager>();
    auto* view = c.Get<account::manager_lader>();
    ASSERT_NE(board, nullptr);
    // A fetch begun by the menu may still be running, and it may predate the rewards. It has to
    // end first, or the guard would drop the refresh tapped below.
    ASSERT_TRUE(c.RunUntil([&] { return !board->isLoading; }));
    int sent = board->requestsSent;
    ASSERT_TRUE(c.Tap("RefreshLeaderboard"));
    // The second tap goes through the button and the next call goes straight to the manager, so
    // the guard is checked on both routes. The tap's result is ignored because only the number of
    // requests counts.
    c.Tap("RefreshLeaderboard");
    board->RefreshLeaderboard();
    EXPECT_EQ(board->requestsSent, sent + 1) << "nothing is sent while a fetch is in flight";
    ASSERT_TRUE(c.RunUntil([&] { return !board->isLoading; }));
    ASSERT_TRUE(board->lastRequestSuccess);
    EXPECT_EQ(board->seasonNumber, 3);

    EXPECT_EQ(TextOf(c.scenes.ActiveScene().Find("Canvas/PageArea/Strip/LeaderboardPage/Title")),
              "نفرات برتر فصل 3 تا به این لحظه");
    for (int place = 1; place <= 5; ++place) {
        SCOPED_TRACE(place);
        engine::SceneObject* row = Row(c, place);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->ActiveSelf());
        // Places start at 1 and the JSON array at 0, so place 4 is compared with players[3].
        const engine::Json& p = names["players"][size_t(place - 1)];
        EXPECT_EQ(TextOf(row->Child(2)), engine::JsonString(p, "username"));
        // Place 1 gives 60 - 10 = 50 and place 4 gives 60 - 40 = 20, the totals built by the
        // reward rounds.
        EXPECT_EQ(TextOf(row->Child(3)), std::to_string(60 - 10 * place));
        bool own = engine::JsonInt(p, "user_id") == myId;
        EXPECT_EQ(own, place == 4);
        engine::ui::Color bg = row->GetComponent<engine::ui::Image>()->color;
        // Only the red parts are compared, so list_color[0] and list_color[1] must differ in red
        // for this to tell the own row from the others.
        EXPECT_EQ(bg.r, view->list_color[own ? 1 : 0].r);
        // From the fourth place on, the row's first child holds the number itself. In the first
        // three rows the number sits one level deeper, inside the rank mark.
        if (place > 3) EXPECT_EQ(TextOf(row->Child(0)), std::to_string(place));
        else EXPECT_EQ(TextOf(row->Child(0)->Child(0)), std::to_string(place)) << "the rank mark stays";
    }
    EXPECT_FALSE(Row(c, 6)->ActiveSelf());
    EXPECT_FALSE(c.Shown("Loading"));
    EXPECT_TRUE(c.Shown("List"));
}

// The view and the manager on a server that answers as each case needs.
class LeaderboardReplies : public ::testing::Test {
protected:
    // The refusal is set before the rig starts, so the menu's own requests end without a list and
    // each test begins with nothing drawn.
    void SetUp() override {
        server.Answer({200, R"({"success":false,"message":"not_ready"})"});
        c = std::make_unique<ClientRig>(folder.Sub("data"), server.BaseUrl());
        // These tests skip the loading scene and open the menu directly, so the profile manager is
        // created here by hand, before the menu loads.
        engine::SceneObject* holder = c->scenes.PersistentScene().CreateObject("PlayerDataManager");
        profile = holder->AddComponent<account::PlayerDataManager>();
        c->scenes.LoadScene("Menu");
        c->RunUntilScene("Menu");
        board = c->Get<SeasonLeaderboardManager>();
        view = c->Get<account::manager_lader>();
        ASSERT_NE(board, nullptr);
        // Waits for the profile's reply as well as the leaderboard's, so that a late profile reply
        // can't interfere with the id and season set just below.
        ASSERT_TRUE(c->RunUntil([&] { return !board->isLoading && profile->serverMessage != ""; }));
        profile->Player.id = 7;
        profile->Player.season_number = 4;
    }
    // Sets the reply before asking for it. The manager must be idle when this is called, since a
    // refresh during a fetch is dropped. A failed assertion here leaves only this helper, and the
    // calling test goes on.
    void Fetch(const OddServer::Reply& reply) {
        server.Answer(reply);
        board->RefreshLeaderboard();
        ASSERT_TRUE(c->RunUntil([&] { return !board->isLoading; }, 3));
    }
    // Members are destroyed in reverse order, so the rig goes first, while the server it talks to
    // and the folder holding its data still exist.
    TempFolder folder;
    OddServer server;
    std::unique_ptr<ClientRig> c;
    // These three point at components owned by the rig's scenes and must not be deleted here.
    account::PlayerDataManager* profile = nullptr;
    SeasonLeaderboardManager* board = nullptr;
    account::manager_lader* view = nullptr;
};

TEST_F(LeaderboardReplies, AFailedFetchKeepsTheLastListAndSaysWhy) {
    int updated = 0, failed = 0;
    board->onLeaderboardUpdated.AddListener([&] { ++updated; });
    board->onLeaderboardFailed.AddListener([&] { ++failed; });
    // A good list comes first, so that the failures below have something to keep.
    Fetch({200, R"({"success":true,"message":"ok","season_number":4,"players":[)"
                R"({"rank":1,"user_id":3,"username":"Reza","selected_character":2,"trophies":90},)"
                R"({"rank":2,"user_id":7,"username":"Me","selected_character":9,"trophies":80}]})"});
    ASSERT_EQ(board->topPlayers.size(), 2u);
    // The HTTP error and the time-out carry a body that reports success, which shows that such a
    // body is not used. The text null is valid JSON and gets a message of its own, while a refusal
    // passes on the server's message.
    struct Case {
        const char* name;
        OddServer::Reply reply;
        const char* message;
    } cases[] = {
        {"not json", {200, "<html>"}, "json_parse_error"},
        {"null", {200, "null"}, "null_response"},
        {"empty body", {200, ""}, "connection_error"},
        {"http error", {500, R"({"success":true,"players":[]})"}, "connection_error"},
        {"time-out", {200, R"({"success":true,"players":[]})", 1}, "connection_error"},
        {"refused", {200, R"({"success":false,"message":"season_closed"})"}, "season_closed"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The reply comes after 1 second, past the 0.3 second limit. The limit stays lowered for
        // the later fetches, whose replies have no delay.
        if (k.reply.delaySeconds > 0) board->requestTimeout = 0.3;
        int failedBefore = failed;
        Fetch(k.reply);
        EXPECT_EQ(board->lastMessage, k.message);
        EXPECT_FALSE(board->lastRequestSuccess);
        EXPECT_EQ(failed, failedBefore + 1);
        ASSERT_EQ(board->topPlayers.size(), 2u) << "the last good list stays";
        EXPECT_EQ(board->seasonNumber, 4);
        EXPECT_TRUE(Row(*c, 2)->ActiveSelf());
    }
    // Still 1 from the first list: none of the six failures raised the update event.
    EXPECT_EQ(updated, 1);
    // A delivered reply without players empties the list and still updates.
    Fetch({200, R"({"success":true,"message":"ok","season_number":5})"});
    EXPECT_TRUE(board->topPlayers.empty());
    EXPECT_EQ(updated, 2);
    EXPECT_EQ(board->seasonNumber, 5);
}

TEST_F(LeaderboardReplies, TheViewMarksTheOwnRowByIdAndWritesRanksFromTheFourthPlace) {
    // One player: only the first row, no rank number, the list replaces the indicator.
    Fetch({200, R"({"success":true,"season_number":4,"players":[{"user_id":3,"username":"Me","trophies":9}]})"});
    EXPECT_TRUE(Row(*c, 1)->ActiveSelf());
    EXPECT_FALSE(Row(*c, 2)->ActiveSelf());
    // TextOf also gives an empty string for an object without a label, so this holds whether the
    // rank text is blank or absent.
    EXPECT_EQ(TextOf(Row(*c, 1)->Child(0)), "");
    EXPECT_EQ(Row(*c, 1)->GetComponent<engine::ui::Image>()->color.r, view->list_color[0].r)
        << "same name as the local player, other account";
    EXPECT_FALSE(c->Shown("Loading"));
    EXPECT_TRUE(c->Shown("List"));

    std::string players;
    // The ranks are three times the place, so the fifth player has rank 15 and a row showing the
    // rank would be noticed. That player alone has id 7, the local one; the others have 101 to
    // 125.
    for (int i = 1; i <= 25; ++i)
        players += std::string(i > 1 ? "," : "") + R"({"rank":)" + std::to_string(i * 3) + R"(,"user_id":)" +
                   std::to_string(i == 5 ? 7 : 100 + i) + R"(,"username":"P)" + std::to_string(i) +
                   R"(","selected_character":)" + std::to_string(i % 7) + R"(,"trophies":)" + std::to_string(500 - i) + "}";
    Fetch({200, R"({"success":true,"season_number":4,"players":[)" + players + "]}"});
    for (int place = 1; place <= 20; ++place) {
        engine::SceneObject* row = Row(*c, place);
        EXPECT_TRUE(row->ActiveSelf()) << place;
        EXPECT_EQ(row->GetComponent<engine::ui::Image>()->color.r, view->list_color[place == 5 ? 1 : 0].r) << place;
        if (place >= 4) {
            EXPECT_EQ(TextOf(row->Child(0)), std::to_string(place)) << "the place, not the record's rank";
        }
    }
    // All 25 records were delivered, but the page has 20 rows and no further one is created.
    EXPECT_EQ(Row(*c, 21), nullptr) << "places beyond the prepared rows are not shown";
}

// A list that arrived empty says so instead of spinning on; a failed fetch
// keeps the indicator (and, after a delivered list, the view it drew).
TEST_F(LeaderboardReplies, AnEmptyListSaysNobodyHasTrophiesAndAFailureKeepsTheIndicator) {
    // The steps run in order on one view, and each starts from what the previous one left. That is
    // why "not json" after the empty list expects the empty notice to remain, while the same kind
    // of failure before it expects the indicator.
    struct Step {
        OddServer::Reply reply;
        bool loading, empty;
    } steps[] = {
        {{200, R"({"success":false,"message":"not_ready"})"}, true, false},
        {{500, ""}, true, false},
        {{200, R"({"success":true,"season_number":4,"players":[]})"}, false, true},
        {{200, "not json"}, false, true},
        {{200, R"({"success":true,"season_number":4,"players":[{"rank":1,"user_id":3,"username":"Sara","selected_character":2,"trophies":30}]})"},
         false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.reply.body);
        Fetch(step.reply);
        EXPECT_EQ(c->Shown("Loading"), step.loading);
        EXPECT_EQ(c->Shown("leaderboard_empty"), step.empty);
        if (step.empty) {
            EXPECT_EQ(TextOf(c->Find("leaderboard_empty")->Find("Text")), "هنوز کسی در این فصل جام نگرفته است");
        }
    }
    EXPECT_TRUE(Row(*c, 1)->ActiveSelf());
    EXPECT_EQ(TextOf(c->scenes.ActiveScene().Find("Canvas/PageArea/Strip/LeaderboardPage/Title")),
              "نفرات برتر فصل 4 تا به این لحظه");
    // With Persian digits only the numbers change; the words stay as they are.
    engine::ui::Digits::persian = true;
    // Redraws from the data already held, without a new fetch.
    view->setting_lader();
    // The flag is shared by the whole process, so it is reset before the checks. The labels keep
    // the text written while it was on.
    engine::ui::Digits::persian = false;
    EXPECT_EQ(TextOf(c->scenes.ActiveScene().Find("Canvas/PageArea/Strip/LeaderboardPage/Title")),
              "نفرات برتر فصل ۴ تا به این لحظه");
    EXPECT_EQ(TextOf(Row(*c, 1)->Child(3)), "۳۰");
}

}  // namespace
}  // namespace accounttest
