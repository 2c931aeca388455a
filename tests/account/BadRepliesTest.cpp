// Replies the real backend never gives, from a server that answers each
// case's reply: the startup, the account requests of the loading scene and
// the player actions reach their outcome (sign-in UI, error line, failure
// report or connection alert), never a crash or a screen that hangs.
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/LoadingProgressController.h"
#include "account/MenuPlayerActionsManager.h"
#include "account/NativeAlert.h"
#include "account/NetworkStatusUI.h"
#include "account/PlayerDataManager.h"
#include "account/SeasonLeaderboardManager.h"
#include "account/SessionHeartbeatManager.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "scenes/MenuScene.h"

namespace accounttest {
namespace {

using account::LoadingProgressController;
using account::NativeAlert;
using account::PlayerDataManager;

// A key and its value without outer braces, not a whole JSON object, so a reply can splice it in
// before its own closing brace. Card 0 and the empty table list are the values whose correction
// the loaded case checks, and 80 is the balance the menu actions must leave alone.
const char* kProfile = R"("player":{"id":5,"username":"Ava","coins":80,"selected_card":0,"unlocked_tables":""})";

// The rigs are locals of the test bodies, so they are gone before these members are destroyed.
// Members go in reverse order, so the server stops before the folder holding the clients' data is
// removed.
class StartupReplies : public ::testing::Test {
protected:
    // Sets the reply before the client exists, so the startup request gets it. The folder name
    // counts up (data1, data2, ...), which keeps a token stored in one case from reaching the
    // next. The Menu registered here holds a single object, enough to see that it was entered; a
    // test that needs the real menu registers it itself.
    std::unique_ptr<ClientRig> Start(const OddServer::Reply& reply) {
        server.Answer(reply);
        auto c = std::make_unique<ClientRig>(folder.Sub("data" + std::to_string(++runs)), server.BaseUrl());
        c->prefs->SetString("auth_token", "stored-token");
        // The key exists but holds 0, so a request that looked at the value instead of the key's
        // presence would send a different has_login_before.
        c->prefs->SetInt("login", 0);
        c->scenes.Register("Menu", [](engine::Scene& s) { s.CreateObject("MenuMark"); });
        c->Start();
        return c;
    }
    TempFolder folder;
    OddServer server;
    int runs = 0;
};

TEST_F(StartupReplies, EachOutcomeSetsItsFlagsAndTheLoadingSceneFollows) {
    // Where the player ends up. The two alert outcomes are kept apart because a concurrent login
    // sets neither the loaded flag nor the connection error flag.
    enum class Ends { Menu, SignIn, ConnectionAlert, ConcurrentAlert };
    struct Case {
        const char* name;
        OddServer::Reply reply;
        // Expected serverMessage; an empty string means it is not compared, as in the time-out
        // case.
        const char* message;
        Ends ends;
        // Whether a stored token survives. Just the three replies that reject the token itself
        // (login_required, invalid_token, no_token) drop it; errors and other refusals keep it for
        // a later start.
        bool tokenKept;
    } cases[] = {
        {"loaded", {200, std::string(R"({"success":true,"message":"ok","token":"fresh",)") + kProfile + "}"}, "ok", Ends::Menu, true},
        {"http error", {502, "bad gateway"}, "HTTP 502", Ends::ConnectionAlert, true},
        {"time-out", {200, "{}", 1.0}, "", Ends::ConnectionAlert, true},
        {"empty body", {200, ""}, "empty_response", Ends::ConnectionAlert, true},
        {"not json", {200, "<html>"}, "json_parse_error", Ends::SignIn, true},
        {"null", {200, "null"}, "null_response", Ends::SignIn, true},
        {"login required", {200, R"({"success":false,"message":"login_required"})"}, "login_required", Ends::SignIn, false},
        {"invalid token", {200, R"({"success":false,"message":"invalid_token"})"}, "invalid_token", Ends::SignIn, false},
        {"no token", {200, R"({"success":false,"message":"no_token"})"}, "no_token", Ends::SignIn, false},
        {"other refusal", {200, R"({"success":false,"message":"maintenance"})"}, "maintenance", Ends::SignIn, true},
        {"no player", {200, R"({"success":true,"message":"ok","token":"fresh"})"}, "player_data_null", Ends::SignIn, true},
        {"empty token", {200, std::string(R"({"success":true,"token":"",)") + kProfile + "}"}, "token_empty", Ends::SignIn, true},
        {"concurrent", {200, R"({"success":false,"message":"concurrent_login"})"}, "concurrent_login", Ends::ConcurrentAlert, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = Start(k.reply);
        c->Frame();
        // The server holds this reply back for 1.0 second, so a limit of 0.3 makes the client give
        // up first.
        if (k.reply.delaySeconds > 0) PlayerDataManager::Instance()->requestTimeout = 0.3;
        // The manager's first frame starts the request; time-outs need that set first.
        auto* controller = c->Get<LoadingProgressController>();
        ASSERT_NE(controller, nullptr);
        // The active scene is tested first, so short-circuiting keeps the controller from being
        // read once the loading scene has given way to Menu. The other two conditions catch the
        // outcomes that stay in the loading scene.
        ASSERT_TRUE(c->RunUntil([&] {
            return c->Active() == "Menu" || controller->finished || !c->bridge.alerts.empty();
        }, 10));
        // One more second lets a finished bar hand over to Menu, lets the concurrent case's bar
        // settle, and would expose a second alert, since the alert cases expect exactly one.
        c->RunFor(1);
        PlayerDataManager* m = PlayerDataManager::Instance();
        ASSERT_NE(m, nullptr);
        if (*k.message) {
            EXPECT_EQ(m->serverMessage, k.message);
        }
        EXPECT_FALSE(m->isCheckingServer);
        // Comparing with the expected ending checks both directions: the flag must be set in its
        // own case and stay clear in the others. Sign-in and the concurrent alert need both flags
        // false.
        EXPECT_EQ(m->isPlayerLoaded, k.ends == Ends::Menu);
        EXPECT_EQ(m->hasConnectionError, k.ends == Ends::ConnectionAlert);
        EXPECT_EQ(c->prefs->HasKey("auth_token"), k.tokenKept);
        // A copy in a plain map, where indexing a missing field yields an empty string. A request
        // without device_id therefore fails the check below instead of throwing.
        Fields sent = server.LastFields();
        EXPECT_EQ(sent["token"], "stored-token");
        EXPECT_EQ(sent["has_login_before"], "1") << "a login mark of 0 still counts";
        EXPECT_FALSE(sent["device_id"].empty());
        switch (k.ends) {
            case Ends::Menu:
                EXPECT_EQ(c->Active(), "Menu");
                EXPECT_EQ(m->Player.selected_card, 1) << "ids below 1 are cached as 1";
                EXPECT_TRUE(m->HasUnlockedTable(1)) << "an empty list is cached as \"1\"";
                EXPECT_EQ(c->prefs->GetString("auth_token"), "fresh");
                break;
            case Ends::SignIn:
                EXPECT_TRUE(c->Shown("SignIn"));
                EXPECT_TRUE(c->bridge.alerts.empty());
                break;
            case Ends::ConnectionAlert:
                ASSERT_EQ(c->bridge.alerts.size(), 1u);
                EXPECT_EQ(c->bridge.alerts[0].title, NativeAlert::InternetTitle);
                EXPECT_FALSE(c->Shown("SignIn"));
                break;
            case Ends::ConcurrentAlert:
                ASSERT_EQ(c->bridge.alerts.size(), 1u);
                EXPECT_EQ(c->bridge.alerts[0].title, NativeAlert::ConcurrentTitle);
                // No outcome flag: the bar keeps drifting toward 30%.
                EXPECT_FALSE(controller->finished);
                EXPECT_NEAR(controller->progress, 0.3f, 1e-4);
                break;
        }
    }
}

// All guest failures end in the connection alert, even a refusal that parses. Login splits them:
// an HTTP error, broken JSON or a time-out raises the alert, while a reply that parses but gives
// no usable token (null, no token, missing fields, a refusal) writes the error line.
TEST_F(StartupReplies, AccountRequestsEndInTheirErrorLineOrTheConnectionAlert) {
    struct Case {
        const char* name;
        const char* operation;  // guest or login
        OddServer::Reply reply;
        const char* error;  // the login error line; "" means the connection alert
    } cases[] = {
        {"guest: http error", "CreateNewGuestAccountAndRestart", {500, "{}"}, ""},
        {"guest: empty", "CreateNewGuestAccountAndRestart", {200, ""}, ""},
        {"guest: not json", "CreateNewGuestAccountAndRestart", {200, "<html>"}, ""},
        {"guest: no token", "CreateNewGuestAccountAndRestart", {200, R"({"success":true,"token":""})"}, ""},
        {"guest: refused", "CreateNewGuestAccountAndRestart", {200, R"({"success":false,"message":"too_many"})"}, ""},
        {"guest: null", "CreateNewGuestAccountAndRestart", {200, "null"}, ""},
        {"login: http error", "LoginToSavedAccount", {404, "{}"}, ""},
        {"login: not json", "LoginToSavedAccount", {200, "[1,"}, ""},
        {"login: time-out", "LoginToSavedAccount", {200, "{}", 1.0}, ""},
        {"login: null", "LoginToSavedAccount", {200, "null"}, LoadingProgressController::NoReplyError},
        {"login: no token", "LoginToSavedAccount", {200, R"({"success":true})"}, LoadingProgressController::NoTokenError},
        {"login: missing fields", "LoginToSavedAccount", {200, "{}"}, LoadingProgressController::LoginFailedError},
        {"login: password empty", "LoginToSavedAccount", {200, R"({"success":false,"message":"password_empty"})"},
         LoadingProgressController::PasswordEmptyError},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The startup reply is login_required, which opens the sign-in UI and also drops the
        // stored token. That is why finding no auth_token at the end shows that the failed request
        // saved none.
        auto c = Start({200, R"({"success":false,"message":"login_required"})"});
        ASSERT_TRUE(c->RunUntil([&] { return c->Shown("SignIn"); }));
        auto* controller = c->Get<LoadingProgressController>();
        controller->requestTimeout = 0.3;
        // Swapped in after the sign-in UI has appeared, so the startup request has already had its
        // answer and the case's reply goes to the account request.
        server.Answer(k.reply);
        // Wrapped in std::string to compare the text and not the pointers. Login needs its panel
        // opened and filled first; the guest button is pressed straight from the sign-in UI.
        if (std::string(k.operation) == "LoginToSavedAccount") {
            ASSERT_TRUE(c->Tap("OpenLoginPanel"));
            c->Type("Phone", "09120000009");
            c->Type("Password", "pw");
        }
        // Counted after the startup request, so the check below sees the account request alone:
        // two taps must add exactly one.
        int requests = server.Requests();
        ASSERT_TRUE(c->Tap(k.operation));
        EXPECT_TRUE(controller->accountRequestBusy);
        EXPECT_TRUE(c->Shown("CreatingAccount")) << "the waiting indicator";
        c->Tap(k.operation);  // ignored while the first is out
        ASSERT_TRUE(c->RunUntil([&] { return !controller->accountRequestBusy; }, 5));
        EXPECT_EQ(server.Requests(), requests + 1);
        EXPECT_FALSE(c->Shown("CreatingAccount"));
        // The failed request must leave the player in the loading scene, where another try is
        // possible.
        EXPECT_EQ(c->Active(), "load");
        if (*k.error) {
            EXPECT_TRUE(c->bridge.alerts.empty());
            EXPECT_EQ(TextOf(c->Path("Canvas/LoginPanel/Card/Error/Text")), k.error);
        } else {
            ASSERT_EQ(c->bridge.alerts.size(), 1u);
            EXPECT_EQ(c->bridge.alerts[0].title, NativeAlert::InternetTitle);
        }
        EXPECT_FALSE(c->prefs->HasKey("auth_token"));
    }
}

// The menu's actions on bad replies: failure reports, the alert, nothing changed.
TEST_F(StartupReplies, ActionsOnBadRepliesReportOrAlertAndEndTheirWait) {
    // A good startup first: it caches the profile with 80 coins, the balance compared after each
    // action.
    auto c = Start({200, std::string(R"({"success":true,"message":"ok","token":"fresh",)") + kProfile + "}"});
    ASSERT_TRUE(c->RunUntilScene("Menu", 5));
    // A real menu this time.
    c->scenes.Register("Menu2", [&c](engine::Scene& s) { scenes::MenuScene::Build(s, c->services); });
    // Loaded under a second name because Menu is already registered, and active, as the one-object
    // scene from Start.
    c->scenes.LoadScene("Menu2");
    ASSERT_TRUE(c->RunUntilScene("Menu2"));
    auto* actions = c->Get<account::MenuPlayerActionsManager>();
    auto* status = account::NetworkStatusUI::Instance();
    ASSERT_NE(actions, nullptr);
    ASSERT_NE(status, nullptr);
    actions->requestTimeout = 0.3;
    // Only the actions talk to the server here.
    c->Get<account::SessionHeartbeatManager>()->StopChecking();
    c->Get<account::SeasonLeaderboardManager>()->StopAutoRefresh();
    // Brings the failure count to zero, whatever earlier requests of this menu left in it. The
    // first case expects exactly 1.
    status->ReportSuccess();
    struct Case {
        const char* name;
        OddServer::Reply reply;
        // The count runs on from case to case, so the order of the rows matters. The HTTP error,
        // the time-out and the empty body take it to 1, 2 and 3; the unparsable body then brings
        // it back to 0, because any delivered text counts as contact with the server.
        int failCount;  // after this action
        bool alert;
    } cases[] = {
        {"http error", {500, "{}"}, 1, false},
        {"time-out", {200, "{}", 1.0}, 2, false},
        {"empty", {200, ""}, 3, false},
        {"not json", {200, "<"}, 0, false},
        {"refused", {200, R"({"success":false,"message":"not_enough_gems"})"}, 0, false},
        {"accepted, refresh refused", {200, R"({"success":true})"}, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        server.Answer(k.reply);
        // One rig serves all the cases, so old alerts are removed to count those of this action
        // alone.
        c->bridge.alerts.clear();
        actions->BuyCard(2, 100);
        ASSERT_TRUE(c->RunUntil([&] { return !actions->isBusy; }, 5));
        EXPECT_FALSE(c->Shown("ActionWaiting"));
        EXPECT_EQ(status->failCount, k.failCount);
        // The server gives the same body to every path. In the last case the buy is accepted, and
        // the profile reload after it gets the same reply with no player in it, which raises the
        // alert.
        EXPECT_EQ(c->bridge.alerts.size(), k.alert ? 1u : 0u);
        EXPECT_EQ(c->Shown("NotEnoughGems"), std::string(k.name) == "refused");
        // Left open, the notice would still be shown in the next case and fail its check.
        if (c->Shown("NotEnoughGems")) c->Tap("CloseNotEnoughGems");
        EXPECT_EQ(PlayerDataManager::Instance()->Player.coins, 80) << "nothing changes locally";
    }
}

}  // namespace
}  // namespace accounttest

namespace accounttest {
namespace {

// Level-ups the startup signals show once, each for its time; pieces that
// are not numbers are skipped without a wait.
TEST_F(StartupReplies, LevelUpsFromTheStartupShowOnceEachForItsTime) {
    auto c = Start({200, R"({"success":true,"token":"t","player":{"id":2,"level":7,"level_ups_from_server":2,)"
                         R"("level_up_levels":"5, x ,7"}})"});
    // Replaces the one-object Menu from Start. No frame has run yet, so the startup will enter the
    // real menu, which is where the level-ups are shown.
    c->scenes.Register("Menu", [&c](engine::Scene& s) { scenes::MenuScene::Build(s, c->services); });
    ASSERT_TRUE(c->RunUntil([&] { return c->Shown("LevelUp"); }, 10));
    engine::SceneObject* level = c->Path("Canvas/Overlay/LevelUp/Disc/Level");
    ASSERT_NE(level, nullptr);
    auto* actions = c->Get<account::MenuPlayerActionsManager>();
    double start = c->clock.Now();
    // Starts with the text already on screen at time 0, so the predicate below adds an entry just
    // when the label changes.
    std::vector<std::pair<double, std::string>> shown{{0, TextOf(level)}};
    // Steps of 0.01 seconds keep the measured times well within the tolerance of 0.03. The
    // predicate records as a side effect and ends the run once the level-ups are over.
    c->RunUntil(
        [&] {
            if (TextOf(level) != shown.back().second) shown.push_back({c->clock.Now() - start, TextOf(level)});
            return !actions->isShowingLevelUps;
        },
        5, 0.01);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].second, "5");
    EXPECT_EQ(shown[1].second, "7");
    // With 1.2 seconds per level, 5 shows at 0 and 7 at 1.2, and all is over at 2.4. Had the piece
    // "x" taken a turn, 7 would come at 2.4 instead.
    EXPECT_NEAR(shown[1].first, 1.2, 0.03);
    EXPECT_NEAR(c->clock.Now() - start, 2.4, 0.03);
    EXPECT_EQ(PlayerDataManager::Instance()->Player.level_ups_from_server, 0) << "shown once";
    EXPECT_EQ(PlayerDataManager::Instance()->Player.level_up_levels, "");
}

// Without the in-process choice the alert's button relaunches the app.
TEST_F(StartupReplies, TheAlertsButtonRelaunchesTheApp) {
    auto c = Start({503, ""});
    ASSERT_TRUE(c->RunUntil([&] { return !c->bridge.alerts.empty(); }, 5));
    // A static flag that outlives this test, so it is set back below. The checks in between are
    // EXPECTs, which don't return early, so a failure there can't skip the reset.
    account::NativeAlert::restartInProcess = false;
    EXPECT_TRUE(c->bridge.PressAlertButton());
    EXPECT_EQ(c->bridge.relaunchCount, 1);
    account::NativeAlert::restartInProcess = true;
}

}  // namespace
}  // namespace accounttest
