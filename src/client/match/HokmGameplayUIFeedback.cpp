// What the match view tells a player beyond the rules' own calls: a refused
// tap on a card shakes it and says why, the playable cards stand out on the
// own turn, and the seconds left of the own turn and trump choice.
#include <cmath>

#include "client/match/HandCardMotion.h"
#include "client/match/HokmGameplayUI.h"
#include "engine/MainLoop.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Digits.h"
#include "engine/ui/Text.h"

namespace client::match {

namespace {

// Whole seconds left, as a countdown shows them: 5.9 is 6, 0.05 is 1, 0 is 0.
std::string Seconds(float remaining) {
    return engine::ui::Digits::Of(static_cast<long long>(std::ceil(std::max(0.0f, remaining) - 1e-4f)));
}

}  // namespace

void HokmGameplayUI::SetCardLook(const HandCardView& card, bool playable, bool everyCard) {
    if (card.button) card.button->disabledColor = unplayableTint;
    if (auto* motion = card.cardObject ? card.cardObject->GetComponent<HandCardMotion>() : nullptr)
        motion->lift = !playable ? 0 : everyCard ? turnLift : playableLift;
}

void HokmGameplayUI::OnRefusedCardTap(int cardId) {
    // A card already sent this turn is refused too; it needs no answer.
    if (legalCardsThisTurn.count(cardId)) return;
    OnMyHandCardClicked(cardId);
}

void HokmGameplayUI::ShakeCard(int cardId) {
    for (const HandCardView& card : myHandCards) {
        if (card.cardId != cardId || !card.cardObject) continue;
        if (auto* motion = card.cardObject->GetComponent<HandCardMotion>()) motion->Shake(Time().time);
    }
}

void HokmGameplayUI::ShowHandHint() {
    if (!handHint) return;
    handHint->SetActive(true);
    if (!hintTimer_.Empty()) StopRoutine(hintTimer_);
    hintTimer_ = StartRoutine(HideHintLater());
}

engine::Routine HokmGameplayUI::HideHintLater() {
    co_await engine::Wait(hintSeconds);
    if (handHint) handHint->SetActive(false);
}

void HokmGameplayUI::ShowTurnSeconds(float remaining) {
    if (turnSecondsObject) turnSecondsObject->SetActive(true);
    if (turnSecondsText) turnSecondsText->text = Seconds(remaining);
}

void HokmGameplayUI::HideTurnSeconds() {
    if (turnSecondsObject) turnSecondsObject->SetActive(false);
}

engine::Routine HokmGameplayUI::CountHokmSeconds(float seconds) {
    // Counted on the game clock from the moment the panel opened; the
    // server's own count decides, so the number stops at 0 and waits.
    const double opened = Time().time;
    while (true) {
        if (hokmSecondsText) hokmSecondsText->text = Seconds(seconds - static_cast<float>(Time().time - opened));
        co_await engine::NextFrame();
    }
}

}  // namespace client::match
