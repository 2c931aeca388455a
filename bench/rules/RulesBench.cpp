// Figures of the rules engine: whole matches with every seat played by the
// server on the manual clock, and single bot decisions.
#include <benchmark/benchmark.h>

#include "engine/Random.h"
#include "rules/SimulatedMatch.h"

namespace {

void WholeMatches(benchmark::State& state) {
    engine::SetSeedSourceSeed(1);
    long long decisions = 0;
    for (auto _ : state) {
        rules::SimulatedMatch match;
        rules::SimulatedMatchResult r = match.Play();
        decisions += r.botDecisions;
        benchmark::DoNotOptimize(r);
    }
    state.counters["matches/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["decisions/match"] = double(decisions) / double(state.iterations());
}
BENCHMARK(WholeMatches)->Unit(benchmark::kMicrosecond);

// A card choice for a following seat: the legal list, the winner of the
// trick so far and a trial of every legal card.
void BotCardDecision(benchmark::State& state) {
    rules::HokmCore core(nullptr);
    rules::RoundState& round = core.RoundForTests();
    round.SetTrump(3);
    round.SetTurn(0);
    for (rules::TrickCard play : {rules::TrickCard(0, 33), rules::TrickCard(1, 36)}) {
        round.DealCard(play.playerIndex, play.cardId);
        round.Play(play.playerIndex, play.cardId);
    }
    round.SetHand(2, {26, 30, 35, 38, 40, 45, 2, 5, 9, 14, 18, 21, 24});  // seat 2 on turn
    for (auto _ : state) {
        std::vector<int> legal = core.GetLegalCards(2);
        benchmark::DoNotOptimize(core.ChooseBestCard(2, legal));
    }
    state.counters["decisions/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BotCardDecision);

void TrumpDecision(benchmark::State& state) {
    rules::HokmCore core(nullptr);
    core.hakemPlayerIndex = 1;
    core.RoundForTests().SetHand(1, {51, 50, 34, 33, 32});
    for (auto _ : state) benchmark::DoNotOptimize(core.CalculateBestSuitForHakem());
    state.counters["decisions/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(TrumpDecision);

}  // namespace

BENCHMARK_MAIN();
