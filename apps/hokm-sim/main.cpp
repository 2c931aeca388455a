// hokm-sim: plays whole matches played by the server on a manual clock and
// prints a summary. Each team's seats are played by a policy (rules or
// search); the two policies swap seats for the second half of the matches,
// which replays the first half's deals, and the last line gives the first
// policy's share of the matches won. Seats can be humans who never act, so
// their timers and the server's plays for them show in the log. Exit status 0
// when every match ended by the rules (a team at 3 rounds).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <vector>

#include "engine/Random.h"
#include "engine/Settings.h"
#include "rules/BotPolicySettings.h"
#include "rules/ServerSeatPolicy.h"
#include "rules/SimulatedMatch.h"

namespace {

// Seconds on a clock that never goes back when the system time is changed. Its starting point is
// arbitrary, so only differences between two readings mean anything.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of this thread: a decision's own work, without the time the
// thread spent waiting for a core on a busy machine.
double ThreadCpuNow() {
    // Joins whole seconds and nanoseconds: 2 s and 500000000 ns give 2.5.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Seconds per timed decision. Both lists grow together, so the same index in each is the same
// decision.
struct DecisionTimes {
    std::vector<double> wall;
    std::vector<double> cpu;
};

// Times every search decision (wall clock and processor time), to show how
// the budget holds.
class TimedPolicy : public rules::SeatPolicy {
public:
    // Keeps a reference to inner, which must outlive this object. searches is asked again at every
    // decision, because the seats played by search change when the policies swap.
    TimedPolicy(rules::ServerSeatPolicy& inner, std::function<bool(int)> searches)
        : inner_(inner), searches_(std::move(searches)) {}

    int ChooseCard(const rules::HokmCore& core, int seat, const std::vector<int>& legal) override {
        // A single legal card leaves nothing to decide; timing it would pull the mean down. The
        // inner policy still gets the call.
        if (!searches_(seat) || legal.size() < 2) return inner_.ChooseCard(core, seat, legal);
        // The processor clock is read last before the decision and first after it, so its span
        // lies inside the wall clock's span.
        double start = Now(), cpuStart = ThreadCpuNow();
        int card = inner_.ChooseCard(core, seat, legal);
        cards.cpu.push_back(ThreadCpuNow() - cpuStart);
        cards.wall.push_back(Now() - start);
        return card;
    }
    int ChooseTrump(const rules::HokmCore& core, int hakem) override {
        if (!searches_(hakem)) return inner_.ChooseTrump(core, hakem);
        double start = Now(), cpuStart = ThreadCpuNow();
        int suit = inner_.ChooseTrump(core, hakem);
        trumps.cpu.push_back(ThreadCpuNow() - cpuStart);
        trumps.wall.push_back(Now() - start);
        return suit;
    }

    DecisionTimes cards;
    DecisionTimes trumps;

private:
    rules::ServerSeatPolicy& inner_;
    std::function<bool(int)> searches_;
};

// Takes the list by value because it sorts it, leaving the caller's order alone. Prints nothing
// for an empty list, which also keeps the divisions and the index below valid.
void PrintTimes(const char* what, const char* clock, std::vector<double> times) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    double total = 0;
    for (double t : times) total += t;
    // The nearest rank, counted from 0: 250 times give ceil(247.5) - 1 = 247, the 248th smallest.
    // A single time gives index 0.
    size_t p99 = std::min(times.size() - 1, static_cast<size_t>(std::ceil(times.size() * 0.99)) - 1);
    std::printf("%s decisions by search: %zu, %s mean %.3f ms, p99 %.3f ms, max %.3f ms, %.0f per second\n", what,
                times.size(), clock, 1000 * total / times.size(), 1000 * times[p99], 1000 * times.back(),
                total > 0 ? times.size() / total : 0.0);
}

void PrintTimes(const char* what, const DecisionTimes& times) {
    PrintTimes(what, "wall", times.wall);
    PrintTimes(what, "cpu", times.cpu);
}

// Wilson score interval at 95 %.
void Interval(double wins, double n, double& low, double& high) {
    const double z = 1.96;
    double p = wins / n;
    double denominator = 1 + z * z / n;
    double centre = (p + z * z / (2 * n)) / denominator;
    double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / denominator;
    low = std::max(0.0, centre - half);
    high = std::min(1.0, centre + half);
}

// Each item must be a single digit from 0 to 3, so 4 and 12 are refused. A repeated seat changes
// nothing. On false, seats named before the bad item are already marked, so the caller must not go
// on with the array.
bool ParseSeats(const std::vector<std::string>& items, std::array<bool, 4>& seats) {
    for (const std::string& item : items) {
        if (item.size() != 1 || item[0] < '0' || item[0] > '3') return false;
        seats[item[0] - '0'] = true;
    }
    return true;
}

// The SplitMix64 mixing steps, which spread neighbouring indexes over very different seeds. The
// same base and index always give the same seed, and different indexes under one base never
// collide. The unsigned arithmetic is meant to wrap.
uint64_t MatchSeed(uint64_t base, long long index) {
    uint64_t z = base + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(index + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

// Validates every setting before the first match and returns 2 for a bad one. All matches then
// share one policy object, and the totals are printed after the last.
int main(int argc, char** argv) {
    engine::Settings settings;
    settings.DefineInt("matches", 1, "number of matches to play");
    settings.DefineInt("seed", 0, "seed of the deals and the search (0: from the system)");
    settings.DefineBool("log", false, "print every event of each match: deals, legal lists, timers, plays");
    settings.DefineString("team0_policy", "rules", "policy of the first team's seats: rules or search");
    settings.DefineString("team1_policy", "rules", "policy of the other team's seats: rules or search");
    settings.DefineString("human_seats", "", "comma-separated seats (0..3) of humans who never act");
    settings.DefineString("search_clock", "cpu",
                          "clock of the search budget: cpu (this thread's processor time, the same on a busy "
                          "machine) or wall (as the server)");
    rules::BotPolicySettings::DefineSearch(settings);
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "hokm-sim"); status >= 0) return status;
    long long matches = settings.GetInt("matches");
    if (matches < 1) {
        std::cerr << "hokm-sim: --matches must be at least 1\n";
        return 2;
    }
    rules::BotPolicyKind policies[2];
    if (!rules::BotPolicySettings::ParseKind(settings.GetString("team0_policy"), policies[0]) ||
        !rules::BotPolicySettings::ParseKind(settings.GetString("team1_policy"), policies[1])) {
        std::cerr << "hokm-sim: --team0-policy and --team1-policy must be rules or search\n";
        return 2;
    }
    rules::SimulatedMatchOptions options;
    if (!ParseSeats(settings.GetList("human_seats"), options.silentHumans)) {
        std::cerr << "hokm-sim: --human-seats must list seats 0 to 3\n";
        return 2;
    }
    // 0 asks for a fresh seed, so it cannot itself be chosen as one.
    uint64_t seed = settings.GetInt("seed") != 0 ? static_cast<uint64_t>(settings.GetInt("seed")) : engine::NextSeed();
    engine::SetSeedSourceSeed(seed);
    std::string error;
    rules::SearchSettings search;
    if (!rules::BotPolicySettings::LoadSearch(settings, search, error)) {
        std::cerr << "hokm-sim: " << error << "\n";
        return 2;
    }
    // Without a search seed of its own the search takes one derived from the run's seed. Index -1
    // belongs to no match, so it differs from the seed of every deal.
    if (settings.GetInt("bots.search_seed") == 0) search.seed = MatchSeed(seed, -1);
    bool log = settings.GetBool("log");
    std::string clockName = settings.GetString("search_clock");
    if (clockName != "cpu" && clockName != "wall") {
        std::cerr << "hokm-sim: --search-clock must be cpu or wall\n";
        return 2;
    }

    // The seats of policy 0 are team 0's in the first half, team 1's after.
    long long half = (matches + 1) / 2;
    bool swapped = false;
    // Seats 0 and 2 are team 0, seats 1 and 3 team 1. Once swapped, seat 2 gives 0 ^ 1 = 1, the
    // second policy. The flag is captured by reference, so changing it in the loop switches the
    // policy objects below too.
    auto policyOfSeat = [&](int seat) { return policies[(seat % 2) ^ (swapped ? 1 : 0)]; };
    rules::ServerSeatPolicy serverPolicy(search, policyOfSeat, clockName == "cpu" ? ThreadCpuNow : Now);
    TimedPolicy timed(serverPolicy, [&](int seat) { return policyOfSeat(seat) == rules::BotPolicyKind::Search; });
    // A borrowed pointer to an object that lives outside the loop, so the times of all matches
    // collect in one place.
    options.seatPolicy = &timed;

    long long rounds = 0, tricks = 0, unfinished = 0, refused = 0, policy0Wins = 0;
    long long wins[2] = {0, 0};
    long long scores[3] = {0, 0, 0};  // 3-0, 3-1, 3-2
    double virtualSeconds = 0;
    double start = Now(), nextProgress = start + 5;
    for (long long m = 0; m < matches; ++m) {
        // Must come before anything that asks policyOfSeat, including the log's heading and the
        // match itself.
        swapped = m >= half;
        // The same deals in both halves: match m of the second half replays match m - half.
        engine::SetSeedSourceSeed(MatchSeed(seed, swapped ? m - half : m));
        std::function<void(const std::string&)> printer;
        if (log) {
            std::cout << "== match " << (m + 1) << ": team 0 plays " << rules::BotPolicyName(policyOfSeat(0))
                      << ", team 1 plays " << rules::BotPolicyName(policyOfSeat(1)) << "\n";
            printer = [](const std::string& line) { std::cout << line << "\n"; };
        }
        rules::SimulatedMatch match(printer, options);
        rules::SimulatedMatchResult r = match.Play();
        // Added before the check for an unfinished match, so refusals there count towards the exit
        // status too.
        refused += r.refusedPolicyCards;
        if (!r.finished) {
            ++unfinished;
            continue;
        }
        rounds += r.rounds;
        tricks += r.tricks;
        wins[r.winnerTeam]++;
        // Turns the winning team back into a policy: after the swap a win by team 1 gives 1 ^ 1 =
        // 0, a win for the first policy.
        if ((r.winnerTeam ^ (swapped ? 1 : 0)) == 0) ++policy0Wins;
        // The winner has 3 rounds, so the smaller number is the loser's and picks the slot: 3 to 1
        // adds to scores[1].
        scores[std::min(r.team0Rounds, r.team1Rounds)]++;
        virtualSeconds += r.virtualSeconds;
        // At most one line per finished match, about every 5 seconds, and on stderr so that the
        // summary on stdout stays free of it. The event log already shows progress, so none is
        // printed with it.
        if (!log && Now() >= nextProgress) {
            nextProgress += 5;
            std::fprintf(stderr, "hokm-sim: %lld of %lld matches\n", m + 1, matches);
        }
    }
    double wall = Now() - start;
    long long done = matches - unfinished;
    std::printf("matches: %lld (unfinished: %lld)\n", matches, unfinished);
    std::printf("rounds: %lld, tricks: %lld\n", rounds, tricks);
    std::printf("wins: team 0 %lld, team 1 %lld; 3-0: %lld, 3-1: %lld, 3-2: %lld\n", wins[0], wins[1], scores[0],
                scores[1], scores[2]);
    std::printf("virtual time per match: %.1f s\n", done ? virtualSeconds / done : 0.0);
    std::printf("wall time: %.3f s, matches per second: %.0f\n", wall, wall > 0 ? matches / wall : 0.0);
    if (policies[0] == rules::BotPolicyKind::Search || policies[1] == rules::BotPolicyKind::Search) {
        std::printf("search: %d samples at most, budget %.3f ms of %s time; cards refused by the rules: %lld\n",
                    search.samples, search.budgetSeconds * 1000, clockName == "cpu" ? "processor" : "wall", refused);
        PrintTimes("card", timed.cards);
        PrintTimes("trump", timed.trumps);
    }
    double low = 0, high = 0;
    Interval(static_cast<double>(policy0Wins), static_cast<double>(matches), low, high);
    std::printf("team 0 policy won %.1f %% of %lld matches (95 %% interval %.1f to %.1f %%)\n",
                100.0 * policy0Wins / matches, matches, 100 * low, 100 * high);
    // A card refused by the rules fails the run even when every match finished.
    return unfinished == 0 && refused == 0 ? 0 : 1;
}
