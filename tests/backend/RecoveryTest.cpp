// Requests that must survive a lost reply or odd input on both stores: a
// start-up repeated after its reply was cut off, names with any byte
// sequence, match calls repeated with the same match id, refunds, and
// requests pipelined on one connection.
#include <thread>

#include "BackendTestBase.h"
#include "RawHttp.h"
#include "backend/Crypto.h"
#include "backend/Form.h"

namespace backendtest {
namespace {

using engine::Json;

// Each test runs once per store, with its own guests, and reaches the service in three ways: the
// ordinary client, a raw socket that can hang up early, and SQL that reads or plants rows
// directly.
class RecoveryTest : public BackendTest {
protected:
    // Posts player_start and closes the socket without reading; returns once
    // the service has rotated the token (a second session row exists).
    void StartAndHangUp(const std::string& token, int64_t player) {
        {
            // The inner scope matters: its end destroys the socket with the reply unread, before
            // the polling below begins.
            RawHttp raw(backend->Port());
            ASSERT_TRUE(raw.Ok());
            ASSERT_TRUE(raw.Send(RawHttp::Post(Path("player_start.php"), Body({{"token", token}}))));
        }
        std::string count = "SELECT COUNT(*) FROM sessions WHERE player_id = " + std::to_string(player);
        // The server handles the request on its own threads, so a finished Send does not show that
        // the start has run. The loop polls the database instead, for 500 rounds of 10 ms, about 5
        // seconds plus query time.
        for (int i = 0; i < 500 && backend->Scalar(count) < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(backend->Scalar(count), 2) << "the cut-off start was never run";
    }
    Json Start(const std::string& token) { return backend->Post("player_start.php", {{"token", token}}); }
};

TEST_P(RecoveryTest, StartWhoseReplyWasLostCanBeRepeated) {
    std::string t = backend->NewGuest("phone-lost");
    int64_t id = IdOf(t);
    StartAndHangUp(t, id);
    // An ASSERT inside StartAndHangUp returns only from that helper, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;
    Json again = Start(t);
    ASSERT_TRUE(again.value("success", false)) << again.dump();
    std::string next = again.value("token", std::string());
    // The successor is computed from the old token alone. That lets a repeated start give the same
    // answer, and lets the test know a token whose reply it never read.
    EXPECT_EQ(next, backend::Crypto::SuccessorToken(t));
    EXPECT_EQ(again["player"]["id"], id);
    // Lost again: the same answer again.
    EXPECT_EQ(Start(t).value("token", std::string()), next);
    // The new token is used once: from then on the old one is retired.
    EXPECT_TRUE(backend->Post("check_session.php", {{"token", next}}).value("success", false));
    // The check_session call just above was the first use of the new token. Until then the old
    // token could be repeated freely; now the same call with it is refused.
    EXPECT_EQ(Message(Start(t)), "invalid_token");
    // The new one starts as usual, rotating in turn.
    Json third = Start(next);
    EXPECT_TRUE(third.value("success", false)) << third.dump();
    EXPECT_NE(third.value("token", std::string()), next);
}

TEST_P(RecoveryTest, RepeatedStartEndsWithTheGraceTimeOrASignInElsewhere) {
    // Each case loses one start reply, then moves the manual clock by advance seconds or signs in
    // from another device, and repeats the start with the old token. A repeat after 10 seconds
    // must work and one after 301 must not, which brackets the grace time from both sides.
    struct Case {
        const char* name;
        double advance;
        bool signInElsewhere;
        const char* message;
    } cases[] = {
        {"within grace", 10, false, "ok"},
        {"grace passed", 301, false, "invalid_token"},
        {"signed in elsewhere", 0, true, "invalid_token"},
    };
    for (const Case& c : cases) {
        std::string device = std::string("phone-") + c.name;
        // Gives each case a device of its own: "grace passed" becomes "phone-grace-passed".
        for (char& ch : device)
            if (ch == ' ') ch = '-';
        std::string t = backend->NewGuest(device);
        int64_t id = IdOf(t);
        StartAndHangUp(t, id);
        if (HasFatalFailure()) return;
        backend->clock.Advance(c.advance);
        if (c.signInElsewhere) {
            // The lost reply carried this token, so the test derives it to act as the player.
            // Saving an account with a phone number and password is what makes the login from the
            // other device below possible.
            std::string fresh = backend::Crypto::SuccessorToken(t);
            ASSERT_TRUE(backend->Action(fresh, "save_account",
                                        {{"username", "Away"}, {"phone_number", "09125550000"}, {"password", "pw"}})
                            .value("success", false));
            ASSERT_EQ(Message(backend->Post("account_access.php", {{"action", "login_account"},
                                                                   {"phone_number", "09125550000"},
                                                                   {"password", "pw"},
                                                                   {"device_id", "other-phone"}})),
                      "login_ok");
        }
        EXPECT_EQ(Message(Start(t)), c.message) << c.name;
    }
}

TEST_P(RecoveryTest, NamesWithBadBytesAreRefusedAndStoredOnesNeverBreakAReply) {
    std::string t = backend->NewGuest("dev-bytes");
    const char* bad[] = {
        "\xED\xA0\x80",          // an encoded surrogate
        "\xC0\xAF",              // an overlong '/'
        "\xE0\x80\xAF",          // an overlong in three bytes
        "\xF4\x90\x80\x80",      // above U+10FFFF
        "\xF8\x88\x80\x80\x80",  // five bytes
        "ok\xE2\x82",            // cut off
        "\xC2\x85",              // a C1 control
        "\xFF",
    };
    // Both actions that set a name are tried with each sequence, since a check in only one of them
    // would leave the other open to bad bytes.
    for (const char* name : bad) {
        EXPECT_EQ(Message(backend->Action(t, "change_username", {{"username", name}})), "username_invalid") << name;
        EXPECT_EQ(Message(backend->Action(t, "save_account",
                                          {{"username", name}, {"phone_number", "09124440000"}, {"password", "pw"}})),
                  "username_invalid")
            << name;
    }
    // An SQLite database written before these checks may hold any bytes
    // (PostgreSQL refuses invalid UTF-8 itself).
    if (db->Kind() != "sqlite") return;
    int64_t id = IdOf(t);
    const char* stored[] = {"78EDA08079", "626164C3", "C0AF", "F4908080", "FF00FE", "E282"};
    for (const char* hex : stored) {
        // The cast turns a hex blob into text with its bytes unchanged: 78EDA08079 is "x", the
        // three bytes of a surrogate, then "y". This goes round the name checks of the service.
        // The trophies and season are set with it because the leaderboard below must list exactly
        // this one player.
        backend->Sql(std::string("UPDATE players SET username = CAST(x'") + hex +
                     "' AS TEXT), trophies = 5, trophy_season = 1 WHERE id = " + std::to_string(id));
        Json board = backend->Post("get_season_leaderboard.php", {});
        EXPECT_TRUE(board.value("success", false)) << hex << " " << board.dump();
        EXPECT_EQ(board["players"].size(), 1u) << hex;
        Json data = backend->Post("get_player_data.php", {{"token", t}});
        EXPECT_TRUE(data.value("success", false)) << hex << " " << data.dump();
        Json start = Start(t);
        EXPECT_TRUE(start.value("success", false)) << hex << " " << start.dump();
        // A start rotates the token, so the next round has to go on with the new one. If the reply
        // has no token, the old one is kept.
        t = start.value("token", t);
    }
}

TEST_P(RecoveryTest, MatchCallsWithAMatchIdCountOnceAndRefundExactly) {
    std::vector<std::string> tokens;
    std::vector<int64_t> ids;
    for (int i = 0; i < 4; ++i) {
        tokens.push_back(backend->NewGuest("dev-match-" + std::to_string(i)));
        ids.push_back(IdOf(tokens.back()));
    }
    std::string all = tokens[0] + "," + tokens[1] + "," + tokens[2] + "," + tokens[3];
    int64_t start = backend->config.startCoins;
    auto coins = [&](int i) { return backend->Column(ids[i], "coins"); };
    // The steps run in order against the same four players, so each expected balance builds on the
    // step before. The first charge of 50 leaves start - 50 and its repeat changes nothing; the
    // refund restores start. The second match then takes 30 and pays winCoins once, although its
    // rewards are sent twice, and a refund after the rewards is turned down.
    struct Step {
        const char* script;
        Fields fields;
        const char* message;
        int64_t coinsOfFirst;  // player 0 after the step (a winner below)
    } steps[] = {
        {"match_charge_entry.php", {{"entry_fee", "50"}, {"tokens", all}, {"match_id", "m-1"}}, "entry_fee_charged",
         start - 50},
        {"match_charge_entry.php", {{"entry_fee", "50"}, {"tokens", all}, {"match_id", "m-1"}}, "entry_fee_charged",
         start - 50},
        {"match_refund_entry.php", {{"match_id", "m-1"}}, "entry_fee_refunded", start},
        {"match_refund_entry.php", {{"match_id", "m-1"}}, "entry_fee_refunded", start},
        {"match_refund_entry.php", {{"match_id", "m-none"}}, "unknown_match", start},
        {"match_refund_entry.php", {{"match_id", ""}}, "invalid_match_id", start},
        {"match_charge_entry.php", {{"entry_fee", "30"}, {"tokens", all}, {"match_id", "m-2"}}, "entry_fee_charged",
         start - 30},
        {"match_finish_rewards.php",
         {{"winner_tokens", tokens[0] + "," + tokens[1]}, {"loser_tokens", tokens[2] + "," + tokens[3]},
          {"match_id", "m-2"}},
         "rewards_given", start - 30 + backend->config.winCoins},
        {"match_finish_rewards.php",
         {{"winner_tokens", tokens[0] + "," + tokens[1]}, {"loser_tokens", tokens[2] + "," + tokens[3]},
          {"match_id", "m-2"}},
         "rewards_given", start - 30 + backend->config.winCoins},
        {"match_refund_entry.php", {{"match_id", "m-2"}}, "match_rewarded", start - 30 + backend->config.winCoins},
    };
    for (const Step& s : steps) {
        Json r = backend->Match(s.script, s.fields);
        EXPECT_EQ(Message(r), s.message) << s.script << " " << r.dump();
        EXPECT_EQ(coins(0), s.coinsOfFirst) << s.script << " " << r.dump();
        // Every success, first or repeated, names all four players.
        std::string m = s.message;
        // Picks the reply field that holds the player count for this message. Refusals such as
        // unknown_match have none, so the pointer stays null and the count is not checked.
        const char* count = m == "entry_fee_charged" ? "charged"
                            : m == "rewards_given"   ? "rewarded"
                            : m == "entry_fee_refunded" ? "refunded"
                                                        : nullptr;
        if (count) {
            EXPECT_EQ(r.value(count, 0), 4) << r.dump();
        }
    }
    // Losers: both charges, one refund, one loss reward.
    EXPECT_EQ(coins(3), start - 30 + backend->config.loseCoins);
    // The ledger must add up to the balance itself, which holds only if the starting coins are
    // entered there along with every charge, refund and reward.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(backend->LedgerSum(ids[i], "coins"), coins(i)) << i;
}

TEST_P(RecoveryTest, RacingChargesForOneMatchChargeOnce) {
    std::string a = backend->NewGuest("dev-race-a"), b = backend->NewGuest("dev-race-b");
    int64_t idA = IdOf(a);
    std::vector<std::thread> threads;
    // Atomic because the eight threads increment it at the same time.
    std::atomic<int> charged{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // Match calls the service in process, so the threads meet inside the service and the
            // store without sharing the one HTTP client.
            Json r = backend->Match("match_charge_entry.php",
                                    {{"entry_fee", "40"}, {"tokens", a + "," + b}, {"match_id", "race"}});
            if (r.value("message", std::string()) == "entry_fee_charged") ++charged;
        });
    for (std::thread& t : threads) t.join();
    // All eight callers are told the charge succeeded, while the balance and the ledger show that
    // 40 coins were taken once, not 8 × 40 = 320.
    EXPECT_EQ(charged.load(), 8);
    EXPECT_EQ(backend->Column(idA, "coins"), backend->config.startCoins - 40);
    EXPECT_EQ(backend->LedgerSum(idA, "coins"), backend->config.startCoins - 40);
}

TEST_P(RecoveryTest, PipelinedRequestsAreAnsweredInOrder) {
    RawHttp raw(backend->Port());
    ASSERT_TRUE(raw.Ok());
    // The three requests are joined into one string and sent together. Each draws a different
    // message, so a swapped, missing or doubled reply would show in the comparison below.
    std::string three = RawHttp::Post(Path("check_session.php"), Body({})) +
                        RawHttp::Post(Path("account_access.php"), Body({{"action", "nothing"}})) +
                        RawHttp::Post(Path("get_season_leaderboard.php"), Body({}));
    ASSERT_TRUE(raw.Send(three));
    std::vector<std::string> replies = raw.Replies(3);
    ASSERT_EQ(replies.size(), 3u);
    const char* expected[] = {"no_token", "unknown_action", "ok"};
    for (size_t i = 0; i < 3; ++i) {
        Json j;
        std::string error;
        // The index in the reply list is the index of the request, because Replies cuts them off
        // the stream in order of arrival.
        ASSERT_TRUE(engine::ParseJson(RawHttp::Body(replies[i]), j, error)) << replies[i];
        EXPECT_EQ(Message(j), expected[i]) << i;
    }
}

// Creates the whole set of tests for each name that Stores() returns, so a new test in this suite
// runs on both SQLite and PostgreSQL without further set-up.
INSTANTIATE_TEST_SUITE_P(Stores, RecoveryTest, ::testing::ValuesIn(Stores()), StoreName);

}  // namespace
}  // namespace backendtest
