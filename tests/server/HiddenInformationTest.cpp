// Over many whole matches played by headless clients, no client receives the
// id of another seat's card before it is played, nor anybody's session token;
// each deck's commitment comes before its first card and the seeds only at
// the match's end, and every client's check of the deals holds.
#include <gtest/gtest.h>

#include "ServerFixture.h"

namespace servertest {
namespace {

class HiddenInformationTest : public ServerFixture {};

TEST_F(HiddenInformationTest, WholeMatchesLeakNoHiddenCardAndNoToken) {
    // Six rooms at once; seats with different habits: quick players, players
    // whose time runs out, one who leaves mid-match, and late loaders.
    const int clientsCount = 24;
    for (int i = 0; i < clientsCount; ++i) {
        loadtest::HeadlessBotOptions o;
        o.username = "C" + std::to_string(i);
        o.token = "secret-session-" + std::to_string(i);
        o.tokenMarker = "secret-session-";
        o.captureTraffic = true;
        o.thinkSeconds = 0.3 + 0.1 * (i % 5);
        o.letTimeRunOut = i % 7 == 3;
        o.disconnectAfterTricks = i == 10 ? 4 : -1;
        o.loadSeconds = i % 6 == 5 ? 7.0 : 0.2;  // past the grace time: gets the snapshot
        AddBot(o);
    }
    ASSERT_TRUE(AdvanceUntil([this] { return AllBotsDone(); }, 3000.0));
    int finished = 0;
    for (auto& b : bots) {
        b->CheckTrafficForTokens();
        EXPECT_TRUE(b->violations.empty()) << b->violations.front();
        EXPECT_FALSE(b->traffic.empty());
        if (b->stage == loadtest::HeadlessBot::Stage::Finished) {
            // Commitments before every deck, seeds only at the end, all checked.
            EXPECT_EQ(b->deals.outcome, protocol::DealVerifier::Outcome::Verified);
            ++finished;
        }
    }
    EXPECT_EQ(finished, clientsCount - 1);
    EXPECT_EQ(manager->FinishedMatches(), 6u);
}

TEST_F(HiddenInformationTest, TheTokenCheckFindsATokenWhenOneIsSent) {
    // The check itself must be able to fail: a client whose own token comes back
    // in its traffic (here: sent as its user name, which is synchronized).
    loadtest::HeadlessBotOptions o;
    o.username = "secret-session-x";
    o.token = "secret-session-x";
    o.tokenMarker = "secret-session-";
    o.captureTraffic = true;
    loadtest::HeadlessBot& bot = AddBot(o);
    Advance(0.5);
    bot.CheckTrafficForTokens();
    EXPECT_EQ(bot.violations.size(), 1u);
}

}  // namespace
}  // namespace servertest
