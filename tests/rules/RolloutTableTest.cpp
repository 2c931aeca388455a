// The playout table against the engine itself: on hands held in id order
// (where the engine's "first in hand" tie-break is the lower suit) the
// fixed policy picks the same card at every turn and the same seat takes
// every trick, whatever the trump.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Random.h"
#include "rules/HokmCore.h"
#include "rules/RolloutTable.h"
#include "rules/RoundState.h"

namespace {

// Steps both sides in lockstep: each card is chosen from the same position, then played on the
// engine and the table. The checks inside the loop are ASSERTs because after one mismatch the
// later turns would compare different positions.
TEST(RolloutTable, FixedPolicyAndTricksMatchTheEngine) {
    engine::FastRandom rng(8);
    int turnsCompared = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<int> deck(52);
        for (int i = 0; i < 52; ++i) deck[i] = i;
        for (int i = 51; i > 0; --i) std::swap(deck[i], deck[rng() % (i + 1)]);
        rules::HokmCore core(nullptr);
        // A reference, not a copy: hands, trump and plays set through it are what core's own
        // queries then answer from.
        rules::RoundState& engine = core.RoundForTests();
        rules::RolloutTable table;
        // Every fifth round has no trump: round 4 gives -1, while round 7 gives 7 % 4 = 3.
        table.trump = round % 5 == 4 ? -1 : round % 4;  // also no trump at all
        engine.SetTrump(table.trump);
        for (int seat = 0; seat < 4; ++seat) {
            std::vector<int> hand(deck.begin() + 13 * seat, deck.begin() + 13 * seat + 13);
            std::sort(hand.begin(), hand.end());
            for (int id : hand) table.hands[seat] |= rules::CardBit(id);
            engine.SetHand(seat, hand);
        }
        int leader = round % 4;
        table.turn = leader;
        engine.SetTurn(leader);
        while (!engine.RoundOver()) {
            for (int k = 0; k < 4; ++k) {
                int seat = (leader + k) % 4;
                ASSERT_EQ(core.currentTurnPlayerIndex(), seat);
                std::vector<int> legal = core.GetLegalCards(seat);
                {
                    // Compared as a set of bits, so the order in which the engine lists its legal
                    // cards does not matter.
                    rules::CardMask legalMask = 0;
                    for (int id : legal) legalMask |= rules::CardBit(id);
                    ASSERT_EQ(table.Legal(seat), legalMask);
                }
                int expected = core.ChooseBestCard(seat, legal);
                ASSERT_EQ(table.FixedPolicyCard(), expected) << "round " << round << " seat " << seat;
                ++turnsCompared;
                ASSERT_TRUE(engine.Play(seat, expected));
                table.Play(expected);
            }
            // Read before CompleteTrick, which clears the trick. The table has no such call: its
            // fourth Play already counts the trick and passes the turn to the winner.
            leader = core.GetCurrentTrickWinner();
            ASSERT_EQ(engine.CompleteTrick(), leader);
            ASSERT_EQ(table.turn, leader);
            ASSERT_EQ(table.tricks, core.roundTrickScores());
        }
        EXPECT_TRUE(table.RoundOver());
    }
    // A round lasts 7 to 13 tricks, so 28 to 52 turns; this asks for more than ten tricks on
    // average.
    EXPECT_GT(turnsCompared, 300 * 40);
}

TEST(RolloutTable, PlayOutEndsAtSevenTricksWithTheWinningTeam) {
    engine::FastRandom rng(2);
    for (int round = 0; round < 200; ++round) {
        std::vector<int> deck(52);
        for (int i = 0; i < 52; ++i) deck[i] = i;
        for (int i = 51; i > 0; --i) std::swap(deck[i], deck[rng() % (i + 1)]);
        rules::RolloutTable table;
        table.trump = round % 4;
        for (int i = 0; i < 52; ++i) table.hands[i / 13] |= rules::CardBit(deck[i]);
        int winner = table.PlayOut();
        // Must stop the test on failure, since winner indexes tricks below.
        ASSERT_TRUE(winner == 0 || winner == 1);
        EXPECT_EQ(table.tricks[winner], 7);
        EXPECT_LT(table.tricks[winner ^ 1], 7);
        int left = 0;
        for (rules::CardMask h : table.hands) left += rules::CardCount(h);
        // Each trick removes four cards: at 7-3, ten tricks leave 52 - 40 = 12. A playout that
        // stopped in mid-trick would fail here.
        EXPECT_EQ(left, 52 - 4 * (table.tricks[0] + table.tricks[1]));
    }
}

}  // namespace
