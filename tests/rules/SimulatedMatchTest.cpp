// The simulator's log: every dealt card, each turn's legal list and the
// plays, and for seats of humans who never act, their timers and the
// server's trump and cards in their place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Random.h"
#include "rules/SimulatedMatch.h"

namespace {

int CountWith(const std::vector<std::string>& lines, const std::string& part) {
    int n = 0;
    for (const std::string& line : lines) n += line.find(part) != std::string::npos;
    return n;
}

TEST(SimulatedMatch, LogOfDealsLegalListsAndSilentHumans) {
    struct Case {
        std::array<bool, 4> silent;
    };
    for (Case c : {Case{{false, false, false, false}}, Case{{false, true, false, false}},
                   Case{{true, false, true, true}}}) {
        // Enough matches that every seat is hakem at least once.
        int hakemRoundsOfSilent = 0, silentTrumps = 0;
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            engine::SetSeedSourceSeed(seed);
            std::vector<std::string> lines;
            rules::SimulatedMatchOptions options;
            options.silentHumans = c.silent;
            rules::SimulatedMatch match([&lines](const std::string& l) { lines.push_back(l); }, options);
            rules::SimulatedMatchResult r = match.Play();
            ASSERT_TRUE(r.finished);
            EXPECT_EQ(CountWith(lines, " is sent "), 52 * r.rounds);
            EXPECT_EQ(CountWith(lines, " to play, legal: "), r.cardsPlayed);
            int silentPlays = 0, timerLines = 0;
            for (int seat = 0; seat < 4; ++seat) {
                std::string s = "seat " + std::to_string(seat);
                int plays = CountWith(lines, s + " plays ");
                int timers = CountWith(lines, "timer of " + s + ":");
                if (c.silent[seat]) {
                    silentPlays += plays;
                    EXPECT_GT(timers, 0);
                    // The first tick, six whole seconds and the last, each turn.
                    EXPECT_EQ(timers, 8 * plays);
                } else {
                    EXPECT_EQ(timers, 0);
                }
                timerLines += timers;
                if (c.silent[seat]) hakemRoundsOfSilent += CountWith(lines, ": hakem is " + s);
            }
            EXPECT_EQ(CountWith(lines, "(time ran out: played by the server)"), silentPlays);
            silentTrumps += CountWith(lines, "(time ran out: chosen by the server)");
            if (silentPlays == 0) {
                EXPECT_EQ(timerLines, 0);
            }
        }
        EXPECT_EQ(silentTrumps, hakemRoundsOfSilent);
        bool anySilent = c.silent[0] || c.silent[1] || c.silent[2] || c.silent[3];
        if (anySilent) {
            EXPECT_GT(hakemRoundsOfSilent, 0);
        }
    }
}

}  // namespace
