// The load test's own parts: the latency histogram its figures come from,
// the spread of clients chosen for a share, the settings and the tokens file,
// and a bot's check of a seat the server names.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/Settings.h"
#include "loadtest/HeadlessBot.h"
#include "net/Transport.h"
#include "loadtest/LatencyHistogram.h"
#include "loadtest/LoadTestOptions.h"

namespace {

using loadtest::LatencyHistogram;

TEST(LatencyHistogram, PercentilesAreWithinOneBucketOfTheSamples) {
    LatencyHistogram h;
    // 1,000 samples of 0.05, 0.10, ... 50.00 ms.
    for (int i = 1; i <= 1000; ++i) h.Add(i * 0.05);
    EXPECT_EQ(h.Count(), 1000u);
    struct Case {
        double share, expected;
    };
    // The share picks a rank among the sorted samples: 0.5 of 1,000 is the 500th, 500 * 0.05 =
    // 25.0 ms, and 0.99 is the 990th, 49.5 ms. A share of 0 still reads the first sample, 0.05 ms.
    for (Case c : {Case{0.0, 0.05}, Case{0.5, 25.0}, Case{0.99, 49.5}, Case{1.0, 50.0}}) {
        // The tolerance is one bucket of 0.01 ms plus a little for rounding; the check after it
        // allows that error upwards only.
        EXPECT_NEAR(h.Percentile(c.share), c.expected, 0.0101) << "share " << c.share;
        EXPECT_GE(h.Percentile(c.share), c.expected - 1e-9) << "a percentile never reads below its sample";
    }
    // The samples are evenly spaced, so their mean is (0.05 + 50.00) / 2 = 25.025 ms. Mean and
    // maximum are held to far tighter bounds than the percentiles.
    EXPECT_NEAR(h.MeanMs(), 25.025, 1e-9);
    EXPECT_DOUBLE_EQ(h.MaxMs(), 50.0);
}

TEST(LatencyHistogram, EmptyNegativeAndOverflowSamples) {
    LatencyHistogram h;
    // Without samples both figures are 0 rather than the result of a division by a count of zero.
    EXPECT_EQ(h.Percentile(0.99), 0.0);
    EXPECT_EQ(h.MeanMs(), 0.0);
    h.Add(-3.0);  // a clock step backwards counts as no delay
    // The one sample lies in the first bucket and a percentile reads a bucket's upper edge, so the
    // median is 0.01 ms, not 0.
    EXPECT_EQ(h.Percentile(0.5), 0.01);
    h.Add(5000.0);  // beyond the last bucket: reported as the maximum seen
    EXPECT_DOUBLE_EQ(h.Percentile(1.0), 5000.0);
    EXPECT_DOUBLE_EQ(h.MaxMs(), 5000.0);
}

TEST(LatencyHistogram, MergeAddsAndClearEmpties) {
    LatencyHistogram a, b;
    for (int i = 0; i < 90; ++i) a.Add(1.0);
    for (int i = 0; i < 10; ++i) b.Add(100.0);
    // Merged, ranks 1 to 90 are 1 ms and ranks 91 to 100 are 100 ms: the median falls among a's
    // samples and the 95th percentile among b's. The maximum has to come across too, since a alone
    // never saw 100 ms.
    a.Merge(b);
    EXPECT_EQ(a.Count(), 100u);
    EXPECT_NEAR(a.Percentile(0.5), 1.0, 0.0101);
    EXPECT_NEAR(a.Percentile(0.95), 100.0, 0.0101);
    EXPECT_DOUBLE_EQ(a.MaxMs(), 100.0);
    a.Clear();
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Percentile(0.5), 0.0);
}

TEST(ChosenForShare, PicksTheShareSpreadEvenly) {
    struct Case {
        int clients;
        double share;
        int expected;
    };
    // A count that does not come out whole is rounded down: 8 clients at 0.3 make 2.4, so 2 are
    // chosen.
    for (Case c : {Case{100, 0.0, 0}, Case{100, 0.25, 25}, Case{10, 0.5, 5}, Case{7, 1.0, 7}, Case{8, 0.3, 2}}) {
        int chosen = 0;
        // gap is the run of clients passed over since the last pick, or since the start, so a late
        // first pick counts as bunching too.
        int longestGap = 0, gap = 0;
        for (int i = 0; i < c.clients; ++i) {
            bool pick = loadtest::ChosenForShare(i, c.share);
            chosen += pick;
            gap = pick ? 0 : gap + 1;
            longestGap = std::max(longestGap, gap);
        }
        EXPECT_EQ(chosen, c.expected) << c.clients << " at " << c.share;
        // A share of 0 picks nobody, so its gap is the whole row, and 1 / 0 has no value as an
        // int. For the others the limit is 1 / share rounded down: 4 at 0.25, 3 at 0.3.
        if (c.share > 0) {
            EXPECT_LE(longestGap, static_cast<int>(1.0 / c.share)) << "spread, not bunched";
        }
    }
}

TEST(LoadTestSettings, DefaultsReadBackAsTheOptionsDefaults) {
    // The defaults stand in two places, the defined settings and the members of LoadTestOptions;
    // comparing both catches a change made to only one of them.
    engine::Settings settings;
    loadtest::DefineLoadTestSettings(settings);
    loadtest::LoadTestOptions read = loadtest::ReadLoadTestOptions(settings);
    loadtest::LoadTestOptions defaults;
    EXPECT_EQ(read.host, defaults.host);
    EXPECT_EQ(read.port, defaults.port);
    EXPECT_EQ(read.clients, defaults.clients);
    EXPECT_DOUBLE_EQ(read.thinkSeconds, defaults.thinkSeconds);
    EXPECT_DOUBLE_EQ(read.loadSeconds, defaults.loadSeconds);
    EXPECT_DOUBLE_EQ(read.warmupSeconds, defaults.warmupSeconds);
    EXPECT_DOUBLE_EQ(read.measureShare, defaults.measureShare);
    EXPECT_EQ(read.frameRate, defaults.frameRate);
    EXPECT_EQ(read.tokensFile, "");
    EXPECT_EQ(settings.GetInt("think_ms"), 500) << "a member in seconds is a setting in ms";
}

TEST(LoadTestSettings, ValuesAreReadWithinTheirBounds) {
    struct Case {
        const char* key;
        const char* value;
        // Each reader returns a double, so whole-number members and fractions fit one table; the
        // lambdas capture nothing and so convert to plain function pointers.
        double (*member)(const loadtest::LoadTestOptions&);
        double expected;
    };
    const Case cases[] = {
        {"think_ms", "250", [](const loadtest::LoadTestOptions& o) { return o.thinkSeconds; }, 0.25},
        {"arrival_ms", "-5", [](const loadtest::LoadTestOptions& o) { return o.arrivalSeconds; }, 0.0},
        {"clients", "0", [](const loadtest::LoadTestOptions& o) { return double(o.clients); }, 1},
        {"frame_rate", "0", [](const loadtest::LoadTestOptions& o) { return double(o.frameRate); }, 0},
        {"timeout_share", "2.5", [](const loadtest::LoadTestOptions& o) { return o.timeoutShare; }, 1.0},
        {"leave_share", "-1", [](const loadtest::LoadTestOptions& o) { return o.leaveShare; }, 0.0},
        {"source_addresses", "1000", [](const loadtest::LoadTestOptions& o) { return double(o.sourceAddresses); }, 250},
        {"server_pid", "4321", [](const loadtest::LoadTestOptions& o) { return double(o.serverPid); }, 4321},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so that a value set by one does not carry into the next.
        engine::Settings settings;
        loadtest::DefineLoadTestSettings(settings);
        std::string error;
        // Set has to accept even the values out of range. The bound shows in the options read
        // back: 1000 source addresses become 250, and 0 clients become 1.
        ASSERT_TRUE(settings.Set(c.key, c.value, error)) << c.key << ": " << error;
        EXPECT_DOUBLE_EQ(c.member(loadtest::ReadLoadTestOptions(settings)), c.expected) << c.key << "=" << c.value;
    }
}

TEST(ReadTokens, OneTokenPerLineWithoutBlanksOrLineEnds) {
    // The process id in the name keeps test runs at the same time from sharing a file.
    auto path = std::filesystem::temp_directory_path() / ("hokm-tokens-" + std::to_string(::getpid()));
    {
        // The inner block closes the stream, which writes its buffer out before ReadTokens opens
        // the file.
        std::ofstream f(path);
        // One line each for a carriage return, an empty line, trailing blanks and a last line
        // without a line end.
        f << "aaa\r\n\nbbb  \nccc";
    }
    std::vector<std::string> tokens;
    std::string error;
    ASSERT_TRUE(loadtest::ReadTokens(path.string(), tokens, error)) << error;
    EXPECT_EQ(tokens, (std::vector<std::string>{"aaa", "bbb", "ccc"}));
    // With the file gone the same call has to fail and say why, not return an empty list as a
    // success.
    std::filesystem::remove(path);
    EXPECT_FALSE(loadtest::ReadTokens(path.string(), tokens, error));
    EXPECT_NE(error.find("cannot read tokens file"), std::string::npos);
}

}  // namespace

namespace {

// A match found for a seat outside the table is a server fault the bot
// reports; it must not follow (or name) a seat it cannot have.
TEST(HeadlessBotEdge, MatchFoundWithASeatOutsideTheTableIsIgnoredAndLoggedOnce) {
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    net::Transport transport;
    // Declared before the bot, whose narrate callback holds a reference to it, so it is destroyed
    // after the bot.
    std::vector<std::string> said;
    loadtest::HeadlessBotOptions options;
    options.narrate = [&said](const std::string& line) { said.push_back(line); };
    loadtest::HeadlessBot bot(loop, transport, options);
    engine::LogCapture log;
    // Seat 4 is the first one past the table's 0..3; the second call tries the other side with -1.
    protocol::TargetMatchFound call{"m-1", 4, 0, {"A", "B", "C", "D"}, {1, 1, 1, 1}};
    bot.On(call);
    call.assignedPlayerIndex = -1;
    bot.On(call);
    // The second call itself names -1, so the stage and the match id are checked as well to show
    // that neither call was followed.
    EXPECT_EQ(bot.seat, -1);
    EXPECT_NE(bot.stage, loadtest::HeadlessBot::Stage::InMatch);
    EXPECT_TRUE(bot.matchId.empty());
    // Both calls are recorded as violations, while the log line is written just for the first.
    EXPECT_EQ(bot.violations.size(), 2u);
    EXPECT_EQ(log.Count("outside 0..3"), 1) << log.Joined();
    EXPECT_TRUE(said.empty());
}

}  // namespace
