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
bool Cards(const std::vector<int>& cards) { return std::all_of(cards.begin(), cards.end(), Card); }

HokmGameplayUI* View() { return HokmGameplayUI::Instance; }

}  // namespace

void GameplayCallRouter::Attach(protocol::HokmPlayer* player) {
    if (player == player_) return;
    Detach();
    player_ = player;
    deals.Reset(GameplayLoadData::matchId);
    if (player_) player_->AddListener(this);
}

void GameplayCallRouter::Detach() {
    // Only a player object that still exists is told; a lost one is forgotten.
    if (player_ && GameplayLinks::LocalPlayer() == player_) player_->RemoveListener(this);
    player_ = nullptr;
}

void GameplayCallRouter::OnFrame() {
    if (player_ && GameplayLinks::LocalPlayer() != player_) player_ = nullptr;
}

void GameplayCallRouter::OnRemoved() { Detach(); }

bool GameplayCallRouter::SeatsKnown() { return Seat(GameplayLoadData::playerIndex); }

bool GameplayCallRouter::Check(const char* call, bool fits) {
    if (fits) return true;
    ++ignoredCalls;
    if (warned_.insert(call).second)
        engine::Log::Warning(std::string("[Gameplay] ") + call + " names a seat or card this view does not know; ignored");
    return false;
}

void GameplayCallRouter::OnGameplayLoadCountdown(int value) {
    if (View()) View()->SetInitialCountdown(value);
}

void GameplayCallRouter::OnGameStarted() {
    if (View()) View()->HideInitialCountdown();
}

void GameplayCallRouter::OnHakemSelectionCard(int targetPlayerIndex, int cardId, int, int) {
    deals.OnHakemSelectionCard(targetPlayerIndex, cardId);
    if (!Check("TargetHakemSelectionCard", SeatsKnown() && Seat(targetPlayerIndex) && Card(cardId))) return;
    if (View()) View()->ShowHakemSelectionCard(targetPlayerIndex, cardId);
}

void GameplayCallRouter::OnHakemSelected(int hakemIndex) {
    if (!Check("TargetHakemSelected", Seat(hakemIndex))) return;
    if (View()) View()->OnHakemPlayerSelected(hakemIndex);
}

void GameplayCallRouter::OnHideHakemSelectionUI() {
    if (View()) View()->HideHakemSelectionUI();
}

void GameplayCallRouter::OnHokmSelectionStarted(int hakemIndex, int timeLimit) {
    if (!Check("TargetHokmSelectionStarted", Seat(hakemIndex))) return;
    if (View()) View()->ShowHokmSelectionState(hakemIndex, timeLimit);
}

void GameplayCallRouter::OnHokmSelected(int suit) {
    if (!Check("TargetHokmSelected", Suit(suit))) return;
    if (!View()) return;
    View()->HideHokmSelectionState();
    View()->UpdateHokmSuitImage(suit);
}

void GameplayCallRouter::OnCardDealt(int ownerPlayerIndex, int visibleCardId, bool isOwnerCard) {
    deals.OnCardDealt(ownerPlayerIndex, visibleCardId);
    bool card = isOwnerCard ? Card(visibleCardId) : visibleCardId == -1 || Card(visibleCardId);
    if (!Check("TargetCardDealt", SeatsKnown() && Seat(ownerPlayerIndex) && card)) return;
    if (View()) View()->SpawnDealtCard(ownerPlayerIndex, visibleCardId, isOwnerCard);
}

void GameplayCallRouter::OnTurnStarted(int turnPlayerIndex, float duration, const std::vector<int>& legalCards) {
    if (!Check("TargetTurnStarted", SeatsKnown() && Seat(turnPlayerIndex) && Cards(legalCards))) return;
    if (View()) View()->OnTurnStarted(turnPlayerIndex, duration, legalCards);
}

void GameplayCallRouter::OnTurnTimer(int turnPlayerIndex, float remaining, float max) {
    if (!Check("TargetTurnTimer", SeatsKnown() && Seat(turnPlayerIndex))) return;
    if (View()) View()->OnTurnTimer(turnPlayerIndex, remaining, max);
}

void GameplayCallRouter::OnCardPlayed(int playedByPlayerIndex, int cardId) {
    deals.OnCardPlayed(playedByPlayerIndex, cardId);
    if (!Check("TargetCardPlayed", SeatsKnown() && Seat(playedByPlayerIndex) && Card(cardId))) return;
    if (View()) View()->OnCardPlayedToGround(playedByPlayerIndex, cardId);
}

void GameplayCallRouter::OnTrickFinished(int winnerPlayerIndex, int winnerTeamIndex, int team0Score, int team1Score) {
    if (!Check("TargetTrickFinished", Seat(winnerPlayerIndex) && Team(winnerTeamIndex))) return;
    if (View()) View()->OnTrickFinished(winnerPlayerIndex, winnerTeamIndex, team0Score, team1Score);
}

void GameplayCallRouter::OnRoundScoresUpdated(int team0Score, int team1Score) {
    if (View()) View()->UpdateRoundTrickScores(team0Score, team1Score);
}

void GameplayCallRouter::OnSyncCurrentGameState(int hakemIndex, int hokmSuit, int, const std::vector<int>& ownHand,
                                                const std::array<int, 4>& handCounts, int team0Tricks,
                                                int team1Tricks, int currentTurnPlayerIndex) {
    deals.OnSnapshot(hakemIndex);
    bool counts = std::all_of(handCounts.begin(), handCounts.end(), [](int n) { return n >= 0 && n <= 13; });
    bool fits = SeatsKnown() && Cards(ownHand) && ownHand.size() <= 13 && counts && Seat(currentTurnPlayerIndex);
    if (!Check("TargetSyncCurrentGameState", fits)) return;
    if (!View()) return;
    View()->ApplyStateSync(ownHand, std::vector<int>(handCounts.begin(), handCounts.end()), team0Tricks, team1Tricks,
                           currentTurnPlayerIndex);
    // A late loader has seen no trump announcement: show the trump it came in on.
    View()->UpdateHokmSuitImage(hokmSuit);
}

void GameplayCallRouter::OnNewRoundStarted(int hakemIndex) {
    deals.OnNewRoundStarted(hakemIndex);
    if (!Check("TargetNewRoundStarted", Seat(hakemIndex))) return;
    if (View()) View()->OnNewRoundStarted(hakemIndex);
}

void GameplayCallRouter::OnMatchFinished(int winnerTeamIndex, int team0MatchScore, int team1MatchScore) {
    if (!Check("TargetMatchFinished", Team(winnerTeamIndex))) return;
    deals.OnMatchFinished();
    if (GameplayManager::Instance)
        GameplayManager::Instance->OnMatchFinished(winnerTeamIndex, team0MatchScore, team1MatchScore);
}

void GameplayCallRouter::OnMatchScoreUpdated(int team0MatchScore, int team1MatchScore) {
    if (GameplayManager::Instance) GameplayManager::Instance->UpdateMatchScore(team0MatchScore, team1MatchScore);
}

void GameplayCallRouter::OnDealCommitment(int round, const std::string& commitment) {
    deals.OnCommitment(round, commitment);
}

void GameplayCallRouter::OnDealSeedsRevealed(const std::vector<int>& rounds, const std::vector<std::string>& seeds) {
    deals.OnSeedsRevealed(rounds, seeds);
}

}  // namespace client::match
