// The search bot in whole matches: it plays only legal cards, decides from
// its own seat's view alone, repeats itself for a seed, keeps to its budget
// on an injected clock, and leaves every seat to the fixed policy unless a
// seat is set to search.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "rules/HokmCore.h"
#include "rules/ServerSeatPolicy.h"
#include "rules/SimulatedMatch.h"

namespace {

using rules::BotPolicyKind;
using rules::HokmCore;
using rules::SearchBot;
using rules::SearchSettings;
using rules::SeatView;

SearchSettings Small(int samples, uint64_t seed = 11) {
    SearchSettings s;
    s.samples = samples;
    s.budgetSeconds = 0;
    s.seed = seed;
    return s;
}

std::vector<std::string> PlayLogged(uint64_t deckSeed, rules::SeatPolicy* policy) {
    engine::SetSeedSourceSeed(deckSeed);
    std::vector<std::string> lines;
    rules::SimulatedMatchOptions options;
    options.seatPolicy = policy;
    rules::SimulatedMatch match([&lines](const std::string& line) { lines.push_back(line); }, options);
    rules::SimulatedMatchResult r = match.Play();
    EXPECT_TRUE(r.finished);
    return lines;
}

// Suits each seat has shown it is out of, worked out here independently.
std::array<unsigned, 4> VoidsOf(const HokmCore& core) {
    std::array<unsigned, 4> voids{0, 0, 0, 0};
    const auto& plays = core.roundPlays();
    for (size_t i = 0; i < plays.size(); ++i) {
        size_t lead = i - i % 4;
        int leadSuit = rules::SuitOfCard(plays[lead].cardId);
        if (rules::SuitOfCard(plays[i].cardId) != leadSuit) voids[plays[i].playerIndex] |= 1u << leadSuit;
    }
    return voids;
}

// Moves the other seats' cards between them by random swaps that keep every
// hand's size and never give a seat a suit it has shown it is out of.
bool RedealOthers(HokmCore& core, int seat, engine::FastRandom& rng) {
    std::array<unsigned, 4> voids = VoidsOf(core);
    std::array<std::vector<int>, 4> hands = core.playerHands();
    bool changed = false;
    for (int k = 0; k < 200; ++k) {
        int a = static_cast<int>(rng() % 4), b = static_cast<int>(rng() % 4);
        if (a == seat || b == seat || a == b || hands[a].empty() || hands[b].empty()) continue;
        int& x = hands[a][rng() % hands[a].size()];
        int& y = hands[b][rng() % hands[b].size()];
        if ((voids[b] >> rules::SuitOfCard(x) & 1) || (voids[a] >> rules::SuitOfCard(y) & 1)) continue;
        changed |= x != y;
        std::swap(x, y);
    }
    for (int s = 0; s < 4; ++s) core.RoundForTests().SetHand(s, hands[s]);
    return changed;
}

// What a bot that could see every hand would pick: the first legal card with
// which the fixed policy then wins the round on the true deal.
int SightedChoice(const HokmCore& core, int seat, const std::vector<int>& legal) {
    rules::RolloutTable base;
    base.trump = core.hokmSuit();
    base.tricks = {core.roundTrickScores()[0], core.roundTrickScores()[1]};
    for (const rules::TrickCard& play : core.currentTrick()) {
        base.turn = play.playerIndex;
        base.Play(play.cardId);
    }
    base.turn = seat;
    for (int s = 0; s < 4; ++s)
        for (int id : core.playerHands()[s]) base.hands[s] |= rules::CardBit(id);
    for (int id : legal) {
        rules::RolloutTable t = base;
        t.Play(id);
        if (t.PlayOut() == seat % 2) return id;
    }
    return legal.front();
}

// Plays for real with one search bot and, at every decision, asks a second
// bot with the same settings on a copy of the engine whose hidden cards were
// dealt again.
class HiddenDealProbe : public rules::SeatPolicy {
public:
    explicit HiddenDealProbe(SearchSettings settings) : play_(settings), shadow_(settings), rng_(5) {}

    int ChooseCard(const HokmCore& core, int seat, const std::vector<int>& legal) override {
        int card = play_.ChooseCard(SeatView::Of(core, seat), legal);
        HokmCore other = core;
        if (!RedealOthers(other, seat, rng_)) return card;
        ++redeals;
        EXPECT_EQ(shadow_.ChooseCard(SeatView::Of(other, seat), other.GetLegalCards(seat)), card);
        if (legal.size() > 1 && SightedChoice(core, seat, legal) != SightedChoice(other, seat, legal))
            ++sightedChanges;
        return card;
    }

    int ChooseTrump(const HokmCore& core, int hakem) override {
        int suit = play_.ChooseTrump(SeatView::Of(core, hakem));
        // The next seat's five cards and the undealt deck, mixed and dealt again.
        HokmCore other = core;
        int next = (hakem + 1) % 4;
        std::vector<rules::HokmCard> hidden = other.dealDeck;
        for (int id : other.playerHands()[next]) hidden.push_back(other.allCards[id]);
        for (size_t i = hidden.size() - 1; i > 0; --i) std::swap(hidden[i], hidden[rng_() % (i + 1)]);
        std::vector<int> nextHand;
        for (size_t i = 0; i < 5; ++i) nextHand.push_back(hidden[i].id);
        other.RoundForTests().SetHand(next, nextHand);
        other.dealDeck.assign(hidden.begin() + 5, hidden.end());
        ++trumpRedeals;
        EXPECT_EQ(shadow_.ChooseTrump(SeatView::Of(other, hakem)), suit);
        return suit;
    }

    int redeals = 0;
    int trumpRedeals = 0;
    int sightedChanges = 0;

private:
    SearchBot play_;
    SearchBot shadow_;
    engine::FastRandom rng_;
};

TEST(SearchBot, SameViewSameChoiceWhateverTheHiddenCards) {
    HiddenDealProbe probe(Small(8));
    for (uint64_t seed = 1; seed <= 6; ++seed) PlayLogged(seed, &probe);
    EXPECT_GT(probe.redeals, 300);
    EXPECT_GT(probe.trumpRedeals, 15);
    // The new deals matter: a bot that saw them would often choose otherwise.
    EXPECT_GT(probe.sightedChanges, 20);
}

TEST(SearchBot, OnlyLegalCardsOverTwoThousandMatches) {
    rules::ServerSeatPolicy policy(Small(1), [](int) { return BotPolicyKind::Search; });
    int refused = 0, unfinished = 0;
    engine::SetSeedSourceSeed(2024);
    for (int m = 0; m < 2000; ++m) {
        rules::SimulatedMatchOptions options;
        options.seatPolicy = &policy;
        rules::SimulatedMatch match(nullptr, options);
        rules::SimulatedMatchResult r = match.Play();
        refused += r.refusedPolicyCards;
        unfinished += !r.finished;
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(unfinished, 0);
    EXPECT_EQ(policy.Stats().fallbacks, 0);
    EXPECT_GT(policy.Stats().decisions, 2000 * 40);  // the searches really ran
}

// A policy that offers a card the seat does not hold: the refusal is counted
// and the fixed policy plays the turn, so the match still ends.
class OffersForeignCard : public rules::SeatPolicy {
public:
    int ChooseCard(const HokmCore& core, int seat, const std::vector<int>&) override {
        for (int other = 0; other < 4; ++other)
            if (other != seat && !core.playerHands()[other].empty()) {
                ++offers;
                return core.playerHands()[other].front();
            }
        return rules::NoCard;
    }
    int offers = 0;
    int ChooseTrump(const HokmCore&, int) override { return 7; }  // not a suit: the fixed rule chooses
};

TEST(SearchBot, ARefusedChoiceIsCountedAndTheFixedPolicyPlays) {
    OffersForeignCard bad;
    engine::SetSeedSourceSeed(3);
    rules::SimulatedMatchOptions options;
    options.seatPolicy = &bad;
    rules::SimulatedMatch match(nullptr, options);
    rules::SimulatedMatchResult r = match.Play();
    EXPECT_TRUE(r.finished);
    EXPECT_GT(bad.offers, 100);
    EXPECT_EQ(r.refusedPolicyCards, bad.offers);
}

TEST(SearchBot, RepeatableForASeedAndChangedByAnother) {
    auto playAll = [](uint64_t searchSeed) {
        rules::ServerSeatPolicy policy(Small(6, searchSeed), [](int seat) {
            return seat % 2 == 0 ? BotPolicyKind::Search : BotPolicyKind::Rules;
        });
        std::vector<std::string> all;
        for (uint64_t deck = 40; deck < 43; ++deck) {
            std::vector<std::string> lines = PlayLogged(deck, &policy);
            all.insert(all.end(), lines.begin(), lines.end());
        }
        return all;
    };
    std::vector<std::string> first = playAll(99);
    EXPECT_EQ(playAll(99), first);
    EXPECT_NE(playAll(100), first);
}

TEST(SearchBot, RulesSeatsPlayExactlyAsWithoutAPolicy) {
    rules::ServerSeatPolicy rulesEverywhere(Small(4), [](int) { return BotPolicyKind::Rules; });
    for (uint64_t deck = 1; deck <= 3; ++deck) EXPECT_EQ(PlayLogged(deck, &rulesEverywhere), PlayLogged(deck, nullptr));
}

TEST(SearchBot, SearchSeatsPlayDifferentlyFromTheFixedPolicy) {
    rules::ServerSeatPolicy searchEverywhere(Small(8), [](int) { return BotPolicyKind::Search; });
    EXPECT_NE(PlayLogged(1, &searchEverywhere), PlayLogged(1, nullptr));
}

// A clock that moves a fixed step each time it is read.
struct SteppingClock {
    double step;
    double now = 0;
    double operator()() {
        double t = now;
        now += step;
        return t;
    }
};

TEST(SearchBot, TheBudgetStopsSamplingBeforeOneMoreDealWouldPassIt) {
    struct Case {
        double step, budget;
        int samples;
        long long expected;
    };
    const double ms = 1.0 / 1024;  // exact in binary
    const Case cases[] = {
        {ms, 4 * ms, 1000, 4},      // after 4 deals, a fifth would end at 5 steps
        {ms, 4.5 * ms, 1000, 4},
        {ms, 0, 7, 7},              // no budget: the sample count decides
        {ms, 1000 * ms, 5, 5},      // budget never reached
        {10 * ms, 4 * ms, 1000, 1}, // always at least one deal
    };
    SeatView view;
    view.seat = 0;
    view.hakem = 0;
    view.trump = 3;
    view.hand = {0, 3, 7, 12, 14, 20, 25, 27, 30, 40, 45, 50, 51};
    for (const Case& c : cases) {
        SearchSettings s = Small(c.samples);
        s.budgetSeconds = c.budget;
        SearchBot bot(s, SteppingClock{c.step});
        int card = bot.ChooseCard(view, view.hand);
        EXPECT_NE(std::find(view.hand.begin(), view.hand.end(), card), view.hand.end());
        EXPECT_EQ(bot.Stats().samples, c.expected) << "step " << c.step << " budget " << c.budget;
        SearchBot trumpBot(s, SteppingClock{c.step});
        SeatView hakem = view;
        hakem.trump = -1;
        hakem.hand = {0, 3, 27, 40, 51};
        int suit = trumpBot.ChooseTrump(hakem);
        EXPECT_GE(suit, 0);
        EXPECT_LE(suit, 3);
        EXPECT_EQ(trumpBot.Stats().samples, c.expected);
    }
}

TEST(SearchBot, EqualCardsOfARunAreOneCandidateAndTheLowestIsPlayed) {
    // Leading with 9, 10, J of clubs and nothing else of value: the three are
    // one candidate, so whatever the search thinks, a 10 or J never leads.
    SeatView view;
    view.seat = 1;
    view.hakem = 1;
    view.trump = 3;
    view.hand = {9, 8, 7};  // J, 10, 9 of clubs
    SearchBot bot(Small(20));
    EXPECT_EQ(bot.ChooseCard(view, view.hand), 7);
    EXPECT_EQ(bot.Stats().decisions, 0);  // nothing to compare
}

TEST(SearchBot, AViewNoDealFitsIsLeftToTheFixedPolicy) {
    SeatView lead;
    lead.seat = 2;
    lead.hakem = 2;
    lead.trump = 1;
    lead.hand = {0, 5, 14, 30, 44};
    SeatView noTrump = lead;
    noTrump.trump = -1;
    SeatView wrongCounts = lead;  // five cards in hand, yet nobody has played
    // Seat 3 failed to follow each of the four suits and still holds nine cards.
    SeatView outOfEverything = lead;
    outOfEverything.hand = {0, 1, 2, 3, 13, 14, 15, 26, 27};
    outOfEverything.roundPlays = {{0, 12}, {1, 11}, {2, 10}, {3, 25}, {0, 24}, {1, 23}, {2, 22}, {3, 38},
                                  {0, 37}, {1, 36}, {2, 35}, {3, 51}, {0, 50}, {1, 49}, {2, 48}, {3, 9}};
    struct Case {
        const char* name;
        SeatView view;
    };
    for (const Case& c : {Case{"no trump yet", noTrump}, Case{"hand sizes do not add up", wrongCounts},
                          Case{"a seat out of every suit", outOfEverything}}) {
        SearchBot bot(Small(10));
        EXPECT_EQ(bot.ChooseCard(c.view, c.view.hand), rules::NoCard) << c.name;
        EXPECT_EQ(bot.Stats().fallbacks, 1) << c.name;
    }
    // The same view where seat 3 followed the last three leads deals and decides.
    outOfEverything.roundPlays[7].cardId = 21;
    outOfEverything.roundPlays[11].cardId = 34;
    outOfEverything.roundPlays[15].cardId = 47;
    SearchBot bot(Small(10));
    EXPECT_NE(bot.ChooseCard(outOfEverything, outOfEverything.hand), rules::NoCard);
    EXPECT_EQ(bot.Stats().fallbacks, 0);
}

}  // namespace
