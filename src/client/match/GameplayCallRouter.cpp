/*
 * Checks the calls that name a seat, team, suit or card and passes them on through the Instance
 * pointers of HokmGameplayUI and GameplayManager, looked up anew for each call. Calls that matter
 * to the deal also go to `deals`, before the value check except for the match end, so the deal
 * check can hear a call the view ignores. Attach resets that check and registers the listener, so
 * nothing is heard before it. OnFrame and Detach compare the stored pointer with
 * GameplayLinks::LocalPlayer(), so a player object that has gone is dropped without being called.
 */
#include "client/match/GameplayCallRouter.h"

#include <algorithm>

#include "client/match/GameplayLinks.h"
#include "client/match/GameplayManager.h"
#include "client/match/HokmGameplayUI.h"
#include "engine/Log.h"
#include "protocol/GameplayLoadData.h"
#include "protocol/HokmPlayer.h"

namespace client::match {

using protocol::GameplayLoadData;

namespace {

bool Seat(int s) { return s >= 0 && s <= 3; }
bool Team(int t) { return t == 0 || t == 1; }
bool Suit(int s) { return s >= 0 && s <= 3; }
bool Card(int c) { return c >= 0 && c <= 51; }
// An empty list passes, because all_of is true for no elements; a turn that lists no legal cards
// is therefore accepted.
bool Cards(const std::vector<int>& cards) { return std::all_of(cards.begin(), cards.end(), Card); }

// May be nullptr when no match view is alive, so callers test it before use.
HokmGameplayUI* View() { return HokmGameplayUI::Instance; }

}  // namespace

// Attaching the same player again changes nothing: the deal check keeps what it has gathered and
// the listener is not registered twice. A null player detaches the old one and still resets the
// check.
void GameplayCallRouter::Attach(protocol::HokmPlayer* player) {
    if (player == player_) return;
    Detach();
    player_ = player;
    // The reset comes before AddListener, so the first call heard lands in a check already tied to
    // this match's id.
    deals.Reset(GameplayLoadData::matchId);
    if (player_) player_->AddListener(this);
}

void GameplayCallRouter::Detach() {
    // Only a player object that still exists is told; a lost one is forgotten.
    if (player_ && GameplayLinks::LocalPlayer() == player_) player_->RemoveListener(this);
    player_ = nullptr;
}

void GameplayCallRouter::OnFrame() {
    // The pointer is dropped without RemoveListener, since the object behind it may already be
    // destroyed.
    if (player_ && GameplayLinks::LocalPlayer() != player_) player_ = nullptr;
}

void GameplayCallRouter::OnRemoved() { Detach(); }

// The view turns server seats into local ones by subtracting playerIndex, so calls placed by seat
// need it to be within 0..3 first.
bool GameplayCallRouter::SeatsKnown() { return Seat(GameplayLoadData::playerIndex); }

bool GameplayCallRouter::Check(const char* call, bool fits) {
    if (fits) return true;
    ++ignoredCalls;
    // insert().second is true just the first time a name goes in. Three bad calls of one kind
    // raise ignoredCalls by 3 but log one warning.
    if (warned_.insert(call).second)
        engine::Log::Warning(std::string("[Gameplay] ") + call + " names a seat or card this view does not know; ignored");
    return false;
}

void GameplayCallRouter::On(const protocol::TargetGameplayLoadCountdown& call) {
    if (View()) View()->SetInitialCountdown(call.value);
}

void GameplayCallRouter::On(const protocol::TargetGameStarted&) {
    if (View()) View()->HideInitialCountdown();
}

void GameplayCallRouter::On(const protocol::TargetHakemSelectionCard& call) {
    // Given to the check before the values are tested, so a call the view refuses still counts as
    // evidence about the deal.
    deals.On(call);
    if (!Check(call.kName, SeatsKnown() && Seat(call.targetPlayerIndex) && Card(call.cardId))) return;
    if (View()) View()->ShowHakemSelectionCard(call.targetPlayerIndex, call.cardId);
}

void GameplayCallRouter::On(const protocol::TargetHakemSelected& call) {
    if (!Check(call.kName, Seat(call.hakemIndex))) return;
    if (View()) View()->OnHakemPlayerSelected(call.hakemIndex);
}

void GameplayCallRouter::On(const protocol::TargetHideHakemSelectionUI&) {
    if (View()) View()->HideHakemSelectionUI();
}

void GameplayCallRouter::On(const protocol::TargetHokmSelectionStarted& call) {
    if (!Check(call.kName, Seat(call.hakemIndex))) return;
    if (View()) View()->ShowHokmSelectionState(call.hakemIndex, call.timeLimit);
}

void GameplayCallRouter::On(const protocol::TargetHokmSelected& call) {
    if (!Check(call.kName, Suit(call.suit))) return;
    if (!View()) return;
    View()->HideHokmSelectionState();
    View()->UpdateHokmSuitImage(call.suit);
}

void GameplayCallRouter::On(const protocol::TargetCardDealt& call) {
    deals.On(call);
    // An own card must carry a real id, while another seat's card may be -1, which stands for face
    // down. So -1 is refused for the owner and accepted for the other seats.
    bool card = call.isOwnerCard ? Card(call.visibleCardId) : call.visibleCardId == -1 || Card(call.visibleCardId);
    if (!Check(call.kName, SeatsKnown() && Seat(call.ownerPlayerIndex) && card)) return;
    if (View()) View()->SpawnDealtCard(call.ownerPlayerIndex, call.visibleCardId, call.isOwnerCard);
}

void GameplayCallRouter::On(const protocol::TargetTurnStarted& call) {
    if (!Check(call.kName, SeatsKnown() && Seat(call.turnPlayerIndex) && Cards(call.legalCards))) return;
    if (View()) View()->OnTurnStarted(call.turnPlayerIndex, call.duration, call.legalCards);
}

void GameplayCallRouter::On(const protocol::TargetTurnTimer& call) {
    if (!Check(call.kName, SeatsKnown() && Seat(call.turnPlayerIndex))) return;
    if (View()) View()->OnTurnTimer(call.turnPlayerIndex, call.remaining, call.max);
}

void GameplayCallRouter::On(const protocol::TargetCardPlayed& call) {
    deals.On(call);
    if (!Check(call.kName, SeatsKnown() && Seat(call.playedByPlayerIndex) && Card(call.cardId))) return;
    if (View()) View()->OnCardPlayedToGround(call.playedByPlayerIndex, call.cardId);
}

void GameplayCallRouter::On(const protocol::TargetTrickFinished& call) {
    if (!Check(call.kName, Seat(call.winnerPlayerIndex) && Team(call.winnerTeamIndex))) return;
    if (View()) View()->OnTrickFinished(call.winnerPlayerIndex, call.winnerTeamIndex, call.team0Score, call.team1Score);
}

// Scores are plain numbers to display and index nothing, so they go through without a range check.
void GameplayCallRouter::On(const protocol::TargetRoundScoresUpdated& call) {
    if (View()) View()->UpdateRoundTrickScores(call.team0Score, call.team1Score);
}

void GameplayCallRouter::On(const protocol::TargetSyncCurrentGameState& call) {
    deals.On(call);
    const std::array<int, 4>& counts = call.handCounts;
    // 52 cards over four seats give at most 13 each. A count of 14 or -1 drops the whole sync, so
    // the view is not rebuilt from half of it.
    bool countsFit = std::all_of(counts.begin(), counts.end(), [](int n) { return n >= 0 && n <= 13; });
    // The own hand is tested by its size as well, because it arrives as a list separate from
    // handCounts; the two are not compared with each other.
    bool fits = SeatsKnown() && Cards(call.ownHandCards) && call.ownHandCards.size() <= 13 && countsFit &&
                Seat(call.currentTurnPlayerIndex);
    if (!Check(call.kName, fits)) return;
    if (!View()) return;
    View()->ApplyStateSync(call.ownHandCards, std::vector<int>(counts.begin(), counts.end()), call.team0TrickScore,
                           call.team1TrickScore, call.currentTurnPlayerIndex);
    // A late loader has seen no trump announcement: show the trump it came in on.
    View()->UpdateHokmSuitImage(call.currentHokmSuit);
}

void GameplayCallRouter::On(const protocol::TargetNewRoundStarted& call) {
    deals.On(call);
    if (!Check(call.kName, Seat(call.hakemIndex))) return;
    if (View()) View()->OnNewRoundStarted(call.hakemIndex);
}

void GameplayCallRouter::On(const protocol::TargetMatchFinished& call) {
    if (!Check(call.kName, Team(call.winnerTeamIndex))) return;
    // Must come before the manager is told: its OnMatchFinished reads deals.outcome at once to
    // choose the lines on the end panel. A call with a bad team index reaches neither.
    deals.On(call);
    if (GameplayManager::Instance)
        GameplayManager::Instance->OnMatchFinished(call.winnerTeamIndex, call.team0MatchScore, call.team1MatchScore);
}

void GameplayCallRouter::On(const protocol::TargetMatchScoreUpdated& call) {
    if (GameplayManager::Instance)
        GameplayManager::Instance->UpdateMatchScore(call.team0MatchScore, call.team1MatchScore);
}

void GameplayCallRouter::On(const protocol::TargetDealCommitment& call) { deals.On(call); }

void GameplayCallRouter::On(const protocol::TargetDealSeedsRevealed& call) { deals.On(call); }

}  // namespace client::match
