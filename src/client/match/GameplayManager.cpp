/*
 * Runs the match scene from hidden end panels, through a routine that polls each frame for the
 * local player object, to the final result. Seat and team are copied from that object once, in
 * StartScene, and stay 0 until then; the score sides, the characters' places and the choice of win
 * or lose panel all rest on them. Later scores and the match end come in from the router through
 * Instance, as team 0 and team 1 values.
 */
#include "client/match/GameplayManager.h"

#include "client/match/GameplayCallRouter.h"
#include "client/match/GameplayLinks.h"
#include "client/match/HokmGameplayAudio.h"
#include "client/match/MatchRewardsLine.h"
#include "client/match/RoundResultBanner.h"
#include "engine/ui/Digits.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "protocol/GameplayLoadData.h"
#include "protocol/HokmPlayer.h"

namespace client::match {

using protocol::GameplayLoadData;

GameplayManager* GameplayManager::Instance = nullptr;

void GameplayManager::OnCreated() {
    Instance = this;
    if (winObject) winObject->SetActive(false);
    if (loseObject) loseObject->SetActive(false);
    // This also reaches the round banner, which so hears 0 to 0 before any real score.
    UpdateMatchScore(0, 0);
}

void GameplayManager::OnRemoved() {
    // Another manager may have taken over Instance already; its pointer must not be cleared by the
    // removal of this one.
    if (Instance == this) Instance = nullptr;
}

void GameplayManager::OnFirstFrame() { StartRoutine(StartScene()); }

engine::Routine GameplayManager::StartScene() {
    // No time limit: the scene is reported loaded only once a player object exists.
    while (!GameplayLinks::LocalPlayer()) co_await engine::NextFrame();
    // No co_await follows, so the rest runs in one go and the pointer is not held across frames.
    protocol::HokmPlayer* player = GameplayLinks::LocalPlayer();
    myPlayerIndex = player->PlayerIndex();
    myTeamIndex = player->TeamIndex();
    SetTableImage();
    SetCharacterImages();
    // The router listens before the server is told, otherwise calls sent in answer to the loaded
    // report could be missed.
    if (router) router->Attach(player);
    if (player->IsLocalPlayer()) player->RequestGameplayLoaded();
    started_ = true;
}

void GameplayManager::UpdateMatchScore(int team0Score, int team1Score) {
    // For team 1, scores of 3 and 5 show as own 5 and enemy 3.
    int own = myTeamIndex != 0 ? team1Score : team0Score;
    int enemy = myTeamIndex != 0 ? team0Score : team1Score;
    if (myTeamMatchScoreText) myTeamMatchScoreText->text = engine::ui::Digits::Of(own);
    if (enemyTeamMatchScoreText) enemyTeamMatchScoreText->text = engine::ui::Digits::Of(enemy);
    if (roundBanner) roundBanner->OnMatchScore(own, enemy);
}

void GameplayManager::OnMatchFinished(int winnerTeamIndex, int team0Score, int team1Score) {
    UpdateMatchScore(team0Score, team1Score);
    bool iWon = winnerTeamIndex == myTeamIndex;
    if (HokmGameplayAudio::Instance) HokmGameplayAudio::Instance->PlayFinalResult(iWon);
    if (winObject) winObject->SetActive(iWon);
    if (loseObject) loseObject->SetActive(!iWon);
    ShowDealCheck();
    if (rewards) rewards->OnMatchFinished();
    engine::Log::Info("Match Finished. Winner Team: " + std::to_string(winnerTeamIndex));
}

void GameplayManager::ShowDealCheck() {
    using Outcome = protocol::DealVerifier::Outcome;
    // Without a router the outcome stays Pending, and Pending shows neither the verified lines nor
    // the warnings.
    Outcome outcome = router ? router->deals.outcome : Outcome::Pending;
    for (engine::SceneObject* o : dealVerifiedObjects)
        if (o) o->SetActive(outcome == Outcome::Verified);
    for (engine::SceneObject* o : dealWarningObjects)
        if (o) o->SetActive(outcome == Outcome::Failed);
}

void GameplayManager::SetTableImage() {
    if (!table_img || table_sprite.empty()) return;
    int i = GameplayLinks::SelectedTable() - 1;
    // Table id 3 uses entry 2; no profile gives -1 - 1 = -2 and falls back to the first sprite, as
    // does an id past the end.
    if (i < 0 || i >= static_cast<int>(table_sprite.size())) i = 0;
    table_img->sprite = table_sprite[i];
}

void GameplayManager::SetCharacterImages() {
    if (character_img.empty() || character_sprite.empty()) return;
    if (myPlayerIndex < 0 || myPlayerIndex > 3) return;  // the seat is not known yet
    const auto& ids = GameplayLoadData::selectedCharacters;
    for (int k = 0; k < 4 && k < static_cast<int>(character_img.size()); ++k) {
        if (!character_img[k]) continue;
        // Image k belongs to local seat k, while the ids are stored by server seat. With own seat
        // 2, image 3 reads ids[(2 + 3) % 4] = ids[1], and character id 5 there picks sprite 4.
        int i = ids[(myPlayerIndex + k) % 4] - 1;
        if (i < 0 || i >= static_cast<int>(character_sprite.size())) i = 0;
        character_img[k]->sprite = character_sprite[i];
    }
}

void GameplayManager::setting_ui() {
    SetTableImage();
    SetCharacterImages();
}

int GameplayManager::ConvertLocalSeatToServerPlayerIndex(int localSeat) const {
    // Own seat 2 and local seat 3 give 5 % 4 = 1. The added 4 keeps a negative sum in range: -1
    // becomes 3.
    return ((localSeat + myPlayerIndex) % 4 + 4) % 4;
}

void GameplayManager::ReturnToMenu() {
    if (GameplayLinks::onLeaveMatch) GameplayLinks::onLeaveMatch();
    engine::SceneManager* scenes = engine::SceneManager::Current();
    // The leave hook has already run when this fails, so the match counts as left even if the menu
    // scene could not be loaded.
    if (!scenes || !scenes->LoadScene(kMenuScene)) engine::Log::Warning("[Gameplay] no scene \"Menu\" to return to");
}

}  // namespace client::match
