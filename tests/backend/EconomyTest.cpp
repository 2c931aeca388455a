// Currencies, items, levels, the match scripts and the leaderboard over the
// running service on both stores: catalogue prices, refused grants, the
// all-or-nothing entry fee, rewards with level-ups, and the season list.
#include "BackendTestBase.h"

namespace backendtest {
namespace {

using engine::Json;

// Adds a helper for whole matches to BackendTest, whose SetUp starts a service on the store under
// test. gtest builds a new fixture object for each test, so the match counter starts from zero
// every time.
class EconomyTest : public BackendTest {
protected:
    // A played match: a free charge (fee 0) of every live token, then the
    // result. Returns the reward's reply.
    Json PlayFreeMatch(const std::string& winners, const std::string& losers, const std::string& charged = "") {
        // Each match gets its own id, "free-1" first, and both calls below carry it so that the
        // rewards belong to the charge.
        std::string matchId = "free-" + std::to_string(++matches_);
        // The comma goes in only when both lists have entries, so a match without losers gives
        // "a,b" and not "a,b,". A test passes its own charged list when winners or losers contain
        // a token that the charge would refuse.
        std::string all = charged.empty() ? winners + (losers.empty() || winners.empty() ? "" : ",") + losers : charged;
        // The charge comes before the result even though it costs nothing. A failed charge is
        // reported here, but the helper still goes on to the rewards call.
        Json c = backend->Match("match_charge_entry.php", {{"entry_fee", "0"}, {"tokens", all}, {"match_id", matchId}});
        EXPECT_TRUE(c.value("success", false)) << c.dump();
        return backend->Match("match_finish_rewards.php",
                              {{"winner_tokens", winners}, {"loser_tokens", losers}, {"match_id", matchId}});
    }
    int matches_ = 0;
};

TEST_P(EconomyTest, BuyUsesTheCatalogueAndOwnership) {
    std::string t = backend->NewGuest("dev-shop");  // 100 gems
    // The cases form one sequence on one account, so their order matters. The guest's 100 gems pay
    // for exactly one item: after table 2 is bought at 100, the card at the same price fails with
    // not_enough_gems. Table 2 cannot be selected before that purchase and can be afterwards.
    struct Case {
        const char* action;
        Fields fields;
        const char* message;
        int64_t gemsAfter;
    } cases[] = {
        {"buy_table", {{"id", "2"}, {"price", "1"}}, "price_mismatch", 100},
        {"buy_table", {{"id", "9"}, {"price", "0"}}, "invalid_id", 100},
        {"buy_table", {{"id", "-1"}, {"price", "0"}}, "invalid_id", 100},
        {"buy_table", {{"id", "1"}, {"price", "0"}}, "already_owned", 100},
        {"select_table", {{"id", "2"}}, "item_not_owned", 100},
        {"buy_table", {{"id", "2"}, {"price", "100"}}, "ok", 0},
        {"buy_table", {{"id", "2"}, {"price", "100"}}, "already_owned", 0},
        {"buy_card", {{"id", "2"}, {"price", "100"}}, "not_enough_gems", 0},
        {"select_table", {{"id", "2"}}, "ok", 0},
        {"select_emotes", {{"emotes", "1,2"}}, "item_not_owned", 0},
        {"select_emotes", {{"emotes", "1,x"}}, "invalid_id", 0},
    };
    for (const Case& c : cases) {
        Json r = backend->Action(t, c.action, c.fields);
        EXPECT_EQ(Message(r), c.message) << c.action << " " << r.dump();
        // The profile is read again after each case, so a refusal that still took gems would show
        // at once.
        EXPECT_EQ(backend->Profile(t)["gems"], c.gemsAfter) << c.action;
    }
    Json p = backend->Profile(t);
    // Owned items are kept as a comma-separated list of ids. The refused card purchase has left
    // the card list at its first entry.
    EXPECT_EQ(p["unlocked_tables"], "1,2");
    EXPECT_EQ(p["unlocked_cards"], "1");
    EXPECT_EQ(p["selected_table"], 2);

    // Sets all four selections in one request, and the reply gives back the values now in force.
    Json sel = backend->Post("update_selected_items.php", {{"token", t},
                                                           {"selected_table", "1"},
                                                           {"selected_character", "1"},
                                                           {"selected_card", "1"},
                                                           {"selected_emotes", "1"}});
    EXPECT_TRUE(sel.value("success", false)) << sel.dump();
    EXPECT_EQ(sel["selected_table"], 1);
    EXPECT_EQ(sel["selected_emotes"], "1");
    // Table 3 is not owned, and that one item is enough to refuse the request although the other
    // three are owned.
    EXPECT_EQ(Message(backend->Post("update_selected_items.php", {{"token", t},
                                                                  {"selected_table", "3"},
                                                                  {"selected_character", "1"},
                                                                  {"selected_card", "1"},
                                                                  {"selected_emotes", "1"}})),
              "item_not_owned");
    int64_t id = p["id"];
    // The sum matches the empty balance, so the 100 starting gems must be in the ledger as well as
    // the purchase that spent them.
    EXPECT_EQ(backend->LedgerSum(id, "gems"), 0);
}

TEST_P(EconomyTest, ClientGrantsAreRefusedByDefault) {
    std::string t = backend->NewGuest("dev-grant");
    for (const char* action : {"add_coins", "add_gems", "add_hp"})
        EXPECT_EQ(Message(backend->Action(t, action, {{"amount", "1000"}})), "not_allowed") << action;
    for (const char* action : {"unlock_table", "unlock_character", "unlock_card"})
        EXPECT_EQ(Message(backend->Action(t, action, {{"id", "3"}})), "not_allowed") << action;
    Json p = backend->Profile(t);
    // The refused grants must leave the balance at its starting value. The amounts below are
    // written out and rely on that value being 1000.
    EXPECT_EQ(p["coins"], backend->config.startCoins);
    EXPECT_EQ(p["unlocked_tables"], "1");
    // Spending is always allowed, but never below zero.
    EXPECT_EQ(Message(backend->Action(t, "remove_coins", {{"amount", "1001"}})), "not_enough_coins");
    // Zero is refused as an amount, before any question of balance: the account could easily
    // afford it.
    EXPECT_EQ(Message(backend->Action(t, "remove_coins", {{"amount", "0"}})), "invalid_amount");
    // Spending the exact balance is allowed, while 1001 was one coin too many.
    EXPECT_EQ(Message(backend->Action(t, "remove_coins", {{"amount", "1000"}})), "ok");
    EXPECT_EQ(backend->Profile(t)["coins"], 0);
}

class GrantingEconomyTest : public BackendTest {
protected:
    // The base SetUp calls this virtual method when it starts the service, so the override is in
    // place from the first request. It begins with the default settings and changes just the one
    // under test.
    backend::BackendConfig Config() override {
        backend::BackendConfig c = TestBackend::DefaultConfig();
        c.allowClientGrants = true;
        return c;
    }
};

TEST_P(GrantingEconomyTest, GrantsAndLevelProgressWhenAllowed) {
    std::string t = backend->NewGuest("dev-demo");
    EXPECT_EQ(Message(backend->Action(t, "add_coins", {{"amount", "250"}})), "ok");
    EXPECT_EQ(Message(backend->Action(t, "add_gems", {{"amount", "5"}})), "ok");
    EXPECT_EQ(Message(backend->Action(t, "unlock_card", {{"id", "4"}})), "ok");
    // The amount is beyond the range of a 32-bit integer and must be refused, not cut down. The
    // balance check below would show any part of it that was added.
    EXPECT_EQ(Message(backend->Action(t, "add_coins", {{"amount", "99999999999"}})), "invalid_amount");
    // Level 1 needs 100, level 2 needs 150: 260 makes level 3 with 10 left.
    Json hp = backend->Action(t, "add_hp", {{"amount", "260"}});
    // 260 less 100 for level 1 leaves 160, and less 150 for level 2 leaves 10. The default of -1
    // makes a reply without the field fail.
    EXPECT_EQ(hp.value("level_ups", -1), 2) << hp.dump();
    Json p = backend->Profile(t);
    EXPECT_EQ(p["coins"], backend->config.startCoins + 250);
    EXPECT_EQ(p["gems"], backend->config.startGems + 5);
    EXPECT_EQ(p["unlocked_cards"], "1,4");
    EXPECT_EQ(p["level"], 3);
    EXPECT_EQ(p["hp_level"], 10);
    // The requirement grows by 50 per level here: 100, 150, then 200 for level 3.
    EXPECT_EQ(p["hp_max"], 200);
    EXPECT_EQ(p["hp_text"], "10/200");
    // The reply told of these level-ups; they are not shown again at start.
    EXPECT_EQ(p["level_ups_from_server"], 0);
    int64_t id = p["id"];
    // Granted amounts must pass through the ledger like all others, so its sum still equals the
    // balance.
    EXPECT_EQ(backend->LedgerSum(id, "coins"), p["coins"].get<int64_t>());
    EXPECT_EQ(backend->LedgerSum(id, "gems"), p["gems"].get<int64_t>());
}

TEST_P(EconomyTest, EntryFeeIsAllOrNothing) {
    std::vector<std::string> t;
    for (int i = 0; i < 4; ++i) t.push_back(backend->NewGuest("seat-" + std::to_string(i)));
    std::string all = t[0] + "," + t[1] + "," + t[2] + "," + t[3];
    // Leaves the third player with 1000 - 960 = 40 coins, below the first fee tried and equal to
    // the second.
    ASSERT_TRUE(backend->Action(t[2], "remove_coins", {{"amount", "960"}}).value("success", false));  // 40 left

    Json refused = backend->Match("match_charge_entry.php", {{"entry_fee", "50"}, {"tokens", all}});
    // The default is true, so a reply without the field fails the check instead of passing as a
    // refusal.
    EXPECT_FALSE(refused.value("success", true));
    EXPECT_EQ(Message(refused), "not_enough_coins");
    EXPECT_NE(refused.value("error", std::string()).find("has 40 coins"), std::string::npos) << refused.dump();
    // Three players could have paid 50, but the one who could not must stop the charge for all of
    // them.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(backend->Profile(t[i])["coins"], i == 2 ? 40 : 1000) << i;

    // A fee equal to the poorest player's whole balance is accepted and takes that balance to
    // zero.
    Json ok = backend->Match("match_charge_entry.php", {{"entry_fee", "40"}, {"tokens", all}});
    EXPECT_TRUE(ok.value("success", false)) << ok.dump();
    for (int i = 0; i < 4; ++i) {
        Json p = backend->Profile(t[i]);
        EXPECT_EQ(p["coins"], i == 2 ? 0 : 960) << i;
        EXPECT_EQ(backend->LedgerSum(p["id"], "coins"), p["coins"].get<int64_t>());
    }

    // An empty player list succeeds with nothing to do. Every other case is refused, among them a
    // good token next to an unknown one, the same token twice, and a client key sent in place of
    // the match key.
    struct Case {
        Fields fields;
        bool success;
        const char* message;
    } cases[] = {
        {{{"entry_fee", "10"}, {"tokens", ""}}, true, "no_players"},
        {{{"entry_fee", "10"}, {"tokens", t[0] + "," + std::string(64, 'e')}}, false, "invalid_token"},
        {{{"entry_fee", "10"}, {"tokens", t[0] + "," + t[0]}}, false, "duplicate_player"},
        {{{"entry_fee", "-5"}, {"tokens", t[0]}}, false, "invalid_entry_fee"},
        {{{"entry_fee", "ten"}, {"tokens", t[0]}}, false, "invalid_entry_fee"},
        {{{"api_key", backend->config.apiKey}, {"entry_fee", "10"}, {"tokens", t[0]}}, false, "unauthorized"},
    };
    for (const Case& c : cases) {
        Json r = backend->Match("match_charge_entry.php", c.fields);
        // The default is the opposite of the expected value, so a missing field fails in both
        // directions.
        EXPECT_EQ(r.value("success", !c.success), c.success) << r.dump();
        EXPECT_EQ(Message(r), c.message) << r.dump();
    }
    // The first token appeared in every refused case and still has the 960 coins left by the one
    // accepted charge.
    EXPECT_EQ(backend->Profile(t[0])["coins"], 960);
    // The match key opens no client script.
    EXPECT_EQ(Message(backend->Post("get_season_leaderboard.php", {{"api_key", backend->config.matchApiKey}})),
              "unauthorized");
}

TEST_P(EconomyTest, RewardsPayWinnersAndLosersAndQueueLevelUps) {
    std::string w1 = backend->NewGuest("w1"), w2 = backend->NewGuest("w2");
    std::string l1 = backend->NewGuest("l1"), l2 = backend->NewGuest("l2");
    const backend::BackendConfig& cfg = backend->config;
    // Three wins: 3 x 40 progress passes level 2 (100).
    for (int i = 0; i < 3; ++i) {
        // The token "unknown" is among the losers only. The charge would refuse it, so the four
        // real tokens are passed separately as the charged list.
        Json r = PlayFreeMatch(w1 + "," + w2, l1 + "," + l2 + ",unknown", w1 + "," + w2 + "," + l1 + "," + l2);
        ASSERT_TRUE(r.value("success", false)) << r.dump();
        // The reward call succeeds for the real players and still reports the token it could not
        // use in the error text.
        EXPECT_NE(r.value("error", std::string()), "");
    }
    Json pw = backend->Profile(w1);
    EXPECT_EQ(pw["coins"], cfg.startCoins + 3 * cfg.winCoins);
    EXPECT_EQ(pw["trophies"], 3 * cfg.winTrophies);
    // Three wins bring 120 progress: 100 completes level 1 and 20 are left over, so there is a
    // single level-up, to level 2.
    EXPECT_EQ(pw["level"], 2);
    // Reading the profile shows the pending level-up without using it up; the start request
    // further down still receives it.
    EXPECT_EQ(pw["level_ups_from_server"], 1);
    EXPECT_EQ(pw["level_up_levels"], "2");
    Json pl = backend->Profile(l1);
    EXPECT_EQ(pl["coins"], cfg.startCoins + 3 * cfg.loseCoins);
    EXPECT_EQ(pl["trophies"], 0);  // never below zero
    EXPECT_EQ(backend->LedgerSum(pw["id"], "coins"), pw["coins"].get<int64_t>());

    // The pending level-ups travel once, with the next start.
    Json start = backend->Post("player_start.php", {{"token", w1}, {"device_id", "w1"}});
    // The start reply is the one that delivers the pending level-ups, and once it has done so the
    // next profile read shows none.
    EXPECT_EQ(start["player"]["level_ups_from_server"], 1);
    EXPECT_EQ(start["player"]["level_up_levels"], "2");
    EXPECT_EQ(backend->Profile(start["token"])["level_ups_from_server"], 0);
}

TEST_P(EconomyTest, LeaderboardOfTheCurrentSeason) {
    std::vector<std::string> t;
    // Created one after another, so their ids rise in the same order; the rule for equal trophies
    // depends on that.
    for (int i = 0; i < 4; ++i) t.push_back(backend->NewGuest("lb-" + std::to_string(i)));
    // Trophies: t0 10, t1 20, t2 20, t3 none.
    PlayFreeMatch(t[0] + "," + t[1] + "," + t[2], "");
    // The two winners are named in the opposite order to the first match, while the list below
    // still puts the lower id first.
    PlayFreeMatch(t[2] + "," + t[1], "");
    // The character costs the guest's entire 100 gems. It is bought and selected so that the
    // leaderboard entry has a value other than the default to show.
    ASSERT_TRUE(backend->Action(t[2], "buy_character", {{"id", "2"}, {"price", "100"}}).value("success", false));
    ASSERT_TRUE(backend->Action(t[2], "select_character", {{"id", "2"}}).value("success", false));

    Json lb = backend->Post("get_season_leaderboard.php", {});
    ASSERT_TRUE(lb.value("success", false)) << lb.dump();
    EXPECT_EQ(lb["season_number"], 1);
    // The fourth guest has no trophies this season and is left out of the list.
    ASSERT_EQ(lb["players"].size(), 3u);
    // Equal trophies: the older account (lower id) first.
    EXPECT_EQ(lb["players"][0]["user_id"], IdOf(t[1]));
    EXPECT_EQ(lb["players"][1]["user_id"], IdOf(t[2]));
    EXPECT_EQ(lb["players"][1]["selected_character"], 2);
    EXPECT_EQ(lb["players"][2]["user_id"], IdOf(t[0]));
    // Ranks count from 1, so the entry at index 2 has rank 3.
    EXPECT_EQ(lb["players"][2]["rank"], 3);
    EXPECT_EQ(lb["players"][0]["trophies"], 20);

    // A new season starts from zero; the old counts stay out of it.
    backend::BackendConfig next = backend->config;
    next.seasonNumber = 2;
    // The new service runs on the same database, so the accounts and their tokens stay valid and
    // only the season differs.
    Restart(next);
    Json lb2 = backend->Post("get_season_leaderboard.php", {});
    EXPECT_EQ(lb2["season_number"], 2);
    EXPECT_EQ(lb2["players"].size(), 0u);
    // This player had 20 trophies in season 1; the profile, like the list, counts the current
    // season only.
    EXPECT_EQ(backend->Profile(t[1])["trophies"], 0);
    // The fixture's counter goes on across the restart, so this match is "free-3" and does not
    // repeat an id already in the database.
    PlayFreeMatch(t[0], "");
    // One win's worth, and not added to the 10 that this player earned in season 1.
    EXPECT_EQ(backend->Profile(t[0])["trophies"], next.winTrophies);
}

// Runs the whole suite once for each store kind in Stores(), with the kind as the suffix of the
// test name.
INSTANTIATE_TEST_SUITE_P(Stores, EconomyTest, ::testing::ValuesIn(Stores()), StoreName);
// A derived fixture is not covered by the line above; without its own instantiation its test would
// not run on any store.
INSTANTIATE_TEST_SUITE_P(Stores, GrantingEconomyTest, ::testing::ValuesIn(Stores()), StoreName);

}  // namespace
}  // namespace backendtest
