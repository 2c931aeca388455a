// Player actions from the menu against the real backend: every action
// changes what the backend holds and the menu shows; refusals change
// nothing and say why; one action at a time; level-ups; the two dialogs;
// logout.
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/BackendClient.h"
#include "account/MenuPlayerActionsManager.h"
#include "account/PlayerDataManager.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"

namespace accounttest {
namespace {

using account::MenuPlayerActionsManager;
using account::PlayerDataManager;

// Each test gets a backend process of its own and a client already signed in to the menu as a new
// guest, so no balance or account carries over from one test to another.
class PlayerActions : public ::testing::Test {
protected:
    // The backend has to be running before the client is built, because the client's base URL
    // contains the port the backend was started on.
    void SetUp() override {
        std::string error;
        backend = std::make_unique<BackendProcess>(folder.Sub("backend"));
        ASSERT_TRUE(backend->Start(error)) << error;
        c = InMenu("phone");
        ASSERT_NE(c, nullptr);
        actions = c->Get<MenuPlayerActionsManager>();
        ASSERT_NE(actions, nullptr);
    }
    // Returns nullptr on failure instead of asserting, because gtest's fatal assertions can be
    // used only in functions that return void. The caller asserts on the result.
    std::unique_ptr<ClientRig> InMenu(const std::string& name) {
        auto rig = std::make_unique<ClientRig>(folder.Sub(name), backend->BaseUrl());
        rig->Start();
        if (!rig->RunUntil([&] { return rig->Shown("SignIn"); })) return nullptr;
        rig->Tap("CreateNewGuestAccountAndRestart");
        if (!rig->RunUntilScene("Menu")) return nullptr;
        return rig;
    }
    // Runs until the action in flight has been handled.
    void Settle() { ASSERT_TRUE(c->RunUntil([&] { return !actions->isBusy; })); }
    // Asks the backend directly with the client's stored token, so the answer doesn't depend on
    // what the client believes. It needs a signed-in client, as the token is read from the
    // preferences on each call.
    engine::Json Held() { return backend->Profile(c->prefs->GetString("auth_token")); }
    // A reference to the client's live record, not a snapshot: copy a value out before an action
    // if it is needed for comparison afterwards. It is unrelated to the rig's Shown, which tells
    // whether an object is visible.
    const account::PlayerData& Shown() { return PlayerDataManager::Instance()->Player; }
    std::string HeaderValue(const std::string& pill) {
        return TextOf(c->Path("Canvas/Header/Profile/" + pill + "/Value"));
    }
    // Destruction runs in reverse: the client goes first, then the backend process, and the folder
    // that both keep their files in goes last.
    TempFolder folder;
    std::unique_ptr<BackendProcess> backend;
    std::unique_ptr<ClientRig> c;
    MenuPlayerActionsManager* actions = nullptr;
};

TEST_F(PlayerActions, EachActionChangesTheBalancesHeldAndShown) {
    struct Case {
        const char* name;
        std::function<void(MenuPlayerActionsManager&)> act;
        std::function<bool(const engine::Json& before, const engine::Json& after)> changed;
    };
    // Builds a check that the value moved by exactly d; with d = -20, a balance of 120 must become
    // 100. The balance before doesn't matter, so the cases need no fixed starting amounts.
    auto delta = [](const char* key, int64_t d) {
        return [key, d](const engine::Json& b, const engine::Json& a) {
            return engine::JsonInt(a, key) - engine::JsonInt(b, key) == d;
        };
    };
    // Looks only at the state afterwards: the id must be in the stored list, whatever was there
    // before.
    auto owns = [](const char* key, int id) {
        return [key, id](const engine::Json&, const engine::Json& a) {
            return PlayerDataManager::HasIdInList(engine::JsonString(a, key), id);
        };
    };
    auto is = [](const char* key, int64_t v) {
        return [key, v](const engine::Json&, const engine::Json& a) { return engine::JsonInt(a, key) == v; };
    };
    // The order matters, since all cases run on one account. The 500 gems are added before the
    // buys, which cost 100 + 100 + 200 + 100 = 500 together, and each table, character and card is
    // unlocked before it is selected. Emote 2 is likewise bought before "1,2" is chosen.
    const Case cases[] = {
        {"add coins", [](auto& a) { a.AddCoins(70); }, delta("coins", 70)},
        {"remove coins", [](auto& a) { a.RemoveCoins(20); }, delta("coins", -20)},
        {"add gems", [](auto& a) { a.AddGems(500); }, delta("gems", 500)},
        {"remove gems", [](auto& a) { a.RemoveGems(15); }, delta("gems", -15)},
        {"unlock table", [](auto& a) { a.UnlockTable(3); }, owns("unlocked_tables", 3)},
        {"unlock character", [](auto& a) { a.UnlockCharacter(4); }, owns("unlocked_characters", 4)},
        {"unlock card", [](auto& a) { a.UnlockCard(5); }, owns("unlocked_cards", 5)},
        {"buy table", [](auto& a) { a.BuyTable(2, 100); }, delta("gems", -100)},
        {"buy character", [](auto& a) { a.BuyCharacter(2, 100); }, owns("unlocked_characters", 2)},
        {"buy card", [](auto& a) { a.BuyCard(3, 200); }, owns("unlocked_cards", 3)},
        {"buy emote", [](auto& a) { a.BuyEmote(2, 100); }, owns("unlocked_emotes", 2)},
        {"select table", [](auto& a) { a.SelectTable(3); }, is("selected_table", 3)},
        {"select character", [](auto& a) { a.SelectCharacter(4); }, is("selected_character", 4)},
        {"select card", [](auto& a) { a.SelectCard(5); }, is("selected_card", 5)},
        {"select emotes", [](auto& a) { a.SelectEmotes("1,2"); }, [](const engine::Json&, const engine::Json& a) {
             return engine::JsonString(a, "selected_emotes") == "1,2";
         }},
    };
    int refreshed = 0;
    actions->onPlayerDataRefreshedAfterAction.AddListener([&refreshed] { ++refreshed; });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Taken before the action starts, as the difference checks need both ends.
        engine::Json before = Held();
        int sent = actions->requestsSent;
        k.act(*actions);
        // Checked before any frame has run: the call itself must mark the manager busy, or a
        // second call in the same frame would get through.
        EXPECT_TRUE(actions->isBusy);
        EXPECT_TRUE(c->Shown("ActionWaiting")) << "the waiting indicator shows while it is in flight";
        Settle();
        EXPECT_FALSE(c->Shown("ActionWaiting"));
        EXPECT_EQ(actions->requestsSent, sent + 1);
        engine::Json after = Held();
        EXPECT_TRUE(k.changed(before, after)) << before.dump() << "\n" << after.dump();
        // The menu shows what the backend holds, reloaded from it.
        EXPECT_EQ(Shown().coins, engine::JsonInt(after, "coins"));
        EXPECT_EQ(Shown().gems, engine::JsonInt(after, "gems"));
        EXPECT_EQ(Shown().unlocked_characters, engine::JsonString(after, "unlocked_characters"));
        EXPECT_EQ(Shown().selected_table, engine::JsonInt(after, "selected_table"));
        // One more frame gives the header the chance to redraw from the reloaded record before its
        // text is read.
        c->Frame();
        EXPECT_EQ(HeaderValue("Coins"), std::to_string(engine::JsonInt(after, "coins")));
        EXPECT_EQ(HeaderValue("Gems"), std::to_string(engine::JsonInt(after, "gems")));
    }
    // One refresh for each case, so 15 in all; a missing or doubled event would show here.
    EXPECT_EQ(refreshed, int(std::size(cases)));
}

TEST_F(PlayerActions, ARefusedBuyChangesNothingAndSaysWhy) {
    // Brings the balance to exactly 30 whatever the guest started with: from 100 it would remove
    // 70. That is below the price of 200 used next.
    actions->RemoveGems(Shown().gems - 30);
    Settle();
    engine::Json before = Held();
    ASSERT_EQ(engine::JsonInt(before, "gems"), 30);
    // Counting starts after the removal has settled, because that action succeeds and would raise
    // the event itself.
    int refreshed = 0;
    actions->onPlayerDataRefreshedAfterAction.AddListener([&refreshed] { ++refreshed; });
    actions->BuyCharacter(3, 200);
    Settle();
    EXPECT_TRUE(c->Shown("NotEnoughGems"));
    // Compares the whole profile, so a change to any field by the refused buy would fail the test,
    // not just a change in gems.
    EXPECT_EQ(Held(), before);
    EXPECT_EQ(Shown().gems, 30);
    EXPECT_FALSE(PlayerDataManager::HasIdInList(Shown().unlocked_characters, 3));
    EXPECT_EQ(refreshed, 0);
    ASSERT_TRUE(c->Tap("CloseNotEnoughGems"));
    EXPECT_FALSE(c->Shown("NotEnoughGems"));
}

TEST_F(PlayerActions, TwoQuickTapsSendOneRequest) {
    // Two buys in the same moment: the second finds the first in flight.
    int before = actions->requestsSent;
    int64_t gems = Shown().gems;
    actions->BuyTable(2, 100);
    actions->BuyTable(2, 100);
    // An action of another kind, to show that the guard covers the manager as a whole and not each
    // action separately.
    actions->AddHp(10);
    Settle();
    EXPECT_EQ(actions->requestsSent - before, 1);
    EXPECT_EQ(engine::JsonInt(Held(), "hp_level"), 0) << "the level action was dropped too";
    // The price was taken once: two buys would have left gems - 200.
    EXPECT_EQ(engine::JsonInt(Held(), "gems"), gems - 100);

    // The same through a control: two taps on the save button.
    ASSERT_TRUE(c->Tap("OpenSaveAccountPanel"));
    c->Type("SaveUsername", "Sara");
    c->Type("SavePhone", "09127770001");
    c->Type("SavePassword", "pw-1");
    int sent = actions->requestsSent;
    ASSERT_TRUE(c->Tap("SaveAccount"));
    // Tap succeeds only on a live, interactable button, so the second press does reach the action,
    // and it is the busy check that stops the second request.
    EXPECT_TRUE(c->Tap("SaveAccount")) << "the button is still there";
    Settle();
    EXPECT_EQ(actions->requestsSent, sent + 1);
    EXPECT_EQ(engine::JsonInt(Held(), "account_saved"), 1);
}

TEST_F(PlayerActions, AddHpShowsEachLevelGainedForItsTime) {
    ASSERT_EQ(Shown().level, 1);
    std::vector<std::pair<double, std::string>> shown;
    auto* label = c->Path("Canvas/Overlay/LevelUp/Disc/Level");
    // Path returns only live objects, so nullptr here means that the label is hidden, not that it
    // is missing from the scene.
    ASSERT_EQ(label, nullptr) << "hidden until a level is gained";
    actions->AddHp(450);  // 100 + 150 + 200: three levels
    ASSERT_TRUE(c->RunUntil([&] { return c->Shown("LevelUp"); }, 5));
    // The time is taken when the first level appears, which leaves the duration of the request out
    // of the measurements below.
    double start = c->clock.Now();
    engine::SceneObject* level = c->Path("Canvas/Overlay/LevelUp/Disc/Level");
    ASSERT_NE(level, nullptr);
    std::string last;
    // Samples the label every 0.01 seconds and records the moments when its text changes. As last
    // starts empty, the first level is recorded too, at about 0.
    c->RunUntil(
        [&] {
            std::string now = TextOf(level);
            if (now != last) shown.push_back({c->clock.Now() - start, now});
            last = now;
            return !actions->isShowingLevelUps;
        },
        6, 0.01);
    EXPECT_EQ(Shown().level, 4);
    ASSERT_EQ(shown.size(), 3u);
    const char* levels[] = {"2", "3", "4"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].second, levels[i]);
        // The levels are expected at 0, 1.2 and 2.4 seconds. The tolerance of 0.03 allows for
        // about three of the 0.01 second frames.
        EXPECT_NEAR(shown[i].first, 1.2 * double(i), 0.03) << i;
    }
    // The last level also gets its full time before the display counts as finished: 3 * 1.2 = 3.6
    // seconds.
    EXPECT_NEAR(c->clock.Now() - start, 3.6, 0.03);
    EXPECT_TRUE(c->Shown("LevelUp")) << "the last level stays shown";
}

TEST_F(PlayerActions, TheChangeNameDialogFollowsTheChangeCount) {
    // Only spaces: nothing is sent, nothing is shown.
    ASSERT_TRUE(c->Tap("OpenChangeUsernamePanel"));
    EXPECT_TRUE(c->Shown("ChangeUsernamePanel"));
    EXPECT_FALSE(c->Shown("SecondChange"));
    int sent = actions->requestsSent;
    c->Type("NewUsername", "    ");
    ASSERT_TRUE(c->Tap("ConfirmChangeUsername"));
    EXPECT_EQ(actions->requestsSent, sent);
    EXPECT_TRUE(c->Shown("ChangeUsernamePanel"));

    // The spaces around the name are dropped before it is stored, so "  Nima " becomes "Nima".
    c->Type("NewUsername", "  Nima ");
    ASSERT_TRUE(c->Tap("ConfirmChangeUsername"));
    Settle();
    EXPECT_FALSE(c->Shown("ChangeUsernamePanel"));
    EXPECT_EQ(Shown().username, "Nima");
    // This count decides what the dialog shows next: at 0 the form opened without the
    // second-change part, at 1 it opens with it, and at 2 only the limit notice opens.
    EXPECT_EQ(Shown().username_change_count, 1);

    // The second change costs gems: without them the notice shows.
    actions->RemoveGems(Shown().gems);
    Settle();
    ASSERT_TRUE(c->Tap("OpenChangeUsernamePanel"));
    EXPECT_TRUE(c->Shown("SecondChange"));
    c->Type("NewUsername", "Nima2");
    ASSERT_TRUE(c->Tap("ConfirmChangeUsername"));
    Settle();
    EXPECT_TRUE(c->Shown("NotEnoughGems"));
    // The refused change left the old name in place, and the count is still 1, as the later step
    // to 2 confirms.
    EXPECT_EQ(Shown().username, "Nima");
    c->Tap("CloseNotEnoughGems");

    actions->AddGems(100);
    Settle();
    // The form stayed open under the notice and kept the typed name, so confirming again is enough
    // once the gems are there.
    ASSERT_TRUE(c->Tap("ConfirmChangeUsername"));
    Settle();
    EXPECT_EQ(Shown().username, "Nima2");
    EXPECT_EQ(Shown().username_change_count, 2);
    // From the limit on, only its notice opens.
    ASSERT_TRUE(c->Tap("OpenChangeUsernamePanel"));
    EXPECT_TRUE(c->Shown("UsernameChangeLimit"));
    EXPECT_FALSE(c->Shown("ChangeUsernamePanel"));
}

TEST_F(PlayerActions, TheSaveAccountDialogChecksAndNamesEachRefusal) {
    // Another account holds a number already.
    std::string other = backend->NewGuest("other-device");
    // Posted by the test itself, so the number is taken by an account this client knows nothing
    // about.
    backend->Post("player_actions.php", {{"token", other},
                                         {"action", "save_account"},
                                         {"username", "Other"},
                                         {"phone_number", "09125550000"},
                                         {"password", "x"}});
    ASSERT_TRUE(c->Tap("OpenSaveAccountPanel"));
    // The sent flag separates the checks made in the client from those left to the backend. A
    // number must have 11 characters: "0912555000" has 10 and "091255500011" has 12, so neither is
    // sent. "0912555000x" has 11, passes the length check and is refused by the backend.
    struct Case {
        const char* username;
        const char* phone;
        const char* password;
        const char* error;
        bool sent;
    } cases[] = {
        {"  ", "09125550001", "pw", MenuPlayerActionsManager::UsernameEmptyError, false},
        {"Ali", "0912555000", "pw", MenuPlayerActionsManager::PhoneLengthError, false},
        {"Ali", "091255500011", "pw", MenuPlayerActionsManager::PhoneLengthError, false},
        {"Ali", "09125550001", " ", MenuPlayerActionsManager::PasswordEmptyError, false},
        {"Ali", "09125550000", "pw", MenuPlayerActionsManager::PhoneExistsError, true},
        {"Ali", "0912555000x", "pw", MenuPlayerActionsManager::PhoneInvalidError, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.phone) + " " + k.error);
        int sent = actions->requestsSent;
        c->Type("SaveUsername", k.username);
        c->Type("SavePhone", k.phone);
        c->Type("SavePassword", k.password);
        ASSERT_TRUE(c->Tap("SaveAccount"));
        // For the cases stopped in the client nothing is in flight, so this wait is over at once.
        Settle();
        EXPECT_EQ(actions->requestsSent - sent, k.sent ? 1 : 0);
        EXPECT_TRUE(c->Shown("SaveAccountPanel"));
        EXPECT_EQ(TextOf(c->Path("Canvas/Overlay/SaveAccountPanel/Card/Error/Text")), k.error);
    }
    // The name and password from the last case are still in the form, so only the number has to be
    // replaced with a free one.
    c->Type("SavePhone", "09125550001");
    ASSERT_TRUE(c->Tap("SaveAccount"));
    Settle();
    EXPECT_FALSE(c->Shown("SaveAccountPanel"));
    // Once saved, the button opens the notice instead of the form.
    ASSERT_TRUE(c->Tap("OpenSaveAccountPanel"));
    EXPECT_TRUE(c->Shown("AlreadySaved"));
    EXPECT_FALSE(c->Shown("SaveAccountPanel"));
}

// A guest that never saved its account is asked first: "انصراف" keeps
// everything, "خروج" logs out.
TEST_F(PlayerActions, LogoutWipesEverySettingAndSignsInAfresh) {
    std::string device = c->prefs->GetString("device_id");
    // A setting that has nothing to do with the account, used to show that logging out clears
    // everything and not only the sign-in data.
    c->prefs->SetFloat("music_volume", 0.25f);
    ASSERT_TRUE(c->Tap("LogoutAndRestart"));
    ASSERT_TRUE(c->Shown("logout_confirm"));
    EXPECT_EQ(TextOf(c->Find("logout_confirm")->Find("Card/Text")),
              "اگر حساب را ذخیره نکنی، این حساب مهمان برای همیشه از دست می‌رود");
    EXPECT_EQ(TextOf(c->Find("logout_confirm")->Find("Card/Leave/Caption")), "خروج");
    EXPECT_EQ(TextOf(c->Find("logout_confirm")->Find("Card/Stay/Caption")), "انصراف");
    ASSERT_TRUE(c->Tap("CancelLogout"));
    // The predicate never holds, so this simply lets half a second pass, enough to notice a scene
    // change that starts late after the cancel.
    c->RunUntil([] { return false; }, 0.5);
    EXPECT_FALSE(c->Shown("logout_confirm"));
    EXPECT_EQ(c->scenes.ActiveScene().Name(), "Menu");
    EXPECT_TRUE(c->prefs->HasKey("auth_token"));
    EXPECT_TRUE(c->prefs->HasKey("music_volume"));

    ASSERT_TRUE(c->Tap("LogoutAndRestart"));
    ASSERT_TRUE(c->Tap("ConfirmLogout"));
    ASSERT_TRUE(c->RunUntilScene("load", 2));
    EXPECT_FALSE(c->prefs->HasKey("music_volume"));
    EXPECT_FALSE(c->prefs->HasKey("auth_token"));
    // This key reads 1 in the loading scene even though the settings around it are gone, so it has
    // to be set after the wipe or spared by it.
    EXPECT_EQ(c->prefs->GetInt("login"), 1);
    // The next startup has no token, so it asks for a sign-in, with a new device id.
    ASSERT_TRUE(c->RunUntil([&] { return c->Shown("SignIn"); }));
    EXPECT_FALSE(c->prefs->GetString("device_id").empty());
    // Comparing with the id kept from the start shows that a new one was made, not that the old
    // one was restored.
    EXPECT_NE(c->prefs->GetString("device_id"), device);
}

TEST_F(PlayerActions, ASavedAccountLogsOutWithoutBeingAsked) {
    ASSERT_TRUE(c->Tap("OpenSaveAccountPanel"));
    c->Type("SaveUsername", "Nima");
    c->Type("SavePhone", "09127770002");
    c->Type("SavePassword", "pw-2");
    ASSERT_TRUE(c->Tap("SaveAccount"));
    Settle();
    // A precondition for the rest: if the account still counted as unsaved, the tap below would
    // open the question instead of logging out.
    ASSERT_EQ(Shown().account_saved, 1);
    ASSERT_TRUE(c->Tap("LogoutAndRestart"));
    // Checked right after the tap, before any frame runs, so a dialog opened by the tap itself
    // would be seen.
    EXPECT_FALSE(c->Shown("logout_confirm"));
    ASSERT_TRUE(c->RunUntilScene("load", 2));
    EXPECT_FALSE(c->prefs->HasKey("auth_token"));
}

}  // namespace
}  // namespace accounttest
