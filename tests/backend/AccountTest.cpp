// Accounts and sessions over HTTP on both stores: guest creation, player
// start, saving and logging in with a phone number, the one-live-session
// rule, login throttling, user name changes and the reply codes of refusals.
#include "BackendTestBase.h"

namespace backendtest {
namespace {

using engine::Json;

// Tests of this suite take the store as their parameter, so each body runs once per entry of
// Stores() and must hold on all of them.
class AccountTest : public BackendTest {};

// Follows one guest from creation through player_start. That call swaps the token for a new one
// and returns the profile, and the old token must stop working on the same device.
TEST_P(AccountTest, GuestStartRotatesTokenAndSendsWholeProfile) {
    std::string first = backend->NewGuest("device-a");
    ASSERT_EQ(first.size(), 64u);
    Json start = backend->Post("player_start.php",
                               {{"token", first}, {"device_id", "device-a"}, {"has_login_before", "1"}});
    ASSERT_TRUE(start.value("success", false)) << start.dump();
    // A missing token becomes an empty string instead of an exception, and then fails the length
    // check with a readable message.
    std::string fresh = start.value("token", std::string());
    ASSERT_EQ(fresh.size(), 64u);
    EXPECT_NE(fresh, first);

    // This is a reference into start, so start has to stay alive and unchanged while p is used.
    const Json& p = start["player"];
    // Only the presence of these keys is checked here, so dropping or renaming one in the reply
    // fails the test; the lines after it check some of the values.
    for (const char* key : {"id", "username", "phone_number", "coins", "gems", "level", "hp_level", "unlocked_tables",
                            "unlocked_characters", "unlocked_cards", "unlocked_emotes", "selected_table",
                            "selected_character", "selected_card", "selected_emotes", "season_number", "trophies",
                            "account_saved", "username_change_count", "hp_max", "hp_text", "level_ups_from_server",
                            "level_up_levels"})
        EXPECT_TRUE(p.contains(key)) << key;
    EXPECT_EQ(p["coins"], backend->config.startCoins);
    EXPECT_EQ(p["gems"], backend->config.startGems);
    // The JSON type counts as well: the unlocked list is the text "1" while the selected card is
    // the number 1, and the two do not compare equal.
    EXPECT_EQ(p["unlocked_tables"], "1");
    EXPECT_EQ(p["selected_card"], 1);
    EXPECT_EQ(p["hp_text"], "0/100");
    // A guest's name is built from the player id, so player 17 is called Guest17.
    EXPECT_EQ(p["username"], "Guest" + std::to_string(p["id"].get<int64_t>()));
    // The start balances are in the ledger too.
    int64_t id = p["id"];
    // The opening coins must be booked as a ledger entry, so that the sum of entries matches the
    // balance from the first moment.
    EXPECT_EQ(backend->LedgerSum(id, "coins"), backend->config.startCoins);

    // The replaced token is dead on this device; the new one is the session.
    EXPECT_EQ(Message(backend->Post("check_session.php", {{"token", first}, {"device_id", "device-a"}})),
              "invalid_token");
    // Checking a session does not rotate the token; only the start did.
    EXPECT_TRUE(backend->Post("check_session.php", {{"token", fresh}, {"device_id", "device-a"}})
                    .value("success", false));
}

struct RefusalCase {
    // One request and the message code it must be refused with.
    const char* script;
    Fields fields;
    const char* message;
};

TEST_P(AccountTest, RefusalsCarryTheirMessageCodes) {
    // Most rows break one thing and leave the rest valid, so the code shows which check answered.
    // A key with a trailing space is refused, so keys are compared exactly. Phone numbers with ten
    // digits, or ten digits and a letter, are invalid, while eleven digits get as far as
    // wrong_login. Tokens of 64 equal letters have the right form but belong to nobody, and a
    // token holding SQL text gets the same answer as they do.
    const RefusalCase cases[] = {
        {"player_start.php", {{"api_key", "wrong"}}, "unauthorized"},
        {"check_session.php", {{"api_key", ""}}, "unauthorized"},
        {"get_season_leaderboard.php", {{"api_key", "client-test-key "}}, "unauthorized"},
        {"account_access.php", {{"action", "make_me_rich"}}, "unknown_action"},
        {"account_access.php", {{"action", "create_guest"}}, "invalid_device_id"},
        {"account_access.php", {{"action", "create_guest"}, {"device_id", std::string(200, 'x')}}, "invalid_device_id"},
        {"account_access.php",
         {{"action", "login_account"}, {"phone_number", "0912345678"}, {"password", "p"}, {"device_id", "d"}},
         "phone_invalid"},
        {"account_access.php",
         {{"action", "login_account"}, {"phone_number", "0912345678x"}, {"password", "p"}, {"device_id", "d"}},
         "phone_invalid"},
        {"account_access.php",
         {{"action", "login_account"}, {"phone_number", "09123456789"}, {"password", ""}, {"device_id", "d"}},
         "password_empty"},
        {"account_access.php",
         {{"action", "login_account"}, {"phone_number", "09123456789"}, {"password", "p"}, {"device_id", "d"}},
         "wrong_login"},
        {"player_start.php", {{"token", ""}, {"has_login_before", "0"}}, "login_required"},
        {"player_start.php", {{"token", ""}, {"has_login_before", "1"}}, "no_token"},
        {"player_start.php", {{"token", std::string(64, 'a')}, {"device_id", "d"}}, "invalid_token"},
        {"player_start.php", {{"token", "' OR 1=1 --"}, {"device_id", "d"}}, "invalid_token"},
        {"get_player_data.php", {}, "no_token"},
        {"get_player_data.php", {{"token", std::string(64, 'b')}}, "invalid_token"},
        {"check_session.php", {{"token", std::string(64, 'c')}, {"device_id", "d"}}, "invalid_token"},
        {"update_selected_items.php",
         {{"token", std::string(64, 'd')}, {"selected_table", "x"}, {"selected_character", "1"},
          {"selected_card", "1"}, {"selected_emotes", "1"}},
         "invalid_id"},
        {"player_actions.php", {{"action", "add_coins"}, {"amount", "5"}}, "no_token"},
    };
    for (const RefusalCase& c : cases) {
        Json r = backend->Post(c.script, c.fields);
        // The default is true, so a reply that lacks the field fails the test instead of passing
        // as a refusal.
        EXPECT_EQ(r.value("success", true), false) << c.script << " " << r.dump();
        EXPECT_EQ(Message(r), c.message) << c.script << " " << r.dump();
        // A refusal is still an HTTP success; the client learns the reason from the JSON. The
        // default 0 makes a missing status fail.
        EXPECT_EQ(r.value("http_status", 0), 200) << c.script;
    }
}

TEST_P(AccountTest, MalformedRequestsGetJsonNotErrorPages) {
    // A plain HTTP client is used because these requests are malformed on purpose: a GET, an
    // unknown script, an oversized body and a bad escape.
    httplib::Client client("127.0.0.1", backend->Port());
    // Turns off the delay that TCP adds to small packets, which keeps short requests quick.
    client.set_tcp_nodelay(true);
    std::string base = backend->config.basePath;
    auto get = client.Get((base + "/check_session.php").c_str());
    // The result is false when no reply came at all, and reading its body would then be invalid,
    // so this has to be an ASSERT.
    ASSERT_TRUE(get);
    // The body is compared as text, so the order of the keys and the absence of spaces are part of
    // the expectation.
    EXPECT_EQ(get->body, R"({"message":"post_required","success":false})");
    auto unknown = client.Post((base + "/admin.php").c_str(), "api_key=x", "application/x-www-form-urlencoded");
    ASSERT_TRUE(unknown);
    // An unknown script does get a real 404, but with a JSON body like the other refusals.
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(unknown->body, R"({"message":"not_found","success":false})");
    auto huge = client.Post((base + "/check_session.php").c_str(), std::string(100000, 'a'),
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(huge);
    // The body carries no api_key, yet the answer is about the size, so the size is checked before
    // the key.
    EXPECT_EQ(huge->body, R"({"message":"request_too_large","success":false})");
    auto broken = client.Post((base + "/check_session.php").c_str(), "api_key=%zz", "application/x-www-form-urlencoded");
    ASSERT_TRUE(broken);
    // %zz is not a valid percent escape. The request is refused as a whole, and the text is not
    // taken literally as a wrong key.
    EXPECT_EQ(broken->body, R"({"message":"invalid_input","success":false})");
    // The dot of ".php" is not a wildcard.
    auto lookalike =
        client.Post((base + "/check_sessionXphp").c_str(), "api_key=x", "application/x-www-form-urlencoded");
    ASSERT_TRUE(lookalike);
    EXPECT_EQ(lookalike->status, 404);
}

// The account is saved on phone-a and then opened on phone-b, which retires the first token. The
// old device must hear why it was stopped, while the new session goes on working.
TEST_P(AccountTest, SignInElsewhereStopsTheOldDeviceOnly) {
    std::string oldToken = backend->NewGuest("phone-a");
    // The spaces around the name are there on purpose: the profile must show it trimmed.
    Json saved = backend->Action(oldToken, "save_account",
                                 {{"username", " Sara "}, {"phone_number", "09121234567"}, {"password", "secret pw"}});
    ASSERT_TRUE(saved.value("success", false)) << saved.dump();
    EXPECT_EQ(backend->Profile(oldToken)["account_saved"], 1);
    EXPECT_EQ(backend->Profile(oldToken)["username"], "Sara");

    // Persian digits in the phone number are the same number.
    Json login = backend->Post("account_access.php", {{"action", "login_account"},
                                                      {"phone_number", "۰۹۱۲۱۲۳۴۵۶۷"},
                                                      {"password", "secret pw"},
                                                      {"device_id", "phone-b"}});
    ASSERT_TRUE(login.value("success", false)) << login.dump();
    std::string newToken = login["token"];

    EXPECT_EQ(Message(backend->Post("check_session.php", {{"token", oldToken}, {"device_id", "phone-a"}})),
              "concurrent_login");
    // The reason is the same from the session check, the profile and an action, so the old device
    // learns of the other login whichever request it makes first.
    EXPECT_EQ(Message(backend->Post("get_player_data.php", {{"token", oldToken}})), "concurrent_login");
    EXPECT_EQ(Message(backend->Action(oldToken, "select_table", {{"id", "1"}})), "concurrent_login");
    // After its restart the old device is asked to sign in, not stopped again.
    EXPECT_EQ(Message(backend->Post("player_start.php", {{"token", oldToken}, {"device_id", "phone-a"}})),
              "invalid_token");

    // The refused requests from the old device must not have harmed the new session.
    EXPECT_TRUE(backend->Post("check_session.php", {{"token", newToken}, {"device_id", "phone-b"}})
                    .value("success", false));
    // The same token shown from a third device.
    EXPECT_EQ(Message(backend->Post("check_session.php", {{"token", newToken}, {"device_id", "phone-c"}})),
              "device_mismatch");
    // A start from the wrong device is refused too, so copying a token to another device does not
    // move the session there.
    EXPECT_EQ(Message(backend->Post("player_start.php", {{"token", newToken}, {"device_id", "phone-c"}})),
              "device_mismatch");
}

TEST_P(AccountTest, SaveAccountRefusals) {
    // Two guests are needed: the first takes a phone number and becomes a saved account, the
    // second runs into the refusals.
    std::string a = backend->NewGuest("dev-1");
    std::string b = backend->NewGuest("dev-2");
    ASSERT_TRUE(backend->Action(a, "save_account",
                                {{"username", "Ali"}, {"phone_number", "09350000000"}, {"password", "pw"}})
                    .value("success", false));
    // Each row for guest b spoils one field. The taken number belongs to guest a, three spaces
    // count as an empty name after trimming, ten digits are one too few, and a name of 40 letters
    // is too long. The last row gives guest a an unused number, so the refusal can only come from
    // the account being saved already.
    struct Case {
        std::string token;
        Fields fields;
        const char* message;
    } cases[] = {
        {b, {{"username", "Reza"}, {"phone_number", "09350000000"}, {"password", "pw"}}, "phone_exists"},
        {b, {{"username", "   "}, {"phone_number", "09350000001"}, {"password", "pw"}}, "username_empty"},
        {b, {{"username", "Reza"}, {"phone_number", "0935000000"}, {"password", "pw"}}, "phone_invalid"},
        {b, {{"username", "Reza"}, {"phone_number", "09350000001"}, {"password", ""}}, "password_empty"},
        {b, {{"username", std::string(40, 'r')}, {"phone_number", "09350000001"}, {"password", "pw"}},
         "username_invalid"},
        {a, {{"username", "Ali"}, {"phone_number", "09350000009"}, {"password", "pw"}}, "account_already_saved"},
    };
    for (const Case& c : cases) EXPECT_EQ(Message(backend->Action(c.token, "save_account", c.fields)), c.message);
    // After all the refusals guest b must still be unsaved, so none of them stored part of the
    // data.
    EXPECT_EQ(backend->Profile(b)["account_saved"], 0);
}

TEST_P(AccountTest, FailedLoginsLockTheAccountForAWhile) {
    std::string t = backend->NewGuest("dev-lock");
    ASSERT_TRUE(backend->Action(t, "save_account",
                                {{"username", "Lock"}, {"phone_number", "09120000001"}, {"password", "right"}})
                    .value("success", false));
    // Logs in to the saved account from a device other than the one that created it and returns
    // the message code. The password is the one thing that varies between calls.
    auto login = [&](const std::string& password) {
        return Message(backend->Post("account_access.php", {{"action", "login_account"},
                                                            {"phone_number", "09120000001"},
                                                            {"password", password},
                                                            {"device_id", "dev-x"}}));
    };
    // Every failure up to and including the last allowed one still answers wrong_login; the lock
    // shows from the next attempt on.
    for (int i = 0; i < backend->config.loginMaxFailures; ++i) EXPECT_EQ(login("wrong"), "wrong_login") << i;
    // The right password is refused as well while the lock lasts, so guessing on gives no hint
    // that it was found.
    EXPECT_EQ(login("right"), "too_many_attempts");
    // The test clock is moved, so nothing really waits. The extra second puts the time past the
    // end of the lock and not exactly on it.
    backend->clock.Advance(static_cast<double>(backend->config.loginLockSeconds) + 1);
    EXPECT_EQ(login("right"), "login_ok");
}

// The first change is free, the second costs usernameChangeGems and the third is refused. Balance
// and counter are read in between, since the message is the same for the free and the paid change.
TEST_P(AccountTest, UserNameChangesAreCountedAndPricedAfterTheFirst) {
    std::string t = backend->NewGuest("dev-name");
    int64_t gems = backend->config.startGems;
    // A refused name does not use up the free change: the counter is 1 after the valid one that
    // follows.
    EXPECT_EQ(Message(backend->Action(t, "change_username", {{"username", "  "}})), "username_empty");
    EXPECT_EQ(Message(backend->Action(t, "change_username", {{"username", "Nima"}})), "username_changed");
    EXPECT_EQ(backend->Profile(t)["gems"], gems);
    EXPECT_EQ(backend->Profile(t)["username_change_count"], 1);
    EXPECT_EQ(Message(backend->Action(t, "change_username", {{"username", "نیما"}})), "username_changed");
    Json p = backend->Profile(t);
    // A name in Persian script must come back unchanged, which covers the way through form
    // encoding, the store and JSON.
    EXPECT_EQ(p["username"], "نیما");
    // With 100 gems at the start and a price of 30, for example, 70 would remain, because the
    // first change took nothing.
    EXPECT_EQ(p["gems"], gems - backend->config.usernameChangeGems);
    EXPECT_EQ(p["username_change_count"], 2);
    // The limit is two changes, and this is a different refusal from the lack of gems tested
    // below.
    EXPECT_EQ(Message(backend->Action(t, "change_username", {{"username", "Third"}})), "username_change_limit");

    // Without the gems the second change is refused and nothing changes.
    std::string poor = backend->NewGuest("dev-poor");
    // Uses up the free change, so that the next one has to be paid for.
    ASSERT_TRUE(backend->Action(poor, "change_username", {{"username", "One"}}).value("success", false));
    // Takes away the full starting amount. This leaves exactly zero only because the change before
    // it cost nothing.
    ASSERT_TRUE(backend->Action(poor, "remove_gems", {{"amount", std::to_string(gems)}}).value("success", false));
    EXPECT_EQ(Message(backend->Action(poor, "change_username", {{"username", "Two"}})), "not_enough_gems");
    EXPECT_EQ(backend->Profile(poor)["username"], "One");
}

TEST_P(AccountTest, DisabledAccountIsRefused) {
    std::string t = backend->NewGuest("dev-off");
    int64_t id = IdOf(t);
    // The flag is set directly in the database, under a session that is already open. The next
    // request must notice it, so the flag has to be read again and not remembered from the time
    // the session began.
    backend->Sql("UPDATE players SET active = 0 WHERE id = " + std::to_string(id));
    EXPECT_EQ(Message(backend->Post("get_player_data.php", {{"token", t}})), "user_not_active");
    EXPECT_EQ(Message(backend->Post("check_session.php", {{"token", t}, {"device_id", "dev-off"}})), "user_not_active");
}

// Three logins in a row give two retired tokens of different age: the first is retired before the
// eight days pass, the second after them. Only the younger one may still explain itself.
TEST_P(AccountTest, RetiredSessionsAreForgottenAfterAWeek) {
    std::string first = backend->NewGuest("dev-week");
    ASSERT_TRUE(backend->Action(first, "save_account",
                                {{"username", "Week"}, {"phone_number", "09127777777"}, {"password", "pw"}})
                    .value("success", false));
    // Returns the new token, or an empty string if the login was refused.
    auto login = [&](const std::string& device) {
        return backend
            ->Post("account_access.php", {{"action", "login_account"},
                                          {"phone_number", "09127777777"},
                                          {"password", "pw"},
                                          {"device_id", device}})
            .value("token", std::string());
    };
    // This login retires the first token at the current test time.
    std::string second = login("dev-other");
    // Eight days are 691200 seconds, one day more than the week for which retired sessions are
    // kept.
    backend->clock.Advance(8 * 24 * 3600);
    // This retires the second token at the advanced time, so its age is zero when it is checked
    // below.
    std::string third = login("dev-third");
    ASSERT_FALSE(third.empty());
    // Retired eight days ago: forgotten. Retired just now: still told why.
    EXPECT_EQ(Message(backend->Post("check_session.php", {{"token", first}})), "invalid_token");
    EXPECT_EQ(Message(backend->Post("check_session.php", {{"token", second}})), "concurrent_login");
}

TEST_P(AccountTest, OlderSchemaIsMigratedOnStart) {
    std::string t = backend->NewGuest("dev-old");
    // Make the database look like one written before sessions had retired_at.
    backend->Sql("DROP INDEX sessions_player");
    // The index is dropped ahead of the columns because a database may refuse to remove a column
    // that an index still uses. It is created again further down, on the player id alone.
    backend->Sql("ALTER TABLE sessions DROP COLUMN retired_at");
    for (const char* column : {"fresh", "grace_until", "start_level_ups", "start_levels"})
        backend->Sql(std::string("ALTER TABLE sessions DROP COLUMN ") + column);
    // The tables have to go as well as the columns, so that the database holds nothing that a
    // later step is going to create.
    for (const char* table : {"match_charge_players", "match_charges", "match_rewards", "throttle"})
        backend->Sql(std::string("DROP TABLE ") + table);
    backend->Sql("CREATE INDEX sessions_player ON sessions (player_id)");
    // The version row has to match the cut-back schema. With 8 recorded steps, the start below
    // runs those that follow; left at the newest number, it would take the schema as complete and
    // the missing columns would stay missing.
    backend->Sql("UPDATE schema_version SET steps = 8");
    // Starts the backend again with the same settings, which is when the migration runs.
    Restart(backend->config);
    // A failed ASSERT inside Restart leaves only that function, so the test has to stop here
    // itself before using a backend that may not be running.
    if (HasFatalFailure()) return;
    // The token dates from before the migration, so this shows that existing session rows were
    // kept and not created anew.
    EXPECT_TRUE(backend->Post("check_session.php", {{"token", t}, {"device_id", "dev-old"}}).value("success", false));
    // A start rotates the token, so it also writes to the migrated session table, where the check
    // above could pass on reading alone.
    Json start = backend->Post("player_start.php", {{"token", t}, {"device_id", "dev-old"}});
    EXPECT_TRUE(start.value("success", false)) << start.dump();
}

// TEST_P only defines the tests; this line creates them, one set per store, with StoreName
// supplying the ending of each test's name.
INSTANTIATE_TEST_SUITE_P(Stores, AccountTest, ::testing::ValuesIn(Stores()), StoreName);

}  // namespace
}  // namespace backendtest
