// The bots.* settings: one policy for every use or one per use, the search
// limits, and clear errors for values out of range.
#include <gtest/gtest.h>

#include "rules/BotPolicySettings.h"

namespace {

using rules::BotPolicyKind;
using rules::SeatUse;
constexpr BotPolicyKind R = BotPolicyKind::Rules;
constexpr BotPolicyKind S = BotPolicyKind::Search;

// On rows with ok false the three policies are never compared, because the loop moves on after
// checking the failure.
struct Case {
    std::vector<const char*> args;
    bool ok;
    BotPolicyKind testBots, leftSeats, timedOut;
};

TEST(BotPolicySettings, PolicyPerUseFromFlags) {
    const Case cases[] = {
        {{}, true, R, R, R},
        {{"--bots-policy", "search"}, true, S, S, S},
        {{"--bots-policy", "search", "--bots-timed-out-policy", "rules"}, true, S, S, R},
        {{"--bots-test-bot-policy", "search"}, true, S, R, R},
        {{"--bots-left-seat-policy", "search"}, true, R, S, R},
        {{"--bots-policy", "clever"}, false, R, R, R},
        {{"--bots-left-seat-policy", "Search"}, false, R, R, R},
        {{"--bots-search-samples", "0"}, false, R, R, R},
        {{"--bots-search-budget-ms", "-1"}, false, R, R, R},
    };
    for (const Case& c : cases) {
        engine::Settings settings;
        rules::BotPolicySettings::Define(settings);
        std::vector<const char*> argv{"test"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string error;
        // Parse must accept every row, the bad ones too: "clever" and "-1" are well-formed flag
        // values here, so it is Load that has to reject them.
        ASSERT_TRUE(settings.Parse(static_cast<int>(argv.size()), argv.data(), error)) << error;
        rules::BotPolicySettings loaded;
        loaded.testBots = loaded.leftSeats = loaded.timedOutSeats = S;  // must be replaced or kept on failure
        bool ok = rules::BotPolicySettings::Load(settings, loaded, error);
        ASSERT_EQ(ok, c.ok) << (c.args.empty() ? "defaults" : c.args[0]);
        if (!ok) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(loaded.testBots, S);  // untouched
            continue;
        }
        EXPECT_EQ(loaded.For(SeatUse::TestBot), c.testBots);
        EXPECT_EQ(loaded.For(SeatUse::LeftSeat), c.leftSeats);
        EXPECT_EQ(loaded.For(SeatUse::TimedOut), c.timedOut);
        // One searching use is enough: a left-seat policy of search alone gives R, S, R and must
        // report true, while the defaults give R, R, R and false.
        EXPECT_EQ(loaded.AnySearch(), c.testBots == S || c.leftSeats == S || c.timedOut == S);
    }
}

TEST(BotPolicySettings, SearchLimitsAndSeed) {
    engine::Settings settings;
    rules::BotPolicySettings::Define(settings);
    const char* argv[] = {"test", "--bots-search-samples", "37", "--bots-search-budget-ms", "0.5", "--bots-search-seed",
                          "9"};
    std::string error;
    // The count of 7 is the program name plus three pairs of flag and value.
    ASSERT_TRUE(settings.Parse(7, argv, error));
    rules::BotPolicySettings loaded;
    ASSERT_TRUE(rules::BotPolicySettings::Load(settings, loaded, error));
    EXPECT_EQ(loaded.search.samples, 37);
    // The flag is in milliseconds and the loaded field in seconds, so 0.5 becomes 0.5 / 1000 =
    // 0.0005.
    EXPECT_DOUBLE_EQ(loaded.search.budgetSeconds, 0.0005);
    EXPECT_EQ(loaded.search.seed, 9u);
}

TEST(BotPolicySettings, TheUseOfASeat) {
    struct Row {
        bool isBot, humanPresent;
        SeatUse use;
    };
    // A bot seat counts as TestBot whether or not a human is present. Presence decides only for
    // the other seats: absent gives LeftSeat, present gives TimedOut.
    for (Row r : {Row{true, false, SeatUse::TestBot}, Row{true, true, SeatUse::TestBot},
                  Row{false, false, SeatUse::LeftSeat}, Row{false, true, SeatUse::TimedOut}})
        EXPECT_EQ(rules::UseOfSeat(r.isBot, r.humanPresent), r.use);
}

}  // namespace
