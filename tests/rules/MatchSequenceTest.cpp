/*
 * Runs whole matches in a recording room on a hand-driven clock and checks the order, timing and
 * contents of the events sent. Tests that need a known hakem put an ace near the top of the deck,
 * run until the phase they want, then act for human seats and read the recorded events. Bots and
 * timeouts move the match along between those steps, so how long a test runs the room decides what
 * it sees. The later tests play seeded matches to the end and check rules that must hold whatever
 * the cards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "RecordingRoom.h"
#include "engine/Random.h"

using namespace rules;
using rulestest::DeckStartingWith;
using rulestest::Event;
using rulestest::RecordingRoom;
using rulestest::TestPlayer;

namespace {

// Ids run from Two to Ace within a suit and clubs come first, so Five is 5 - 2 = 3. The Ace of
// Spades is 3 * 13 + 12 = 51.
constexpr int FiveOfClubs = 3;
constexpr int AceOfClubs = 12;
constexpr int AceOfSpades = 51;

// The pointers lead into room.events, so the room must outlive them. Events recorded later are not
// added to a list already returned, which is why tests call this again after running on.
std::vector<const Event*> All(const RecordingRoom& room, const std::string& name) {
    std::vector<const Event*> out;
    for (const Event& e : room.events)
        if (e.name == name) out.push_back(&e);
    return out;
}

// Runs until play starts: hakem selection, deals and the trump choice.
void RunToPlay(RecordingRoom& room) {
    // The limit keeps a stalled match from hanging the test: 100000 steps of 0.01 s are 1000
    // seconds of match time. Reaching it reports nothing here, so the callers' own checks have to
    // notice.
    for (int i = 0; i < 100000 && room.core.phase() != HokmGamePhase::Playing; ++i) room.Run(0.01);
}

}  // namespace

// Seat 0 is shown the Five and seat 1 the Ace, so seat 1 becomes hakem and no third card is
// needed.
TEST(MatchSequence, FirstHakemIsTheSeatShownTheFirstAce) {
    RecordingRoom room;
    room.core.deckArranger = DeckStartingWith({FiveOfClubs, AceOfClubs});
    room.Start();
    ASSERT_EQ(room.Count("GameStarted"), 1);
    auto shown = All(room, "HakemSelectionCard");
    ASSERT_EQ(shown.size(), 1u);
    // The values are seat, card id, suit and rank.
    EXPECT_EQ(shown[0]->args, (std::vector<double>{0, FiveOfClubs, 0, 5}));
    room.Run(0.75);
    shown = All(room, "HakemSelectionCard");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1]->args[0], 1);
    EXPECT_EQ(shown[1]->args[1], AceOfClubs);
    room.Run(3.0);
    const Event* selected = room.First("HakemSelected");
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->args[0], 1);
    // The hakem is named 0.7 s after the ace appears, and the selection display goes 1.8 s after
    // that. The tolerance leaves room for events falling on frames.
    EXPECT_NEAR(selected->time - shown[1]->time, 0.7, 0.02);
    const Event* hide = room.First("HideHakemSelectionUI");
    ASSERT_NE(hide, nullptr);
    EXPECT_NEAR(hide->time - selected->time, 1.8, 0.02);
    EXPECT_EQ(room.core.hakemPlayerIndex, 1);
}

TEST(MatchSequence, AnAceFirstMakesSeatZeroHakemAfterOneCard) {
    RecordingRoom room;
    room.core.deckArranger = DeckStartingWith({AceOfSpades});
    room.Start();
    // Long enough for a second card to have been shown, since the test above sees one within 0.75
    // s; a count of one means the selection really stopped.
    room.Run(1.0);
    EXPECT_EQ(room.Count("HakemSelectionCard"), 1);
    EXPECT_EQ(room.core.hakemPlayerIndex, 0);
}

TEST(MatchSequence, DealsAndTrumpChoiceOfABotHakem) {
    RecordingRoom room;
    room.core.deckArranger = DeckStartingWith({AceOfSpades});  // seat 0 is hakem
    room.Start();
    // Stops while the trump is still open, as the hand sizes below hold only in this phase.
    ASSERT_TRUE(room.RunUntil([&] { return room.core.phase() == HokmGamePhase::WaitingForHokm; }));
    // Only the hakem and the next seat hold cards while the trump is chosen.
    EXPECT_EQ(room.core.playerHands()[0].size(), 5u);
    EXPECT_EQ(room.core.playerHands()[1].size(), 5u);
    EXPECT_TRUE(room.core.playerHands()[2].empty());
    EXPECT_TRUE(room.core.playerHands()[3].empty());
    RunToPlay(room);
    const Event* opened = room.First("HokmSelectionStarted");
    const Event* chosen = room.First("HokmSelected");
    ASSERT_TRUE(opened && chosen);
    EXPECT_EQ(opened->args, (std::vector<double>{0, 6}));
    // A bot hakem takes about one second to choose, well short of the six a silent human is given.
    EXPECT_NEAR(chosen->time - opened->time, 1.0, 0.02);
    for (const auto& hand : room.core.playerHands()) EXPECT_EQ(hand.size(), 13u);
    EXPECT_EQ(room.core.currentTurnPlayerIndex(), 0);
    const Event* turn = room.First("TurnStarted");
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->args[0], 0);
    // Deal order: 5 to the hakem, 5 to the next seat, 5, 5, then fours round from the hakem.
    auto dealt = All(room, "CardDealt");
    ASSERT_EQ(dealt.size(), 52u);
    std::vector<int> owners;
    for (auto* e : dealt) owners.push_back(int(e->args[0]));
    std::vector<int> expected;
    // Each insert adds five copies of the seat number. That makes 20 cards, and the two passes of
    // fours add 32, for 52 in all.
    for (int s : {0, 1, 2, 3}) expected.insert(expected.end(), 5, s);
    for (int pass = 0; pass < 2; ++pass)
        for (int s : {0, 1, 2, 3}) expected.insert(expected.end(), 4, s);
    EXPECT_EQ(owners, expected);
    EXPECT_NEAR(dealt[1]->time - dealt[0]->time, 0.18, 0.011);
}

TEST(MatchSequence, HumanHakemChoiceAndWhatIsIgnored) {
    RecordingRoom room;
    // Seat 1 is human too, so its choice below is refused because it isn't the hakem and not
    // because it is a bot.
    room.human = {true, true, false, false};
    room.core.deckArranger = DeckStartingWith({AceOfSpades});
    room.Start();
    TestPlayer hakem(0), other(1);
    room.core.SelectHokmFromPlayer(&hakem, 2);  // too early: still selecting the hakem
    EXPECT_EQ(room.Count("HokmSelected"), 0);
    ASSERT_TRUE(room.RunUntil([&] { return room.core.phase() == HokmGamePhase::WaitingForHokm; }));
    room.core.SelectHokmFromPlayer(&other, 2);   // not the hakem
    // Suits run from 0 to 3, so 4 is the first number past the end.
    room.core.SelectHokmFromPlayer(&hakem, 4);   // no such suit
    room.core.SelectHokmFromPlayer(nullptr, 1);  // no player
    EXPECT_EQ(room.Count("HokmSelected"), 0);
    room.core.SelectHokmFromPlayer(&hakem, 2);
    // The first valid choice stands. A second one must neither change the trump nor send another
    // event, which the checks after the deal confirm.
    room.core.SelectHokmFromPlayer(&hakem, 3);  // already fixed
    ASSERT_EQ(room.Count("HokmSelected"), 1);
    EXPECT_EQ(room.First("HokmSelected")->args[0], 2);
    RunToPlay(room);
    EXPECT_EQ(room.core.hokmSuit(), 2);
    EXPECT_EQ(room.Count("HokmSelected"), 1);
}

// No choice is ever sent for seat 0, so the server has to make it when the time runs out.
TEST(MatchSequence, ASilentHumanHakemIsChosenForAfterAboutSixSeconds) {
    RecordingRoom room;
    room.human = {true, false, false, false};
    room.core.deckArranger = DeckStartingWith({AceOfSpades});
    room.Start();
    RunToPlay(room);
    const Event* opened = room.First("HokmSelectionStarted");
    const Event* chosen = room.First("HokmSelected");
    ASSERT_TRUE(opened && chosen);
    EXPECT_NEAR(chosen->time - opened->time, 6.0, 0.03);
    // The server's choice is the best suit of the hakem's first five cards.
    HokmCore judge(nullptr);
    // The judge is a separate core without a room. It needs the same hakem index, because the suit
    // is worked out from that seat's hand.
    judge.hakemPlayerIndex = 0;
    // Rebuilds the hand the hakem held when choosing. The size test stops at five cards, since
    // seat 0 is dealt eight more afterwards and those must not count.
    for (const Event& e : room.events)
        if (e.name == "CardDealt" && e.args[0] == 0 && judge.playerHands()[0].size() < 5)
            judge.RoundForTests().DealCard(0, int(e.args[1]));
    EXPECT_EQ(room.core.hokmSuit(), judge.CalculateBestSuitForHakem());
}

// The silent human hakem's full six seconds count from the frame the choice
// opened, whatever the frame length: the frame before it (spent on the deal)
// is never taken off the hakem's time.
TEST(MatchSequence, AHumanHakemGetsTheWholeSixSecondsAtAnyFrameLength) {
    for (double step : {0.01, 0.1, 0.33, 0.0}) {  // 0: from wake-up to wake-up, as hokm-sim runs
        SCOPED_TRACE("frame step " + std::to_string(step));
        RecordingRoom room;
        room.human = {true, false, false, false};
        room.core.deckArranger = DeckStartingWith({AceOfSpades});
        room.Start();
        // Passing the step as both the time to run and the frame length makes each Run a single
        // frame.
        if (step > 0) {
            for (int i = 0; i < 100000 && room.core.phase() != HokmGamePhase::Playing; ++i) room.Run(step, step);
        } else {
            for (int i = 0; i < 100000 && room.core.phase() != HokmGamePhase::Playing; ++i) {
                // Jumps the clock straight to the next moment something is due, so frame lengths
                // vary with what the match is waiting for.
                room.clock.Set(room.loop.NextWakeClockTime(1.0 / 60));
                room.loop.RunFrame();
            }
        }
        const Event* opened = room.First("HokmSelectionStarted");
        const Event* chosen = room.First("HokmSelected");
        ASSERT_TRUE(opened && chosen);
        double waited = chosen->time - opened->time;
        // The wait may not be short, apart from rounding, but may run over by up to one frame.
        // With steps of 0.33 the first frame past six seconds is 19 * 0.33 = 6.27, within the
        // limit of 6.33.
        EXPECT_GE(waited, 6.0 - 1e-6);
        EXPECT_LE(waited, 6.0 + std::max(step, 1.0 / 60) + 1e-6);
    }
}

TEST(MatchSequence, HumanTurnTicksSixtyOneTimesThenTheServerPlays) {
    RecordingRoom room;
    room.human = {true, false, false, false};
    room.core.deckArranger = DeckStartingWith({AceOfSpades});
    room.Start();
    RunToPlay(room);
    const Event* turn = room.Last("TurnStarted");
    ASSERT_EQ(turn->args[0], 0);
    // The leader may play any card, so the turn lists the full hand of 13 as legal.
    ASSERT_EQ(turn->cards.size(), 13u);
    EXPECT_EQ(turn->args[1], 6.0);
    // Covers the timeout at about 6.1 s but ends before the next bot plays, at about 6.9 s. A
    // bot's turn sends no ticks, or the count below would be higher.
    room.Run(6.5);
    auto ticks = All(room, "TurnTimer");
    ASSERT_EQ(ticks.size(), 61u);
    EXPECT_EQ(ticks[0]->time, turn->time) << "first tick goes out with the turn start";
    // Ticks are 0.1 s apart and the first already shows 5.9. The 60th would be 5.9 - 59 * 0.1 = 0
    // exactly, but rounding leaves a little above 0, so a 61st tick is needed to show 0.
    EXPECT_NEAR(ticks[0]->args[1], 5.9, 1e-5);
    EXPECT_GT(ticks[59]->args[1], 0);
    EXPECT_EQ(ticks[60]->args[1], 0);
    EXPECT_EQ(ticks[60]->args[2], 6.0);
    const Event* played = room.First("CardPlayed");
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->args[0], 0);
    // The last tick goes out about 6.0 s into the turn and the server's card follows one interval
    // later.
    EXPECT_NEAR(played->time - turn->time, 6.1, 0.03);
    // Next seat is a bot: it plays 0.8 s after its turn starts.
    room.Run(1.0);
    auto plays = All(room, "CardPlayed");
    ASSERT_GE(plays.size(), 2u);
    EXPECT_NEAR(plays[1]->time - played->time, 0.8, 0.02);
}

TEST(MatchSequence, CardsOutOfTurnIllegalOrNotHeldChangeNothing) {
    RecordingRoom room;
    // With four humans nobody plays unasked, so any CardPlayed event must come from the calls
    // below or from a timeout.
    room.human = {true, true, true, true};
    room.core.deckArranger = DeckStartingWith({AceOfSpades});
    room.Start();
    RunToPlay(room);
    TestPlayer seat0(0), seat1(1);
    room.Run(1.0);
    int ticksBefore = room.Count("TurnTimer");
    // Seat 1 really holds this card, so the turn is the reason to refuse it. The next call turns
    // that round: right seat, card from another hand.
    room.core.PlayerPlayCard(&seat1, room.core.playerHands()[1][0]);  // not on turn
    room.core.PlayerPlayCard(&seat0, room.core.playerHands()[1][0]);  // not in hand
    room.core.PlayerPlayCard(&seat0, 77);                           // no such card
    room.core.PlayerPlayCard(nullptr, room.core.playerHands()[0][0]);
    EXPECT_EQ(room.Count("CardPlayed"), 0);
    EXPECT_EQ(room.core.playerHands()[0].size(), 13u);
    // With the second already run this makes 1.5 s, still inside the six seconds, so no timeout
    // can play a card. A refused card must not stop the timer of the seat on turn.
    room.Run(0.5);
    EXPECT_GT(room.Count("TurnTimer"), ticksBefore) << "the timer keeps counting";

    int lead = room.core.playerHands()[0][0];
    room.core.PlayerPlayCard(&seat0, lead);
    ASSERT_EQ(room.Count("CardPlayed"), 1);
    // Seat 1 must follow suit when it can.
    std::vector<int> legal = room.core.GetLegalCards(1);
    for (int id : room.core.playerHands()[1]) {
        // A card is illegal here only if seat 1 also holds the suit that was led. If it doesn't,
        // its whole hand is legal and there is nothing to try.
        if (std::find(legal.begin(), legal.end(), id) == legal.end()) {
            room.core.PlayerPlayCard(&seat1, id);
            EXPECT_EQ(room.Count("CardPlayed"), 1) << "illegal card accepted";
            break;
        }
    }
}

TEST(MatchSequence, AFullTrickIsScoredOnceAndASecondCardIsRejected) {
    RecordingRoom room;
    // Seat 0 leads, so the human in seat 3 plays fourth and the test decides when the trick fills
    // up.
    room.human = {false, false, false, true};
    room.core.deckArranger = DeckStartingWith({AceOfSpades});
    room.Start();
    RunToPlay(room);
    ASSERT_TRUE(room.RunUntil([&] { return room.core.currentTrick().size() >= 3; }));
    TestPlayer fourth(3);
    room.core.PlayerPlayCard(&fourth, room.core.GetLegalCards(3)[0]);
    ASSERT_EQ(room.core.currentTrick().size(), 4u);
    const Event* fourthCard = room.Last("CardPlayed");
    // Lands inside the 0.4 s between the fourth card and the scoring, when the trick is full but
    // still on the table.
    room.Run(0.2);
    // Tried by both ways in, the direct call and the player's request, as either could otherwise
    // add a fifth card.
    EXPECT_FALSE(room.core.TryPlayCard(3, room.core.playerHands()[3][0]));
    room.core.PlayerPlayCard(&fourth, room.core.playerHands()[3][0]);
    EXPECT_EQ(room.core.currentTrick().size(), 4u);
    // Ends about 2.2 s after the fourth card. The next turn starts at about 0.4 + 1.4 = 1.8 s and
    // a bot needs 0.8 s more to play, so the last turn recorded is still the winner's.
    room.Run(2.0);
    auto tricks = All(room, "TrickFinished");
    ASSERT_EQ(tricks.size(), 1u);
    EXPECT_NEAR(tricks[0]->time - fourthCard->time, 0.4, 0.02);
    auto turns = All(room, "TurnStarted");
    EXPECT_NEAR(turns.back()->time - tricks[0]->time, 1.4, 0.02);
    EXPECT_EQ(turns.back()->args[0], tricks[0]->args[0]) << "the trick's winner leads";
    // Seats 0 and 2 are team 0 and seats 1 and 3 team 1, so the seat's remainder by 2 is its team.
    EXPECT_EQ(tricks[0]->args[1], int(tricks[0]->args[0]) % 2);
}

TEST(MatchSequence, LateLoaderSnapshotHoldsHandsAndCountsButNotTheTable) {
    RecordingRoom room;
    room.core.deckArranger = DeckStartingWith({AceOfSpades});
    room.Start();
    RunToPlay(room);
    // Seats 0 and 1 have each played one card and seat 2, the one asking, is on turn.
    ASSERT_TRUE(room.RunUntil([&] { return room.core.currentTrick().size() == 2; }));
    TestPlayer late(2);
    room.core.SyncStateToPlayer(&late);
    room.core.SyncStateToPlayer(nullptr);
    // One snapshot for two calls: the call without a player sends nothing.
    ASSERT_EQ(room.snapshots.size(), 1u);
    const protocol::TargetSyncCurrentGameState& s = room.snapshots[0];
    EXPECT_EQ(s.hakemIndex, 0);
    EXPECT_EQ(s.currentHokmSuit, room.core.hokmSuit());
    EXPECT_EQ(s.phase, int(HokmGamePhase::Playing));
    // The player gets the cards of its own hand, while the other seats appear as counts. Two cards
    // on the table leave 12, 12, 13 and 13.
    EXPECT_EQ(s.ownHandCards, room.core.playerHands()[2]);
    EXPECT_EQ(s.handCounts, (std::array<int, 4>{12, 12, 13, 13}));
    EXPECT_EQ(s.team0TrickScore, 0);
    EXPECT_EQ(s.team1TrickScore, 0);
    EXPECT_EQ(s.currentTurnPlayerIndex, 2);
}

namespace {

// Checks one whole random match; returns the final round scores.
std::pair<int, int> PlayAndCheckMatch(uint64_t seed) {
    // Makes the match repeat for a given seed, so a failure can be run again from the number in
    // its message.
    engine::SetSeedSourceSeed(seed);
    RecordingRoom room;
    room.Start();
    room.RunToEnd();
    EXPECT_TRUE(room.finished) << "seed " << seed;
    const Event* finish = room.Last("MatchFinished");
    // Without a result there is nothing to compare. The caller's check on the scores also rejects
    // 0-0, so this case is reported there too.
    if (!finish) return {0, 0};
    EXPECT_EQ(&room.events.back(), finish) << "nothing after the match ends";

    int tricks[2] = {0, 0};
    int rounds[2] = {0, 0};
    int hakem = room.core.hakemPlayerIndex;
    int lastHakem = -1, lastWinner = -1;
    std::set<int> dealtThisRound;
    bool firstTurnOfRound = false;
    for (size_t i = 0; i < room.events.size(); ++i) {
        const Event& e = room.events[i];
        if (e.name == "NewRoundStarted") {
            int h = int(e.args[0]);
            // The first round has no earlier hakem or winner to compare with.
            if (lastHakem >= 0) {
                // The hakem stays if its team won the round; otherwise the next seat takes over.
                // With hakem 1, a win for team 1 keeps seat 1 and a win for team 0 passes it to
                // seat 2.
                int expected = lastWinner == lastHakem % 2 ? lastHakem : (lastHakem + 1) % 4;
                EXPECT_EQ(h, expected) << "hakem passing, seed " << seed;
            }
            lastHakem = h;
            tricks[0] = tricks[1] = 0;
            dealtThisRound.clear();
            firstTurnOfRound = true;
        } else if (e.name == "CardDealt") {
            dealtThisRound.insert(int(e.args[1]));
        } else if (e.name == "TurnStarted" && firstTurnOfRound) {
            EXPECT_EQ(int(e.args[0]), lastHakem) << "the hakem leads the first trick";
            firstTurnOfRound = false;
        } else if (e.name == "TrickFinished") {
            // A set ignores repeats, so 52 entries mean 52 different cards. By the first finished
            // trick the deal is over, so the count must be complete.
            EXPECT_EQ(dealtThisRound.size(), 52u) << "52 distinct cards each round";
            tricks[int(e.args[1])]++;
            EXPECT_EQ(tricks[0], int(e.args[2]));
            EXPECT_EQ(tricks[1], int(e.args[3]));
        } else if (e.name == "RoundFinished") {
            int w = int(e.args[0]);
            EXPECT_EQ(tricks[w], 7) << "round ends the moment a team reaches 7";
            EXPECT_LT(tricks[1 - w], 7);
            const Event& prev = room.events[i - 1];
            // The trick that brings a team its seventh must come directly before the round result,
            // with no further turn in between.
            EXPECT_EQ(prev.name, "TrickFinished");
            rounds[w]++;
            lastWinner = w;
        }
    }
    (void)hakem;
    // Three rounds win the match, so the loser can have two at most.
    EXPECT_EQ(std::max(rounds[0], rounds[1]), 3);
    EXPECT_LE(std::min(rounds[0], rounds[1]), 2);
    EXPECT_EQ(finish->args[1], rounds[0]);
    EXPECT_EQ(finish->args[2], rounds[1]);
    EXPECT_EQ(finish->args[0], rounds[0] == 3 ? 0 : 1);
    return {rounds[0], rounds[1]};
}

}  // namespace

TEST(MatchSequence, RandomPlayoutsKeepTheInvariants) {
    std::set<std::pair<int, int>> outcomes;
    for (uint64_t seed = 1; seed <= 150; ++seed) outcomes.insert(PlayAndCheckMatch(seed));
    // 3-0, 3-1 and 3-2 (either way) all occur over this many matches.
    EXPECT_GE(outcomes.size(), 4u);
    // Besides odd scores, this catches a match that never finished, which comes back as 0-0.
    for (auto [a, b] : outcomes) EXPECT_TRUE((a == 3 && b <= 2) || (b == 3 && a <= 2));
}

TEST(MatchSequence, RoundsAreSpacedByTwoSecondsAndTheWinningRoundEndsAtOnce) {
    engine::SetSeedSourceSeed(7);
    RecordingRoom room;
    room.Start();
    room.RunToEnd();
    auto results = All(room, "RoundFinished");
    auto starts = All(room, "NewRoundStarted");
    // Every round that started must also have finished, which makes it right to pair start i with
    // result i - 1 below.
    ASSERT_EQ(starts.size(), results.size());
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i]->time - results[i - 1]->time, 2.0, 1e-6);
    const Event* finish = room.Last("MatchFinished");
    // Compared for equality because both events belong to the same moment: the two-second pause
    // applies between rounds and not after the last one.
    EXPECT_EQ(finish->time, results.back()->time);
    EXPECT_EQ(room.loop.Routines().LiveCount(), 0u) << "no routine left after the match";
}

TEST(MatchSequence, ATimerLeftFromAnEarlierTurnEndsQuietly) {
    RecordingRoom room;
    room.human = {true, true, true, true};
    room.core.deckArranger = DeckStartingWith({AceOfSpades});
    room.Start();
    RunToPlay(room);
    // Leaves seat 0's timer part-way through its six seconds, so it would still have about four to
    // run when the card is played.
    room.Run(2.0);
    TestPlayer seat0(0);
    room.core.PlayerPlayCard(&seat0, room.core.playerHands()[0][0]);
    // Ticks from seat 0's own turn lie before this mark and are left out of the count.
    size_t mark = room.events.size();
    room.Run(1.0);
    int ticks = 0;
    for (size_t i = mark; i < room.events.size(); ++i) ticks += room.events[i].name == "TurnTimer";
    // One second at 0.1 s a tick gives about 10. If seat 0's old timer were still sending, there
    // would be about 20.
    EXPECT_NEAR(ticks, 10, 1) << "only seat 1's timer ticks";
    room.Run(6.0);  // seat 1 times out once; the server plays one card for it
    int seat1Cards = 0;
    for (const Event& e : room.events) seat1Cards += e.name == "CardPlayed" && e.args[0] == 1;
    // Seven seconds after seat 0's card, seat 1 has timed out at about 6.1 s and seat 2 is
    // waiting. A leftover timer could show up here as an extra card.
    EXPECT_EQ(seat1Cards, 1);
}
