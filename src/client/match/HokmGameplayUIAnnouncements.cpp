// The announcement side of the match view: countdown, hakem selection, the
// deal, the trump choice, turn timers, trick markers, new rounds and names.
#include <string>

#include "client/match/GameplayLinks.h"
#include "client/match/HokmGameplayAudio.h"
#include "client/match/HokmGameplayUI.h"
#include "engine/ui/Digits.h"
#include "engine/SceneObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "protocol/GameplayLoadData.h"
#include "protocol/HokmPlayer.h"

namespace client::match {

using protocol::GameplayLoadData;

namespace {
void SetActive(engine::SceneObject* o, bool active) {
    if (o) o->SetActive(active);
}
}  // namespace

void HokmGameplayUI::SetInitialCountdown(int value) {
    if (!initialCountdownText) return;
    initialCountdownText->Object()->SetActive(true);
    initialCountdownText->text = engine::ui::Digits::Of(value);
}

void HokmGameplayUI::HideInitialCountdown() {
    if (initialCountdownText) initialCountdownText->Object()->SetActive(false);
}

// Names are stored by server seat and the plates by local seat, so each index is converted; the
// local player's name lands on plate 0 whatever its server seat.
void HokmGameplayUI::SetupUsernameTexts() {
    for (int s = 0; s < 4; ++s) {
        int k = ConvertServerPlayerIndexToLocalSeat(s);
        if (usernameTexts[k])
            usernameTexts[k]->text = engine::ui::Ellipsize(GameplayLoadData::usernames[s], usernameMaxChars);
    }
}

// ---- hakem selection ----

void HokmGameplayUI::ShowHakemSelectionCard(int serverPlayerIndex, int cardId) {
    if (HokmGameplayAudio::Instance) HokmGameplayAudio::Instance->PlayHakemCardReveal();
    int k = ConvertServerPlayerIndexToLocalSeat(serverPlayerIndex);
    engine::ui::Sprite sprite = GetCardSprite(cardId);
    if (!sprite.Valid()) return;
    if (hakemSelectionOver_) return;  // a card after the end would bring the panel back for good
    hakemAnimationQueue.push_back({k, cardId, sprite});
    // While a run is on, the card is only queued: the loop in PlayHakemSelectionQueue picks it up,
    // and a second run would move the one flying card at the same time.
    if (!isPlayingHakemAnimation) hakemRoutine_ = StartRoutine(PlayHakemSelectionQueue());
}

engine::Routine HokmGameplayUI::PlayHakemSelectionQueue() {
    isPlayingHakemAnimation = true;
    while (!hakemAnimationQueue.empty()) {
        // Copied before the pop, which destroys the front element; the data is still needed after
        // many frames of waiting.
        HakemCardAnimationData data = hakemAnimationQueue.front();
        hakemAnimationQueue.pop_front();
        co_await PlayHakemCardAnimation(data);
    }
    isPlayingHakemAnimation = false;
}

// Flies one card to its seat and only then shows the face there. The seat image keeps one face, so
// a later card for the same seat replaces it.
engine::Routine HokmGameplayUI::PlayHakemCardAnimation(HakemCardAnimationData data) {
    SetActive(hakemSelectionRoot, true);
    SetActive(movingCardObject, true);
    if (movingCardImage) {
        movingCardImage->SetEnabled(true);
        movingCardImage->sprite = data.cardSprite;
    }
    if (movingCardAnimator) {
        movingCardAnimator->ResetTrigger(triggerParameterName);
        // Modes start at 1: local seat 0 plays mode 1, seat 3 mode 4. The mode is set before the
        // trigger so that the flight it starts is this card's.
        movingCardAnimator->SetInteger(modeParameterName, data.localSeatIndex + 1);
        movingCardAnimator->SetTrigger(triggerParameterName);
    }
    // The length is counted in frames and the animator is not asked: at 20, the face reaches the
    // seat 20 frames after the trigger.
    for (int i = 0; i < animationFrames; ++i) co_await engine::NextFrame();
    if (engine::ui::Image* seat = hakemCardImages[data.localSeatIndex]) {
        seat->SetEnabled(true);
        seat->sprite = data.cardSprite;
    }
}

void HokmGameplayUI::OnHakemPlayerSelected(int hakemIndex) { GameplayLoadData::hakemPlayerIndex = hakemIndex; }

// The server may end the selection while cards are still queued (it outruns
// the animation at a raised time scale or on a slow device). The rest of the
// queue is not played: each animation shows the panel again, and nothing
// would hide it after. Each seat's image gets its last queued card at once.
void HokmGameplayUI::HideHakemSelectionUI() {
    hakemSelectionOver_ = true;
    if (!hakemRoutine_.Empty()) StopRoutine(hakemRoutine_);
    hakemRoutine_ = {};
    // Walked oldest first, so the newest card of a seat wins: with cards 5 and then 40 queued for
    // seat 2, its image ends on 40.
    for (const HakemCardAnimationData& data : hakemAnimationQueue) {
        if (engine::ui::Image* seat = hakemCardImages[data.localSeatIndex]) {
            seat->SetEnabled(true);
            seat->sprite = data.cardSprite;
        }
    }
    hakemAnimationQueue.clear();
    // A stopped routine never reaches the line that clears this flag, so it is cleared by hand
    // here.
    isPlayingHakemAnimation = false;
    SetActive(movingCardObject, false);
    SetActive(hakemSelectionRoot, false);
}

// ---- the deal ----

void HokmGameplayUI::SpawnDealtCard(int ownerServerPlayerIndex, int visibleCardId, bool isOwnerCard) {
    if (HokmGameplayAudio::Instance) HokmGameplayAudio::Instance->PlayDealCard();
    // Only the first card after a reset opens the panel here; the count goes back to 0 in
    // ResetDealAnimation.
    if (totalDealEventsReceived == 0) {
        SetActive(dealAnimationRoot, true);
        SetDealFirstChildActive(true);
    }
    ++totalDealEventsReceived;
    // The local seat picks the animation; the server seat is kept beside it because
    // SpawnCardImmediate takes that one.
    dealAnimationQueue.push_back({ownerServerPlayerIndex, ConvertServerPlayerIndexToLocalSeat(ownerServerPlayerIndex),
                                  visibleCardId, isOwnerCard});
    if (!isPlayingDealAnimation) dealRoutine_ = StartRoutine(PlayDealAnimationQueue());
}

engine::Routine HokmGameplayUI::PlayDealAnimationQueue() {
    isPlayingDealAnimation = true;
    SetActive(dealAnimationRoot, true);
    SetDealFirstChildActive(true);
    while (!dealAnimationQueue.empty()) {
        DealCardAnimationData data = dealAnimationQueue.front();
        dealAnimationQueue.pop_front();
        co_await PlayDealAnimationThenSpawn(data);
    }
    isPlayingDealAnimation = false;
    // The count is of cards received, not landed. If the queue runs dry after 20 cards, 20 < 52
    // leaves the panel up for the next run; at 52 the deal is closed below.
    if (totalDealEventsReceived < TotalCardsCount) co_return;  // more cards follow the trump choice
    SetDealFirstChildActive(false);
    if (dealAnimator) co_await WaitForAnimatorToFinish(dealAnimator);
    SetActive(dealAnimationRoot, false);
}

// The card joins its hand only when its flight has finished, or at once when there is no animator.
engine::Routine HokmGameplayUI::PlayDealAnimationThenSpawn(DealCardAnimationData data) {
    if (dealAnimator) {
        dealAnimator->ResetTrigger(dealTriggerParameterName);
        dealAnimator->SetInteger(dealModeParameterName, data.localSeatIndex + 1);
        dealAnimator->SetTrigger(dealTriggerParameterName);
        co_await WaitForAnimatorToFinish(dealAnimator);
    }
    SpawnCardImmediate(data.ownerServerPlayerIndex, data.visibleCardId, data.isOwnerCard);
}

void HokmGameplayUI::SetDealFirstChildActive(bool active) {
    // The flag remembers the last state set here, so repeated calls cost nothing. The object must
    // be switched only through this method, or a needed change would be skipped.
    if (!dealFirstChildObject || active == dealFirstChildIsActive) return;
    dealFirstChildObject->SetActive(active);
    dealFirstChildIsActive = active;
}

// Stops the run before emptying what it works on, then puts back by hand what the run would have
// reset at its end. With the count at 0, the next card opens the panel and the 52 are counted
// afresh.
void HokmGameplayUI::ResetDealAnimation() {
    StopRoutine(dealRoutine_);
    dealRoutine_ = {};
    totalDealEventsReceived = 0;
    dealAnimationQueue.clear();
    isPlayingDealAnimation = false;
    SetDealFirstChildActive(false);
    SetActive(dealAnimationRoot, false);
}

// ---- trump choice ----

void HokmGameplayUI::ShowHokmSelectionState(int hakemServerIndex, int timeLimit) {
    // The server chooses when the hakem runs out of time; the hakem sees the
    // seconds it has left, counted from the server's limit.
    bool mine = hakemServerIndex == GameplayLoadData::playerIndex;
    SetActive(hakemChooseHokmRoot, mine);
    SetActive(waitingForHakemRoot, !mine);
    // CountHokmSeconds loops until it is stopped. A countdown left from an earlier call would keep
    // writing its own number to the same text.
    if (!hokmCountdown_.Empty()) StopRoutine(hokmCountdown_);
    hokmCountdown_ = {};
    if (mine) hokmCountdown_ = StartRoutine(CountHokmSeconds(static_cast<float>(timeLimit)));
}

void HokmGameplayUI::SendHokmSelection(int suit) {
    protocol::HokmPlayer* player = GameplayLinks::LocalPlayer();
    if (!player) return;  // the panel stays open
    if (player->IsLocalPlayer()) player->RequestSelectHokm(suit);
    // Closes at once, without waiting for the server's answer.
    HideHokmSelectionState();
}

void HokmGameplayUI::HideHokmSelectionState() {
    if (!hokmCountdown_.Empty()) StopRoutine(hokmCountdown_);
    hokmCountdown_ = {};
    SetActive(hakemChooseHokmRoot, false);
    SetActive(waitingForHakemRoot, false);
    // GetSuitOrderByHokm makes the suit order depend on the trump, so the hand is sorted again
    // when the choice ends.
    SortMyHandCards();
}

void HokmGameplayUI::UpdateHokmSuitImage(int suit) {
    if (!hokmSuitImage || hokmSuitSprites.empty()) return;
    // Anything outside 0..3 means no trump and takes the last sprite: with five sprites, -1 shows
    // index 4.
    if (suit < 0 || suit > 3) {
        hokmSuitImage->sprite = hokmSuitSprites.back();
        return;
    }
    if (suit < static_cast<int>(hokmSuitSprites.size())) hokmSuitImage->sprite = hokmSuitSprites[suit];
}

// ---- turns and timers ----

void HokmGameplayUI::SetTurnSlider(int localSeat, float max, float value) {
    engine::ui::Slider* slider = turnSliders[localSeat];
    if (!slider) return;
    slider->Object()->SetActive(true);
    // The range goes in before the value: ResetTurnSliders leaves a maximum of 1, and a value of
    // 15 must meet the new maximum, not that one.
    slider->minValue = 0;
    slider->maxValue = max;
    slider->SetValueWithoutNotify(value);
}

void HokmGameplayUI::OnTurnStarted(int turnServerPlayerIndex, float duration, const std::vector<int>& legalCards) {
    // Emptied first, so that no card of the previous turn still counts as legal if this method
    // returns early.
    legalCardsThisTurn.clear();
    DisableAllMyHandButtons();
    int k = ConvertServerPlayerIndexToLocalSeat(turnServerPlayerIndex);
    // Must come before the two calls below, since it fills all four bars and hides the seconds.
    // For seat 2 and 15 seconds, seats 0, 1 and 3 stay at 1 of 1 and seat 2 starts at 15 of 15.
    ResetTurnSliders();
    SetTurnSlider(k, duration, duration);
    if (k == 0) ShowTurnSeconds(duration);
    // On another player's turn, or with no legal cards given, the hand stays disabled.
    if (k != 0 || legalCards.empty()) return;
    legalCardsThisTurn.insert(legalCards.begin(), legalCards.end());
    UpdateMyHandButtonInteractables();
}

void HokmGameplayUI::OnTurnTimer(int turnServerPlayerIndex, float remaining, float max) {
    int k = ConvertServerPlayerIndexToLocalSeat(turnServerPlayerIndex);
    // Done before the slider check, so the seconds show even without a bar. With 4.2 left of 15,
    // the text reads 5 and the bar stands at 4.2.
    if (k == 0) ShowTurnSeconds(remaining);
    engine::ui::Slider* slider = turnSliders[k];
    if (!slider) return;
    slider->Object()->SetActive(true);
    slider->maxValue = max;
    slider->SetValueWithoutNotify(remaining);
}

void HokmGameplayUI::ResetTurnSliders() {
    for (int k = 0; k < 4; ++k) SetTurnSlider(k, 1, 1);
    HideTurnSeconds();
}

// ---- tricks won this round ----

void HokmGameplayUI::UpdateRoundTrickScores(int team0Score, int team1Score) {
    // Scores come in server team order. For a player of team 1, scores 3 and 5 put 5 on the own
    // side and 3 on the other.
    bool team1 = GameplayLoadData::teamIndex != 0;
    SetScoreRoot(myTeamTrickScoreRoot, team1 ? team1Score : team0Score);
    SetScoreRoot(enemyTeamTrickScoreRoot, team1 ? team0Score : team1Score);
}

void HokmGameplayUI::SetScoreRoot(engine::SceneObject* root, int score) {
    if (!root) return;
    // Every child is set, so the markers can also go down. Score 3 lights children 0 to 2 and
    // turns the rest off; a score above the child count lights them all.
    for (size_t i = 0; i < root->ChildCount(); ++i) root->Child(i)->SetActive(static_cast<int>(i) < score);
}

void HokmGameplayUI::ResetTrickScoreObjects() {
    SetScoreRoot(myTeamTrickScoreRoot, 0);
    SetScoreRoot(enemyTeamTrickScoreRoot, 0);
}

// ---- new round ----

void HokmGameplayUI::OnNewRoundStarted(int hakemIndex) {
    GameplayLoadData::hakemPlayerIndex = hakemIndex;
    GameplayLoadData::hokmSuit = -1;
    HideHakemSelectionUI();  // a round means the selection is over, whether or not its hide call came
    // Nothing in this method waits, so the old deal cannot land a card between this clearing and
    // its stop in ResetDealAnimation.
    ClearAllHandParents();
    ClearGroundCards();
    ResetDealAnimation();
    UpdateHokmSuitImage(-1);
    UpdateRoundTrickScores(0, 0);
    if (HokmGameplayAudio::Instance) HokmGameplayAudio::Instance->ResetTrickAudioState();
}

}  // namespace client::match
