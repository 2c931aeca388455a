// What a committed deal costs per deck beside the shuffle it replaced: the
// earlier shuffle (a fresh xoshiro generator from the process seed source,
// Fisher-Yates through std::uniform_int_distribution), the committed one (a
// secure 32-byte seed, its SHA-256 commitment, the ChaCha20-expanded
// Fisher-Yates) and its two halves apart.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/Random.h"
#include "rules/DealGenerator.h"
#include "rules/DealLedger.h"
#include "rules/HokmCore.h"

namespace {

std::vector<rules::HokmCard> AllCards() { return rules::HokmCore(nullptr).allCards; }

void EarlierShuffle(benchmark::State& state) {
    const std::vector<rules::HokmCard> all = AllCards();
    std::vector<rules::HokmCard> deck;
    for (auto _ : state) {
        deck.assign(all.begin(), all.end());
        engine::FastRandom rng(engine::NextSeed());
        const int n = static_cast<int>(deck.size());
        for (int i = 0; i < n; ++i) {
            std::uniform_int_distribution<int> pick(i, n - 1);
            std::swap(deck[i], deck[pick(rng)]);
        }
        benchmark::DoNotOptimize(deck.data());
    }
    state.counters["decks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(EarlierShuffle);

// Everything the engine does per deck now, and the commitment's text for the wire.
void CommittedDeal(benchmark::State& state) {
    const std::vector<rules::HokmCard> all = AllCards();
    std::vector<rules::HokmCard> deck;
    rules::DealLedger ledger;
    ledger.matchId = "0b5c5d1e-8d1f-4f7e-9a41-3c2b1a0f9e8d";
    for (auto _ : state) {
        if (ledger.Rounds().size() > 1000) {  // a match has up to six decks: keep the ledger small
            ledger = rules::DealLedger{};
            ledger.matchId = "0b5c5d1e-8d1f-4f7e-9a41-3c2b1a0f9e8d";
        }
        const rules::CommittedDeal& d = ledger.Open();
        benchmark::DoNotOptimize(engine::HexOf(d.commitment));
        deck.assign(all.begin(), all.end());
        rules::DealGenerator::Shuffle(deck, d.seed);
        benchmark::DoNotOptimize(deck.data());
    }
    state.counters["decks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CommittedDeal);

void SecureSeedAndCommitment(benchmark::State& state) {
    const std::string matchId = "0b5c5d1e-8d1f-4f7e-9a41-3c2b1a0f9e8d";
    int round = 0;
    for (auto _ : state) {
        rules::DealSeed seed = engine::SecureRandom32();
        benchmark::DoNotOptimize(rules::DealLedger::Commitment(seed, matchId, ++round));
    }
    state.counters["decks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(SecureSeedAndCommitment);

void ExpandedShuffle(benchmark::State& state) {
    const std::vector<rules::HokmCard> all = AllCards();
    std::vector<rules::HokmCard> deck;
    rules::DealSeed seed{};
    for (auto _ : state) {
        seed[0]++;
        deck.assign(all.begin(), all.end());
        rules::DealGenerator::Shuffle(deck, seed);
        benchmark::DoNotOptimize(deck.data());
    }
    state.counters["decks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ExpandedShuffle);

}  // namespace
