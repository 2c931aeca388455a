// The app's check of the deals: a genuine match verifies; a forged seed, a
// changed dealt or played card, a missing seed or a card dealt before its
// commitment each fail, naming the round.
#include <gtest/gtest.h>

#include <functional>

#include "protocol/DealVerifier.h"
#include "rules/DealGenerator.h"
#include "rules/DealLedger.h"

namespace {

using protocol::DealVerifier;

// What seat 0 hears of a match of two decks: the hakem selection and one round.
struct Feed {
    std::string matchId = "0b5c5d1e-8d1f-4f7e-9a41-3c2b1a0f9e8d";
    rules::DealLedger ledger;
    // Both lists are indexed by round and hold hex text, so a case can damage one round's entry
    // and leave the other round intact.
    std::vector<std::string> commitments, seeds;
    std::vector<int> shown;                    // hakem-selection cards
    int hakem = 1;
    std::vector<std::pair<int, int>> dealt;    // owner, visible id for seat 0
    std::vector<std::pair<int, int>> plays;    // seat, card
    // When false, Play sends round 1's commitment after the first dealt card instead of before it.
    bool commitBeforeDeal = true;

    // Builds a consistent match from two ledger deals: deal 0 supplies the hakem-selection cards,
    // deal 1 the played round. The tests then alter these fields, and Play sends whatever they
    // hold at that moment.
    Feed() {
        ledger.matchId = matchId;
        for (int r = 0; r < 2; ++r) {
            const rules::CommittedDeal& d = ledger.Open();
            commitments.push_back(engine::HexOf(d.commitment));
            seeds.push_back(engine::HexOf(d.seed));
        }
        // Cards are shown from the top of deck 0 up to and including the first one of rank 14, so
        // the length of shown depends on the seed.
        std::vector<int> selection = rules::DealGenerator::Deck(ledger.Rounds()[0].seed);
        for (int id : selection) {
            shown.push_back(id);
            if (rules::RankOfCard(id) == 14) break;
        }
        std::vector<int> deck = rules::DealGenerator::Deck(ledger.Rounds()[1].seed);
        for (int k = 0; k < 52; ++k) {
            int owner = rules::DealSeatOfCard(hakem, k);
            // Position k in dealt is also position k in the deck. Seat 0 sees only its own ids;
            // the other seats' cards carry -1.
            dealt.push_back({owner, owner == 0 ? deck[k] : -1});
        }
        // One card of each seat's hand, from the hakem round the table.
        for (int s = 0; s < 4; ++s) {
            // With hakem 1 the seats come in the order 1, 2, 3, 0, so plays[2] belongs to seat 3
            // and plays[3] to seat 0. The inner loop takes the first card dealt to that seat.
            int seat = (hakem + s) % 4;
            for (int k = 0; k < 52; ++k)
                if (rules::DealSeatOfCard(hakem, k) == seat) {
                    plays.push_back({seat, deck[k]});
                    break;
                }
        }
    }

    // Sends the feed in match order: Reset, then each round's commitment ahead of its cards, the
    // plays, the seeds, and the end of the match. Only commitBeforeDeal changes this order.
    void Play(DealVerifier& v) const {
        v.Reset(matchId);
        v.On(protocol::TargetDealCommitment{0, commitments[0]});
        for (size_t i = 0; i < shown.size(); ++i) v.On(protocol::TargetHakemSelectionCard{int(i % 4), shown[i]});
        v.On(protocol::TargetNewRoundStarted{hakem});
        if (commitBeforeDeal) v.On(protocol::TargetDealCommitment{1, commitments[1]});
        for (size_t k = 0; k < dealt.size(); ++k) {
            v.On(protocol::TargetCardDealt{dealt[k].first, dealt[k].second, dealt[k].first == 0});
            if (!commitBeforeDeal && k == 0) v.On(protocol::TargetDealCommitment{1, commitments[1]});
        }
        for (auto [seat, card] : plays) v.On(protocol::TargetCardPlayed{seat, card});
        // The round list stays {0, 1} even when a case has removed a seed, so the missing-seed
        // case announces two rounds with one seed.
        v.On(protocol::TargetDealSeedsRevealed{{0, 1}, seeds});
        v.On(protocol::TargetMatchFinished{});
    }
};

// Finds the first card dealt to seat 0, the only seat whose entries hold a real id to alter; -1
// means there is none.
int OwnCardIndex(const Feed& f) {
    for (size_t k = 0; k < f.dealt.size(); ++k)
        if (f.dealt[k].first == 0) return int(k);
    return -1;
}

TEST(DealVerifier, AGenuineMatchVerifies) {
    Feed feed;
    DealVerifier v;
    feed.Play(v);
    EXPECT_EQ(v.outcome, DealVerifier::Outcome::Verified);
    // gtest evaluates the streamed message only on failure, so front() is not called on the empty
    // list when the check passes.
    EXPECT_TRUE(v.problems.empty()) << v.problems.front();
}

TEST(DealVerifier, EachSingleChangeFailsAndNamesItsRound) {
    struct Case {
        const char* name;
        std::function<void(Feed&)> change;
        const char* problem;
    };
    // Each problem is only the start of the expected message, since some messages go on with
    // details of the card. The changes to seeds[1][5] and seeds[0] keep the seeds well formed, so
    // they test the commitment and not the hex parsing.
    const Case cases[] = {
        {"forged seed of the round", [](Feed& f) { f.seeds[1][5] = f.seeds[1][5] == '0' ? '1' : '0'; },
         "round 1: the revealed seed does not match its commitment"},
        {"forged seed with a matching deck for nobody", [](Feed& f) { f.seeds[0] = f.seeds[1]; },
         "round 0: the revealed seed does not match its commitment"},
        {"seed that is not hex", [](Feed& f) { f.seeds[1] = "xyz"; },
         "round 1: the revealed seed is not 64 hexadecimal digits"},
        {"changed own dealt card",
         [](Feed& f) {
             int k = OwnCardIndex(f);
             // Adding one modulo 52 gives a different id that is still in range: 51 becomes 0.
             f.dealt[k].second = (f.dealt[k].second + 1) % 52;
         },
         "round 1: dealt card "},
        {"changed played card",
         [](Feed& f) { f.plays[2].second = f.plays[3].second; }, "round 1: seat "},
        {"changed hakem-selection card", [](Feed& f) { f.shown[0] = (f.shown[0] + 13) % 52; },
         "round 0: hakem-selection card 1 was "},
        {"card dealt before the commitment", [](Feed& f) { f.commitBeforeDeal = false; },
         "round 1: a card was dealt before the deck's commitment"},
        {"missing seed", [](Feed& f) { f.seeds.pop_back(); }, "round 1: no seed was revealed"},
        {"a 53rd dealt card", [](Feed& f) { f.dealt.push_back({0, 5}); }, "round 1: more than 52 cards dealt"},
    };
    for (const Case& c : cases) {
        Feed feed;
        c.change(feed);
        DealVerifier v;
        feed.Play(v);
        EXPECT_EQ(v.outcome, DealVerifier::Outcome::Failed) << c.name;
        ASSERT_FALSE(v.problems.empty()) << c.name;
        // rfind with position 0 tries only the start of the text, so the result is 0 exactly when
        // the message begins with the expected words.
        EXPECT_EQ(v.problems.front().rfind(c.problem, 0), 0u) << c.name << ": " << v.problems.front();
    }
}

TEST(DealVerifier, AMatchWhoseSeedsNeverCameFails) {
    Feed feed;
    DealVerifier v;
    v.Reset(feed.matchId);
    v.On(protocol::TargetDealCommitment{0, feed.commitments[0]});
    v.On(protocol::TargetMatchFinished{});
    EXPECT_EQ(v.outcome, DealVerifier::Outcome::Failed);
    EXPECT_EQ(v.problems.at(0), "round 0: the seeds were not revealed");
}

TEST(DealVerifier, ALateLoaderChecksOnlyWhatItSaw) {
    // Loaded in the middle of round 1: the snapshot, then the commitments so
    // far; the rest of the round's deal arrives at positions it cannot know.
    Feed feed;
    DealVerifier v;
    v.Reset(feed.matchId);
    // The snapshot supplies the hakem here, in place of TargetNewRoundStarted.
    v.On(protocol::TargetSyncCurrentGameState{.hakemIndex = feed.hakem});
    v.On(protocol::TargetDealCommitment{0, feed.commitments[0]});
    v.On(protocol::TargetDealCommitment{1, feed.commitments[1]});
    for (size_t k = 30; k < feed.dealt.size(); ++k) {
        auto [owner, card] = feed.dealt[k];
        v.On(protocol::TargetCardDealt{owner, card, owner == 0});
    }
    for (auto [seat, card] : feed.plays) v.On(protocol::TargetCardPlayed{seat, card});
    v.On(protocol::TargetDealSeedsRevealed{{0, 1}, feed.seeds});
    // The verdict is already there once the seeds arrive, without TargetMatchFinished.
    EXPECT_EQ(v.outcome, DealVerifier::Outcome::Verified) << (v.problems.empty() ? "" : v.problems.front());
    // A commitment that changes when sent again is caught.
    v.On(protocol::TargetDealCommitment{1, feed.commitments[0]});
    // A verdict is not final: a later contradiction turns Verified into Failed.
    EXPECT_EQ(v.outcome, DealVerifier::Outcome::Failed);
}

}  // namespace
