// Many requests at once on the same accounts: entry fees, spending and buys
// race each other through the running service; every balance must come out
// exact, never below zero, and equal to its ledger.
#include <atomic>
#include <thread>

#include "BackendTestBase.h"

namespace backendtest {
namespace {

using engine::Json;

// Threads send overlapping requests through HTTP clients of their own and count the replies in
// atomics, while the main thread joins them and then checks the stored state. The expected
// balances come from the counted successes, so a lost update, a double charge or a success without
// effect shows up as a difference. A refusal for lack of money is a normal outcome here; other
// refusals are counted as odd and must stay at zero. The balances may be read only after the join,
// when no request is still running.
class ConcurrencyTest : public BackendTest {};

// Group charges and single spends hit the same four balances, so a charge that checks one player's
// coins can meet a spend on that player halfway.
TEST_P(ConcurrencyTest, RacingFeesAndSpendingEndWithExactBalances) {
    const int kPlayers = 4, kThreads = 6, kRounds = 15, kFee = 10;
    std::vector<std::string> tokens;
    for (int i = 0; i < kPlayers; ++i) tokens.push_back(backend->NewGuest("race-" + std::to_string(i)));
    std::string all = tokens[0] + "," + tokens[1] + "," + tokens[2] + "," + tokens[3];
    std::vector<int64_t> ids;
    for (const std::string& t : tokens) ids.push_back(IdOf(t));

    std::atomic<int> charges{0};
    std::vector<std::atomic<int>> spends(kPlayers);
    std::atomic<int> oddReplies{0};
    std::vector<std::thread> threads;
    for (int th = 0; th < kThreads; ++th) {
        // th is captured by value because the loop changes it; the rest is shared by reference and
        // outlives the threads, which are joined below.
        threads.emplace_back([&, th] {
            httplib::Client client("127.0.0.1", backend->Port());
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30, 0);
            for (int r = 0; r < kRounds; ++r) {
                // Demand (6 x 15 x 10 fee + spends) is far above the 1000 coins each has.
                Json c = backend->Match("match_charge_entry.php",
                                        {{"entry_fee", std::to_string(kFee)}, {"tokens", all}});
                if (c.value("success", false)) ++charges;
                else if (Message(c) != "not_enough_coins") ++oddReplies;
                // Shifting the start by thread spreads the spends: in round 0 the six threads hit
                // players 0, 1, 2, 3, 0 and 1.
                int p = (th + r) % kPlayers;
                Json s = PostForm(client, backend->config.basePath + "/player_actions.php",
                                  {{"api_key", backend->config.apiKey},
                                   {"token", tokens[p]},
                                   {"action", "remove_coins"},
                                   {"amount", "30"}});
                if (s.value("success", false)) ++spends[p];
                else if (Message(s) != "not_enough_coins") ++oddReplies;
            }
        });
    }
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(oddReplies.load(), 0);
    for (int p = 0; p < kPlayers; ++p) {
        int64_t coins = backend->Column(ids[p], "coins");
        // One successful charge takes the fee from all four players, so the single counter applies
        // to each of them, while spends are counted per player. With 50 charges and 15 spends:
        // 1000 - 500 - 450 = 50.
        EXPECT_EQ(coins, backend->config.startCoins - kFee * charges.load() - 30 * spends[p].load()) << p;
        EXPECT_GE(coins, 0);
        // The ledger sum equals the whole balance and not just the change, so the starting coins
        // must be a ledger entry too.
        EXPECT_EQ(backend->LedgerSum(ids[p], "coins"), coins) << p;
    }
}

TEST_P(ConcurrencyTest, RacingBuysSpendTheGemsOnce) {
    std::string t = backend->NewGuest("buyer");  // 100 gems: exactly one item of price 100
    int64_t id = IdOf(t);
    std::atomic<int> bought{0};
    std::atomic<int> oddReplies{0};
    std::vector<std::thread> threads;
    const char* actions[] = {"buy_emote", "buy_card", "buy_table", "buy_character"};
    // Eight threads over four actions: in each round every item is tried by two threads, which
    // mixes races for one item with races for the same gems.
    for (int th = 0; th < 8; ++th) {
        threads.emplace_back([&, th] {
            httplib::Client client("127.0.0.1", backend->Port());
            client.set_tcp_nodelay(true);
            for (int r = 0; r < 3; ++r) {
                Json j = PostForm(client, backend->config.basePath + "/player_actions.php",
                                  {{"api_key", backend->config.apiKey},
                                   {"token", t},
                                   {"action", actions[(th + r) % 4]},
                                   {"id", "2"},
                                   {"price", "100"}});
                if (j.value("success", false)) ++bought;
                else if (Message(j) != "not_enough_gems" && Message(j) != "already_owned") ++oddReplies;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(bought.load(), 1);
    EXPECT_EQ(oddReplies.load(), 0);
    EXPECT_EQ(backend->Column(id, "gems"), 0);
    EXPECT_EQ(backend->LedgerSum(id, "gems"), 0);
    Json p = backend->Profile(t);
    int owned = 0;
    // Item 1 is owned from the start, so "1,2" marks a list that gained the bought item; exactly
    // one of the four may have it.
    for (const char* key : {"unlocked_tables", "unlocked_characters", "unlocked_cards", "unlocked_emotes"})
        owned += p[key] == "1,2" ? 1 : 0;
    EXPECT_EQ(owned, 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, ConcurrencyTest, ::testing::ValuesIn(Stores()), StoreName);

}  // namespace
}  // namespace backendtest
