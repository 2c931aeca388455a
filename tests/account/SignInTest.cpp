// Sign-in and loading against the real backend: the first start on an empty
// data folder, the second start with the stored token, the phone login with
// its client checks and refusals, and the loading bar's rules.
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/BackendClient.h"
#include "account/DeviceIdentity.h"
#include "account/LoadingProgressController.h"
#include "account/PlayerDataManager.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/ui/Slider.h"
#include "menus/MenuAccount.h"

namespace accounttest {
namespace {

using account::LoadingProgressController;
using account::PlayerDataManager;

// Gives a test its own temporary folder and its own backend process. The folder is declared before
// the backend, so the reverse order of destruction ends the backend while the folder object still
// exists.
class SignIn : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The backend's data sits in the subfolder "backend", so a client rig must be given
        // another name or the two would share a directory.
        backend = std::make_unique<BackendProcess>(folder.Sub("backend"));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests never run against
        // a backend that did not start.
        ASSERT_TRUE(backend->Start(error)) << error;
    }
    // Returns a rig that is already started and owned by the caller. The name picks the data
    // folder, so a name not used before in the test means a device with nothing stored.
    std::unique_ptr<ClientRig> Client(const std::string& name) {
        auto rig = std::make_unique<ClientRig>(folder.Sub(name), backend->BaseUrl());
        rig->Start();
        return rig;
    }
    // Runs until the sign-in UI shows or the menu is reached.
    static bool SettleOnLoad(ClientRig& c) {
        // Either outcome ends the wait, so a true result does not tell which one came. A test that
        // needs the sign-in UI has to check the active scene afterwards.
        return c.RunUntil([&c] { return c.Shown("SignIn") || c.Active() == "Menu"; });
    }
    // A saved account (guest, then save_account) made by the test itself.
    std::string SavedAccount(const std::string& phone, const std::string& password) {
        // Goes straight to the backend over HTTP with no rig involved, so the device that logs in
        // later starts without a token.
        std::string token = backend->NewGuest("setup-device-" + phone);
        engine::Json r = backend->Post("player_actions.php", {{"token", token},
                                                               {"action", "save_account"},
                                                               {"username", "saved" + phone.substr(7)},
                                                               {"phone_number", phone},
                                                               {"password", password}});
        // EXPECT and not ASSERT, because gtest's fatal macros need a function that returns void
        // and this one returns the token.
        EXPECT_TRUE(engine::JsonBool(r, "success")) << r.dump();
        return token;
    }
    TempFolder folder;
    std::unique_ptr<BackendProcess> backend;
};

TEST_F(SignIn, FirstStartCreatesAGuestAndTheSecondStartGoesStraightToTheMenu) {
    // The folder path and the account id outlive the inner block, since the second start needs
    // both after the first rig is gone.
    std::string dir;
    int accountId = 0;
    {
        auto c = Client("phone");
        dir = c->services.dataDir;
        ASSERT_TRUE(SettleOnLoad(*c));
        // The wait also accepts the menu, so this pins down that an empty folder stops at the load
        // scene.
        ASSERT_EQ(c->Active(), "load");
        EXPECT_TRUE(c->Shown("SignIn"));
        EXPECT_FALSE(c->Shown("Progress")) << "the bar makes way for the sign-in UI";
        // No token and no login mark before the tap: merely starting up must not create an
        // account.
        EXPECT_FALSE(c->prefs->HasKey("auth_token"));
        EXPECT_FALSE(c->prefs->HasKey("login"));

        ASSERT_TRUE(c->Tap("CreateNewGuestAccountAndRestart"));
        ASSERT_TRUE(c->RunUntilScene("Menu"));
        EXPECT_FALSE(c->prefs->GetString("auth_token").empty());
        EXPECT_EQ(c->prefs->GetInt("login"), 1);
        std::string device = c->prefs->GetString("device_id");
        // The id is a prefix, an underscore and 32 more characters. With a prefix of 3 the
        // underscore is at index 3, so the size must be 3 + 1 + 32 = 36.
        ASSERT_EQ(device.size(), device.find('_') + 1 + 32) << device;

        PlayerDataManager* m = PlayerDataManager::Instance();
        ASSERT_NE(m, nullptr);
        // The expected values are read from the server with the stored token instead of being
        // written here, so the test holds whatever a new guest starts with.
        engine::Json held = backend->Profile(c->prefs->GetString("auth_token"));
        EXPECT_EQ(m->Player.id, engine::JsonInt(held, "id"));
        EXPECT_EQ(m->Player.username, engine::JsonString(held, "username"));
        EXPECT_EQ(m->Player.coins, engine::JsonInt(held, "coins"));
        EXPECT_EQ(m->Player.gems, engine::JsonInt(held, "gems"));
        EXPECT_EQ(TextOf(c->Find("Username")), engine::JsonString(held, "username"));
        EXPECT_EQ(TextOf(c->Path("Canvas/Header/Profile/Coins/Value")), std::to_string(engine::JsonInt(held, "coins")));
        // Kept for the comparison after the second start; the manager is read while its rig is
        // still alive.
        accountId = m->Player.id;
    }
    // The same data folder again: no sign-in UI on the way to the menu.
    auto again = std::make_unique<ClientRig>(dir, backend->BaseUrl());
    // The first rig was destroyed at the end of the block above, so two rigs never use the data
    // folder at once.
    again->Start();
    bool signInSeen = false;
    ASSERT_TRUE(again->RunUntil([&] {
        // Collected on every poll, because a sign-in UI that showed briefly would be gone again by
        // the time the menu is active.
        signInSeen = signInSeen || again->Shown("SignIn");
        return again->Active() == "Menu";
    }));
    EXPECT_FALSE(signInSeen);
    // The same id shows that the stored token was used and no second guest was made on the way.
    EXPECT_EQ(PlayerDataManager::Instance()->Player.id, accountId);
}

TEST_F(SignIn, PhoneLoginOnAFreshDeviceAndItsRefusals) {
    SavedAccount("09120000001", "secret-pass");
    auto c = Client("fresh");
    ASSERT_TRUE(SettleOnLoad(*c));
    ASSERT_TRUE(c->Tap("OpenLoginPanel"));
    EXPECT_TRUE(c->Shown("LoginPanel"));
    // The error line does not exist until the first refusal, so its absence here shows that the
    // texts checked below come from the attempts.
    EXPECT_EQ(c->Path("Canvas/LoginPanel/Card/Error"), nullptr);

    // A phone of 10 or 12 characters fails the client's length check, and a password of blanks
    // counts as empty; none of these sends anything. "0912000000x" has the right 11 characters, so
    // it passes the length check and is refused only after a request.
    struct Case {
        const char* phone;
        const char* password;
        const char* error;  // the error line's text
        bool sent;          // whether the request reached the server
    } cases[] = {
        {"0912000000", "secret-pass", LoadingProgressController::PhoneLengthError, false},
        {"091200000011", "secret-pass", LoadingProgressController::PhoneLengthError, false},
        {"09120000001", "   ", LoadingProgressController::PasswordEmptyError, false},
        {"09120000001", "wrong-pass", LoadingProgressController::WrongLoginError, true},
        {"0912000000x", "secret-pass", LoadingProgressController::PhoneInvalidError, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.phone);
        // The counter keeps growing over the client's life, so only the difference from this
        // reading belongs to the case at hand.
        int before = account::BackendClient::Current()->requestsStarted;
        ASSERT_TRUE(c->Type("Phone", k.phone));
        ASSERT_TRUE(c->Type("Password", k.password));
        ASSERT_TRUE(c->Tap("LoginToSavedAccount"));
        auto* controller = c->Get<LoadingProgressController>();
        // The busy flag must be down before the count and the error text are read; until then a
        // sent request may still be unanswered.
        ASSERT_TRUE(c->RunUntil([&] { return !controller->accountRequestBusy; }));
        EXPECT_EQ(account::BackendClient::Current()->requestsStarted - before, k.sent ? 1 : 0);
        EXPECT_TRUE(c->Shown("LoginPanel")) << "the panel stays open for another try";
        EXPECT_EQ(TextOf(c->Path("Canvas/LoginPanel/Card/Error/Text")), k.error);
        EXPECT_EQ(c->Active(), "load");
    }
    // Surrounding spaces are cut before sending: the real password then works.
    ASSERT_TRUE(c->Type("Phone", " 09120000001 "));
    ASSERT_TRUE(c->Type("Password", "  secret-pass  "));
    ASSERT_TRUE(c->Tap("LoginToSavedAccount"));
    ASSERT_TRUE(c->RunUntilScene("Menu"));
    // The name comes from SavedAccount: "09120000001" from index 7 on is "0001", which gives
    // "saved0001".
    EXPECT_EQ(PlayerDataManager::Instance()->Player.username, "saved0001");
    EXPECT_EQ(PlayerDataManager::Instance()->Player.phone_number, "09120000001");
}

TEST_F(SignIn, TokensAndPasswordsNeverReachTheLog) {
    SavedAccount("09120000002", "hidden-password-77");
    // Capturing starts after the account is made and before the client exists, so the client's
    // whole run is covered, its start included.
    engine::LogCapture log;
    auto c = Client("logged");
    ASSERT_TRUE(SettleOnLoad(*c));
    ASSERT_TRUE(c->Tap("OpenLoginPanel"));
    c->Type("Phone", "09120000002");
    c->Type("Password", "hidden-password-77");
    ASSERT_TRUE(c->Tap("LoginToSavedAccount"));
    ASSERT_TRUE(c->RunUntilScene("Menu"));
    c->RunFor(6);  // a session check and the leaderboard
    std::string token = c->prefs->GetString("auth_token");
    // Searching for an empty string finds it at position 0, so an empty token would fail the
    // search below for the wrong reason.
    ASSERT_FALSE(token.empty());
    // These three lines prove that the replies were logged at all. Without them the searches below
    // would also pass on an empty log.
    EXPECT_TRUE(log.Contains("LOGIN ACCOUNT RESPONSE: "));
    EXPECT_TRUE(log.Contains("SERVER RESPONSE: "));
    EXPECT_TRUE(log.Contains("SESSION CHECK RESPONSE: "));
    std::string all = log.Joined();
    EXPECT_EQ(all.find(token), std::string::npos);
    EXPECT_EQ(all.find("hidden-password-77"), std::string::npos);
}

// 0.125 and 0.375 are exact in binary, so they give true halves: 12.5 goes down to the even 12 and
// 37.5 up to the even 38. 0.994 gives 99.4, which rounds to 99 and must not show as finished.
TEST(LoadingBar, PercentLabelRoundsHalvesToEven) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {{0, "0%"}, {0.125f, "12%"}, {0.375f, "38%"}, {0.5f, "50%"}, {0.994f, "99%"}, {1, "100%"}};
    for (const Case& k : cases) EXPECT_EQ(LoadingProgressController::PercentText(k.value), k.text) << k.value;
}

// Without a profile holder the bar drifts to 5% and stops there; nothing else happens.
TEST(LoadingBar, WithoutAProfileHolderTheBarStopsAtFivePercent) {
    TempFolder folder;
    // Start is not called here; the test registers and loads a scene of its own that holds just
    // the controller and its slider.
    ClientRig c(folder.Sub("data"), "http://127.0.0.1:9");
    c.scenes.Register("bare", [](engine::Scene& s) {
        auto* controller = s.CreateObject("Controller")->AddComponent<LoadingProgressController>();
        engine::SceneObject* bar = s.CreateObject("Bar");
        controller->loadingSlider = bar->AddComponent<engine::ui::Slider>();
    });
    c.scenes.LoadScene("bare");
    // At 0.7 per second, 0.05 seconds bring about 0.035, which is still under the limit of 0.05,
    // so the movement itself can be seen.
    c.RunFor(0.05);
    auto* controller = c.Get<LoadingProgressController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_GT(controller->progress, 0.0f);
    EXPECT_LT(controller->progress, 0.05f) << "0.7 per second of game time";
    // Without the limit, five more seconds would add 3.5, so ending at exactly 0.05 shows that the
    // bar was held.
    c.RunFor(5);
    EXPECT_FLOAT_EQ(controller->progress, 0.05f);
    EXPECT_FLOAT_EQ(controller->loadingSlider->Value(), 0.05f);
    EXPECT_FALSE(controller->finished);
    EXPECT_TRUE(c.bridge.alerts.empty());
    EXPECT_EQ(c.Active(), "bare");
}

// The rig's scenes set the backend client, the menu's account view, the
// device folder and the preferences process-wide; they go with the rig.
TEST_F(SignIn, ARigThatLoadedLeavesNothingProcessWideSet) {
    // A copy and not a reference, so it keeps the old value while the rig changes the static one.
    const std::string folderBefore = account::DeviceIdentity::platformFolder;
    {
        auto c = Client("scoped");
        ASSERT_TRUE(SettleOnLoad(*c));
        // The pointers must be set while the rig lives; otherwise the null checks after the block
        // would prove nothing.
        EXPECT_NE(account::BackendClient::Current(), nullptr);
        EXPECT_NE(menus::MenuAccount::Current(), nullptr);
        EXPECT_NE(engine::PreferencesStore::Current(), nullptr);
    }
    EXPECT_EQ(account::BackendClient::Current(), nullptr);
    EXPECT_EQ(menus::MenuAccount::Current(), nullptr);
    EXPECT_EQ(engine::PreferencesStore::Current(), nullptr);
    // The folder is compared with its earlier value: the rig has to put back what it found.
    EXPECT_EQ(account::DeviceIdentity::platformFolder, folderBefore);
}

}  // namespace
}  // namespace accounttest
