/*
 * Drives a HokmGameCore and a HokmTrainingController together and checks the samples that come
 * out. A test deals a hand, sets or awaits trump, then lets Update act one step at a time or plays
 * chosen cards through PlayManualCard. A played card adds one sample to samplesInMemory, holding
 * the table as the seat saw it before the card left its hand. Engine events update the recorder's
 * void, trump and KOOD state and trigger saves into a temporary folder. The last tests cover the
 * two small value types the observations are built from, a bounded list and a shared name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <type_traits>

#include "TrainingTestSupport.h"
#include "engine/DebugGui.h"
#include "engine/Log.h"
#include "training/HokmTrainingController.h"

using namespace training;
using engine::RecordingDebugGui;
using trainingtest::C;
using trainingtest::Cards;

namespace {

// Members are built in the order written and destroyed in reverse. The recorder therefore goes
// before the core it points to, and the core before the random source that both of them share.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // OnEnabled subscribes the recorder to the events of the core in gameCore, so the pointer
        // has to be set first.
        rec.gameCore = &core;
        rec.OnEnabled();
    }
    // Lets the recorder act until the hand is over (bounded).
    void PlayOutHand() {
        // One Update does one thing: it chooses trump or plays one card. A full hand needs at most
        // 1 + 52 = 53 calls, so 200 is ample, and the bound keeps a stuck hand from hanging the
        // test.
        for (int i = 0; i < 200 && core.HandInProgress(); ++i) rec.Update();
    }
    template <class Array>
    int Sum(const Array& mask) { return std::accumulate(mask.begin(), mask.end(), 0); }
    // A save that succeeds empties samplesInMemory. Tests that count samples or index into them
    // switch off all three triggers first, so that a finished trick, hand or round leaves the list
    // alone.
    void NoAutoSave() {
        rec.AutoSaveOnTrickEnd = false;
        rec.AutoSaveOnHandEnd = false;
        rec.AutoSaveOnRoundEnd = false;
    }
    // Plays `text` (cards in play order from the seat on turn) by hand.
    void PlayManual(const std::string& text) {
        for (const Card& c : Cards(text)) {
            // The seat is read again for every card, because the winner of a trick leads the next
            // one. Text that spans several tricks has to follow that order.
            int seat = core.CurrentTurnPlayerIndex();
            size_t before = rec.samplesInMemory.size();
            rec.PlayManualCard(seat, c);
            // PlayManualCard's refusal shows here as a sample count that didn't grow. A failed
            // ASSERT leaves this helper only; the calling test carries on with its next line.
            ASSERT_EQ(rec.samplesInMemory.size(), before + 1) << "refused " << c.ToString();
        }
    }

    trainingtest::TempDir dir;
    engine::Random random{777};
    HokmGameCore core{random};
    HokmTrainingController rec{random, dir.Path()};
};

}  // namespace

TEST_F(RecorderTest, OneSamplePerCardSevenNilAndSevenSix) {
    NoAutoSave();
    // 7-0: one seat holds every trump and takes every trick, whatever is played.
    core.StartNewHand();
    // Trump is set by hand here, so the first Update in PlayOutHand already plays a card. The
    // prepared hands go in before that first card, and seven tricks of four cards give the 28
    // samples.
    core.SetTrumpSuit(Suit::Spades);
    auto hands = trainingtest::HandsWhereSeatTakesAll(core.CurrentHakemIndex());
    for (int s = 0; s < 4; ++s) core.Players[s].Hand = hands[s];
    PlayOutHand();
    EXPECT_EQ(rec.samplesInMemory.size(), 28u);

    // 7-6 by random play: look for such a hand among random ones.
    bool sawSevenSix = false;
    // A hand stops when a team has seven tricks, so a total of 13 can only mean 7-6. The fixed
    // seed makes the search repeat the same way in each run, and 300 hands bound it.
    for (int hand = 0; hand < 300 && !sawSevenSix; ++hand) {
        rec.samplesInMemory.clear();
        core.StartNewHand();
        PlayOutHand();
        // Checked before the tricks are counted, because PlayOutHand also returns when its bound
        // runs out, and a hand still open could hold a trick that isn't complete.
        ASSERT_FALSE(core.HandInProgress());
        int tricks = core.TeamTricks[0] + core.TeamTricks[1];
        ASSERT_EQ(rec.samplesInMemory.size(), static_cast<size_t>(4 * tricks));
        if (tricks == 13) {
            sawSevenSix = true;
            EXPECT_EQ(rec.samplesInMemory.size(), 52u);
        }
    }
    EXPECT_TRUE(sawSevenSix);
    // After the hand, trump stays chosen but the engine refuses every card.
    size_t before = rec.samplesInMemory.size();
    // Update is called directly, since PlayOutHand does nothing once the hand is over.
    for (int i = 0; i < 5; ++i) rec.Update();
    EXPECT_EQ(rec.samplesInMemory.size(), before);
}

TEST_F(RecorderTest, FirstObservationOfAHand) {
    NoAutoSave();
    core.StartNewHand();
    int h = core.CurrentHakemIndex();
    rec.Update();  // trump
    ASSERT_TRUE(core.TrumpChosen());
    // This copy is taken before the lead. The observation describes the thirteen cards held at the
    // moment of choosing, while the engine's own hand is down to twelve right after the play.
    std::vector<Card> hand = core.Players[h].Hand;
    rec.Update();  // the hakem leads
    ASSERT_EQ(rec.samplesInMemory.size(), 1u);
    const TrainingSample& s = rec.samplesInMemory[0];
    const TrainingObservation& o = s.observation;
    EXPECT_EQ(o.playerIndex, h);
    // Seats of the same parity are partners: 0 and 2 form team 0, 1 and 3 form team 1. With the
    // hakem at seat 3 the team is 1 and the partner is (3 + 2) % 4 = 1.
    EXPECT_EQ(o.myTeam, h % 2);
    EXPECT_EQ(o.partnerIndex, (h + 2) % 4);
    EXPECT_EQ(o.hakemTeam, h % 2);
    EXPECT_EQ(o.trickLeaderIndex, h);
    EXPECT_EQ(o.currentTurnIndexInTrick, 0);
    EXPECT_FALSE(o.hasLeadSuit);
    // Zero is also the number of Hearts, so leadSuit means something only while hasLeadSuit is
    // true.
    EXPECT_EQ(o.leadSuit, 0);
    EXPECT_EQ(o.leadSuitHuman, "");
    // Trick slots are filled in play order, and -1 marks one not yet used. Zero would not do,
    // because it is a valid card number.
    EXPECT_EQ(o.trickCardsOrdered, (std::array<int, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(o.trickPlayersOrdered, (std::array<int, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(o.trickCardsHumanOrdered, (std::array<HumanName, 4>{"", "", "", ""}));
    EXPECT_EQ(o.firstTrickWinnerTeam, -1);
    EXPECT_EQ(o.koodEligibleTeam, -1) << "no overlay drawn yet";
    EXPECT_EQ(o.teamTricks, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(o.canStillKood_Team0, 1);
    EXPECT_EQ(o.canStillKood_Team1, 1);
    // Without a declared KOOD the label is 0, yet its confidence is still 1.
    EXPECT_EQ(o.labelGoForKood, 0);
    EXPECT_FLOAT_EQ(o.labelKoodConfidence, 1.0f);
    EXPECT_EQ(o.trumpSuit, static_cast<int>(core.TrumpSuit()));
    EXPECT_EQ(o.trumpSuitHuman, SuitName(core.TrumpSuit()));
    ASSERT_EQ(o.handCardIds.size(), 13u);
    ASSERT_EQ(o.handCardsHuman.size(), 13u);
    for (size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(o.handCardIds[i], HokmGameCore::CardToInt(hand[i]));
        EXPECT_EQ(o.handCardsHuman[i], CardToHuman(hand[i]));
        // The mask is indexed by card number. Together with the sum of 13 below, this proves that
        // the mask holds exactly the listed cards and no other.
        EXPECT_EQ(o.handMask[o.handCardIds[i]], 1);
    }
    EXPECT_EQ(Sum(o.handMask), 13);
    EXPECT_EQ(Sum(o.trickMask), 0);
    EXPECT_EQ(Sum(o.playedMask), 0);
    EXPECT_EQ(std::accumulate(o.playedByPlayerMaskFlat.begin(), o.playedByPlayerMaskFlat.end(), 0), 0);
    // The action is the card that left the hand.
    EXPECT_EQ(core.Players[h].Hand.size(), 12u);
    // The chosen card is still in the observed hand, and the engine already counts it as played.
    // That pins the order: observe first, then play.
    EXPECT_EQ(o.handMask[s.actionCard], 1);
    EXPECT_EQ(core.GetPlayedMaskIntCopy()[s.actionCard], 1);
}

TEST_F(RecorderTest, ThirdCardObservationSeesTheTrickSoFar) {
    NoAutoSave();
    core.StartNewHand();
    int h = core.CurrentHakemIndex();
    for (int i = 0; i < 4; ++i) rec.Update();  // trump and three cards
    ASSERT_EQ(rec.samplesInMemory.size(), 3u);
    // These are references into the vector, so nothing may be recorded while they are in use; a
    // growing vector can move its elements.
    const TrainingSample& first = rec.samplesInMemory[0];
    const TrainingSample& second = rec.samplesInMemory[1];
    const TrainingObservation& o = rec.samplesInMemory[2].observation;
    EXPECT_EQ(o.playerIndex, (h + 2) % 4);
    EXPECT_EQ(o.currentTurnIndexInTrick, 2);
    EXPECT_EQ(o.trickCardsOrdered, (std::array<int, 4>{first.actionCard, second.actionCard, -1, -1}));
    EXPECT_EQ(o.trickPlayersOrdered, (std::array<int, 4>{h, (h + 1) % 4, -1, -1}));
    EXPECT_EQ(o.trickCardsHumanOrdered[0], first.actionCardHuman);
    EXPECT_EQ(o.trickCardsHumanOrdered[2], "");
    EXPECT_TRUE(o.hasLeadSuit);
    // Cards are numbered suit by suit, thirteen to a suit, so division gives the suit: card 12 is
    // the Ace of Hearts (12 / 13 = 0) and card 51 the Ace of Spades (51 / 13 = 3).
    EXPECT_EQ(o.leadSuit, first.actionCard / 13);
    EXPECT_EQ(o.leadSuitHuman, SuitName(static_cast<Suit>(first.actionCard / 13)));
    EXPECT_EQ(Sum(o.trickMask), 2);
    EXPECT_EQ(o.trickMask[first.actionCard], 1);
    EXPECT_EQ(o.trickMask[second.actionCard], 1);
    // The two masks agree only because this is the first trick. Later on, playedMask also holds
    // the cards of finished tricks.
    EXPECT_EQ(o.trickMask, o.playedMask);
    // Four masks of 52 lie one after the other, one per seat. Seat 2 with card 12 is at 2 * 52 +
    // 12 = 116, and the last place is 3 * 52 + 51 = 207.
    EXPECT_EQ(o.playedByPlayerMaskFlat[h * 52 + first.actionCard], 1);
    EXPECT_EQ(o.playedByPlayerMaskFlat[((h + 1) % 4) * 52 + second.actionCard], 1);
    EXPECT_EQ(o.handCardIds.size(), 13u);
}

TEST_F(RecorderTest, VoidDeclinedAndTrumpCounting) {
    NoAutoSave();
    // With every seat under manual control, the cards come from PlayManual alone and the counters
    // can be followed by hand.
    rec.ManualControl = {true, true, true, true};
    core.StartNewHand();
    int h = core.CurrentHakemIndex();
    int f1 = (h + 1) % 4, f2 = (h + 2) % 4, f3 = (h + 3) % 4;
    core.SetTrumpSuit(Suit::Spades);
    // Three cards per seat are enough for three tricks. f1 holds no Heart but two Spades, so it
    // can first decline to trump and then ruff.
    core.Players[h].Hand = Cards("AH KH 2D");
    core.Players[f1].Hand = Cards("3C 4S 5S");
    core.Players[f2].Hand = Cards("5H 6H 7D");
    core.Players[f3].Hand = Cards("8H 9H TD");

    PlayManual("AH 3C 5H 8H");  // f1 discards a Club on Hearts: void, declined
    EXPECT_EQ(rec.voidEventsCount[f1], 1);
    EXPECT_EQ(rec.declinedTrumpCount[f1], 1);
    EXPECT_EQ(rec.trumpPlayedCount[f1], 0);

    PlayManual("KH 4S 6H 9H");  // f1 ruffs: void event, no declined, one trump
    // The ruff with the 4 of Spades beat the King of Hearts, so f1 leads the third trick.
    EXPECT_EQ(core.CurrentTurnPlayerIndex(), f1);
    // The counters are read through an observation built into a scratch sample at the end of the
    // list. It doesn't belong to a played card, so it is taken off again below.
    rec.BuildObservation(f1, rec.samplesInMemory.emplace_back().observation);
    const TrainingObservation& o = rec.samplesInMemory.back().observation;
    // The mask has one bit per suit, so the second failure to follow Hearts leaves it at 1, while
    // the event count goes up to 2.
    EXPECT_EQ(o.voidSuitMaskByPlayer[f1], 1) << "bit 0: Hearts";
    EXPECT_EQ(o.voidEventsCountByPlayer[f1], 2);
    EXPECT_EQ(o.declinedTrumpCountByPlayer[f1], 1);
    EXPECT_EQ(o.trumpPlayedCountByPlayer[f1], 1);
    EXPECT_EQ(o.voidSuitMaskByPlayer[h], 0);
    rec.samplesInMemory.pop_back();

    PlayManual("5S 7D TD 2D");  // trump led; the void seats count a void and a declined trump
    for (int seat : {f2, f3, h}) {
        EXPECT_EQ(rec.voidSuit[seat][static_cast<int>(Suit::Spades)], 1);
        EXPECT_EQ(rec.voidEventsCount[seat], 1);
        // These seats hold no Spade at all, so a declined trump means an off-suit card that isn't
        // a trump, whether or not the seat had one to play.
        EXPECT_EQ(rec.declinedTrumpCount[seat], 1);
    }
    // Leading trump counts as well as ruffing with it: the 4 of Spades in trick two and the 5 of
    // Spades led here.
    EXPECT_EQ(rec.trumpPlayedCount[f1], 2);
}

TEST_F(RecorderTest, KoodEligibilityAndOverlayButton) {
    NoAutoSave();
    rec.ManualControl = {true, true, true, true};
    core.StartNewHand();
    int h = core.CurrentHakemIndex();
    core.SetTrumpSuit(Suit::Spades);
    // The four top Hearts go to seats 0 to 3 in falling order, so seat 0 wins the first trick
    // whoever the hakem is.
    core.Players[0].Hand = Cards("AH 2D 5C");
    core.Players[1].Hand = Cards("KH AD 6C");
    core.Players[2].Hand = Cards("QH 3D 7C");
    core.Players[3].Hand = Cards("JH 4D 8C");

    RecordingDebugGui gui;
    // Drawing the overlay is what fills in koodEligibleTeam during the first trick, before any
    // trick has a winner.
    rec.OnGui(gui);  // first trick: the hakem's team is eligible
    EXPECT_EQ(rec.koodEligibleTeam, h % 2);
    EXPECT_TRUE(gui.HasLabel("Eligible: T" + std::to_string(h % 2)));

    // Trick 1 in Hearts: seat 0's Ace takes it.
    std::string trick1;
    // Builds the trick in play order from the hakem's seat. For h = 2 the indexes are 2, 3, 0, 1
    // and the text is "QH JH AH KH ".
    for (int i = 0; i < 4; ++i) trick1 += std::string("AKQJ").substr((h + i) % 4, 1) + "H ";
    PlayManual(trick1);
    EXPECT_EQ(rec.firstTrickWinnerTeam, 0);
    // After the first trick, eligibility belongs to the team that won it, which need not be the
    // hakem's.
    EXPECT_EQ(rec.koodEligibleTeam, 0);
    ASSERT_EQ(core.CurrentTurnPlayerIndex(), 0);

    gui.Clear();
    gui.PressButton("KOOD ON (Team 0)");
    rec.OnGui(gui);
    // The press takes effect during the same OnGui call that draws the button. The label that
    // replaces the button is looked for in the next drawing.
    EXPECT_TRUE(rec.koodIntent[0]);
    EXPECT_FALSE(rec.koodIntent[1]);
    const RecordingDebugGui::Call* button = gui.Find(RecordingDebugGui::Kind::Button, "KOOD ON (Team 0)");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->rect.height, 28);
    EXPECT_EQ(button->fontSize, 12);
    gui.Clear();
    rec.OnGui(gui);
    EXPECT_TRUE(gui.HasLabel("KOOD already ON"));
    EXPECT_TRUE(gui.HasLabel("T0 KOOD: ON | tricks 1"));
    EXPECT_TRUE(gui.HasLabel("T1 KOOD: OFF | tricks 0"));

    // Trick 2 in Diamonds: seat 1's Ace takes it. Seats 0 and 2 carry the label.
    size_t firstOfTrick2 = rec.samplesInMemory.size();
    rec.PlayManualCard(0, C(Suit::Diamonds, Rank::Two));
    gui.Clear();
    rec.OnGui(gui);
    EXPECT_TRUE(gui.HasLabel("Turn: P1 (T1)"));
    EXPECT_TRUE(gui.HasLabel("KOOD not available"));
    EXPECT_FALSE(gui.HasButton("KOOD ON (Team 1)"));
    // Seat 1's Ace gives team 1 a trick, which ends team 0's chance. Seat 2 played before the
    // trick was complete, so its sample still carries the label even though the intent is cleared
    // afterwards.
    PlayManual("AD 3D 4D");
    for (int seat = 0; seat < 4; ++seat)
        EXPECT_EQ(rec.samplesInMemory[firstOfTrick2 + seat].observation.labelGoForKood, seat % 2 == 0 ? 1 : 0)
            << "seat " << seat;
    EXPECT_EQ(rec.koodEligibleTeam, -1);
    EXPECT_FALSE(rec.koodIntent[0]);
    EXPECT_FALSE(rec.koodIntent[1]);

    // A new hand resets the KOOD state.
    core.StartNewHand();
    EXPECT_EQ(rec.koodEligibleTeam, -1);
    EXPECT_EQ(rec.firstTrickWinnerTeam, -1);
    EXPECT_EQ(rec.hakemTeam, core.CurrentHakemIndex() % 2);
}

TEST_F(RecorderTest, AutomaticTrumpFromTheHakemsFiveCards) {
    struct Case {
        const char* five;
        Suit trump;
    };
    // The suit with the most cards wins and ranks don't matter: in the third hand the lone Ace of
    // Hearts loses to two Diamonds.
    const Case cases[] = {
        {"2H 3H 2S 3S 2C", Suit::Hearts},    // tie Hearts/Spades: lower value
        {"2D 3D 2S 3S 4S", Suit::Spades},
        {"2C 3C 2D 3D AH", Suit::Diamonds},  // tie Diamonds/Clubs
        {"AC KC QC 2S 3H", Suit::Clubs},
    };
    for (const Case& c : cases) {
        core.StartNewHand();
        // The hand is replaced after the deal and before Update, which picks the trump from
        // whatever the hakem holds at that moment.
        core.Players[core.CurrentHakemIndex()].Hand = Cards(c.five);
        rec.Update();
        EXPECT_TRUE(core.TrumpChosen());
        EXPECT_EQ(core.TrumpSuit(), c.trump) << c.five;
    }
}

TEST_F(RecorderTest, TrumpWaitsWithoutAutoChoiceAndOverlayOnlyForManualHakem) {
    rec.AutoChooseTrumpWhenHakemIsBot = false;
    core.StartNewHand();
    int h = core.CurrentHakemIndex();
    for (int i = 0; i < 10; ++i) rec.Update();
    EXPECT_TRUE(core.WaitingForTrumpChoice());
    EXPECT_FALSE(core.TrumpChosen());

    RecordingDebugGui gui;
    rec.OnGui(gui);
    EXPECT_TRUE(gui.Calls().empty()) << "not manual, and no KOOD overlay before trump";

    rec.ManualControl[h] = true;
    gui.PressButton("\u2663 Clubs");
    rec.OnGui(gui);
    // The box, the label, the space and four buttons make seven calls. The check must stop the
    // test here, because the lines below index into the list.
    ASSERT_GE(gui.Calls().size(), 7u);
    EXPECT_EQ(gui.Calls()[0].kind, RecordingDebugGui::Kind::Box);
    EXPECT_EQ(gui.Calls()[0].rect, (engine::GuiRect{10, 10, 210, 160}));
    EXPECT_EQ(gui.Calls()[1].text, "Choose TRUMP (Hakem: P" + std::to_string(h) + ")");
    EXPECT_EQ(gui.Calls()[2].kind, RecordingDebugGui::Kind::Space);
    EXPECT_EQ(gui.Calls()[2].rect.height, 6);
    // The buttons aren't in the order of the Suit values, where Hearts comes first, so a button's
    // position can't be used as a suit number.
    const char* order[] = {"\u2660 Spades", "\u2663 Clubs", "\u2665 Hearts", "\u2666 Diamonds"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gui.Calls()[3 + i].kind, RecordingDebugGui::Kind::Button);
        EXPECT_EQ(gui.Calls()[3 + i].text, order[i]);
        EXPECT_EQ(gui.Calls()[3 + i].rect.height, 28);
        EXPECT_EQ(gui.Calls()[3 + i].fontSize, 12);
    }
    EXPECT_EQ(core.TrumpSuit(), Suit::Clubs);
    EXPECT_EQ(core.Players[h].Hand.size(), 13u);
}

TEST_F(RecorderTest, RefusedPlaysRecordNothing) {
    NoAutoSave();
    rec.ManualControl = {true, true, true, true};
    core.StartNewHand();
    int h = core.CurrentHakemIndex();
    rec.PlayManualCard(h, core.Players[h].Hand[0]);  // before trump
    core.SetTrumpSuit(Suit::Hearts);
    rec.PlayManualCard((h + 1) % 4, core.Players[(h + 1) % 4].Hand[0]);  // not its turn
    // The turn is right this time, but the card lies in the next seat's hand.
    rec.PlayManualCard(h, core.Players[(h + 1) % 4].Hand[0]);            // not its card
    rec.Update();                                                         // manual seat: no auto play
    EXPECT_TRUE(rec.samplesInMemory.empty());
    // The leader may play any card it holds, so this one is accepted whatever was dealt. It shows
    // that the refusals above came from the rules and not from a blocked recorder.
    rec.PlayManualCard(h, core.Players[h].Hand[0]);
    EXPECT_EQ(rec.samplesInMemory.size(), 1u);
}

TEST_F(RecorderTest, MinimumBatchesTrickSavesButHandEndForces) {
    rec.UseMinSamplesBeforeSave = true;
    rec.MinSamplesBeforeSave = 10;
    core.StartNewHand();
    core.SetTrumpSuit(Suit::Spades);
    auto hands = trainingtest::HandsWhereSeatTakesAll(core.CurrentHakemIndex());
    for (int s = 0; s < 4; ++s) core.Players[s].Hand = hands[s];
    // Trump is already set, so four updates make one whole trick. Four samples are below the
    // minimum of ten, and the file isn't even created.
    for (int i = 0; i < 4; ++i) rec.Update();
    EXPECT_EQ(core.TeamTricks[0] + core.TeamTricks[1], 1);
    EXPECT_EQ(rec.samplesInMemory.size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(rec.SavePath()));

    PlayOutHand();
    // The last card's sample was recorded after the hand-end save.
    EXPECT_EQ(rec.samplesInMemory.size(), 1u);
    engine::Json j = trainingtest::ParseFile(rec.SavePath());
    // Seven tricks make 28 samples: 27 are on file and one is in memory. The hand ends inside the
    // engine's handling of the last card, before the recorder has added that card's sample.
    EXPECT_EQ(j["samples"].size(), 27u);
}

TEST_F(RecorderTest, SaveLineAndAppendingToAnExistingFile) {
    struct Case {
        const char* name;
        int existing;       // -1: no file
        const char* blank;  // text of a blank file, or nullptr
    };
    const Case cases[] = {{"missing", -1, nullptr}, {"blank", -1, " \n\t\n"}, {"hundred", 100, nullptr}};
    for (const Case& c : cases) {
        std::filesystem::remove(rec.SavePath());
        // A new recorder for each case, so no count or open file carries over. It needs no core,
        // since its samples are put in directly.
        HokmTrainingController r(random, dir.Path());
        if (c.blank) trainingtest::WriteText(r.SavePath(), c.blank);
        if (c.existing > 0)
            trainingtest::WriteText(r.SavePath(), CollectionJson(trainingtest::NumberedSamples(0, c.existing)));
        // Both cases marked -1 start from 0. With 100 on file the new samples are named n100 to
        // n103, and the log line must read 100 -> 104.
        int before = std::max(0, c.existing);
        r.samplesInMemory = trainingtest::NumberedSamples(before, 4);

        engine::LogCapture log;
        r.SaveToFileAppend(false);
        EXPECT_TRUE(r.samplesInMemory.empty()) << c.name;
        EXPECT_TRUE(log.Contains("[Training] Saved 4 samples (Total: " + std::to_string(before) + " -> " +
                                 std::to_string(before + 4) + ")\nPath: " + r.SavePath()))
            << c.name << "\n" << log.Joined();
        engine::Json j = trainingtest::ParseFile(r.SavePath());
        ASSERT_EQ(j["samples"].size(), static_cast<size_t>(before + 4)) << c.name;
        for (int i = 0; i < before + 4; ++i)
            EXPECT_EQ(j["samples"][i]["actionCardHuman"], "n" + std::to_string(i)) << c.name;
    }
}

TEST_F(RecorderTest, FailedSaveKeepsSamplesUntilASaveWorks) {
    std::filesystem::create_directories(rec.SavePath());  // a folder where the file should be
    rec.samplesInMemory = trainingtest::NumberedSamples(0, 3);
    {
        engine::LogCapture log;
        rec.SaveToFileAppend(true);
        EXPECT_TRUE(log.Contains("[Training] Failed to save training data: ")) << log.Joined();
        EXPECT_TRUE(log.Contains("\nPath: " + rec.SavePath()));
    }
    EXPECT_EQ(rec.samplesInMemory.size(), 3u);
    // This form of remove throws on a folder that isn't empty, so it also shows that the failed
    // save left nothing inside.
    std::filesystem::remove(rec.SavePath());
    rec.samplesInMemory.push_back(trainingtest::NumberedSample(3));
    rec.SaveToFileAppend(true);
    EXPECT_TRUE(rec.samplesInMemory.empty());
    // Three kept samples and one new one give four: the failed save neither lost a sample nor
    // wrote one twice.
    EXPECT_EQ(trainingtest::ParseFile(rec.SavePath())["samples"].size(), 4u);
}

TEST_F(RecorderTest, SaveFileNameCannotLeaveTheDataFolder) {
    rec.SaveFileName = "../escaped.json";
    rec.samplesInMemory = trainingtest::NumberedSamples(0, 2);
    engine::LogCapture log;
    rec.SaveToFileAppend(true);
    EXPECT_TRUE(log.Contains("[Training] Failed to save training data"));
    // A refused file name is handled like any other failed save: it is logged and the samples stay
    // in memory.
    EXPECT_EQ(rec.samplesInMemory.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()).parent_path() / "escaped.json"));
}

TEST_F(RecorderTest, RoundFinishedLineOnceATeamReachesTheScore) {
    rec.RoundWinScore = 1;
    engine::LogCapture log;
    core.StartNewHand();
    PlayOutHand();
    // After a single hand just one team can have scored, so a positive score for team 0 settles
    // which one it was.
    int team = core.TeamScores[0] > 0 ? 0 : 1;
    EXPECT_TRUE(log.Contains("[Training] Round finished. Team " + std::to_string(team) + " reached score 1."))
        << log.Joined();
    EXPECT_TRUE(rec.IsRoundFinished());
    // Scores are never reset, so every later hand counts as a finished round.
    core.StartNewHand();
    PlayOutHand();
    EXPECT_EQ(log.Count("[Training] Round finished."), 2);
}

TEST_F(RecorderTest, DisabledRecorderHearsNoEvents) {
    rec.OnDisabled();
    core.StartNewHand();
    // The new-hand event is what sets hakemTeam, so -1 shows that the event never arrived.
    // Enabling again doesn't catch up; the next deal does.
    EXPECT_EQ(rec.hakemTeam, -1);
    rec.OnEnabled();
    core.StartNewHand();
    EXPECT_EQ(rec.hakemTeam, core.CurrentHakemIndex() % 2);
}

// The hand in an observation follows the seat's plays without being built
// again; when a caller changes a hand the engine holds (same size, other
// cards), or the recorder joins a hand under way, the observation still shows
// the engine's hand, card for card and in its order.
TEST_F(RecorderTest, ObservedHandIsTheEnginesHandAfterPlaysSwapsAndALateStart) {
    NoAutoSave();
    // Compares list, names and mask with the engine's live hand. The expected mask is built from
    // scratch, so a bit left over from a played card would show as a difference.
    auto expectHand = [&](int seat) {
        TrainingObservation o;
        rec.BuildObservation(seat, o);
        const std::vector<Card>& hand = core.Players[seat].Hand;
        ASSERT_EQ(o.handCardIds.size(), hand.size());
        ASSERT_EQ(o.handCardsHuman.size(), hand.size());
        Mask<52> mask{};
        for (size_t i = 0; i < hand.size(); ++i) {
            EXPECT_EQ(o.handCardIds[i], HokmGameCore::CardToInt(hand[i])) << "seat " << seat << " card " << i;
            EXPECT_EQ(o.handCardsHuman[i], CardToHuman(hand[i]));
            mask[HokmGameCore::CardToInt(hand[i])] = 1;
        }
        EXPECT_EQ(o.handMask, mask);
    };
    core.StartNewHand();
    rec.Update();  // trump
    for (int i = 0; i < 16; ++i) {  // four tricks, each seat's hand checked before each play
        for (int seat = 0; seat < 4; ++seat) expectHand(seat);
        rec.Update();
    }
    // At a trick's start every seat holds nine cards: two seats swap hands.
    int a = core.CurrentTurnPlayerIndex(), b = (a + 2) % 4;
    ASSERT_EQ(core.Players[a].Hand.size(), core.Players[b].Hand.size());
    std::swap(core.Players[a].Hand, core.Players[b].Hand);
    expectHand(a);
    expectHand(b);
    rec.Update();
    expectHand(a);

    // A second recorder subscribed in the middle of a hand.
    HokmTrainingController late{random, dir.Path()};
    late.gameCore = &core;
    // The late recorder only watches. It saw neither the deal nor the 17 cards already played, and
    // must still build the same hands as the first one.
    late.RecordTrainingData = false;
    late.OnEnabled();
    for (int i = 0; i < 6 && core.HandInProgress(); ++i) {
        for (int seat = 0; seat < 4; ++seat) {
            TrainingObservation mine, theirs;
            rec.BuildObservation(seat, mine);
            late.BuildObservation(seat, theirs);
            EXPECT_EQ(mine.handCardIds, theirs.handCardIds);
            EXPECT_EQ(mine.handMask, theirs.handMask);
        }
        rec.Update();
    }
}

TEST(FixedListTest, KeepsOrderAndRefusesPastItsRoom) {
    FixedList<int, 3> list{4, 5};
    EXPECT_TRUE(list.push_back(6));
    EXPECT_FALSE(list.push_back(7)) << "a fourth value has no room";
    EXPECT_EQ(list, (FixedList<int, 3>{4, 5, 6}));
    // Erasing moves the later values down one place, so the order is kept.
    list.erase_at(0);
    EXPECT_EQ(list, (FixedList<int, 3>{5, 6}));
    list.erase_at(5);  // past the end: nothing
    EXPECT_EQ(list.size(), 2u);
    std::vector<int> many{1, 2, 3, 4, 5};
    // Assign takes values from the front until the room is full: five values into three places
    // leave 1, 2, 3.
    list.Assign(many.begin(), many.end());
    EXPECT_EQ(list, (FixedList<int, 3>{1, 2, 3}));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_NE(list, (FixedList<int, 3>{1}));
}

// A name is one pointer: a text from a caller or a file is kept once and
// every later copy of the same text points at it.
TEST(HumanNameTest, PlainValueWhoseTextIsKeptOnce) {
    static_assert(std::is_trivially_copyable_v<HumanName>);
    // The string passed in is gone at the end of this statement, so the name can't point into it
    // and needs a kept copy.
    HumanName a(std::string("recorder-test-name"));
    HumanName b("recorder-test-name");
    // Compares addresses, not letters: equal text from two different sources must lead to one
    // stored string.
    EXPECT_EQ(&a.Text(), &b.Text());
    EXPECT_EQ(a, "recorder-test-name");
    EXPECT_TRUE(HumanName("").Empty());
    EXPECT_TRUE(HumanName(nullptr).Empty());
    EXPECT_EQ(HumanName::Shared(CardToHuman(Card(Suit::Spades, Rank::Ace))), HumanName("Spades_Ace"))
        << "a kept copy equals the shared name of the same text";
}
