// The round as a value: the deal order from a given deck, the refusals of a
// play, the scoring of a trick, copies that step on their own, and the
// engine's round read back as a value.
#include <gtest/gtest.h>

#include "RecordingRoom.h"
#include "engine/Random.h"
#include "rules/RoundState.h"

using rules::RoundState;

namespace {

std::vector<int> IdOrderDeck() {
    std::vector<int> deck(52);
    for (int i = 0; i < 52; ++i) deck[i] = i;
    return deck;
}

}  // namespace

TEST(RoundState, DealGivesFiveFiveFiveFiveThenBlocksOfFourFromTheHakem) {
    for (int hakem = 0; hakem < 4; ++hakem) {
        RoundState round;
        round.Deal(IdOrderDeck(), hakem);
        EXPECT_EQ(round.Turn(), hakem);
        std::vector<int> hakemHand = {0, 1, 2, 3, 4, 20, 21, 22, 23, 36, 37, 38, 39};
        EXPECT_EQ(round.Hand(hakem), hakemHand);
        std::vector<int> lastSeat = {15, 16, 17, 18, 19, 32, 33, 34, 35, 48, 49, 50, 51};
        EXPECT_EQ(round.Hand((hakem + 3) % 4), lastSeat);
        for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(round.Hand(seat).size(), 13u);
    }
}

TEST(RoundState, PlayRefusesWhatTheRulesRefuseAndChangesNothing) {
    RoundState round;
    round.Deal(IdOrderDeck(), 0);  // ids 0-4, 20-23, 36-39 to seat 0, 5-9, 24-27, 40-43 to seat 1
    round.SetTrump(3);
    ASSERT_TRUE(round.Play(0, 0));  // Two of Clubs led
    struct Case { const char* what; int seat; int card; };
    const Case refused[] = {
        {"not on turn", 2, 10},
        {"not in hand", 1, 0},
        {"off suit while holding the lead", 1, 24},
        {"no seat", 7, 5},
    };
    for (const Case& c : refused) {
        RoundState before = round;
        EXPECT_FALSE(round.Play(c.seat, c.card)) << c.what;
        EXPECT_EQ(round.Hand(1), before.Hand(1)) << c.what;
        EXPECT_EQ(round.Trick().size(), 1u) << c.what;
        EXPECT_EQ(round.Turn(), 1) << c.what;
    }
    EXPECT_EQ(round.LegalCards(1), (std::vector<int>{5, 6, 7, 8, 9}));
}

TEST(RoundState, TrickStaysUntilCompletedThenTheWinnerLeads) {
    RoundState round;
    round.Deal(IdOrderDeck(), 0);
    round.SetTrump(2);
    ASSERT_TRUE(round.Play(0, 0));      // Two of Clubs
    ASSERT_TRUE(round.Play(1, 9));       // Jack of Clubs
    ASSERT_TRUE(round.Play(2, 10));      // Queen of Clubs
    ASSERT_TRUE(round.Play(3, 15));      // void in clubs: Four of Diamonds
    EXPECT_TRUE(round.TrickFull());
    EXPECT_EQ(round.TrickWinner(), 2);
    EXPECT_FALSE(round.Play(3, 16));     // the table is full until the trick is scored
    EXPECT_EQ(round.CompleteTrick(), 2);
    EXPECT_EQ(round.TeamTricks(), (std::array<int, 2>{1, 0}));
    EXPECT_EQ(round.Turn(), 2);
    EXPECT_TRUE(round.Trick().empty());
    EXPECT_EQ(round.CompleteTrick(), -1);
}

TEST(RoundState, ACopyStepsWithoutTouchingTheOriginal) {
    RoundState round;
    round.Deal(IdOrderDeck(), 1);
    round.SetTrump(0);
    RoundState copy = round;
    ASSERT_TRUE(copy.Play(1, copy.LegalCards(1).front()));
    EXPECT_EQ(round.Hand(1).size(), 13u);
    EXPECT_TRUE(round.Trick().empty());
    EXPECT_EQ(copy.Hand(1).size(), 12u);
}

// The engine scores a full trick before it clears the table: in between the
// count is taken, the cards are still down and no card is accepted.
TEST(RoundState, AScoredTrickStaysOnTheTableUntilCompleted) {
    RoundState round;
    round.Deal(IdOrderDeck(), 0);
    round.SetTrump(2);
    for (int card : {0, 9, 10, 15}) ASSERT_TRUE(round.Play(round.Turn(), card));  // seat 2's Queen of Clubs wins
    EXPECT_EQ(round.ScoreTrick(), 2);
    EXPECT_EQ(round.TeamTricks(), (std::array<int, 2>{1, 0}));
    EXPECT_EQ(round.ScoreTrick(), -1) << "a trick is counted once";
    EXPECT_TRUE(round.TrickFull());
    EXPECT_EQ(round.Turn(), 3);
    EXPECT_FALSE(round.Play(3, 16));
    EXPECT_EQ(round.CompleteTrick(), 2);
    EXPECT_EQ(round.TeamTricks(), (std::array<int, 2>{1, 0})) << "completing a scored trick does not count it again";
    EXPECT_EQ(round.Turn(), 2);
    EXPECT_TRUE(round.Trick().empty());
}

// The trick that wins the round leaves nobody to lead: the turn stays with
// the trick's last seat, as the engine reports it until the next round.
TEST(RoundState, AfterTheWinningTrickTheTurnStaysWithItsLastSeat) {
    RoundState round;
    round.Deal(IdOrderDeck(), 0);
    round.SetTrump(2);
    round.SetTeamTricks(6, 3);
    for (int card : {0, 9, 10, 15}) ASSERT_TRUE(round.Play(round.Turn(), card));
    EXPECT_EQ(round.CompleteTrick(), 2);
    EXPECT_TRUE(round.RoundOver());
    EXPECT_EQ(round.Turn(), 3);
}

// Whether a card would take the trick is the answer of playing it and asking
// who wins, for every other card against random tricks and trumps.
TEST(RoundState, WouldTakeTrickIsPlayingTheCardAndAskingTheWinner) {
    engine::FastRandom rng(4);
    for (int k = 0; k < 400; ++k) {
        std::vector<int> deck = IdOrderDeck();
        for (int i = 51; i > 0; --i) std::swap(deck[i], deck[rng() % (i + 1)]);
        int trump = static_cast<int>(rng() % 5) - 1;  // also no trump yet
        int down = static_cast<int>(rng() % 4);
        std::vector<rules::TrickCard> trick;
        for (int i = 0; i < down; ++i) trick.emplace_back(i, deck[i]);
        for (int c = down; c < 52; ++c) {
            std::vector<rules::TrickCard> played = trick;
            played.emplace_back(down, deck[c]);
            bool wins = RoundState::TrickWinnerOf(played, trump) == down;
            ASSERT_EQ(RoundState::WouldTakeTrick(trick, deck[c], trump), wins)
                << "card " << deck[c] << " onto " << down << " cards, trump " << trump;
        }
    }
    EXPECT_EQ(RoundState::WinningPlayOf({}, 3).playerIndex, -1);
    EXPECT_EQ(RoundState::WinningPlayOf({{2, 40}, {3, 51}, {0, 12}}, 0).cardId, 12);  // the trump Ace of Clubs
}

// The engine deals its round card by card on its clock; once play starts the
// round holds what the deal step makes of the same deck, and a copy of it
// steps without touching the engine.
TEST(RoundState, TheEnginesTimedDealIsTheDealStepOfItsDeck) {
    rulestest::RecordingRoom room;
    rules::HokmCore& core = room.core;
    std::vector<int> dealt;
    core.deckArranger = [&](std::vector<rules::HokmCard>& deck) {
        rulestest::DeckStartingWith({51, 13})(deck);  // the Ace of Spades: seat 0 is the hakem
        if (&deck != &core.dealDeck) return;
        for (const rules::HokmCard& card : deck) dealt.push_back(card.id);
    };
    room.Start();
    ASSERT_TRUE(room.RunUntil([&] { return core.phase() == rules::HokmGamePhase::Playing; }));
    ASSERT_EQ(dealt.size(), 52u);
    RoundState expected;
    expected.Deal(dealt, core.hakemPlayerIndex);
    const RoundState& round = core.Round();
    for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(round.Hand(seat), expected.Hand(seat)) << "seat " << seat;
    EXPECT_EQ(round.Turn(), 0);
    EXPECT_EQ(round.Trump(), core.hokmSuit());
    EXPECT_GE(round.Trump(), 0);

    RoundState copy = core.Round();
    ASSERT_TRUE(copy.Play(0, copy.LegalCards(0).front()));
    EXPECT_EQ(copy.Hand(0).size(), 12u);
    EXPECT_EQ(core.playerHands()[0].size(), 13u);
    EXPECT_TRUE(core.currentTrick().empty());
    EXPECT_EQ(core.currentTurnPlayerIndex(), 0);
}
