// Deals of the unseen cards: every card dealt once, each seat its count,
// never a suit a seat is out of; impossible constraints are refused.
#include <gtest/gtest.h>

#include "rules/DealSampler.h"

namespace {

using rules::CardMask;
using rules::SuitMask;

// The arrays are indexed by seat: need is how many cards the seat still gets, and voids is a set
// of suit bits it may not receive.
struct Case {
    const char* name;
    CardMask unseen;
    std::array<int, 4> need;
    std::array<unsigned, 4> voids;
    bool feasible;
    bool everyPlaceOpen;  // no card is forced to one seat
};

constexpr unsigned Bit(int suit) { return 1u << suit; }
const CardMask NoClubs = rules::AllCardsMask & ~SuitMask(0);

// Where hearts fit nowhere, the counts do add up (5 + 17 + 17 = 39), but seats 2 and 3 refuse
// hearts and seat 1 has 5 places for 13 of them. In the short round seat 1 takes 10 hearts and
// seat 2 takes 8 diamonds, leaving 3 hearts and 5 diamonds for seat 3.
const Case Cases[] = {
    {"three open hands", NoClubs, {0, 13, 13, 13}, {0, 0, 0, 0}, true, true},
    {"a seat that can only take diamonds", NoClubs, {0, 13, 13, 13}, {0, Bit(2) | Bit(3), 0, 0}, true, false},
    {"two seats out of hearts, one with room", NoClubs, {0, 13, 13, 13}, {0, 0, Bit(2), Bit(2)}, true, false},
    {"hearts fit nowhere", NoClubs, {0, 5, 17, 17}, {0, 0, Bit(2), Bit(2)}, false, false},
    {"a seat out of every suit left", NoClubs, {0, 13, 13, 13}, {0, Bit(1) | Bit(2) | Bit(3), 0, 0}, false, false},
    {"counts do not add up", NoClubs, {0, 13, 13, 12}, {0, 0, 0, 0}, false, false},
    {"the hakem's eight and three full hands", rules::AllCardsMask & ~CardMask(0x1F), {8, 13, 13, 13}, {0, 0, 0, 0},
     true, true},
    {"a short round with voids", SuitMask(1) | SuitMask(2), {0, 10, 8, 8}, {0, Bit(1), Bit(2), 0}, true, true},
};

TEST(DealSampler, DealsFitTheConstraintsOrAreRefused) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        rules::DealConstraints constraints{c.unseen, c.need, c.voids};
        engine::FastRandom rng(17);
        std::array<std::array<int, 52>, 4> seen{};
        for (int draw = 0; draw < 300; ++draw) {
            std::array<CardMask, 4> hands{0, 0, 0, 0};
            bool dealt = rules::DealSampler::Deal(constraints, rng, hands);
            ASSERT_EQ(dealt, c.feasible);
            // A refused deal must leave the hands at zero, and one refusal settles the row.
            if (!dealt) {
                for (CardMask h : hands) EXPECT_EQ(h, 0u);
                break;
            }
            CardMask all = 0;
            for (int seat = 0; seat < 4; ++seat) {
                EXPECT_EQ(rules::CardCount(hands[seat]), c.need[seat]);
                EXPECT_EQ(all & hands[seat], 0u) << "a card dealt twice";
                all |= hands[seat];
                for (int suit = 0; suit < 4; ++suit)
                    if (c.voids[seat] & Bit(suit)) {
                        EXPECT_EQ(hands[seat] & SuitMask(suit), 0u);
                    }
                for (int id = 0; id < 52; ++id) seen[seat][id] += (hands[seat] >> id) & 1;
            }
            // No overlap between seats, together with a union equal to the unseen cards, proves
            // that each unseen card was dealt exactly once.
            EXPECT_EQ(all, c.unseen);
        }
        if (!c.everyPlaceOpen) continue;
        // Every card goes, over the draws, to every seat that may hold it.
        int open = 0, reached = 0;
        for (int id = 0; id < 52; ++id) {
            if (!((c.unseen >> id) & 1)) continue;
            for (int seat = 0; seat < 4; ++seat) {
                // id / 13 is the card's suit, so id 30 is a heart (2). Seats that need nothing or
                // are out of that suit are not counted as open.
                if (c.need[seat] == 0 || (c.voids[seat] & Bit(id / 13))) continue;
                ++open;
                reached += seen[seat][id] > 0;
            }
        }
        // Allows for a few places missed by chance. With 39 cards and three open seats there are
        // 117 places, and 117 * 9 / 10 is 105 in whole numbers, so at least 106 must be reached.
        EXPECT_GT(reached, open * 9 / 10);
    }
}

TEST(DealSampler, TheDealsKeptAddToTheHandsGiven) {
    rules::DealConstraints c{NoClubs, {0, 13, 13, 13}, {0, 0, 0, 0}};
    engine::FastRandom rng(3);
    // Seat 0 already holds the clubs and needs nothing, so Deal has to add to the masks it is
    // given and not clear them first.
    std::array<CardMask, 4> hands{SuitMask(0), 0, 0, 0};
    ASSERT_TRUE(rules::DealSampler::Deal(c, rng, hands));
    EXPECT_EQ(hands[0], SuitMask(0));
    EXPECT_EQ(hands[0] | hands[1] | hands[2] | hands[3], rules::AllCardsMask);
}

}  // namespace
