// The playout table against the engine itself: on hands held in id order
// (where the engine's "first in hand" tie-break is the lower suit) the
// fixed policy picks the same card at every turn and the same seat takes
// every trick, whatever the trump.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Random.h"
#include "rules/HokmCore.h"
#include "rules/RolloutTable.h"

namespace {

TEST(RolloutTable, FixedPolicyAndTricksMatchTheEngine) {
    engine::FastRandom rng(8);
    int turnsCompared = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<int> deck(52);
        for (int i = 0; i < 52; ++i) deck[i] = i;
        // Swaps each place from the top down with one at or below it. The fixed generator seed
        // makes a failing round number come back on the next run.
        for (int i = 51; i > 0; --i) std::swap(deck[i], deck[rng() % (i + 1)]);
        rules::HokmCore core(nullptr);
        rules::RolloutTable table;
        // Both sides get the same trump in one assignment: round 3 plays suit 3, round 4 has none
        // (-1), round 5 plays suit 1.
        core.hokmSuit = table.trump = round % 5 == 4 ? -1 : round % 4;  // also no trump at all
        for (int seat = 0; seat < 4; ++seat) {
            core.playerHands[seat].assign(deck.begin() + 13 * seat, deck.begin() + 13 * seat + 13);
            // A slice of the shuffled deck is unsorted. Sorting once per round is enough, because
            // the erase further down keeps the remaining cards in order.
            std::sort(core.playerHands[seat].begin(), core.playerHands[seat].end());
            for (int id : core.playerHands[seat]) table.hands[seat] |= rules::CardBit(id);
        }
        int leader = round % 4;
        table.turn = leader;
        std::array<int, 2> tricks{0, 0};
        while (tricks[0] < 7 && tricks[1] < 7) {
            core.currentTrick.clear();
            for (int k = 0; k < 4; ++k) {
                int seat = (leader + k) % 4;
                core.currentTurnPlayerIndex = seat;
                std::vector<int> legal = core.GetLegalCards(seat);
                {
                    rules::CardMask legalMask = 0;
                    for (int id : legal) legalMask |= rules::CardBit(id);
                    // The engine's list is folded into a mask first, so the comparison is about
                    // which cards are legal and not about their order.
                    ASSERT_EQ(table.Legal(seat), legalMask);
                }
                int expected = core.ChooseBestCard(seat, legal);
                ASSERT_EQ(table.FixedPolicyCard(), expected) << "round " << round << " seat " << seat;
                ++turnsCompared;
                auto& hand = core.playerHands[seat];
                hand.erase(std::find(hand.begin(), hand.end(), expected));
                // The engine's trick is filled by hand here, while the table moves its own trick
                // and turn on inside Play. Both must receive the same card before the next seat is
                // compared.
                core.currentTrick.emplace_back(seat, expected);
                table.Play(expected);
            }
            // Asked while the four cards still lie in currentTrick, which is cleared only when the
            // next trick starts.
            leader = core.GetCurrentTrickWinner();
            tricks[leader % 2] += 1;
            ASSERT_EQ(table.turn, leader);
            ASSERT_EQ(table.tricks, tricks);
        }
        EXPECT_TRUE(table.RoundOver());
    }
    // Seven tricks are the least a round can take, 28 turns. The bound of 12000 asks for more than
    // 40 turns a round on average, so long rounds are covered too.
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
        ASSERT_TRUE(winner == 0 || winner == 1);
        EXPECT_EQ(table.tricks[winner], 7);
        // The play-out has to stop at the seventh trick of one team, so the other can have six at
        // most.
        EXPECT_LT(table.tricks[winner ^ 1], 7);
        int left = 0;
        for (rules::CardMask h : table.hands) left += rules::CardCount(h);
        // Four cards leave the hands with each trick: a round won 7 to 5 has used 48 and leaves 4.
        EXPECT_EQ(left, 52 - 4 * (table.tricks[0] + table.tricks[1]));
    }
}

}  // namespace
