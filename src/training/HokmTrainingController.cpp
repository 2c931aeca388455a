/*
 * Plays the bot seats of the local Hokm engine and turns accepted cards into training samples,
 * which are appended to a file. Update picks a trump or a card for seats without manual control,
 * and PlayManualCard takes a person's choice; both card paths meet in PlayAndRecord. The engine
 * raises its events inside PlayCard, and the handlers here use them to keep what the table has
 * revealed: cards played, suits a seat lacks, and the Kood state of both teams. BuildObservation
 * reads that memory together with the engine's state, so it must run before the card is played.
 * Samples stay in memory until a save succeeds.
 */
#include "training/HokmTrainingController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <type_traits>

#include "engine/Log.h"

namespace training {

// A sample is plain values: recording one copies bytes, with no string and no
// allocation (the samples' vector keeps its room between saves).
static_assert(std::is_trivially_copyable_v<TrainingSample>);

namespace {

// The save file must be a plain name inside the data folder: no directories,
// so a setting can never make the recorder write elsewhere.
bool IsPlainFileName(const std::string& name) {
    // Both kinds of slash are refused on every platform, and so is an embedded NUL, at which C
    // file functions would end the name. Dots within a name are fine: only "." and ".." themselves
    // are rejected.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

// Builds the readable names once, so that recording only copies them. The loop reverses
// CardNumber: 27 gives suit 27 / 13 = 2 (Clubs) and rank 27 % 13 + 2 = 3 (Three), and 2 * 13 + (3
// - 2) is 27 again.
HokmTrainingController::HokmTrainingController(engine::Random& random, std::string dataFolder)
    : random_(random), dataFolder_(std::move(dataFolder)) {
    for (int n = 0; n < 52; ++n)
        cardNames_[static_cast<size_t>(n)] = HumanName::Shared(CardToHuman(Card(static_cast<Suit>(n / 13),
                                                                                static_cast<Rank>(n % 13 + 2))));
    for (int s = 0; s < 4; ++s) suitNames_[static_cast<size_t>(s)] = HumanName::Shared(SuitToHuman(static_cast<Suit>(s)));
}

// The subscribed handlers capture `this`, so they must be gone before the object is. This calls
// into the engine, which therefore has to be alive still.
HokmTrainingController::~HokmTrainingController() { OnDisabled(); }

void HokmTrainingController::OnEnabled() {
    // A second call while subscribed does nothing; otherwise each event would be handled twice and
    // the counts would double.
    if (!gameCore || subscribedCore_) return;
    subscribedCore_ = gameCore;
    subHandStarted_ = gameCore->OnHandStarted.Subscribe([this] { HandleHandStarted(); });
    subCardPlayed_ = gameCore->OnCardPlayed.Subscribe([this](int seat, const Card& c) { HandleCardPlayed(seat, c); });
    subTrickCompleted_ = gameCore->OnTrickCompleted.Subscribe([this](int winner) { HandleTrickCompleted(winner); });
    subHandEnded_ = gameCore->OnHandEnded.Subscribe([this](int team) { HandleHandEnded(team); });
}

void HokmTrainingController::OnDisabled() {
    if (!subscribedCore_) return;
    // Uses the engine that was subscribed to, not gameCore, which may have been pointed at another
    // engine since. The ids mean something only to the engine that gave them out.
    subscribedCore_->OnHandStarted.Unsubscribe(subHandStarted_);
    subscribedCore_->OnCardPlayed.Unsubscribe(subCardPlayed_);
    subscribedCore_->OnTrickCompleted.Unsubscribe(subTrickCompleted_);
    subscribedCore_->OnHandEnded.Unsubscribe(subHandEnded_);
    subscribedCore_ = nullptr;
}

// Makes at most one move per call, a trump choice or a single card, so a bot-only hand advances
// one card per update.
void HokmTrainingController::Update() {
    if (!gameCore) return;
    if (gameCore->TrumpChosen()) {
        // Also runs between a hand's end and the next start (trump stays
        // chosen); the engine then refuses the card and nothing is recorded.
        int seat = gameCore->CurrentTurnPlayerIndex();
        if (seat >= 0 && seat < 4 && !ManualControl[seat]) AutoPlay(seat);
    } else if (gameCore->WaitingForTrumpChoice()) {
        HandleTrumpChoicePhase();
    }
}

void HokmTrainingController::HandleTrumpChoicePhase() {
    if (!gameCore->WaitingForTrumpChoice() || !AutoChooseTrumpWhenHakemIsBot) return;
    int seat = gameCore->CurrentHakemIndex();
    // With no hakem known, seat 0 stands in, as it does in DrawTrumpOverlay.
    if (seat < 0) seat = 0;
    if (seat < 4 && !ManualControl[seat]) AutoChooseTrumpFromHakemHand(seat);
}

// Picks the suit the hakem holds most of, or a random one if the hand is empty.
void HokmTrainingController::AutoChooseTrumpFromHakemHand(int seat) {
    if (seat >= static_cast<int>(gameCore->Players.size())) return;
    const std::vector<Card>& hand = gameCore->Players[seat].Hand;
    if (hand.empty()) {
        gameCore->SetTrumpSuit(static_cast<Suit>(random_.Range(0, 4)));
        return;
    }
    std::array<int, 4> counts{};
    // A hand with two Hearts, one Club and two Spades gives counts {2, 0, 1, 2}; max_element
    // returns the first of the equal maxima, so Hearts is chosen.
    for (const Card& c : hand) ++counts[static_cast<int>(c.Suit)];
    // The first maximum wins ties: Hearts, Diamonds, Clubs, Spades.
    int best = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    gameCore->SetTrumpSuit(static_cast<Suit>(best));
}

// Plays a random card from those the engine calls playable, with no strategy behind it. An empty
// hand or list ends the call without a move.
void HokmTrainingController::AutoPlay(int seat) {
    if (seat >= static_cast<int>(gameCore->Players.size())) return;
    const Player& player = gameCore->Players[seat];
    if (player.Hand.empty()) return;
    gameCore->GetPlayableCardsForPlayer(player, playable_);
    if (playable_.empty()) return;
    Card card = playable_[random_.Range(0, static_cast<int>(playable_.size()))];
    PlayAndRecord(seat, card);
}

// Drops a card from a seat that is not on turn. Whether the card itself is legal is left to
// PlayCard.
void HokmTrainingController::PlayManualCard(int playerIndex, const Card& card) {
    if (!gameCore || !gameCore->TrumpChosen() || playerIndex != gameCore->CurrentTurnPlayerIndex()) return;
    PlayAndRecord(playerIndex, card);
}

void HokmTrainingController::PlayAndRecord(int seat, const Card& card) {
    // Observation first: it describes the table before the play. It is built
    // in a sample of its own and moved into memory once the play counts.
    bool record = RecordTrainingData;
    if (record) BuildObservation(seat, pending_.observation);
    // A copy, because the caller's reference may point into a hand or list that changes during
    // PlayCard, and the card is needed again for the sample.
    Card played = card;
    // PlayCard raises the events that update the played masks and void marks, which is why the
    // observation is already built. If the card is refused, nothing is recorded and the next
    // observation overwrites this one.
    if (gameCore->PlayCard(seat, played) && record) RecordSample(played);
}

void HokmTrainingController::RecordSample(const Card& card) {
    pending_.actionCard = HokmGameCore::CardToInt(card);
    pending_.actionCardHuman = cardNames_[static_cast<size_t>(pending_.actionCard)];
    // Moved out whole; the next BuildObservation sets every member again.
    samplesInMemory.push_back(std::move(pending_));
    ++totalSamplesRecorded;
}

// Fills a sample that is reused from play to play, so each member needs a value on every path,
// including the unused ones; a skipped member would carry over data from an earlier play.
void HokmTrainingController::BuildObservation(int seat, TrainingObservation& o) const {
    const HokmGameCore& core = *gameCore;
    int team = GetTeamOfPlayer(seat);
    o.playerIndex = seat;
    o.myTeam = team;
    o.partnerIndex = GetPartnerIndex(seat);
    o.hakemTeam = hakemTeam;
    o.firstTrickWinnerTeam = firstTrickWinnerTeam;
    o.koodEligibleTeam = koodEligibleTeam;
    o.trickLeaderIndex = core.TrickLeaderIndex();

    const std::vector<TrickPlay>& trick = core.CurrentTrick();
    // The number of cards already on the table is also the place of the coming card: 0 for the
    // leader, 3 for the last seat.
    o.currentTurnIndexInTrick = static_cast<int>(trick.size());
    o.trickMask.fill(0);
    // With two cards on the table, slots 0 and 1 hold them in the engine's order and slots 2 and 3
    // get -1 and an empty name. -1 is needed because 0 is a real card and a real seat.
    for (size_t i = 0; i < 4; ++i) {
        if (i < trick.size()) {
            int number = HokmGameCore::CardToInt(trick[i].Card);
            o.trickCardsOrdered[i] = number;
            o.trickPlayersOrdered[i] = trick[i].PlayerIndex;
            o.trickCardsHumanOrdered[i] = cardNames_[static_cast<size_t>(number)];
            o.trickMask[number] = 1;
        } else {
            o.trickCardsOrdered[i] = -1;
            o.trickPlayersOrdered[i] = -1;
            o.trickCardsHumanOrdered[i] = HumanName();
        }
    }

    o.trumpSuit = static_cast<int>(core.TrumpSuit());
    // The mask keeps the index within 0..3, the size of the name table.
    o.trumpSuitHuman = suitNames_[static_cast<size_t>(core.TrumpSuit()) & 3];
    std::optional<Suit> lead = core.CurrentLeadSuit();
    // leadSuit is 0 both for Hearts and for no lead at all, so a reader of the sample must look at
    // hasLeadSuit first.
    o.hasLeadSuit = lead.has_value();
    o.leadSuit = lead ? static_cast<int>(*lead) : 0;
    o.leadSuitHuman = lead ? suitNames_[static_cast<size_t>(*lead) & 3] : HumanName();
    o.teamTricks = core.TeamTricks;
    o.canStillKood_Team0 = CanStillKoodForTeam(0) ? 1 : 0;
    o.canStillKood_Team1 = CanStillKoodForTeam(1) ? 1 : 0;
    // Taken from the acting seat's team, so the two teams' samples of one trick may carry
    // different labels.
    o.labelGoForKood = koodIntent[team] ? 1 : 0;
    o.labelKoodConfidence = KoodConfidence;

    if (seat >= 0 && seat < static_cast<int>(core.Players.size())) {
        const HeldCards& held = HeldBy(seat, core.Players[seat].Hand);
        o.handMask = held.mask;
        o.handCardIds = held.ids;
        o.handCardsHuman = held.names;
    } else {
        o.handMask.fill(0);
        o.handCardIds.clear();
        o.handCardsHuman.clear();
    }
    const std::array<bool, 52>& played = core.PlayedMask();
    for (int i = 0; i < 52; ++i) o.playedMask[i] = played[i] ? 1 : 0;

    for (int p = 0; p < 4; ++p) {
        int bits = 0;
        // One bit per suit number: a player known to lack Hearts (0) and Clubs (2) gets 1 + 4 = 5.
        for (int s = 0; s < 4; ++s)
            if (voidSuit[p][s] != 0) bits |= 1 << s;
        o.voidSuitMaskByPlayer[p] = bits;
        // Four blocks of 52 laid end to end: card 10 of seat 2 lands at 2 * 52 + 10 = 114.
        std::copy(playedByPlayerMask[p].begin(), playedByPlayerMask[p].end(),
                  o.playedByPlayerMaskFlat.begin() + p * 52);
    }
    o.trumpPlayedCountByPlayer = trumpPlayedCount;
    o.declinedTrumpCountByPlayer = declinedTrumpCount;
    o.voidEventsCountByPlayer = voidEventsCount;
}

// Returns the seat's hand as ids, names and mask, rebuilding them only when they no longer match
// the engine. The reference points into held_, so its contents change with the next play or reset.
// The seat must be 0..3, and the order of the cards counts in the comparison.
const HokmTrainingController::HeldCards& HokmTrainingController::HeldBy(int seat, const std::vector<Card>& hand) const {
    HeldCards& held = held_[static_cast<size_t>(seat)];
    // The kept list follows the seat's plays; it is taken again from the
    // engine when the hand differs from it (a deal, or a caller that set the
    // hands), which a walk over at most 13 cards tells.
    bool same = held.ids.size() == hand.size();
    for (size_t i = 0; same && i < hand.size(); ++i) same = held.ids[i] == HokmGameCore::CardToInt(hand[i]);
    if (same) return held;
    held.ids.clear();
    held.names.clear();
    held.mask.fill(0);
    for (const Card& c : hand) {
        int number = HokmGameCore::CardToInt(c);
        // Stops once the list is full, before name and mask are touched, so the three always
        // describe the same cards.
        if (!held.ids.push_back(number)) break;
        held.names.push_back(cardNames_[static_cast<size_t>(number)]);
        held.mask[static_cast<size_t>(number)] = 1;
    }
    return held;
}

// Takes the played card out of the kept hand and preserves the order of the rest, so that HeldBy
// can match it against the engine's hand without a rebuild. A card that is not in the list changes
// nothing, and HeldBy sorts out any difference later.
void HokmTrainingController::ForgetPlayedCard(int seat, int number) {
    HeldCards& held = held_[static_cast<size_t>(seat)];
    for (size_t i = 0; i < held.ids.size(); ++i) {
        if (held.ids[i] != number) continue;
        held.ids.erase_at(i);
        held.names.erase_at(i);
        held.mask[static_cast<size_t>(number)] = 0;
        return;
    }
}

// Clears what was learned from the cards of one hand. The Kood fields, the hakem's team and the
// samples in memory are not touched; HandleHandStarted resets the Kood fields itself.
void HokmTrainingController::ResetInferenceMemory() {
    for (auto& row : voidSuit) row.fill(0);
    trumpPlayedCount.fill(0);
    declinedTrumpCount.fill(0);
    voidEventsCount.fill(0);
    for (auto& mask : playedByPlayerMask) mask.fill(0);
    for (HeldCards& held : held_) {
        held.ids.clear();
        held.names.clear();
        held.mask.fill(0);
    }
    trickActive = false;
    currentTrickCardsCount = 0;
}

void HokmTrainingController::HandleHandStarted() {
    ResetInferenceMemory();
    koodIntent = {false, false};
    // -1 means no team, here and for the first trick's winner, since 0 is a real team.
    koodEligibleTeam = -1;
    firstTrickWinnerTeam = -1;
    int hakem = gameCore ? gameCore->CurrentHakemIndex() : -1;
    // Partners sit opposite, so seats 0 and 2 are team 0 and seats 1 and 3 are team 1. An unknown
    // hakem counts as team 0.
    hakemTeam = hakem < 0 ? 0 : hakem % 2;
}

// Learns from each card played, whether or not samples are being recorded. It follows the trick
// with its own lead suit and card count, so it must see every card of a hand from the first one
// on.
void HokmTrainingController::HandleCardPlayed(int seat, const Card& card) {
    if (seat < 0 || seat > 3) return;
    if (!trickActive) {
        trickActive = true;
        currentTrickLeadSuit = card.Suit;
        currentTrickCardsCount = 1;
    } else {
        ++currentTrickCardsCount;
    }
    int number = HokmGameCore::CardToInt(card);
    playedByPlayerMask[seat][number] = 1;
    ForgetPlayedCard(seat, number);
    bool trumpChosen = gameCore && gameCore->TrumpChosen();
    bool isTrump = trumpChosen && card.Suit == gameCore->TrumpSuit();
    if (isTrump) ++trumpPlayedCount[seat];
    // A seat that does not follow suit has none of it, because the engine refuses such a card
    // otherwise. Say Hearts are led and Spades are trump: a Club from seat 2 marks Hearts void and
    // raises both its void and declined counts, while a Spade raises the void and trump counts
    // instead.
    if (currentTrickCardsCount >= 2 && card.Suit != currentTrickLeadSuit) {
        voidSuit[seat][static_cast<int>(currentTrickLeadSuit)] = 1;
        ++voidEventsCount[seat];
        if (trumpChosen && !isTrump) ++declinedTrumpCount[seat];
    }
    // The fourth card closes the trick, so the next card is taken as a new lead.
    if (currentTrickCardsCount == 4) {
        trickActive = false;
        currentTrickCardsCount = 0;
    }
}

void HokmTrainingController::HandleTrickCompleted(int winner) {
    if (!gameCore) return;
    // Kept from the first completed trick until the next hand starts, as
    // UpdateKoodEligibilityRealtime depends on it.
    if (firstTrickWinnerTeam == -1) firstTrickWinnerTeam = GetTeamOfPlayer(winner);
    const std::array<int, 2>& tricks = gameCore->TeamTricks;
    // Once both teams have a trick, neither can still take them all, so both intents go off.
    // Otherwise just the team whose opponent has scored loses its intent.
    if (tricks[0] > 0 && tricks[1] > 0) {
        koodIntent = {false, false};
        koodEligibleTeam = -1;
    } else {
        if (tricks[1] > 0) koodIntent[0] = false;
        if (tricks[0] > 0) koodIntent[1] = false;
    }
    UpdateKoodEligibilityRealtime();
    // Not forced, so the minimum sample count still applies, unlike the saves at the end of a
    // hand.
    if (AutoSaveOnTrickEnd) SaveToFileAppendIfNeeded(false);
}

void HokmTrainingController::HandleHandEnded(int winningTeam) {
    if (AutoSaveOnHandEnd) SaveToFileAppendIfNeeded(true);
    if (AutoSaveOnRoundEnd && IsRoundFinished()) {
        // Finds nothing to do if the save above has already emptied the memory. It matters when
        // saving at hand end is off, or when that save left the samples waiting.
        SaveToFileAppendIfNeeded(true);
        engine::Log::Info("[Training] Round finished. Team " + std::to_string(winningTeam) + " reached score " +
                          std::to_string(RoundWinScore) + ".");
    }
    // Comes after the saves, though they do not depend on it: samples hold their own copies of
    // this memory.
    ResetInferenceMemory();
}

bool HokmTrainingController::IsRoundFinished() const {
    if (!gameCore || gameCore->TeamScores.size() < 2) return false;
    return gameCore->TeamScores[0] >= RoundWinScore || gameCore->TeamScores[1] >= RoundWinScore;
}

// A team can do it as long as the other has no trick. At 0-0 that is true of both; at 3-0 it holds
// for team 0 and not for team 1.
bool HokmTrainingController::CanStillKoodForTeam(int team) const {
    if (!gameCore || team < 0 || team > 1) return false;
    return gameCore->TeamTricks[1 - team] == 0;
}

// Before the first trick is won the hakem's team is eligible; after that it is the winner of that
// trick, until the other side takes one. With hakemTeam 1 and team 0 winning first, the value goes
// from 1 to 0, and to -1 when team 1 scores.
void HokmTrainingController::UpdateKoodEligibilityRealtime() {
    if (firstTrickWinnerTeam == -1) koodEligibleTeam = hakemTeam;
    else if (firstTrickWinnerTeam == 0) koodEligibleTeam = CanStillKoodForTeam(0) ? 0 : -1;
    else if (firstTrickWinnerTeam == 1) koodEligibleTeam = CanStillKoodForTeam(1) ? 1 : -1;
}

std::string HokmTrainingController::SavePath() const {
    return (std::filesystem::path(dataFolder_) / SaveFileName).string();
}

void HokmTrainingController::SaveToFileAppendIfNeeded(bool force) {
    if (!RecordTrainingData || samplesInMemory.empty()) return;
    // A minimum of zero or less works like 1. `force` skips this threshold but not the checks
    // above it.
    if (!force && UseMinSamplesBeforeSave &&
        static_cast<int>(samplesInMemory.size()) < std::max(1, MinSamplesBeforeSave))
        return;
    SaveToFileAppend(force);
}

void HokmTrainingController::SaveToFileAppend(bool force) {
    (void)force;
    Save(false);
}

void HokmTrainingController::SaveAllWaiting() { Save(true); }

// False as long as no save has created the file object.
bool HokmTrainingController::FileCheckPending() const { return file_ && file_->CheckPending(); }

// Appends the samples in memory and clears them only after success; on the other paths they stay
// for a later call. waitForCheck is handed to the file, and tells it whether to wait for the check
// of existing data or to answer that it is pending.
void HokmTrainingController::Save(bool waitForCheck) {
    if (!RecordTrainingData || samplesInMemory.empty()) return;
    std::string path = SavePath();
    // The path built above is used just for the message in this case; no file object is made from
    // it.
    if (!IsPlainFileName(SaveFileName)) {
        ++savesFailed;
        engine::Log::Error("[Training] Failed to save training data: the file name must be a plain name "
                           "without folders\nPath: " + path);
        return;
    }
    // The file object is kept between saves, along with its check of the existing data, and
    // replaced when the path changes.
    if (!file_ || file_->Path() != path) file_ = std::make_unique<TrainingDataFile>(path);
    TrainingDataFile::SaveResult result = file_->Append(samplesInMemory, SyncToDisk, waitForCheck);
    if (result.pending) {
        // Not a failure: the file is read through in the background first.
        if (!checkAnnounced_)
            engine::Log::Info("[Training] Checking the existing training data file before the first save; the "
                              "samples wait in memory until then.\nPath: " + path);
        checkAnnounced_ = true;
        return;
    }
    if (!result.ok) {
        // The samples stay in memory and go out with the next save that works.
        ++savesFailed;
        engine::Log::Error("[Training] Failed to save training data: " + result.error + "\nPath: " + path);
        return;
    }
    ++savesDone;
    // The count must be read before the clear at the end, as must the one in the log line.
    totalSamplesSaved += static_cast<int64_t>(samplesInMemory.size());
    lastFileTotal = result.after;
    engine::Log::Info("[Training] Saved " + std::to_string(samplesInMemory.size()) + " samples (Total: " +
                      std::to_string(result.before) + " -> " + std::to_string(result.after) + ")\nPath: " + path);
    samplesInMemory.clear();
}

engine::GuiRect HokmTrainingController::Scaled(float x, float y, float width, float height) const {
    return {x * GuiScale, y * GuiScale, width * GuiScale, height * GuiScale};
}

void HokmTrainingController::OnGui(engine::DebugGui& gui) {
    if (!gameCore) return;
    // Rounded to a whole size: a scale of 1.3 gives 15.6, so 16.
    gui.SetFontSize(static_cast<int>(std::lround(12 * GuiScale)));
    DrawTrumpOverlay(gui);
    DrawKoodOverlay(gui);
}

void HokmTrainingController::DrawTrumpOverlay(engine::DebugGui& gui) {
    if (!ShowTrumpGUI || !gameCore->WaitingForTrumpChoice() || gameCore->TrumpChosen()) return;
    int hakem = gameCore->CurrentHakemIndex();
    if (hakem < 0) hakem = 0;
    // Shown only for a hakem under manual control; for the others HandleTrumpChoicePhase may
    // choose. The returns come before BeginBox, so each opened box is closed.
    if (hakem > 3 || !ManualControl[hakem]) return;
    gui.BeginBox(Scaled(10, 10, 210, 160));
    gui.Label("Choose TRUMP (Hakem: P" + std::to_string(hakem) + ")");
    gui.Space(6 * GuiScale);
    if (gui.Button("\u2660 Spades", 28 * GuiScale)) gameCore->SetTrumpSuit(Suit::Spades);
    if (gui.Button("\u2663 Clubs", 28 * GuiScale)) gameCore->SetTrumpSuit(Suit::Clubs);
    if (gui.Button("\u2665 Hearts", 28 * GuiScale)) gameCore->SetTrumpSuit(Suit::Hearts);
    if (gui.Button("\u2666 Diamonds", 28 * GuiScale)) gameCore->SetTrumpSuit(Suit::Diamonds);
    gui.EndBox();
}

void HokmTrainingController::DrawKoodOverlay(engine::DebugGui& gui) {
    if (!ShowKoodGUI || !gameCore->TrumpChosen()) return;
    // The start of a hand leaves the value at -1, and otherwise a completed trick is what
    // recomputes it, so it is brought up to date before it is shown.
    UpdateKoodEligibilityRealtime();
    int seat = gameCore->CurrentTurnPlayerIndex();
    int t = GetTeamOfPlayer(seat);
    bool available = koodEligibleTeam == t && CanStillKoodForTeam(t);
    gui.BeginBox(Scaled(10, 180, 260, 160));
    gui.Label("Turn: P" + std::to_string(seat) + " (T" + std::to_string(t) + ")");
    gui.Label(std::string("Eligible: ") + (koodEligibleTeam == -1 ? "None" : "T" + std::to_string(koodEligibleTeam)));
    gui.Space(4 * GuiScale);
    for (int team = 0; team < 2; ++team) {
        gui.Label("T" + std::to_string(team) + " KOOD: " + (koodIntent[team] ? "ON" : "OFF") + " | tricks " +
                  std::to_string(gameCore->TeamTricks[team]));
    }
    gui.Space(6 * GuiScale);
    // The button exists only if the team on turn is eligible and has not declared yet. Pressing it
    // sets the label for that team's later samples, until a trick for the other side or a new hand
    // clears it.
    if (!available) gui.Label("KOOD not available");
    else if (koodIntent[t]) gui.Label("KOOD already ON");
    else if (gui.Button("KOOD ON (Team " + std::to_string(t) + ")", 28 * GuiScale)) koodIntent[t] = true;
    gui.EndBox();
}

}  // namespace training
