/*
 * Checks the training engine's rules without a scene: card numbering, the deal, trump choice,
 * legal plays, trick winners, scoring and events. Most tests follow one path: start a hand, choose
 * trump, overwrite the dealt hands with known cards, then play through PlayCard and read the
 * engine's public state. Seats and hakem are drawn at random, so expectations are written relative
 * to the hakem, and a seat's team is its number modulo 2. The deal test instead predicts the real
 * cards by repeating the engine's random draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TrainingTestSupport.h"
#include "training/HokmGameCore.h"

using namespace training;
using trainingtest::C;
using trainingtest::Cards;
using trainingtest::HandsWhereSeatTakesAll;
using trainingtest::StartHandWith;

namespace {

// The core is built from the generator, so random must stay declared before it. The fixed seed
// makes each run draw the same hakem and decks.
class HokmGameCoreTest : public ::testing::Test {
protected:
    engine::Random random{12345};
    HokmGameCore core{random};
};

}  // namespace

// A card's number is 13 * suit + rank - 2, with Hearts as suit 0, Diamonds 1 and Spades 3, and the
// ace as rank 14. The ace of Spades is therefore 39 + 14 - 2 = 51.
TEST(CardTest, NumbersNamesAndTextForm) {
    EXPECT_EQ(HokmGameCore::CardToInt(C(Suit::Hearts, Rank::Two)), 0);
    EXPECT_EQ(HokmGameCore::CardToInt(C(Suit::Hearts, Rank::Ace)), 12);
    EXPECT_EQ(HokmGameCore::CardToInt(C(Suit::Diamonds, Rank::Two)), 13);
    EXPECT_EQ(HokmGameCore::CardToInt(C(Suit::Spades, Rank::Two)), 39);
    EXPECT_EQ(HokmGameCore::CardToInt(C(Suit::Spades, Rank::Ace)), 51);
    EXPECT_EQ(C(Suit::Hearts, Rank::Ace).ToString(), "Hearts - Ace");
    EXPECT_EQ(C(Suit::Clubs, Rank::Ten).ToString(), "Clubs - Ten");
}

TEST_F(HokmGameCoreTest, ConstructionLeavesNoHand) {
    EXPECT_TRUE(core.Players.empty());
    EXPECT_EQ(core.CurrentHakemIndex(), -1);
    EXPECT_FALSE(core.TrumpChosen());
    EXPECT_FALSE(core.WaitingForTrumpChoice());
    // With no players there is no seat 0 to look up, so the play has to be refused before any hand
    // is read.
    EXPECT_FALSE(core.PlayCard(0, C(Suit::Hearts, Rank::Two)));
}

// Replays the engine's draws on a generator with the same seed: the hakem is
// the seat of the first ace of the first deck (counting from seat 0), and the
// hand is dealt from the second deck, five cards each and then blocks of four,
// hakem first.
TEST(HokmGameCoreDealTest, HakemByFirstAceAndDealFromFreshDeck) {
    for (uint64_t seed : {1u, 2u, 3u, 99u, 2024u}) {
        engine::Random engineRandom(seed);
        engine::Random replay(seed);
        HokmGameCore core(engineRandom);
        core.StartNewHand();

        // Both the starting order (suit by suit, rank 2 up to ace) and the order of the draws must
        // match the engine's. One draw more or less would put the two generators out of step and
        // change all later cards.
        auto shuffled = [&replay] {
            std::vector<Card> deck;
            for (int s = 0; s < 4; ++s)
                for (int r = 2; r <= 14; ++r) deck.emplace_back(static_cast<Suit>(s), static_cast<Rank>(r));
            for (int i = 0; i < 52; ++i) std::swap(deck[i], deck[replay.Range(i, 52)]);
            return deck;
        };
        std::vector<Card> first = shuffled();
        int expectedHakem = 0;
        // Counts one seat per card until the ace. With the first ace at index 6 the count has gone
        // 1, 2, 3, 0, 1, 2, so seat 2 is the hakem.
        for (const Card& c : first) {
            if (c.Rank == Rank::Ace) break;
            expectedHakem = (expectedHakem + 1) % 4;
        }
        // Continues on the same generator, so it must come after the hakem's shuffle. It starts
        // from a newly ordered deck, not from the first one.
        std::vector<Card> second = shuffled();

        int h = core.CurrentHakemIndex();
        ASSERT_EQ(h, expectedHakem) << "seed " << seed;
        EXPECT_TRUE(core.Players[h].IsHakem);
        EXPECT_TRUE(core.WaitingForTrumpChoice());
        EXPECT_EQ(core.CurrentTurnPlayerIndex(), h);
        EXPECT_EQ(core.TrickLeaderIndex(), h);
        for (int i = 0; i < 4; ++i) {
            int seat = (h + i) % 4;
            ASSERT_EQ(core.Players[seat].Hand.size(), 5u);
            // One card at a time around the table: the hakem gets cards 0, 4, 8, 12 and 16, the
            // next seat 1, 5, 9, 13 and 17.
            for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(core.Players[seat].Hand[pass], second[pass * 4 + i]);
        }

        core.SetTrumpSuit(Suit::Clubs);
        for (int i = 0; i < 4; ++i) {
            int seat = (h + i) % 4;
            const std::vector<Card>& hand = core.Players[seat].Hand;
            ASSERT_EQ(hand.size(), 13u);
            // The opening deal used cards 0 to 19, and each block pass uses 16 more, hence the
            // bases 20 and 36. For i = 1 and k = 2 these are cards 26 and 42; the last seat ends
            // on card 51, which empties the deck.
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(hand[5 + k], second[20 + i * 4 + k]);  // first block pass
                EXPECT_EQ(hand[9 + k], second[36 + i * 4 + k]);  // second block pass
            }
        }
        EXPECT_TRUE(core.Deck.empty());
    }
}

TEST_F(HokmGameCoreTest, SecondTrumpChoiceIsIgnoredAndDealsOnce) {
    core.StartNewHand();
    core.SetTrumpSuit(Suit::Diamonds);
    core.ChooseTrumpSpades();
    EXPECT_EQ(core.TrumpSuit(), Suit::Diamonds);
    EXPECT_FALSE(core.WaitingForTrumpChoice());
    for (const Player& p : core.Players) EXPECT_EQ(p.Hand.size(), 13u);
    EXPECT_TRUE(core.Deck.empty());
    // Hand sizes alone would not reveal a card dealt twice; 52 different numbers show that the
    // whole deck went out exactly once.
    std::set<int> all;
    for (const Player& p : core.Players)
        for (const Card& c : p.Hand) all.insert(HokmGameCore::CardToInt(c));
    EXPECT_EQ(all.size(), 52u);
}

TEST_F(HokmGameCoreTest, TrumpBeforeAnyHandMarksChosenButDealsNothing) {
    core.SetTrumpSuit(Suit::Clubs);
    EXPECT_TRUE(core.TrumpChosen());
    EXPECT_TRUE(core.Players.empty());
    core.StartNewHand();  // clears it again
    EXPECT_FALSE(core.TrumpChosen());
    // Hearts is the value a new hand resets to, not a choice; TrumpChosen tells the two apart.
    EXPECT_EQ(core.TrumpSuit(), Suit::Hearts);
}

TEST_F(HokmGameCoreTest, NoPlayBeforeTrumpIsChosen) {
    core.StartNewHand();
    int h = core.CurrentHakemIndex();
    std::vector<Card> before = core.Players[h].Hand;
    // Uses the seat on turn and a card it holds, so the missing trump is the only reason left to
    // refuse.
    EXPECT_FALSE(core.PlayCard(h, before[0]));
    EXPECT_EQ(core.Players[h].Hand, before);
    EXPECT_TRUE(core.CurrentTrick().empty());
}

TEST_F(HokmGameCoreTest, FollowSuitRules) {
    // Seat order from the hakem: h leads a Heart.
    core.StartNewHand();
    int h = core.CurrentHakemIndex();
    core.SetTrumpSuit(Suit::Spades);
    std::vector<std::vector<Card>> hands(4);
    hands[h] = Cards("AH 2D");
    hands[(h + 1) % 4] = Cards("3H KD 4S");  // holds Hearts
    hands[(h + 2) % 4] = Cards("5D 6S");     // void in Hearts
    hands[(h + 3) % 4] = Cards("7C 8C");
    // Must follow SetTrumpSuit, which deals each seat its last eight cards; overwriting earlier
    // would leave those cards added to the fixed hands.
    for (int s = 0; s < 4; ++s) core.Players[s].Hand = hands[s];

    // The leader may play anything.
    EXPECT_EQ(core.GetPlayableCardsForPlayer(core.Players[h]), hands[h]);
    // The card is in that seat's hand, so only the turn check can refuse it.
    EXPECT_FALSE(core.PlayCard((h + 1) % 4, hands[(h + 1) % 4][0])) << "not its turn";
    EXPECT_FALSE(core.PlayCard(7, hands[h][0])) << "a seat out of range is a wrong seat";
    EXPECT_FALSE(core.PlayCard(h, C(Suit::Clubs, Rank::Ace))) << "not in hand";
    ASSERT_TRUE(core.PlayCard(h, C(Suit::Hearts, Rank::Ace)));

    int f1 = (h + 1) % 4;
    // One Heart in hand is enough to bar both the King of Diamonds and the trump.
    EXPECT_EQ(core.GetPlayableCardsForPlayer(core.Players[f1]), Cards("3H"));
    EXPECT_FALSE(core.PlayCard(f1, C(Suit::Diamonds, Rank::King)));
    EXPECT_FALSE(core.PlayCard(f1, C(Suit::Spades, Rank::Four))) << "trump is not a way out of following";
    ASSERT_TRUE(core.PlayCard(f1, C(Suit::Hearts, Rank::Three)));

    int f2 = (h + 2) % 4;  // void: anything, trump or not
    EXPECT_EQ(core.GetPlayableCardsForPlayer(core.Players[f2]), hands[f2]);
    ASSERT_TRUE(core.PlayCard(f2, C(Suit::Spades, Rank::Six)));
    ASSERT_TRUE(core.PlayCard((h + 3) % 4, C(Suit::Clubs, Rank::Seven)));
    // The trick is AH, 3H, 6S, 7C: the six of Spades beats the ace because Spades are trump.
    EXPECT_EQ(core.CurrentTurnPlayerIndex(), f2) << "the lone trump takes the trick and leads";
    EXPECT_EQ(core.TeamTricks[f2 % 2], 1);
}

TEST(TrickWinnerTest, Table) {
    struct Case {
        const char* name;
        const char* cards;  // in play order, seats 0..3
        Suit lead;
        Suit trump;
        int winner;
    };
    // Any trump beats the lead suit, rank decides within a suit, and other suits cannot win. In
    // "AH 2S KH 3S" both Spades beat the Hearts and 3S outranks 2S, so seat 3 wins.
    const Case cases[] = {
        {"highest of lead suit, third suit ignored", "5H 9H AC 7H", Suit::Hearts, Suit::Spades, 1},
        {"low trump beats ace of lead", "AH 2S KH QH", Suit::Hearts, Suit::Spades, 1},
        {"higher of two trumps", "AH 2S KH 3S", Suit::Hearts, Suit::Spades, 3},
        {"leader keeps it when nobody follows", "4D AC AH 9C", Suit::Diamonds, Suit::Spades, 0},
        {"trump led, highest trump", "2S AS KH TS", Suit::Spades, Suit::Spades, 1},
    };
    for (const Case& c : cases) {
        std::vector<TrickPlay> trick;
        std::vector<Card> cards = Cards(c.cards);
        for (int i = 0; i < 4; ++i) trick.emplace_back(i, cards[i]);
        EXPECT_EQ(HokmGameCore::DetermineTrickWinner(trick, c.lead, c.trump), c.winner) << c.name;
    }
}

TEST_F(HokmGameCoreTest, HandEndsOnSeventhTrickWithCardsLeftAndEventsInOrder) {
    core.StartNewHand();
    int h = core.CurrentHakemIndex();
    // A seat other than the hakem, so the first trick also has to pass the lead to the winner.
    int winner = (h + 1) % 4;
    core.SetTrumpSuit(Suit::Spades);
    std::vector<std::vector<Card>> hands = HandsWhereSeatTakesAll(winner);
    for (int s = 0; s < 4; ++s) core.Players[s].Hand = hands[s];

    std::vector<std::string> events;
    core.OnCardPlayed.Subscribe([&](int seat, const Card&) {
        EXPECT_EQ(core.CurrentTurnPlayerIndex(), seat) << "turn passes on after the handlers";
        events.push_back("card");
    });
    // Handlers run before the trick is cleared: all four cards and the lead suit are still
    // readable, and the turn still rests on the fourth player. The team's trick count is already
    // raised, so the last trick is recorded as "trick 7".
    core.OnTrickCompleted.Subscribe([&](int w) {
        EXPECT_EQ(w, winner);
        EXPECT_EQ(core.CurrentTrick().size(), 4u);
        EXPECT_TRUE(core.CurrentLeadSuit().has_value());
        EXPECT_EQ(core.CurrentTurnPlayerIndex(), core.CurrentTrick()[3].PlayerIndex);
        events.push_back("trick " + std::to_string(core.TeamTricks[winner % 2]));
    });
    // The point is already added and the hand already closed when this fires, so a handler may
    // rely on both.
    core.OnHandEnded.Subscribe([&](int team) {
        EXPECT_EQ(team, winner % 2);
        EXPECT_EQ(core.TeamScores[team], 1);
        EXPECT_FALSE(core.HandInProgress());
        events.push_back("hand");
    });

    int plays = 0;
    // The bound of 60 exceeds the 52 cards of a deck; it only stops a loop that would otherwise
    // never end.
    while (core.HandInProgress() && plays < 60) {
        int seat = core.CurrentTurnPlayerIndex();
        ASSERT_TRUE(core.PlayCard(seat, core.GetPlayableCardsForPlayer(core.Players[seat])[0]));
        ++plays;
    }
    // Seven tricks of four cards; each seat keeps 13 - 7 = 6.
    EXPECT_EQ(plays, 28);
    EXPECT_EQ(core.TeamTricks[winner % 2], 7);
    EXPECT_EQ(core.TeamTricks[1 - winner % 2], 0);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 3], "card");
    EXPECT_EQ(events[events.size() - 2], "trick 7");
    EXPECT_EQ(events.back(), "hand");
    for (const Player& p : core.Players) EXPECT_EQ(p.Hand.size(), 6u);
    int seat = core.CurrentTurnPlayerIndex();
    // The seat still holds cards, so the refusal comes from the hand being over.
    EXPECT_FALSE(core.PlayCard(seat, core.Players[seat].Hand[0])) << "no hand in progress";
}

TEST_F(HokmGameCoreTest, PlayedMaskFollowsPlays) {
    core.StartNewHand();
    int h = core.CurrentHakemIndex();
    core.SetTrumpSuit(Suit::Hearts);
    core.Players[h].Hand = Cards("AS 2H");
    ASSERT_TRUE(core.PlayCard(h, C(Suit::Spades, Rank::Ace)));
    std::array<int, 52> mask = core.GetPlayedMaskIntCopy();
    // The mask is indexed by CardToInt, and the ace of Spades is 51. The count below shows that no
    // other entry was set, and the one after the new hand that the mask is cleared.
    EXPECT_EQ(mask[51], 1);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 1);
    core.StartNewHand();
    mask = core.GetPlayedMaskIntCopy();
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 0);
}

TEST_F(HokmGameCoreTest, ScoresCountAcrossHandsWhileTricksRestart) {
    for (int hand = 0; hand < 3; ++hand) {
        core.StartNewHand();
        EXPECT_EQ(core.TeamTricks, (std::array<int, 2>{0, 0}));
        // Picks an odd seat whoever is hakem: hakem 3 gives seat 3, hakem 2 gives seat 3, hakem 0
        // gives seat 1. Team 1 thus wins all three hands, and the final score does not depend on
        // the draw.
        int winner = core.CurrentHakemIndex() % 2 == 1 ? core.CurrentHakemIndex() : (core.CurrentHakemIndex() + 1) % 4;
        core.SetTrumpSuit(Suit::Spades);
        std::vector<std::vector<Card>> hands = HandsWhereSeatTakesAll(winner);
        for (int s = 0; s < 4; ++s) core.Players[s].Hand = hands[s];
        while (core.HandInProgress()) {
            int seat = core.CurrentTurnPlayerIndex();
            ASSERT_TRUE(core.PlayCard(seat, core.GetPlayableCardsForPlayer(core.Players[seat]).back()));
        }
    }
    EXPECT_EQ(core.TeamScores, (std::array<int, 2>{0, 3}));
}

TEST_F(HokmGameCoreTest, HakemIsDrawnAfreshEveryHand) {
    std::set<int> hakems;
    for (int i = 0; i < 40; ++i) {
        core.StartNewHand();
        hakems.insert(core.CurrentHakemIndex());
    }
    // Two different hakems in 40 hands are enough to show that the seat is not carried over from
    // one hand to the next.
    EXPECT_GT(hakems.size(), 1u);
}

TEST_F(HokmGameCoreTest, UnsubscribedHandlerIsNotCalled) {
    int calls = 0;
    int id = core.OnHandStarted.Subscribe([&] { ++calls; });
    core.StartNewHand();
    core.OnHandStarted.Unsubscribe(id);
    core.StartNewHand();
    // A count of 1 proves both halves: the handler ran for the first hand and stayed silent for
    // the second.
    EXPECT_EQ(calls, 1);
}
