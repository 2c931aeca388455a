// Each charged match is settled once, by its rewards or by its refund, on
// both stores: the order of calls decides which, repeats change nothing,
// rewards need their charge and go only to its players, a reward racing a
// refund loses or wins whole, and the web service refunds charges nobody
// settled in time. Every case ends with an audit of the books.
#include <atomic>
#include <thread>

#include "BackendTestBase.h"
#include "engine/Log.h"

namespace backendtest {
namespace {

using engine::Json;

class SettlementTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (int i = 0; i < 4; ++i) {
            tokens.push_back(backend->NewGuest("settle-" + std::to_string(i)));
            ids.push_back(IdOf(tokens.back()));
        }
    }
    void TearDown() override {
        if (!backend) return;
        MoneyAudit audit = AuditMoney(*backend);
        EXPECT_TRUE(audit.faults.empty()) << audit.Describe();
    }
    Json Charge(const std::string& matchId, const std::string& fee = "50") {
        return backend->Match("match_charge_entry.php", {{"entry_fee", fee}, {"tokens", All()}, {"match_id", matchId}});
    }
    Json Reward(const std::string& matchId) {
        return backend->Match("match_finish_rewards.php", {{"winner_tokens", tokens[0] + "," + tokens[1]},
                                                           {"loser_tokens", tokens[2] + "," + tokens[3]},
                                                           {"match_id", matchId}});
    }
    Json Refund(const std::string& matchId) {
        return backend->Match("match_refund_entry.php", {{"match_id", matchId}});
    }
    std::string All() const { return tokens[0] + "," + tokens[1] + "," + tokens[2] + "," + tokens[3]; }
    int64_t Coins(int i) { return backend->Column(ids[i], "coins"); }

    std::vector<std::string> tokens;
    std::vector<int64_t> ids;
};

// One match per row: the calls in order, each with its answer, then the
// coins of the first winner.
TEST_P(SettlementTest, EachChargeIsSettledOnceByWhicheverComesFirst) {
    const backend::BackendConfig& cfg = backend->config;
    int64_t start = cfg.startCoins;
    struct Call {
        char what;  // c = charge, w = reward, r = refund
        const char* message;
        bool success;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        int64_t coinsAfter;  // of player 0, a winner
    } cases[] = {
        {"reward without a charge pays nothing", {{'w', "unknown_match", false}, {'r', "unknown_match", false}}, start},
        {"charge, reward, repeats and a late refund",
         {{'c', "entry_fee_charged", true},
          {'w', "rewards_given", true},
          {'w', "rewards_given", true},
          {'r', "match_rewarded", false},
          {'w', "rewards_given", true}},
         start - 50 + cfg.winCoins},
        {"charge, refund, repeats and a late reward",
         {{'c', "entry_fee_charged", true},
          {'r', "entry_fee_refunded", true},
          {'w', "match_refunded", false},
          {'r', "entry_fee_refunded", true},
          {'w', "match_refunded", false}},
         start},
        {"a repeated charge after the refund takes nothing again",
         {{'c', "entry_fee_charged", true}, {'r', "entry_fee_refunded", true}, {'c', "entry_fee_charged", true}},
         start},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string matchId = "table-" + std::to_string(++n);
        int64_t before = Coins(0);
        for (const Call& call : c.calls) {
            Json r = call.what == 'c' ? Charge(matchId) : call.what == 'w' ? Reward(matchId) : Refund(matchId);
            EXPECT_EQ(Message(r), call.message) << c.name << " " << call.what << " " << r.dump();
            EXPECT_EQ(r.value("success", !call.success), call.success) << c.name << " " << r.dump();
        }
        EXPECT_EQ(Coins(0) - before, c.coinsAfter - start) << c.name;
    }
    // A reward must name its match.
    Json noId = backend->Match("match_finish_rewards.php", {{"winner_tokens", tokens[0]}});
    EXPECT_EQ(Message(noId), "invalid_match_id") << noId.dump();
    // One match was rewarded, once: its two winners were paid.
    EXPECT_EQ(backend->Scalar("SELECT COUNT(*) FROM ledger WHERE reason = 'match_win'"), 2);
}

TEST_P(SettlementTest, RewardsGoOnlyToThePlayersTheMatchCharged) {
    std::string stranger = backend->NewGuest("settle-stranger");
    Json c = backend->Match("match_charge_entry.php",
                            {{"entry_fee", "50"}, {"tokens", tokens[0] + "," + tokens[2]}, {"match_id", "two"}});
    ASSERT_TRUE(c.value("success", false)) << c.dump();
    // The same account under a newer session still counts; a stranger does not.
    Json start = backend->Post("player_start.php", {{"token", tokens[0]}, {"device_id", "settle-0"}});
    std::string renewed = start.value("token", tokens[0]);
    Json r = backend->Match("match_finish_rewards.php",
                            {{"winner_tokens", renewed + "," + stranger}, {"loser_tokens", tokens[2]}, {"match_id", "two"}});
    EXPECT_EQ(Message(r), "rewards_given") << r.dump();
    EXPECT_EQ(r.value("rewarded", 0), 2) << r.dump();
    EXPECT_EQ(backend->Profile(stranger)["coins"], backend->config.startCoins) << "a stranger to the match gets nothing";
    EXPECT_EQ(Coins(0), backend->config.startCoins - 50 + backend->config.winCoins);
}

TEST_P(SettlementTest, ARewardRacingARefundSettlesTheMatchOnce) {
    // Many matches, each with a reward and a refund started at the same moment.
    const int kMatches = 12;
    for (int m = 0; m < kMatches; ++m) ASSERT_TRUE(Charge("race-" + std::to_string(m), "5").value("success", false));
    std::atomic<int> rewards{0}, refunds{0}, odd{0};
    std::vector<std::thread> threads;
    for (int side = 0; side < 2; ++side)
        threads.emplace_back([&, side] {
            for (int m = 0; m < kMatches; ++m) {
                std::string id = "race-" + std::to_string(side ? kMatches - 1 - m : m);
                Json r = side ? Refund(id) : Reward(id);
                std::string message = Message(r);
                if (message == "rewards_given") ++rewards;
                else if (message == "entry_fee_refunded") ++refunds;
                else if (message != "match_refunded" && message != "match_rewarded") ++odd;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(odd.load(), 0);
    EXPECT_EQ(rewards.load() + refunds.load(), kMatches);
    MoneyAudit audit = AuditMoney(*backend);
    EXPECT_EQ(audit.rewarded, rewards.load());
    EXPECT_EQ(audit.refunded, refunds.load());
    EXPECT_EQ(audit.unsettled, 0);
}

TEST_P(SettlementTest, ChargesLeftUnsettledPastTheDeadlineAreRefundedOnce) {
    int64_t deadline = backend->config.settleDeadlineSeconds;
    ASSERT_TRUE(Charge("old").value("success", false));
    ASSERT_TRUE(Charge("played").value("success", false));
    backend->clock.Advance(static_cast<double>(deadline) / 2);
    ASSERT_TRUE(Charge("young").value("success", false));
    ASSERT_TRUE(Reward("played").value("success", false));
    EXPECT_EQ(backend->RefundOverdue(), 0) << "nothing is overdue yet";

    backend->clock.Advance(static_cast<double>(deadline) / 2);
    engine::LogCapture capture;
    EXPECT_EQ(backend->RefundOverdue(), 1) << "the old charge, not the played one nor the young one";
    EXPECT_EQ(capture.Count("entry fee of match old refunded to 4 players, unsettled " + std::to_string(deadline)), 1)
        << capture.Joined();
    EXPECT_EQ(backend->RefundOverdue(), 0) << "once";
    EXPECT_EQ(Message(Reward("old")), "match_refunded") << "a reward after the deadline refund pays nothing";
    EXPECT_EQ(backend->Scalar("SELECT COUNT(*) FROM ledger WHERE reason = 'entry_fee_refund'"), 4);

    backend->clock.Advance(static_cast<double>(deadline));
    EXPECT_EQ(backend->RefundOverdue(), 1) << "the young one's turn";
    MoneyAudit audit = AuditMoney(*backend);
    EXPECT_EQ(audit.charged, 3);
    EXPECT_EQ(audit.rewarded, 1);
    EXPECT_EQ(audit.refunded, 2);
    EXPECT_EQ(audit.unsettled, 0);
    // Player 2 lost the played match: two fees back of three taken, one loss paid.
    EXPECT_EQ(Coins(2), backend->config.startCoins - 50 + backend->config.loseCoins);
}

INSTANTIATE_TEST_SUITE_P(Stores, SettlementTest, ::testing::ValuesIn(Stores()), StoreName);

}  // namespace
}  // namespace backendtest
