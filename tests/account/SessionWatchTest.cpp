// The session watch and the network status: a sign-in on a second device
// stops the first, a dead backend stops the game at the fifth failed check,
// and every kind of reply of the session check leads to its outcome.
#include <gtest/gtest.h>

#include <fstream>

#include "account/AccountFixture.h"
#include "account/BackendClient.h"
#include "account/MenuPlayerActionsManager.h"
#include "account/NativeAlert.h"
#include "account/NetworkStatusUI.h"
#include "account/PlayerDataManager.h"
#include "account/SessionHeartbeatManager.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace accounttest {
namespace {

using account::NativeAlert;
using account::NetworkStatusUI;
using account::SessionHeartbeatManager;

// SetUp starts only the backend. Each test makes its own clients as locals, so they are gone
// before the fixture's backend and folder are destroyed.
class SessionWatch : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        backend = std::make_unique<BackendProcess>(folder.Sub("backend"));
        ASSERT_TRUE(backend->Start(error)) << error;
    }
    // A client signed in as a new guest and showing the menu.
    std::unique_ptr<ClientRig> GuestInMenu(const std::string& name) {
        auto c = std::make_unique<ClientRig>(folder.Sub(name), backend->BaseUrl());
        c->Start();
        // EXPECT is used here because a fatal ASSERT works only in functions that return void. A
        // failed step therefore doesn't stop the helper, and the null check on the watch below is
        // needed.
        EXPECT_TRUE(c->RunUntil([&] { return c->Shown("SignIn"); }));
        EXPECT_TRUE(c->Tap("CreateNewGuestAccountAndRestart"));
        EXPECT_TRUE(c->RunUntilScene("Menu"));
        // The first check has run once the watch has an answer.
        auto* watch = c->Get<SessionHeartbeatManager>();
        EXPECT_NE(watch, nullptr);
        if (watch) {
            // Waiting for a finished check gives the tests a known start: later counts of checks
            // and failures don't mix with the first one.
            EXPECT_TRUE(c->RunUntil([&] { return watch->checksDone >= 1; }));
        }
        return c;
    }
    TempFolder folder;
    std::unique_ptr<BackendProcess> backend;
};

TEST_F(SessionWatch, ASignInOnASecondDeviceStopsTheFirstWithinOneCheck) {
    auto a = GuestInMenu("first");
    // The first device saves its account with phone and password.
    ASSERT_TRUE(a->Tap("OpenSaveAccountPanel"));
    ASSERT_TRUE(a->Shown("SaveAccountPanel"));
    ASSERT_TRUE(a->Type("SaveUsername", "Parisa"));
    ASSERT_TRUE(a->Type("SavePhone", "09121112233"));
    ASSERT_TRUE(a->Type("SavePassword", "pw-123456"));
    ASSERT_TRUE(a->Tap("SaveAccount"));
    auto* actions = a->Get<account::MenuPlayerActionsManager>();
    // The save is a request to the backend, so the panel and the cached profile are looked at only
    // after isBusy has dropped.
    ASSERT_TRUE(a->RunUntil([&] { return !actions->isBusy; }));
    EXPECT_FALSE(a->Shown("SaveAccountPanel")) << "closed on success";
    EXPECT_EQ(account::PlayerDataManager::Instance()->Player.account_saved, 1);
    EXPECT_EQ(account::PlayerDataManager::Instance()->Player.username, "Parisa");
    // The id is kept instead of the pointer, because the restart further down destroys this object
    // and a pointer to it would dangle.
    uint64_t oldManager = account::PlayerDataManager::Instance()->Id();

    // The second device is the real app in its own process, driven by a script.
    std::string script = folder.Sub("second") + "/login.script";
    // The unnamed stream is destroyed at the end of this statement, so the script is written out
    // and closed before the program that reads it starts.
    std::ofstream(script) << "wait-scene load 30\ntap OpenLoginPanel\ntype Phone 09121112233\n"
                             "type Password pw-123456\nwait 0.2\ntap LoginToSavedAccount\nwait-scene Menu 30\n";
    // A process of its own keeps the second client's singletons apart from those of the rig here.
    // The exit code is available only after the program has ended, so the login is complete when
    // the next lines run.
    ProgramResult second = RunProgram(
        HOKM_CLIENT_BIN,
        {"--headless", "--frame-rate", "120", "--audio-enabled", "false", "--data-dir",
         folder.Sub("second") + "/data", "--backend-base-url", backend->BaseUrl(), "--backend-api-key", kApiKey,
         "--script", script},
        {}, "");
    // On failure only the last 3000 characters of the error output are shown: with 5000 characters
    // the text starts at position 2000. Shorter output is shown whole.
    ASSERT_EQ(second.exitCode, 0) << second.err.substr(second.err.size() > 3000 ? second.err.size() - 3000 : 0);

    auto* watch = a->Get<SessionHeartbeatManager>();
    ASSERT_NE(watch, nullptr);
    // The first client ran no frames while the second one signed in, so its clock is read here,
    // before its next check can learn of the login.
    double signedInElsewhere = a->clock.Now();
    ASSERT_TRUE(a->RunUntil([&] { return !a->bridge.alerts.empty(); }, 10));
    // The limit of 10 above only ends the wait. This is the real bound: the alert must come within
    // one check interval, plus half a second for the request and the frames around it.
    EXPECT_LE(a->clock.Now() - signedInElsewhere, watch->checkInterval + 0.5);
    ASSERT_EQ(a->bridge.alerts.size(), 1u);
    EXPECT_EQ(a->bridge.alerts[0].title, NativeAlert::ConcurrentTitle);
    EXPECT_EQ(a->bridge.alerts[0].message, NativeAlert::ConcurrentMessage);
    EXPECT_EQ(a->bridge.alerts[0].button, NativeAlert::RestartButton);
    EXPECT_TRUE(watch->isKickedByAnotherDevice);
    EXPECT_EQ(watch->kickReason, "concurrent_login");
    EXPECT_EQ(a->loop.TimeScale(), 0.0);
    int checks = watch->checksDone;
    // Stopped game time alone wouldn't hold the count still, since checks go on at time scale 0
    // when the backend is dead. An unchanged count shows that the loop itself has ended.
    a->RunFor(12);
    EXPECT_EQ(watch->checksDone, checks) << "the kick ends the loop";
    EXPECT_EQ(a->bridge.alerts.size(), 1u);

    // Its only button restarts into the loading scene with fresh persistent objects.
    ASSERT_TRUE(a->bridge.PressAlertButton());
    // The restart has to undo the stop as well: the time scale goes back from 0 to 1, the old
    // manager can't be found by its id any more, and a new one with another id stands in its
    // place.
    ASSERT_TRUE(a->RunUntilScene("load", 2));
    EXPECT_EQ(a->loop.TimeScale(), 1.0);
    EXPECT_EQ(engine::Component::FindById(oldManager), nullptr);
    ASSERT_NE(account::PlayerDataManager::Instance(), nullptr);
    EXPECT_NE(account::PlayerDataManager::Instance()->Id(), oldManager);
}

TEST_F(SessionWatch, ADeadBackendShowsTheNoticeFromTheSecondFailureAndStopsAtTheFifth) {
    auto c = GuestInMenu("phone");
    auto* watch = c->Get<SessionHeartbeatManager>();
    NetworkStatusUI* status = NetworkStatusUI::Instance();
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->failCount, 0);
    // The count of failures is known to be 0 at this point, so each check from here on adds
    // exactly one.
    backend->Kill();
    for (int failure = 1; failure <= 5; ++failure) {
        // Waiting for checksDone to pass its old value ties each round to one check. Failure 1
        // shows nothing, failures 2 to 4 show only the notice, and failure 5 adds the alert and
        // stops time.
        int done = watch->checksDone;
        ASSERT_TRUE(c->RunUntil([&] { return watch->checksDone > done; }, 6)) << "check " << failure;
        EXPECT_EQ(status->failCount, failure);
        EXPECT_EQ(c->Shown("WeakConnection"), failure >= 2) << "after failure " << failure;
        EXPECT_EQ(c->bridge.alerts.size(), failure >= 5 ? 1u : 0u) << "after failure " << failure;
    }
    EXPECT_TRUE(status->stoppedGame);
    EXPECT_EQ(c->loop.TimeScale(), 0.0);
    EXPECT_EQ(c->bridge.alerts[0].title, NativeAlert::InternetTitle);
    EXPECT_EQ(c->bridge.alerts[0].message, NativeAlert::InternetMessage);
    // Nothing else happens after the stop: checks go on in real time, unheard.
    int checks = watch->checksDone;
    c->RunFor(40, 0.05);
    // The watch itself keeps checking after this kind of stop, unlike after a kick. The status
    // ignores the further failures, so its count stays at 5 and no second alert appears.
    EXPECT_GT(watch->checksDone, checks);
    EXPECT_EQ(status->failCount, 5);
    EXPECT_EQ(c->bridge.alerts.size(), 1u);
    EXPECT_EQ(c->Active(), "Menu");
    EXPECT_EQ(c->loop.TimeScale(), 0.0);
}

// The session check's replies, each from a server that answers only that.
class SessionReplies : public ::testing::Test {
protected:
    // The token and the device id are stored before a scene is loaded, so the first check already
    // has both to send.
    void SetUp() override {
        rig = std::make_unique<ClientRig>(folder.Sub("data"), server.BaseUrl());
        rig->prefs->SetString("auth_token", "token-of-this-device");
        rig->prefs->SetString("device_id", "device-of-this-test");
        rig->scenes.Register("watch", [this](engine::Scene& s) {
            engine::SceneObject* o = s.CreateObject("Watch");
            // withStatus is read when the scene is loaded, not when it is registered, so a test
            // can change it up to its call of Start.
            if (withStatus) {
                engine::SceneObject* weak = s.CreateObject("Weak");
                o->AddComponent<NetworkStatusUI>()->weakInternetObject = weak;
            }
            auto* h = o->AddComponent<SessionHeartbeatManager>();
            // A short limit keeps the time-out case quick: its reply is held back for 1.0, well
            // past 0.3.
            h->requestTimeout = 0.3;
        });
    }
    // Loading the scene again replaces its objects, so each call hands out a new watch whose
    // checksDone starts at 0. The one frame lets the new scene come up before the watch is looked
    // for.
    SessionHeartbeatManager* Start() {
        rig->scenes.LoadScene("watch");
        rig->Frame();
        return rig->Get<SessionHeartbeatManager>();
    }
    TempFolder folder;
    OddServer server;
    bool withStatus = true;
    std::unique_ptr<ClientRig> rig;
};

TEST_F(SessionReplies, EachReplyLeadsToItsOutcome) {
    // The count is 1 before the check. A body that arrives with status 200 sets it to 0, and
    // unreadable text or a server-side refusal then counts as a new failure: 1, 0, 1. Status 503
    // and the time-out never reach the reset and give 2. The 503 body names a concurrent login but
    // isn't read, so it doesn't kick.
    struct Case {
        const char* name;
        OddServer::Reply reply;
        int failCount;     // after one earlier failure and this check (a body that
                           // arrived resets the count before it is read)
        const char* kick;  // "" for none
    } cases[] = {
        {"valid", {200, R"({"success":true,"message":"session_valid"})"}, 0, ""},
        {"empty body", {200, ""}, 0, ""},
        {"null", {200, "null"}, 0, ""},
        {"not json", {200, "<html>busy</html>"}, 1, ""},
        {"missing fields", {200, "{}"}, 0, ""},
        {"unauthorized", {200, R"({"success":false,"message":"unauthorized"})"}, 1, ""},
        {"server error", {200, R"({"success":false,"message":"server_error"})"}, 1, ""},
        {"post required", {200, R"({"success":false,"message":"post_required"})"}, 1, ""},
        {"replaced here", {200, R"({"success":false,"message":"invalid_token"})"}, 0, ""},
        {"http error", {503, R"({"success":false,"message":"concurrent_login"})"}, 2, ""},
        {"time-out", {200, R"({"success":true})", 1.0}, 2, ""},
        {"concurrent", {200, R"({"success":false,"message":"concurrent_login"})"}, 0, "concurrent_login"},
        {"other device", {200, R"({"success":false,"message":"logged_in_another_device"})"}, 0, "logged_in_another_device"},
        {"device mismatch", {200, R"({"success":false,"message":"device_mismatch"})"}, 0, "device_mismatch"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        server.Answer(k.reply);
        // A kick in an earlier case leaves an alert and a time scale of 0 behind, and both would
        // spill over into the next case.
        rig->bridge.alerts.clear();
        rig->loop.SetTimeScale(1);
        SessionHeartbeatManager* h = Start();
        ASSERT_NE(h, nullptr);
        NetworkStatusUI* status = NetworkStatusUI::Instance();
        ASSERT_NE(status, nullptr);
        // Without this earlier failure, a reply that resets the count and one that leaves it alone
        // would both end at 0.
        status->ReportFailure();
        ASSERT_TRUE(rig->RunUntil([&] { return h->checksDone >= 1; }, 3));
        EXPECT_EQ(status->failCount, k.failCount);
        EXPECT_EQ(h->kickReason, k.kick);
        // An empty kick string starts with the zero character, so this test of its first character
        // means "a kick is expected".
        EXPECT_EQ(h->isKickedByAnotherDevice, *k.kick != 0);
        EXPECT_EQ(rig->bridge.alerts.size(), *k.kick ? 1u : 0u);
        if (*k.kick) {
            EXPECT_EQ(rig->bridge.alerts[0].title, NativeAlert::ConcurrentTitle);
        }
        // Each check identifies the client by three fields: the key, the stored token and the
        // device id.
        Fields sent = server.LastFields();
        EXPECT_EQ(sent["api_key"], kApiKey);
        EXPECT_EQ(sent["token"], "token-of-this-device");
        EXPECT_EQ(sent["device_id"], "device-of-this-test");
    }
}

TEST_F(SessionReplies, WithoutATokenNothingIsSentUntilOneIsStored) {
    server.Answer({200, R"({"success":true})"});
    rig->prefs->DeleteKey("auth_token");
    SessionHeartbeatManager* h = Start();
    rig->RunFor(12);
    // A round without a token sends nothing and doesn't count as a check, or the wait below would
    // end at once with no request made.
    EXPECT_EQ(server.Requests(), 0);
    rig->prefs->SetString("auth_token", "late-token");
    // The loop kept running and reads the token afresh, so the late one is used at the next round
    // without a call to StartChecking.
    ASSERT_TRUE(rig->RunUntil([&] { return h->checksDone >= 1; }, 5.1));
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(SessionReplies, AKickEndsTheLoopAndStartCheckingClearsItAndChecksAtOnce) {
    server.Answer({200, R"({"success":false,"message":"concurrent_login"})"});
    SessionHeartbeatManager* h = Start();
    ASSERT_TRUE(rig->RunUntil([&] { return h->isKickedByAnotherDevice; }, 3));
    rig->RunFor(11);
    EXPECT_EQ(server.Requests(), 1);
    server.Answer({200, R"({"success":true})"});
    // StartChecking clears the kick inside the call, before a frame runs. It doesn't reset
    // checksDone, so the new check makes it 2, and it must come within a second instead of after a
    // full interval.
    h->StartChecking();
    EXPECT_FALSE(h->isKickedByAnotherDevice);
    EXPECT_EQ(h->kickReason, "");
    ASSERT_TRUE(rig->RunUntil([&] { return server.Requests() == 2 && h->checksDone == 2; }, 1));
}

TEST_F(SessionReplies, WithoutANetworkStatusAKickShowsTheAlertAtOnceAndLeavesTimeRunning) {
    // This has to be set before Start, which builds the scene.
    withStatus = false;
    server.Answer({200, R"({"success":false,"message":"concurrent_login"})"});
    SessionHeartbeatManager* h = Start();
    ASSERT_TRUE(rig->RunUntil([&] { return h->isKickedByAnotherDevice; }, 3));
    ASSERT_EQ(rig->bridge.alerts.size(), 1u);
    EXPECT_EQ(rig->bridge.alerts[0].title, NativeAlert::ConcurrentTitle);
    // Stopping the game is the status object's part. With none in the scene the watch shows the
    // alert by itself and the time scale stays 1.
    EXPECT_EQ(rig->loop.TimeScale(), 1.0);
}

// The status is driven by direct calls here, so no server is needed and the counts don't depend on
// timing.
TEST(NetworkStatus, CountsFailuresInARowAndStopsOnce) {
    TempFolder folder;
    ClientRig c(folder.Sub("data"), "http://127.0.0.1:9");
    c.scenes.Register("status", [](engine::Scene& s) {
        engine::SceneObject* weak = s.CreateObject("Weak");
        s.CreateObject("Status")->AddComponent<NetworkStatusUI>()->weakInternetObject = weak;
    });
    c.scenes.LoadScene("status");
    c.Frame();
    NetworkStatusUI* status = NetworkStatusUI::Instance();
    ASSERT_NE(status, nullptr);
    engine::SceneObject* weak = c.scenes.ActiveScene().Find("Weak");
    EXPECT_FALSE(weak->ActiveSelf()) << "hidden when the status starts";
    for (int i = 1; i <= 4; ++i) {
        status->ReportFailure();
        EXPECT_EQ(weak->ActiveSelf(), i >= 2) << i;
    }
    // Four failures are one short of the stop. A success sets the count to 0 and hides the notice,
    // so only failures in a row add up.
    status->ReportSuccess();
    EXPECT_EQ(status->failCount, 0);
    EXPECT_FALSE(weak->ActiveSelf());
    for (int i = 1; i <= 5; ++i) status->ReportFailure();
    EXPECT_TRUE(status->stoppedGame);
    EXPECT_EQ(c.loop.TimeScale(), 0.0);
    ASSERT_EQ(c.bridge.alerts.size(), 1u);
    // Once stopped, nothing changes any more: no second dialog for a later kick.
    status->ReportSuccess();
    status->ReportFailure();
    status->StopGameForConcurrentLogin();
    status->StopGameForInternet();
    // If the calls after the stop still counted, the success would have reset this to 0 and the
    // failure would have made it 1.
    EXPECT_EQ(status->failCount, 5);
    EXPECT_EQ(c.bridge.alerts.size(), 1u);
    EXPECT_TRUE(weak->ActiveSelf());
}

}  // namespace
}  // namespace accounttest
