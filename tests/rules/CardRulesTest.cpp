/*
 * Checks the card model, the legal-card and trick-winner rules, and the bot's choices by setting
 * up small positions by hand and comparing the answers. The tests build a HokmCore without a room
 * (nullptr) and write trump and hands straight into its RoundState, so no deal or timer has to run
 * first. Cards reach the table through a helper that uses the round's own Play, which moves the
 * turn along as in a match. Each position gets a new core, so nothing carries over from the one
 * before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "RecordingRoom.h"

using namespace rules;
using rulestest::RecordingRoom;

namespace {

// Rank comes first here, the reverse of CardIdOf. C(R::Ace, Spades) is 3 * 13 + 12 = 51.
int C(CardRank rank, CardSuit suit) { return CardIdOf(suit, rank); }
constexpr CardSuit Clubs = CardSuit::Clubs, Diamonds = CardSuit::Diamonds, Hearts = CardSuit::Hearts,
                   Spades = CardSuit::Spades;
using R = CardRank;

// Puts `ids` on the table, played by the seats from `firstSeat` on; each seat
// is dealt its card just before it plays it, so every play is one the rules allow.
void SetTrick(HokmCore& core, std::vector<int> ids, int firstSeat = 0) {
    RoundState& round = core.RoundForTests();
    // The turn must be set before the first Play, which has to accept the card from this seat.
    // Seats wrap: firstSeat 3 with two cards means seats 3 and 0.
    round.SetTurn(firstSeat);
    for (size_t i = 0; i < ids.size(); ++i) {
        int seat = (firstSeat + int(i)) % 4;
        round.DealCard(seat, ids[i]);
        // A refused card ends this helper, not the calling test, because ASSERT returns from the
        // function it stands in.
        ASSERT_TRUE(round.Play(seat, ids[i]));
    }
}

}  // namespace

TEST(CardModel, IdsLookupSeatsAndTeams) {
    HokmCore core(nullptr);
    ASSERT_EQ(core.allCards.size(), 52u);
    for (int i = 0; i < 52; ++i) EXPECT_EQ(core.allCards[i].id, i);
    // The ids sit on the edges of the suits, where an off-by-one would show: 12 is the last club
    // and 13 the first diamond, and 38 = 2 * 13 + 12 is the Ace of Hearts.
    struct { int id; CardSuit suit; CardRank rank; } cases[] = {
        {0, Clubs, R::Two}, {12, Clubs, R::Ace}, {13, Diamonds, R::Two},
        {38, Hearts, R::Ace}, {39, Spades, R::Two}, {51, Spades, R::Ace},
    };
    for (auto& c : cases) {
        HokmCard card = core.GetCardById(c.id);
        EXPECT_EQ(card.suit, c.suit) << c.id;
        EXPECT_EQ(card.rank, c.rank) << c.id;
    }
    // Just outside either end of the deck. The card returned has the suit and rank of the real
    // card 0, so callers can tell it apart only by its id of -1.
    for (int bad : {52, -1}) {
        HokmCard none = core.GetCardById(bad);
        EXPECT_EQ(none.id, -1);
        EXPECT_EQ(none.suit, Clubs);
        EXPECT_EQ(none.rank, R::Two);
    }
    EXPECT_EQ(HokmCore::GetNextPlayerIndex(3), 0);
    EXPECT_EQ(HokmCore::GetNextPlayerIndex(1), 2);
    EXPECT_EQ(CardName(C(R::Ace, Spades)), "A♠");
    EXPECT_EQ(CardName(C(R::Ten, Hearts)), "10♥");
}

TEST(CardModel, ShuffleKeepsEveryCardAndDiffersBetweenCalls) {
    HokmCore core(nullptr);
    std::vector<HokmCard> a, b;
    core.PrepareShuffledDeck(a);
    core.PrepareShuffledDeck(b);
    std::set<int> ids;
    for (const HokmCard& c : a) ids.insert(c.id);
    // 52 distinct ids in a deck of 52 cards means no card was lost or doubled.
    EXPECT_EQ(ids.size(), 52u);
    EXPECT_EQ(a.size(), 52u);
    bool same = std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) { return x.id == y.id; });
    EXPECT_FALSE(same);
}

// The first case asks for seat 1 with an empty table while seat 0 is on turn, so the answer
// depends on hand and trick, not on whose turn it is.
TEST(TrickRules, LegalCards) {
    struct Case {
        const char* name;
        std::vector<int> hand;
        std::vector<int> trick;
        std::vector<int> legal;
    } cases[] = {
        {"leader may play anything, trumps included",
         {C(R::Two, Hearts), C(R::Ace, Spades)}, {}, {C(R::Two, Hearts), C(R::Ace, Spades)}},
        {"must follow the lead suit",
         {C(R::Ace, Spades), C(R::Four, Hearts), C(R::King, Spades)}, {C(R::Nine, Hearts)}, {C(R::Four, Hearts)}},
        {"void in lead suit: whole hand in hand order",
         {C(R::Ace, Spades), C(R::Two, Clubs)}, {C(R::Nine, Hearts)}, {C(R::Ace, Spades), C(R::Two, Clubs)}},
    };
    for (const Case& c : cases) {
        HokmCore core(nullptr);
        core.RoundForTests().SetTrump(static_cast<int>(Spades));
        core.RoundForTests().SetHand(1, c.hand);
        SetTrick(core, c.trick);
        EXPECT_EQ(core.GetLegalCards(1), c.legal) << c.name;
    }
    HokmCore core(nullptr);
    core.RoundForTests().SetHand(1, {C(R::Ace, Spades), C(R::Two, Clubs)});
    SetTrick(core, {C(R::Nine, Hearts)});
    std::vector<int> legal = core.GetLegalCards(1);
    core.RoundForTests().SetHand(1, {C(R::Ace, Spades)});
    EXPECT_EQ(legal.size(), 2u) << "the legal list is a copy";
    // A seat number outside the table gives an empty list.
    EXPECT_TRUE(core.GetLegalCards(7).empty());
}

// Two cases have three cards on the table: the winner so far can be asked for before the trick is
// full, which the bot's choice of card relies on.
TEST(TrickRules, TrickWinner) {
    struct Case {
        const char* name;
        int hokm;
        std::vector<int> trick;  // played by seats 0,1,2,3
        int winner;
    } cases[] = {
        {"trump beats lead suit", int(Spades),
         {C(R::King, Hearts), C(R::Ace, Diamonds), C(R::Two, Spades), C(R::Ace, Hearts)}, 2},
        {"higher trump", int(Spades), {C(R::Ten, Spades), C(R::Queen, Spades), C(R::Ace, Hearts)}, 1},
        {"off-suit never beats lead", int(Clubs),
         {C(R::Nine, Diamonds), C(R::Ace, Hearts), C(R::Jack, Diamonds), C(R::Three, Hearts)}, 2},
        {"two trumps: higher rank wins whoever was first", int(Hearts),
         {C(R::Two, Clubs), C(R::King, Hearts), C(R::Three, Hearts), C(R::Ace, Clubs)}, 1},
        {"no trump chosen: lead suit rank decides", -1,
         {C(R::Five, Clubs), C(R::Ace, Spades), C(R::Six, Clubs)}, 2},
    };
    for (const Case& c : cases) {
        HokmCore core(nullptr);
        // A trump of -1 matches no suit. In the last case the Ace of Spades is then just off-suit,
        // and the Six of Clubs beats the Five that was led.
        core.RoundForTests().SetTrump(c.hokm);
        SetTrick(core, c.trick);
        EXPECT_EQ(core.GetCurrentTrickWinner(), c.winner) << c.name;
    }
}

// Seats 0 and 2 play against 1 and 3. The cases cover leading, a partner who is winning, an
// opponent who can be beaten and one who can't.
TEST(BotPolicy, LeadAndFollowChoices) {
    struct Case {
        const char* name;
        int hokm;
        std::vector<int> hand;
        std::vector<int> trick;  // played by the seats before the acting one
        int actingSeat;
        int expected;
    } cases[] = {
        {"leads lowest non-trump", int(Spades), {C(R::Two, Hearts), C(R::Nine, Clubs), C(R::Ace, Spades)}, {}, 0,
         C(R::Two, Hearts)},
        {"only trumps: lowest trump", int(Spades), {C(R::Nine, Spades), C(R::Four, Spades), C(R::Ace, Spades)}, {}, 0,
         C(R::Four, Spades)},
        {"equal ranks: first in hand order", int(Spades), {C(R::Five, Clubs), C(R::Five, Diamonds)}, {}, 0,
         C(R::Five, Clubs)},
        {"partner winning: cheapest legal even if it could overtake", int(Spades),
         {C(R::Ace, Hearts), C(R::Three, Hearts)}, {C(R::Ten, Hearts), C(R::Two, Hearts)}, 2, C(R::Three, Hearts)},
        {"opponent wins with King: the Ace takes it", int(Spades), {C(R::Ace, Hearts), C(R::Three, Hearts)},
         {C(R::King, Hearts)}, 1, C(R::Ace, Hearts)},
        {"opponent wins with King, Queen can't: the Three", int(Spades), {C(R::Queen, Hearts), C(R::Three, Hearts)},
         {C(R::King, Hearts)}, 1, C(R::Three, Hearts)},
        {"void: cheapest winning trump", int(Spades),
         {C(R::Jack, Spades), C(R::Four, Spades), C(R::Two, Diamonds)}, {C(R::King, Hearts)}, 1, C(R::Four, Spades)},
        {"void, opponent holds Ace of trumps: non-trump discard", int(Spades),
         {C(R::Jack, Spades), C(R::Four, Spades), C(R::Two, Diamonds)}, {C(R::King, Hearts), C(R::Ace, Spades)}, 1,
         C(R::Two, Diamonds)},
    };
    for (const Case& c : cases) {
        HokmCore core(nullptr);
        core.RoundForTests().SetTrump(c.hokm);
        // Counts back from the acting seat so that it is next to play. Seat 1 with two cards down
        // gives (1 - 2 + 4) % 4 = 3, so seats 3 and 0 have played; the + 4 keeps the value from
        // going negative.
        int first = (c.actingSeat - int(c.trick.size()) + 4) % 4;
        SetTrick(core, c.trick, first);
        core.RoundForTests().SetHand(c.actingSeat, c.hand);
        ASSERT_EQ(core.currentTurnPlayerIndex(), c.actingSeat) << c.name;
        // A copy, taken because choosing a card tries candidates against the trick, and the trick
        // must be the same afterwards.
        std::vector<TrickCard> before = core.currentTrick();
        EXPECT_EQ(core.ChooseBestCard(c.actingSeat, core.GetLegalCards(c.actingSeat)), c.expected) << c.name;
        // Has to stop the test on a difference, since the loop below indexes both lists by the old
        // size.
        ASSERT_EQ(core.currentTrick().size(), before.size()) << c.name << ": WouldCardWin left the trick changed";
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(core.currentTrick()[i].cardId, before[i].cardId);
    }
}

// With the Ace as 14, the spades add up to 14 + 13 = 27 against 9 + 8 + 7 = 24 for the hearts, so
// a longer suit can lose. In the second hand clubs and diamonds both make 15, and the lower suit
// number wins.
TEST(BotPolicy, TrumpChoiceBySumOfRanksTiesToLowerSuit) {
    struct Case {
        std::vector<int> hand;
        int suit;
    } cases[] = {
        {{C(R::Ace, Spades), C(R::King, Spades), C(R::Nine, Hearts), C(R::Eight, Hearts), C(R::Seven, Hearts)},
         int(Spades)},
        {{C(R::Ten, Clubs), C(R::Five, Clubs), C(R::Nine, Diamonds), C(R::Six, Diamonds), C(R::Two, Hearts)},
         int(Clubs)},
    };
    for (const Case& c : cases) {
        HokmCore core(nullptr);
        // The choice is made from the hand of the seat named here, so the index and the SetHand
        // below must agree.
        core.hakemPlayerIndex = 2;
        core.RoundForTests().SetHand(2, c.hand);
        EXPECT_EQ(core.CalculateBestSuitForHakem(), c.suit);
    }
}
