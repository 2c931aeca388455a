// hokm-sim: plays whole matches with every seat played by the server on a
// manual clock and prints a summary. Exit status 0 when every match ended by
// the rules (a team at 3 rounds).
#include <chrono>
#include <cstdio>
#include <iostream>

#include "engine/Random.h"
#include "engine/Settings.h"
#include "rules/SimulatedMatch.h"

int main(int argc, char** argv) {
    engine::Settings settings;
    settings.DefineInt("matches", 1, "number of matches to play");
    settings.DefineInt("seed", 0, "seed of the process-wide seed source (0: from the system)");
    settings.DefineBool("log", false, "print every event of each match");
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "hokm-sim"); status >= 0) return status;
    long long matches = settings.GetInt("matches");
    if (matches < 1) {
        std::cerr << "hokm-sim: --matches must be at least 1\n";
        return 2;
    }
    if (settings.GetInt("seed") != 0) engine::SetSeedSourceSeed(static_cast<uint64_t>(settings.GetInt("seed")));
    bool log = settings.GetBool("log");

    long long rounds = 0, tricks = 0, unfinished = 0;
    long long wins[2] = {0, 0};
    long long scores[3] = {0, 0, 0};  // 3-0, 3-1, 3-2
    double virtualSeconds = 0;
    auto start = std::chrono::steady_clock::now();
    for (long long m = 0; m < matches; ++m) {
        std::function<void(const std::string&)> printer;
        if (log) {
            std::cout << "== match " << (m + 1) << "\n";
            printer = [](const std::string& line) { std::cout << line << "\n"; };
        }
        rules::SimulatedMatch match(printer);
        rules::SimulatedMatchResult r = match.Play();
        if (!r.finished) {
            ++unfinished;
            continue;
        }
        rounds += r.rounds;
        tricks += r.tricks;
        wins[r.winnerTeam]++;
        scores[std::min(r.team0Rounds, r.team1Rounds)]++;
        virtualSeconds += r.virtualSeconds;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long long done = matches - unfinished;
    std::printf("matches: %lld (unfinished: %lld)\n", matches, unfinished);
    std::printf("rounds: %lld, tricks: %lld\n", rounds, tricks);
    std::printf("wins: team 0 %lld, team 1 %lld; 3-0: %lld, 3-1: %lld, 3-2: %lld\n", wins[0], wins[1], scores[0],
                scores[1], scores[2]);
    std::printf("virtual time per match: %.1f s\n", done ? virtualSeconds / done : 0.0);
    std::printf("wall time: %.3f s, matches per second: %.0f\n", wall, wall > 0 ? matches / wall : 0.0);
    return unfinished == 0 ? 0 : 1;
}
