/*
 * Chooses a card or a trump suit by sampling: it fills the hands with random deals of the unseen
 * cards, plays each candidate out on a RolloutTable under the fixed policy, and counts the rounds
 * the seat's team wins. Within one sample every candidate faces the same deal, which makes their
 * totals comparable. ChooseCard and ChooseTrump share the sample limit, time budget, statistics
 * and BestOf. When the view is unusable or a deal fails, they count a fallback and return NoCard
 * or -1.
 */
#include "rules/SearchBot.h"

#include <algorithm>
#include <chrono>

#include "engine/Random.h"
#include "rules/DealSampler.h"

namespace rules {

namespace {

uint64_t Mix(uint64_t h, uint64_t value) {
    // splitmix64 over the running hash and the next value.
    uint64_t z = h + 0x9E3779B97F4A7C15ull + value;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Fixed-policy order of giving cards up: non-trumps by rank, then trumps.
int Power(int id, int trump) { return RankOfCard(id) + (SuitOfCard(id) == trump ? 100 : 0); }

// One card of each run of cards that do the same job: two cards of a suit in
// the seat's hand with nothing unplayed ranked between them win and lose the
// same tricks. The lowest of each run stands for it. Cheapest first.
std::vector<int> DistinctCandidates(const std::vector<int>& legal, CardMask hand, CardMask played, int trump) {
    std::vector<int> sorted = legal;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> out;
    CardMask gone = hand | played;
    for (size_t i = 0; i < sorted.size(); ++i) {
        int id = sorted[i];
        if (i > 0 && SuitOfCard(sorted[i - 1]) == SuitOfCard(id)) {
            CardMask between = (CardBit(id) - 1) & ~((CardBit(sorted[i - 1]) << 1) - 1);
            if ((between & ~gone) == 0) continue;  // same run as the previous card
        }
        out.push_back(id);
    }
    // The order matters because BestOf keeps the earlier candidate on a full tie, so equal results
    // spend the cheaper card.
    std::stable_sort(out.begin(), out.end(), [trump](int a, int b) { return Power(a, trump) < Power(b, trump); });
    return out;
}

}  // namespace

SearchBot::SearchBot(SearchSettings settings, std::function<double()> now)
    : settings_(settings), now_(now ? std::move(now) : std::function<double()>(SteadySeconds)) {
    settings_.samples = std::max(1, settings_.samples);
}

// The first deal is always allowed, which also avoids dividing by zero; a budget of 0 or less
// means no time limit. With a budget of 0.05, four deals in 0.044 predict 0.055 after a fifth, so
// the loop stops.
bool SearchBot::OutOfTime(double start, int samplesDone) const {
    if (settings_.budgetSeconds <= 0 || samplesDone == 0) return false;
    double elapsed = now_() - start;
    // Stop when one more deal, at the pace so far, would pass the budget.
    return elapsed + elapsed / samplesDone > settings_.budgetSeconds;
}

// The same view and seed setting give the same number, so the sampled deals can be repeated.
// Adding 1 turns an unset -1 into 0, and the multipliers keep packed values apart: seat 3 playing
// card 51 becomes 3 * 64 + 51 = 243.
uint64_t SearchBot::SeedOf(const SeatView& view) const {
    uint64_t h = Mix(settings_.seed, static_cast<uint64_t>(view.seat + 1));
    h = Mix(h, static_cast<uint64_t>(view.hakem + 1) * 8 + static_cast<uint64_t>(view.trump + 1));
    h = Mix(h, view.HandMask());
    for (const TrickCard& play : view.roundPlays) h = Mix(h, static_cast<uint64_t>(play.playerIndex * 64 + play.cardId));
    h = Mix(h, static_cast<uint64_t>(view.matchRounds[0] * 8 + view.matchRounds[1]));
    return h;
}

// More wins decide, then the larger trick margin: wins of 40, 42, 42 with margins of 10, 3, 5 pick
// the third candidate.
int SearchBot::BestOf(const std::vector<int>& candidates, const std::vector<long long>& wins,
                      const std::vector<long long>& margins) const {
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (wins[i] > wins[best] || (wins[i] == wins[best] && margins[i] > margins[best])) best = i;
    return candidates[best];
}

int SearchBot::ChooseCard(const SeatView& view, const std::vector<int>& legalCards) {
    if (legalCards.empty()) return NoCard;
    if (legalCards.size() == 1) return legalCards[0];
    int seat = view.seat;
    // Three is the limit because the seat on turn has yet to play. The last test keeps the
    // unsigned subtraction that starts the replay loop from wrapping.
    if (seat < 0 || seat >= SeatCount || view.trump < 0 || view.currentTrickSize < 0 || view.currentTrickSize > 3 ||
        view.currentTrickSize > static_cast<int>(view.roundPlays.size())) {
        ++stats_.fallbacks;
        return NoCard;
    }
    CardMask hand = view.HandMask();
    CardMask played = view.PlayedMask();

    RolloutTable base;
    base.trump = view.trump;
    base.tricks = view.roundTricks;
    // Replays just the open trick, so that base knows the lead suit and the card to beat; finished
    // tricks are already counted in tricks. The hands are still empty, so Play has no card to
    // remove.
    for (size_t i = view.roundPlays.size() - view.currentTrickSize; i < view.roundPlays.size(); ++i) {
        base.turn = view.roundPlays[i].playerIndex & 3;
        base.Play(view.roundPlays[i].cardId);
    }
    base.turn = seat;
    base.hands[seat] = hand;

    DealConstraints deal;
    deal.unseen = AllCardsMask & ~hand & ~played;
    deal.voids = view.VoidSuits();
    // A seat that has played five cards still needs eight; the acting seat needs none, as its hand
    // is known.
    for (int s = 0; s < SeatCount; ++s) deal.need[s] = s == seat ? 0 : 13 - view.CardsPlayedBy(s);

    std::vector<int> candidates = DistinctCandidates(legalCards, hand, played, view.trump);
    if (candidates.size() == 1) return candidates[0];
    std::vector<long long> wins(candidates.size(), 0), margins(candidates.size(), 0);
    int team = seat & 1;
    engine::FastRandom rng(SeedOf(view));
    double start = now_();
    int done = 0;
    for (; done < settings_.samples && !OutOfTime(start, done); ++done) {
        RolloutTable dealt = base;
        if (!DealSampler::Deal(deal, rng, dealt.hands)) {
            ++stats_.fallbacks;
            return NoCard;
        }
        for (size_t i = 0; i < candidates.size(); ++i) {
            RolloutTable t = dealt;
            t.Play(candidates[i]);
            wins[i] += t.PlayOut() == team;
            margins[i] += t.tricks[team] - t.tricks[team ^ 1];
        }
        stats_.playouts += static_cast<long long>(candidates.size());
    }
    ++stats_.decisions;
    stats_.samples += done;
    return BestOf(candidates, wins, margins);
}

int SearchBot::ChooseTrump(const SeatView& view) {
    int hakem = view.seat;
    CardMask hand = view.HandMask();
    if (hakem < 0 || hakem >= SeatCount || hand == 0 || CardCount(hand) > 13) {
        ++stats_.fallbacks;
        return -1;
    }
    DealConstraints deal;
    deal.unseen = AllCardsMask & ~hand;
    // With five cards in hand the hakem needs eight more and the others 13 each: 8 + 39 = 47,
    // exactly the unseen cards.
    for (int s = 0; s < SeatCount; ++s) deal.need[s] = s == hakem ? 13 - CardCount(hand) : 13;

    // Suits in the fixed rule's order of preference (rank total, then lower
    // suit), so that ties go where the fixed rule would go.
    std::vector<int> candidates{0, 1, 2, 3};
    int totals[4] = {0, 0, 0, 0};
    for (int id : view.hand)
        if (IsCardId(id)) totals[SuitOfCard(id)] += RankOfCard(id);
    // Totals of 14, 20, 20 and 5 give the order 1, 2, 0, 3, and BestOf keeps the first of equal
    // results.
    std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) { return totals[a] > totals[b]; });

    std::vector<long long> wins(4, 0), margins(4, 0);
    int team = hakem & 1;
    engine::FastRandom rng(SeedOf(view));
    double start = now_();
    int done = 0;
    for (; done < settings_.samples && !OutOfTime(start, done); ++done) {
        RolloutTable dealt;
        dealt.hands[hakem] = hand;
        if (!DealSampler::Deal(deal, rng, dealt.hands)) {
            ++stats_.fallbacks;
            return -1;
        }
        // The hakem leads the first trick, as in HokmCore's StartRoundWithCurrentHakem.
        dealt.turn = hakem;
        for (size_t i = 0; i < candidates.size(); ++i) {
            RolloutTable t = dealt;
            t.trump = candidates[i];
            wins[i] += t.PlayOut() == team;
            margins[i] += t.tricks[team] - t.tricks[team ^ 1];
        }
        stats_.playouts += 4;
    }
    ++stats_.decisions;
    stats_.samples += done;
    return BestOf(candidates, wins, margins);
}

}  // namespace rules
