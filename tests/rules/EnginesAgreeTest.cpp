// Every engine that knows the trick rules plays the same seeded random rounds
// and must agree at every step: the server's match engine (HokmCore, driven
// through its room like a table of four humans, on the manual clock), the
// round value (RoundState), the search's playout table (RolloutTable) and the
// local-play engine (training::HokmGameCore). Compared: the legal cards of
// each turn, the winner of each trick, the trick counts and the round scores.
//
// The local engine deals and picks its hakem by its own steps, so its hand is
// the source: the server's deck is arranged to give every seat the same cards
// in the same order, with the seats turned so both hakems sit at the same
// place (server seat = local seat + offset), and its cards mapped to server
// ids (its suit order is Hearts, Diamonds, Clubs, Spades).
#include <gtest/gtest.h>

#include <memory>

#include "RecordingRoom.h"
#include "engine/Random.h"
#include "rules/DealGenerator.h"
#include "rules/RolloutTable.h"
#include "rules/RoundState.h"
#include "training/HokmGameCore.h"

using rules::RoundState;

namespace {

// Hearts 0 <-> 2 Clubs; Diamonds and Spades keep their value.
int ServerSuit(training::Suit suit) {
    static const int map[4] = {2, 1, 0, 3};
    return map[static_cast<int>(suit)];
}
int ServerId(const training::Card& c) { return 13 * ServerSuit(c.Suit) + static_cast<int>(c.Rank) - 2; }

class Table {
public:
    explicit Table(uint64_t seed) : random_(seed), local_(random_), pick_(seed) {
        for (int s = 0; s < 4; ++s) {
            players_.push_back(std::make_unique<rulestest::TestPlayer>(s));
            room_.human[s] = true;
        }
        room_.core.deckArranger = [this](std::vector<rules::HokmCard>& deck) { Arrange(deck); };
        local_.OnTrickCompleted.Subscribe([this](int w) { localWinner_ = ServerSeat(w); });
        local_.OnHandEnded.Subscribe([this](int team) { localRounds_[(team + offset_) % 2] += 1; });
    }

    // Plays one whole match; returns the tricks compared.
    int PlayMatch() {
        room_.Start();
        size_t seen = 0;
        while (!room_.finished) {
            double next = room_.loop.NextWakeClockTime(0.01);
            if (next == std::numeric_limits<double>::infinity()) {
                ADD_FAILURE() << "the match stopped waiting for nothing";
                break;
            }
            room_.clock.Set(next);
            room_.loop.RunFrame();
            while (seen < room_.events.size()) {
                rulestest::Event e = room_.events[seen++];
                Handle(e);
                if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return tricks_;
            }
        }
        return tricks_;
    }

private:
    int ServerSeat(int localSeat) const { return (localSeat + offset_) % 4; }
    int LocalSeat(int serverSeat) const { return (serverSeat - offset_ + 4) % 4; }

    void Arrange(std::vector<rules::HokmCard>& deck) {
        if (&deck == &room_.core.hakemSelectionDeck) {
            for (int i = 51; i > 0; --i) std::swap(deck[i], deck[pick_() % (i + 1)]);
            return;
        }
        local_.StartNewHand();
        trumpLocal_ = static_cast<training::Suit>(pick_() % 4);
        local_.SetTrumpSuit(trumpLocal_);
        int hakem = room_.core.hakemPlayerIndex;
        offset_ = (hakem - local_.CurrentHakemIndex() + 4) % 4;
        std::array<std::vector<int>, 4> hands;
        for (int s = 0; s < 4; ++s)
            for (const training::Card& c : local_.Players[s].Hand) hands[ServerSeat(s)].push_back(ServerId(c));
        std::vector<int> ids;
        std::array<size_t, 4> next{0, 0, 0, 0};
        for (int pos = 0; pos < 52; ++pos) {
            int seat = rules::DealSeatOfCard(hakem, pos);
            ids.push_back(hands[seat][next[seat]++]);
        }
        std::vector<rules::HokmCard> arranged;
        for (int id : ids) arranged.push_back(deck[id]);
        deck = arranged;

        round_ = RoundState();
        round_.Deal(ids, hakem);
        round_.SetTrump(ServerSuit(trumpLocal_));
        table_ = rules::RolloutTable();
        table_.trump = ServerSuit(trumpLocal_);
        table_.turn = hakem;
        for (int s = 0; s < 4; ++s)
            for (int id : round_.Hand(s)) table_.hands[s] |= rules::CardBit(id);
    }

    void Handle(const rulestest::Event& e) {
        if (e.name == "HokmSelectionStarted") {
            room_.core.SelectHokmFromPlayer(players_[int(e.args[0])].get(), ServerSuit(trumpLocal_));
        } else if (e.name == "TurnStarted") {
            Turn(int(e.args[0]), e.cards);
        } else if (e.name == "TrickFinished") {
            ASSERT_EQ(int(e.args[0]), expectedWinner_) << "trick winner, HokmCore against RoundState";
            std::array<int, 2> scores{int(e.args[2]), int(e.args[3])};
            ASSERT_EQ(scores, round_.TeamTricks()) << "trick counts, HokmCore against RoundState";
            ++tricks_;
        } else if (e.name == "RoundFinished") {
            ASSERT_TRUE(round_.RoundOver());
            ASSERT_FALSE(local_.HandInProgress()) << "the local engine's hand goes on";
            int team = int(e.args[0]);
            ASSERT_EQ(round_.TeamTricks()[team], RoundState::TricksToWinRound);
            ASSERT_EQ(localRounds_, (std::array<int, 2>{int(e.args[1]), int(e.args[2])})) << "round scores";
        }
    }

    void Turn(int seat, const std::vector<int>& engineLegal) {
        ASSERT_EQ(seat, round_.Turn());
        ASSERT_EQ(seat, table_.turn);
        ASSERT_EQ(LocalSeat(seat), local_.CurrentTurnPlayerIndex());
        RoundState engineRound = room_.core.Round();
        for (int s = 0; s < 4; ++s) ASSERT_EQ(engineRound.Hand(s), round_.Hand(s)) << "hand of seat " << s;
        ASSERT_EQ(engineRound.Trick().size(), round_.Trick().size());

        std::vector<int> legal = round_.LegalCards(seat);
        ASSERT_EQ(engineLegal, legal) << "legal cards, HokmCore against RoundState";
        std::vector<int> localLegal;
        for (const training::Card& c : local_.GetPlayableCardsForPlayer(local_.Players[LocalSeat(seat)]))
            localLegal.push_back(ServerId(c));
        ASSERT_EQ(localLegal, legal) << "legal cards, the local engine against RoundState";
        rules::CardMask mask = 0;
        for (int id : legal) mask |= rules::CardBit(id);
        ASSERT_EQ(table_.Legal(seat), mask) << "legal cards, RolloutTable against RoundState";

        int card = legal[pick_() % legal.size()];
        // The suit map is its own inverse: it also turns a server suit into the local one.
        training::Card localCard(static_cast<training::Suit>(ServerSuit(static_cast<training::Suit>(card / 13))),
                                 static_cast<training::Rank>(card % 13 + 2));
        room_.core.PlayerPlayCard(players_[seat].get(), card);
        ASSERT_TRUE(round_.Play(seat, card));
        table_.Play(card);
        localWinner_ = -1;
        ASSERT_TRUE(local_.PlayCard(LocalSeat(seat), localCard));
        if (!round_.TrickFull()) return;
        expectedWinner_ = round_.CompleteTrick();
        ASSERT_EQ(localWinner_, expectedWinner_) << "trick winner, the local engine against RoundState";
        ASSERT_EQ(table_.turn, expectedWinner_) << "trick winner, RolloutTable against RoundState";
        ASSERT_EQ(table_.tricks, round_.TeamTricks()) << "trick counts, RolloutTable against RoundState";
        std::array<int, 2> localTricks{local_.TeamTricks[offset_ % 2], local_.TeamTricks[(1 + offset_) % 2]};
        ASSERT_EQ(localTricks, round_.TeamTricks()) << "trick counts, the local engine against RoundState";
    }

    rulestest::RecordingRoom room_;
    std::vector<std::unique_ptr<rulestest::TestPlayer>> players_;
    engine::Random random_;
    training::HokmGameCore local_;
    engine::FastRandom pick_;
    RoundState round_;
    rules::RolloutTable table_;
    training::Suit trumpLocal_ = training::Suit::Hearts;
    int offset_ = 0;
    int localWinner_ = -1;
    int expectedWinner_ = -1;
    std::array<int, 2> localRounds_{0, 0};
    int tricks_ = 0;
};

}  // namespace

TEST(EnginesAgree, SeededRandomMatchesStepForStep) {
    int tricks = 0;
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        Table table(seed);
        tricks += table.PlayMatch();
        ASSERT_FALSE(HasFailure()) << "seed " << seed;
    }
    RecordProperty("tricks", tricks);
    EXPECT_GT(tricks, 100 * 3 * 7);
}
