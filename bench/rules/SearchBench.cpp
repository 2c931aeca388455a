// Figures of the search bot: card and trump decisions at fixed sample counts
// over positions met in real matches (each decision a different position,
// taken from search-against-rules matches), and whole-round playouts.
#include <benchmark/benchmark.h>

#include "engine/Random.h"
#include "rules/SearchBot.h"
#include "rules/ServerSeatPolicy.h"
#include "rules/SimulatedMatch.h"

namespace {

// Each card entry pairs a view with the legal list given at that same moment, because the search
// needs both to repeat the decision.
struct Positions {
    std::vector<std::pair<rules::SeatView, std::vector<int>>> cards;
    std::vector<rules::SeatView> trumps;
};

// Plays search (team 0) against rules and keeps every view a search seat decided from.
class Harvest : public rules::SeatPolicy {
public:
    // Seats 0 and 2 search, seats 1 and 3 follow the rules. The positions are held by reference,
    // so they must outlive this policy.
    explicit Harvest(Positions& out) : out_(out), inner_(Settings(), [](int seat) {
        return seat % 2 == 0 ? rules::BotPolicyKind::Search : rules::BotPolicyKind::Rules;
    }) {}
    static rules::SearchSettings Settings() {
        rules::SearchSettings s;
        s.samples = 100;
        s.budgetSeconds = 0;
        return s;
    }
    int ChooseCard(const rules::HokmCore& core, int seat, const std::vector<int>& legal) override {
        // A single legal card is no decision, so it is left out. The view and a copy of the list
        // are stored before the choice is passed on.
        if (seat % 2 == 0 && legal.size() > 1) out_.cards.emplace_back(rules::SeatView::Of(core, seat), legal);
        return inner_.ChooseCard(core, seat, legal);
    }
    int ChooseTrump(const rules::HokmCore& core, int hakem) override {
        if (hakem % 2 == 0) out_.trumps.push_back(rules::SeatView::Of(core, hakem));
        return inner_.ChooseTrump(core, hakem);
    }

private:
    Positions& out_;
    rules::ServerSeatPolicy inner_;
};

const Positions& MatchPositions() {
    // Built on the first call and shared by both search benchmarks, so the 40 matches are played
    // once per process.
    static Positions positions = [] {
        Positions p;
        Harvest harvest(p);
        engine::SetSeedSourceSeed(5);
        for (int m = 0; m < 40; ++m) {
            rules::SimulatedMatchOptions options;
            options.seatPolicy = &harvest;
            rules::SimulatedMatch(nullptr, options).Play();
        }
        // Mixed, so that a short run sees early and late positions alike.
        engine::FastRandom rng(1);
        // Each step swaps slot i with one from 0 to i: of 5 positions, slot 4 trades with any of 0
        // to 4, then slot 3 with 0 to 3. The trump views keep their match order.
        for (size_t i = p.cards.size() - 1; i > 0; --i) std::swap(p.cards[i], p.cards[rng() % (i + 1)]);
        return p;
    }();
    return positions;
}

// Only the sample count differs between runs; the seed stays the same.
rules::SearchSettings Fixed(int samples) {
    rules::SearchSettings s;
    s.samples = samples;
    s.budgetSeconds = 0;
    s.seed = 3;
    return s;
}

void SearchCardDecision(benchmark::State& state) {
    // Fetched before the timed loop, so playing the matches does not count towards the figures.
    const Positions& p = MatchPositions();
    rules::SearchBot bot(Fixed(static_cast<int>(state.range(0))));
    size_t i = 0;
    for (auto _ : state) {
        // The index wraps, so a long run goes through the positions again from the first.
        const auto& [view, legal] = p.cards[i++ % p.cards.size()];
        benchmark::DoNotOptimize(bot.ChooseCard(view, legal));
    }
    state.counters["decisions/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // One bot serves the whole loop, so its playout total covers every iteration.
    state.counters["playouts/s"] = benchmark::Counter(double(bot.Stats().playouts), benchmark::Counter::kIsRate);
    state.counters["positions"] = double(p.cards.size());
}
// Each argument is a sample count, read through state.range(0).
BENCHMARK(SearchCardDecision)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void SearchTrumpDecision(benchmark::State& state) {
    const Positions& p = MatchPositions();
    rules::SearchBot bot(Fixed(static_cast<int>(state.range(0))));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bot.ChooseTrump(p.trumps[i++ % p.trumps.size()]));
    state.counters["decisions/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["playouts/s"] = benchmark::Counter(double(bot.Stats().playouts), benchmark::Counter::kIsRate);
    state.counters["positions"] = double(p.trumps.size());
}
BENCHMARK(SearchTrumpDecision)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// A whole round of the fixed policy on a fresh deal each time.
void WholeRoundPlayout(benchmark::State& state) {
    std::vector<rules::RolloutTable> deals(4096);
    engine::FastRandom rng(9);
    for (size_t d = 0; d < deals.size(); ++d) {
        int deck[52];
        for (int i = 0; i < 52; ++i) deck[i] = i;
        for (int i = 51; i > 0; --i) std::swap(deck[i], deck[rng() % (i + 1)]);
        // Shuffled places 0 to 12 go to seat 0, 13 to 25 to seat 1 and so on, each card adding its
        // bit to the hand.
        for (int i = 0; i < 52; ++i) deals[d].hands[i / 13] |= rules::CardBit(deck[i]);
        deals[d].trump = static_cast<int>(d % 4);
        // Trump changes with every deal and the leading seat every four: deal 6 has trump 2 and
        // turn 1. All 16 pairs come up equally often, 256 times in 4096 deals.
        deals[d].turn = static_cast<int>(d / 4 % 4);
    }
    size_t i = 0;
    for (auto _ : state) {
        // Played on a copy, so the stored deal is still whole when the index wraps; the copying is
        // part of the measured time.
        rules::RolloutTable t = deals[i++ % deals.size()];
        benchmark::DoNotOptimize(t.PlayOut());
    }
    state.counters["playouts/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(WholeRoundPlayout);

}  // namespace
