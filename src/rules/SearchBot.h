#pragma once
// The search policy for a seat the server plays: determinized Monte Carlo.
// From the seat's own view it deals the unseen cards many times in ways that
// fit what it has seen (hand sizes, suits a seat could not follow), plays
// every candidate card out to the end of the round on each deal with the
// fixed policy at every seat, and takes the card that wins the round most
// often (ties: more tricks, then the cheaper card). The trump choice plays
// the round out with each suit as trump on deals of the 47 unseen cards.
//
// Repeatable: the generator of each decision is seeded from the bot's seed
// and the view, so a view gives the same choice whatever the hidden cards
// are. With a time budget, the number of deals a decision reaches depends on
// the machine; with samples alone it does not.
//
// Lifetime: plain object, any number may exist. Not thread-safe; one per thread.
#include <cstdint>
#include <functional>
#include <vector>

#include "rules/RolloutTable.h"
#include "rules/SeatView.h"

namespace rules {

struct SearchSettings {
    int samples = 200;            // deals per decision (at most)
    double budgetSeconds = 0.002; // time per decision; 0 = samples alone decide
    uint64_t seed = 1;
};

struct SearchStats {
    long long decisions = 0;      // decisions that ran a search
    long long samples = 0;
    long long playouts = 0;
    long long fallbacks = 0;      // views no deal fits: left to the fixed policy
};

class SearchBot {
public:
    // now: seconds from any fixed origin (a steady clock when unset).
    explicit SearchBot(SearchSettings settings, std::function<double()> now = nullptr);

    // A card of legalCards, or NoCard when the view fits no deal.
    int ChooseCard(const SeatView& view, const std::vector<int>& legalCards);
    // A suit 0..3 for the hakem who holds view.hand, or -1 when it cannot search.
    int ChooseTrump(const SeatView& view);

    const SearchSettings& Settings() const { return settings_; }
    const SearchStats& Stats() const { return stats_; }

private:
    // Candidates are scored on the same deals, which keeps their comparison fair.
    int BestOf(const std::vector<int>& candidates, const std::vector<long long>& wins,
               const std::vector<long long>& margins) const;
    bool OutOfTime(double start, int samplesDone) const;
    uint64_t SeedOf(const SeatView& view) const;

    SearchSettings settings_;
    std::function<double()> now_;
    SearchStats stats_;
};

}  // namespace rules
