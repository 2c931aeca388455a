// The committed shuffle: the generator's output is fixed for a seed (checked
// against the published ChaCha20 vector and a deck worked out by a separate
// implementation of the documented recipe), the commitment is the documented
// hash, and the engine commits to every deck before its first card and
// reveals the seeds only as the match ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "RecordingRoom.h"
#include "engine/Random.h"
#include "rules/DealGenerator.h"
#include "rules/DealLedger.h"

namespace rulestest {
namespace {

using rules::DealGenerator;
using rules::DealLedger;
using rules::DealSeed;

// Gives the bytes 0, 1, 2 up to 31. As no two are equal, bytes read in the wrong order would
// change the results built on this seed.
DealSeed CountingSeed() {
    DealSeed seed{};
    std::iota(seed.begin(), seed.end(), uint8_t{0});
    return seed;
}

TEST(DealGenerator, StreamIsChaCha20WithTheSeedAsKeyAndAZeroNonce) {
    // RFC 7539, appendix A.1, test vector 1: all-zero key and nonce, block 0.
    uint8_t block[64];
    engine::ChaCha20Stream(DealSeed{}, 0, block, sizeof block);
    EXPECT_EQ(engine::HexOf(block, sizeof block),
              "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7"
              "da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586");
    DealGenerator generator(DealSeed{});
    // The block above starts with the bytes 76 b8 e0 ad a0 f1 3d 90; taken lowest byte first they
    // make this word. Another byte order would give other decks from the same seeds.
    EXPECT_EQ(generator.NextWord(), 0x903df1a0ade0b876ull) << "words are read little-endian";
}

// Pins the whole path from seed to deck. A change to how words are read, how they are reduced to a
// range or the order of the swaps breaks this test, and would also stop revealed seeds from giving
// the decks that were dealt.
TEST(DealGenerator, GoldenDecks) {
    // Worked out by a separate implementation of the recipe in DealGenerator.h.
    struct Case {
        DealSeed seed;
        std::vector<int> deck;
    };
    const Case cases[] = {
        {CountingSeed(), {1,  35, 10, 41, 15, 12, 0,  18, 16, 39, 28, 5,  46, 45, 13, 17, 34, 20,
                          22, 19, 24, 6,  47, 50, 43, 9,  49, 11, 26, 40, 8,  51, 21, 37, 3,  14,
                          38, 44, 4,  25, 31, 30, 27, 2,  33, 7,  23, 42, 32, 48, 29, 36}},
        {DealSeed{}, {42, 21, 29, 33, 14, 31, 46, 15, 5,  25, 49, 7,  13, 9,  12, 6,  1,  20,
                      0,  30, 16, 23, 35, 19, 43, 18, 51, 17, 41, 2,  39, 3,  8,  11, 10, 24,
                      50, 4,  44, 28, 48, 37, 40, 27, 22, 38, 36, 47, 32, 34, 26, 45}},
    };
    for (const Case& c : cases) EXPECT_EQ(DealGenerator::Deck(c.seed), c.deck);
}

// Seeds are new on each run, so this checks properties and not fixed values. Deck must depend on
// nothing but its seed, or a player could not rebuild a deck from the seed revealed later.
TEST(DealGenerator, EveryDeckIsAPermutationAndSeedsGiveDifferentDecks) {
    std::set<std::vector<int>> decks;
    for (int i = 0; i < 200; ++i) {
        DealSeed seed = engine::SecureRandom32();
        std::vector<int> deck = DealGenerator::Deck(seed);
        EXPECT_EQ(DealGenerator::Deck(seed), deck) << "the same seed deals the same deck";
        std::vector<int> sorted = deck;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> ids(52);
        std::iota(ids.begin(), ids.end(), 0);
        // Comparing the sorted deck with 0 to 51 rules out missing, doubled and out-of-range ids
        // in one step.
        ASSERT_EQ(sorted, ids);
        decks.insert(deck);
    }
    EXPECT_EQ(decks.size(), 200u);
}

TEST(DealGenerator, BelowStaysInRangeAndIsEven) {
    DealGenerator generator(CountingSeed());
    for (int bound : {1, 2, 3, 7, 52}) {
        std::vector<int> counts(bound, 0);
        // Scaled by the bound so that each value is expected 2000 times, which lets one tolerance
        // serve them all: bound 7 makes 14000 draws. The seed is fixed, so the counts are the same
        // on every run.
        const int draws = 2000 * bound;
        for (int i = 0; i < draws; ++i) {
            int v = generator.Below(bound);
            // Both range checks must stop the test, because v is the index into counts.
            ASSERT_GE(v, 0);
            ASSERT_LT(v, bound);
            ++counts[v];
        }
        for (int c : counts) EXPECT_NEAR(c, 2000, 250) << "bound " << bound;
    }
    // No value lies below 0, so this bound has an answer of its own, 0.
    EXPECT_EQ(generator.Below(0), 0);
}

// The match id and round are hashed with the seed, so a commitment holds for one round of one
// match. The round takes four bytes, highest first: 2 becomes 00 00 00 02.
TEST(DealLedger, CommitmentIsSha256OfSeedMatchIdAndBigEndianRound) {
    // Worked out separately: sha256(bytes 0..31 || id || 00 00 00 02).
    EXPECT_EQ(engine::HexOf(DealLedger::Commitment(CountingSeed(), "3f2b8c1e-0d4a-4c6e-9b7a-1f2e3d4c5b6a", 2)),
              "2e72c8e7c5311714d54e2792f962f61c5e5f8520a84f5c5b3fcac9cd2d67b94b");
    // Each of the three parts changes it.
    const std::string id = "m";
    auto c = [](const DealSeed& s, const std::string& m, int r) { return DealLedger::Commitment(s, m, r); };
    DealSeed other = CountingSeed();
    // Turns the last byte from 31 into 30, so a hash that stopped short of the seed's end would be
    // caught.
    other[31] ^= 1;
    EXPECT_NE(c(CountingSeed(), id, 1), c(other, id, 1));
    EXPECT_NE(c(CountingSeed(), id, 1), c(CountingSeed(), "n", 1));
    EXPECT_NE(c(CountingSeed(), id, 1), c(CountingSeed(), id, 2));
}

TEST(DealLedger, SeedsAreFreshAndTheReproducibleSourceRepeats) {
    DealLedger ledger;
    std::set<DealSeed> seeds;
    for (int i = 0; i < 5; ++i) {
        const rules::CommittedDeal& d = ledger.Open();
        // Round numbers start at 0 and go up by one with each Open.
        EXPECT_EQ(d.round, i);
        seeds.insert(d.seed);
    }
    EXPECT_EQ(seeds.size(), 5u);
    engine::SetSeedSourceSeed(9);
    DealSeed a = DealLedger::ReproducibleSeed();
    // Set again so that the next seed is once more the first one drawn from the source; without
    // this it would be the second.
    engine::SetSeedSourceSeed(9);
    EXPECT_EQ(DealLedger::ReproducibleSeed(), a);
}

// Replays the recorded events in order and rebuilds each deck from its seed, so every card shown
// or dealt is compared with the commitment sent before it.
TEST(DealLedger, TheEngineCommitsBeforeEachDeckAndRevealsOnlyAtTheEnd) {
    RecordingRoom room;
    // Must be set before Start, which commits to the first deck, as the id is part of the hash.
    room.core.deals.matchId = "match-under-test";
    room.Start();
    room.RunToEnd();
    ASSERT_TRUE(room.finished);
    const std::vector<rules::CommittedDeal>& deals = room.core.deals.Rounds();
    ASSERT_EQ(room.Count("DealCommitment"), static_cast<int>(deals.size()));
    ASSERT_EQ(room.Count("NewRoundStarted") + 1, static_cast<int>(deals.size())) << "hakem selection and each round";

    // The first commitment raises this to 0, the hakem selection deck; played rounds count from 1.
    // A match of three rounds therefore has four decks.
    int round = -1;
    size_t shown = 0, dealt = 0;
    int hakem = -1;
    std::vector<int> deck;
    bool seedsSeen = false;
    for (const Event& e : room.events) {
        if (e.name == "DealCommitment") {
            ++round;
            ASSERT_EQ(int(e.args[0]), round);
            // Guards the indexing of deals just below.
            ASSERT_LT(size_t(round), deals.size());
            EXPECT_EQ(deals[round].commitment, DealLedger::Commitment(deals[round].seed, "match-under-test", round));
            ASSERT_EQ(e.texts.size(), 1u);
            EXPECT_EQ(e.texts[0], engine::HexOf(deals[round].commitment)) << "sent as 64 hexadecimal digits";
            // A new deck also restarts both positions, because cards are counted from its top.
            deck = DealGenerator::Deck(deals[round].seed);
            shown = dealt = 0;
        } else if (e.name == "HakemSelectionCard") {
            ASSERT_EQ(round, 0) << "shown after its commitment";
            EXPECT_EQ(int(e.args[1]), deck[shown++]);
        } else if (e.name == "NewRoundStarted") {
            // Kept because the seat that gets a card depends on the hakem as well as on the card's
            // position in the deck.
            hakem = int(e.args[0]);
        } else if (e.name == "CardDealt") {
            ASSERT_GE(round, 1) << "dealt after its commitment";
            EXPECT_EQ(int(e.args[1]), deck[dealt]) << "the committed seed deals this card";
            EXPECT_EQ(int(e.args[0]), rules::DealSeatOfCard(hakem, int(dealt))) << "card " << dealt;
            ++dealt;
        } else if (e.name == "DealSeedsRevealed") {
            EXPECT_FALSE(seedsSeen);
            seedsSeen = true;
            // Both sizes are checked before the loop, which indexes the two lists by the number of
            // deals.
            ASSERT_EQ(e.cards.size(), deals.size()) << "one round number per deck";
            ASSERT_EQ(e.texts.size(), deals.size()) << "one seed per deck";
            for (size_t i = 0; i < deals.size(); ++i) {
                EXPECT_EQ(e.cards[i], deals[i].round);
                EXPECT_EQ(e.texts[i], engine::HexOf(deals[i].seed));
            }
        }
    }
    EXPECT_TRUE(seedsSeen);
    // Without two events, the subtraction below would wrap round to a huge unsigned index.
    ASSERT_GE(room.events.size(), 2u);
    EXPECT_EQ(room.events[room.events.size() - 2].name, "DealSeedsRevealed") << "the seeds come right before the result";
}

}  // namespace
}  // namespace rulestest
