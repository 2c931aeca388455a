// The profile holder's own rules: id lists, the defaults a profile is cached
// with, the token left out of logged bodies, the device id, the refresh
// without a token and the selected items against the real backend.
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/BackendClient.h"
#include "account/DeviceIdentity.h"
#include "account/PlayerDataManager.h"

namespace accounttest {
namespace {

using account::PlayerDataManager;

// HasIdInList splits the list at commas, cuts the spaces around a piece and accepts it only if the
// whole piece is a number. So 1 isn't found in "12", and "3;5" is a single piece that matches
// neither 3 nor 5. An empty piece ("1,,2") or one too large for an int ("99999999999,4") is passed
// over, and the search goes on to the pieces after it.
TEST(Profile, IdListsFindWholeDecimalPiecesOnly) {
    struct Case {
        const char* list;
        int id;
        bool found;
    } cases[] = {
        {" 3 , 5 ,x", 3, true}, {" 3 , 5 ,x", 5, true}, {" 3 , 5 ,x", 4, false}, {"3;5", 3, false},
        {"3;5", 5, false},      {"", 1, false},         {"1", 1, true},          {"12", 1, false},
        {"1,,2", 2, true},      {"-1,7", -1, true},     {"2x,7", 2, false},      {"99999999999,4", 4, true},
    };
    for (const Case& k : cases) EXPECT_EQ(PlayerDataManager::HasIdInList(k.list, k.id), k.found) << k.list << " " << k.id;
}

// WithoutToken empties the value of a "token" key and keeps the spacing around it. A value that
// merely reads "token" stays, as with the username here. The escaped quote in a\"b doesn't end the
// value, and an unterminated value is cut to the end of the text, which leaves an empty pair of
// quotes and no closing brace.
TEST(Profile, LoggedBodiesLeaveTheTokenOut) {
    struct Case {
        const char* body;
        const char* logged;
    } cases[] = {
        {R"({"success":true,"token":"abc123","x":1})", R"({"success":true,"token":"","x":1})"},
        {R"({"token" : "a\"b", "token":"c"})", R"({"token" : "", "token":""})"},
        {R"({"player":{"username":"token"}})", R"({"player":{"username":"token"}})"},
        {R"({"token":"unterminated)", R"({"token":"")"},
        {"not json token", "not json token"},
    };
    for (const Case& k : cases) EXPECT_EQ(account::WithoutToken(k.body), k.logged) << k.body;
}

class ProfileOnBackend : public ::testing::Test {
protected:
    // The backend has to be running first, because the client is built with its address. A failed
    // ASSERT leaves SetUp early, with c still null.
    void SetUp() override {
        std::string error;
        backend = std::make_unique<BackendProcess>(folder.Sub("backend"));
        ASSERT_TRUE(backend->Start(error)) << error;
        c = std::make_unique<ClientRig>(folder.Sub("phone"), backend->BaseUrl());
    }
    // Members are destroyed in reverse order: first the client, then the backend, and last the
    // folder both of them work in. Keep this order when adding members.
    TempFolder folder;
    std::unique_ptr<BackendProcess> backend;
    std::unique_ptr<ClientRig> c;
};

TEST_F(ProfileOnBackend, TheDeviceIdIsMadeOnceAndAWipedStoreMakesANewOne) {
    account::DeviceIdentity::platformFolder = c->services.dataDir;
    std::string first = account::DeviceIdentity::GetOrCreateDeviceId(c->prefs.get());
    EXPECT_EQ(account::DeviceIdentity::GetOrCreateDeviceId(c->prefs.get()), first);
    // Loading again shows that the id was stored by the call that made it and wasn't just held in
    // memory.
    c->prefs->Load();
    EXPECT_EQ(c->prefs->GetString("device_id"), first) << "saved";
    // The id is a platform part, an underscore and 32 lowercase hex digits. The cut is made at the
    // last underscore.
    std::string hex = first.substr(first.rfind('_') + 1);
    EXPECT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    // With the stored id gone, the next call makes new hex digits but puts the same platform part
    // before them.
    c->prefs->DeleteAll();
    std::string second = account::DeviceIdentity::GetOrCreateDeviceId(c->prefs.get());
    EXPECT_NE(second, first);
    EXPECT_EQ(second.substr(0, second.rfind('_')), first.substr(0, first.rfind('_'))) << "same platform part";
}

TEST_F(ProfileOnBackend, SelectedItemsAreStoredAndARefreshWithoutATokenSendsNothing) {
    c->Start();
    ASSERT_TRUE(c->RunUntil([&] { return c->Shown("SignIn"); }));
    c->Tap("CreateNewGuestAccountAndRestart");
    ASSERT_TRUE(c->RunUntilScene("Menu"));
    PlayerDataManager* m = PlayerDataManager::Instance();
    std::string token = c->prefs->GetString("auth_token");
    // The unlocks go straight to the backend, past the client. The selection below needs them,
    // since the server refuses items the player doesn't own.
    backend->Post("player_actions.php", {{"token", token}, {"action", "unlock_table"}, {"id", "4"}});
    backend->Post("player_actions.php", {{"token", token}, {"action", "unlock_card"}, {"id", "2"}});

    m->UpdateSelectedItems(4, 0, 2, "");
    // The flag is already set when the call returns. The reply is handled only while the rig runs,
    // so the result fields may be read once the flag has dropped.
    EXPECT_TRUE(m->isUpdatingSelectedItems);
    ASSERT_TRUE(c->RunUntil([&] { return !m->isUpdatingSelectedItems; }));
    EXPECT_TRUE(m->selectedItemsUpdateSuccess) << m->selectedItemsUpdateMessage;
    EXPECT_EQ(m->Player.selected_table, 4);
    EXPECT_EQ(m->Player.selected_character, 1) << "0 is sent as 1";
    EXPECT_EQ(m->Player.selected_card, 2);
    EXPECT_EQ(m->Player.selected_emotes, "1") << "empty emotes are sent as \"1\"";
    // The backend's own copy is read as well, so a change made only in the client's cached profile
    // wouldn't pass.
    engine::Json held = backend->Profile(token);
    EXPECT_EQ(engine::JsonInt(held, "selected_table"), 4);
    EXPECT_EQ(engine::JsonInt(held, "selected_card"), 2);

    // A refused selection (an item not owned) changes nothing.
    m->UpdateSelectedItems(5, 1, 1, "1");
    ASSERT_TRUE(c->RunUntil([&] { return !m->isUpdatingSelectedItems; }));
    EXPECT_FALSE(m->selectedItemsUpdateSuccess);
    EXPECT_FALSE(m->selectedItemsUpdateMessage.empty());
    // Table 5 was never unlocked, so the cached table is still the 4 from the accepted selection.
    EXPECT_EQ(m->Player.selected_table, 4);

    // The count is taken before both calls without a token and compared after them, so a request
    // started by either one would show.
    int started = account::BackendClient::Current()->requestsStarted;
    c->prefs->DeleteKey("auth_token");
    m->RefreshPlayerData();
    // Without a token the refresh ends inside the call itself, which is why its results are
    // checked without running a frame.
    EXPECT_FALSE(m->isRefreshingPlayerData);
    EXPECT_EQ(m->refreshPlayerDataMessage, "no_token");
    EXPECT_TRUE(m->needRelogin);
    m->UpdateSelectedItems(1, 1, 1, "1");
    EXPECT_EQ(m->selectedItemsUpdateMessage, "no_token");
    EXPECT_EQ(account::BackendClient::Current()->requestsStarted, started);
}

}  // namespace
}  // namespace accounttest
