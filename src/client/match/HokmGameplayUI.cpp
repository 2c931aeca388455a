// The card side of the match view: designs, the own hand, the face-down
// hands, the table, the end of a trick and the state-sync rebuild.
#include "client/match/HokmGameplayUI.h"

#include <algorithm>

#include "client/match/GameplayLinks.h"
#include "client/match/HandCardMotion.h"
#include "client/match/HokmGameplayAudio.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "protocol/GameplayLoadData.h"
#include "protocol/HokmPlayer.h"

namespace client::match {

using protocol::GameplayLoadData;

HokmGameplayUI* HokmGameplayUI::Instance = nullptr;

namespace {

// Takes an object out of its parent at once (so child counts and orders are
// right in this frame) and removes it at the end of the frame.
void DestroyCard(engine::SceneObject* card) {
    if (!card) return;
    card->SetActive(false);
    card->SetParent(nullptr);
    card->Destroy();
}

// A button on the card itself wins over one on a child. The result is nullptr when there is
// neither, so callers have to check it.
engine::ui::Button* FindButton(engine::SceneObject* card) {
    if (auto* b = card->GetComponent<engine::ui::Button>()) return b;
    auto all = card->GetComponentsInChildren<engine::ui::Button>(true);
    return all.empty() ? nullptr : all.front();
}

void SetActive(engine::SceneObject* o, bool active) {
    if (o) o->SetActive(active);
}

}  // namespace

// The loader runs on the first request and is then dropped. A loader that returned nothing is not
// tried again, and the list stays empty.
const std::vector<engine::ui::Sprite>& CardSpriteTheme::Sprites() {
    if (cardSprites.empty() && loader) {
        cardSprites = loader();
        loader = nullptr;
    }
    return cardSprites;
}

int HokmGameplayUI::ConvertServerPlayerIndexToLocalSeat(int serverPlayerIndex) {
    // Seats count on from the own one, which is always 0. With playerIndex 3, server seat 1 gives
    // 1 - 3 = -2, plus 4 = local seat 2.
    int d = serverPlayerIndex - GameplayLoadData::playerIndex;
    if (d < 0) d += 4;
    return d & 3;  // inputs are checked before; this only keeps a stray value inside the arrays
}

void HokmGameplayUI::OnCreated() {
    Instance = this;
    // References come first, because ResetUI hides and clears the objects that are looked up here.
    SetupReferences();
    ResetUI();
    SetupUsernameTexts();
    UpdateHokmSuitImage(-1);
}

void HokmGameplayUI::OnRemoved() {
    // Cleared only while it still points here, so a view created in the meantime keeps its place.
    if (Instance == this) Instance = nullptr;
}

// Fills gaps only for the selection cards and the moving card: references already set are kept.
// The lookup depends on child order, with children 0 to 3 as the four seats' cards and child 5 as
// the moving card.
void HokmGameplayUI::SetupReferences() {
    if (hakemSelectionRoot) {
        for (int k = 0; k < 4; ++k) {
            if (hakemCardImages[k]) continue;
            if (engine::SceneObject* child = hakemSelectionRoot->Child(k))
                hakemCardImages[k] = child->GetComponent<engine::ui::Image>();
        }
        if (!movingCardObject) movingCardObject = hakemSelectionRoot->Child(5);
        if (movingCardObject && !movingCardImage) movingCardImage = movingCardObject->GetComponent<engine::ui::Image>();
        if (movingCardObject && !movingCardAnimator)
            movingCardAnimator = movingCardObject->GetComponent<engine::ui::Animator>();
    }
    if (dealAnimationRoot && dealAnimationRoot->ChildCount() > 0) dealFirstChildObject = dealAnimationRoot->Child(0);
}

void HokmGameplayUI::ResetUI() {
    SetActive(hakemSelectionRoot, false);
    SetActive(movingCardObject, false);
    SetDealFirstChildActive(false);
    SetActive(dealAnimationRoot, false);
    for (int k = 0; k < 4; ++k) {
        if (hakemCardImages[k]) {
            hakemCardImages[k]->SetEnabled(false);
            hakemCardImages[k]->sprite = {};
        }
        SetActive(groundObjects[k], false);
    }
    ResetTurnSliders();
    SetActive(hakemChooseHokmRoot, false);
    SetActive(waitingForHakemRoot, false);
    SetActive(handHint, false);
    if (hokmSecondsText) hokmSecondsText->text.clear();
    ResetTrickScoreObjects();
}

engine::ui::Sprite HokmGameplayUI::GetCardSprite(int cardId) {
    // A face-down card has id -1 and gets an empty sprite, which SpawnCardImmediate recognises by
    // Valid().
    if (cardId < 0) return {};
    int design = GameplayLinks::SelectedCard();
    // Designs 2 to 5 use themes 1 to 4; anything else, including -1 for no profile, uses theme 0.
    int index = design >= 2 && design <= 5 ? design - 1 : 0;
    const std::vector<engine::ui::Sprite>& sprites = cardThemes[index].Sprites();
    if (cardId < static_cast<int>(sprites.size())) return sprites[cardId];
    return {};
}

// Puts one card into a seat's hand without the deal animation. A missing hand parent or template
// skips the card quietly. Face-down cards are finished after the copy, while face-up ones also get
// their picture and tap handlers.
void HokmGameplayUI::SpawnCardImmediate(int ownerServerPlayerIndex, int visibleCardId, bool isOwnerCard) {
    int k = ConvertServerPlayerIndexToLocalSeat(ownerServerPlayerIndex);
    engine::SceneObject* parent = handParents[k];
    if (!parent) return;
    engine::SceneObject* model = isOwnerCard ? faceUpCardTemplate : faceDownCardTemplate;
    if (!model) return;
    engine::SceneObject* card = engine::Instantiate(*model, parent);
    card->SetActive(true);
    if (!isOwnerCard) return;

    engine::ui::Sprite face = GetCardSprite(visibleCardId);
    if (face.Valid())
        for (engine::ui::Image* image : card->GetComponentsInChildren<engine::ui::Image>(true)) image->sprite = face;
    engine::ui::Button* button = FindButton(card);
    if (button) {
        // Listeners that came along with the template are removed first, so one tap leads to one
        // call with this card's id.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([this, visibleCardId] { OnMyHandCardClicked(visibleCardId); });
        button->onRefusedClick.RemoveAllListeners();
        button->onRefusedClick.AddListener([this, visibleCardId] { OnRefusedCardTap(visibleCardId); });
        // The card starts locked; UpdateMyHandButtonInteractables opens it when its id is among
        // the turn's legal cards.
        button->interactable = false;
    }
    // Only local seat 0 is tracked in myHandCards, the list that sorting, enabling and removal
    // work on.
    if (k != 0) return;
    myHandCards.push_back({card, visibleCardId, button});
    SortMyHandCards();
}

// Puts trump first, then repeatedly takes the lowest remaining suit whose colour differs from the
// one before, so neighbours in the fan are easy to tell apart. If suits 0 and 1 shared one colour
// and 2 and 3 the other, trump 2 would give 2, 0, 3, 1.
std::array<int, 4> HokmGameplayUI::GetSuitOrderByHokm(int hokmSuit) {
    std::array<int, 4> order{hokmSuit, -1, -1, -1};
    std::vector<int> pool;
    for (int s = 0; s < 4; ++s)
        if (s != hokmSuit) pool.push_back(s);
    for (int n = 1; n < 4 && !pool.empty(); ++n) {
        int last = GetSuitColor(order[n - 1]);
        auto pick = std::find_if(pool.begin(), pool.end(), [last](int s) { return GetSuitColor(s) != last; });
        // Just same-coloured suits are left, so the lowest of them is taken and two alike stand
        // side by side.
        if (pick == pool.end()) pick = pool.begin();
        order[n] = *pick;
        pool.erase(pick);
    }
    return order;
}

int HokmGameplayUI::GetSuitPriority(int suit, int hokmSuit) {
    // Before trump is known, suits sort by their own number. This also keeps a value outside 0..3
    // from entering the order.
    if (hokmSuit < 0 || hokmSuit > 3) return suit;
    std::array<int, 4> order = GetSuitOrderByHokm(hokmSuit);
    for (int i = 0; i < 4; ++i)
        if (order[i] == suit) return i;
    // A suit not found in the order sorts behind all real ones.
    return 99;
}

void HokmGameplayUI::SortMyHandCards() {
    if (myHandCards.size() < 2) return;
    int h = GameplayLoadData::hokmSuit;
    // Sorts by suit priority, then by falling rank within a suit, so trumps lead the hand with
    // their highest card first.
    std::stable_sort(myHandCards.begin(), myHandCards.end(), [h](const HandCardView& a, const HandCardView& b) {
        int pa = GetSuitPriority(GetCardSuit(a.cardId), h), pb = GetSuitPriority(GetCardSuit(b.cardId), h);
        if (pa != pb) return pa < pb;
        return GetCardRank(a.cardId) > GetCardRank(b.cardId);
    });
    // Going upward from 0 makes the child order match the sorted list, because each card is placed
    // after those already settled.
    for (size_t i = 0; i < myHandCards.size(); ++i)
        if (myHandCards[i].cardObject) myHandCards[i].cardObject->SetSiblingIndex(static_cast<int>(i));
}

void HokmGameplayUI::UpdateMyHandButtonInteractables() {
    // Worked out over the whole hand before any card is styled, since each SetCardLook call needs
    // to know whether the entire hand is playable. It stays true for an empty hand.
    bool everyCard = true;
    for (const HandCardView& card : myHandCards) everyCard = everyCard && legalCardsThisTurn.count(card.cardId) > 0;
    for (HandCardView& card : myHandCards) {
        bool playable = legalCardsThisTurn.count(card.cardId) > 0;
        if (card.button) card.button->interactable = playable;
        SetCardLook(card, playable, everyCard);
    }
}

// Puts the hand at rest: no button takes a tap, the disabled colour returns to the resting tint,
// and lift 0 lets a raised card sink back into the fan.
void HokmGameplayUI::DisableAllMyHandButtons() {
    for (HandCardView& card : myHandCards) {
        if (card.button) card.button->interactable = false;
        if (card.button) card.button->disabledColor = restingTint;
        if (auto* motion = card.cardObject ? card.cardObject->GetComponent<HandCardMotion>() : nullptr) motion->lift = 0;
    }
}

void HokmGameplayUI::OnMyHandCardClicked(int cardId) {
    if (!legalCardsThisTurn.count(cardId)) {
        // The sound, and for a player without sound the card shakes and,
        // on the own turn, the hint says why.
        if (HokmGameplayAudio::Instance) HokmGameplayAudio::Instance->PlayInvalidCardClick();
        ShakeCard(cardId);
        if (!legalCardsThisTurn.empty()) ShowHandHint();
        return;
    }
    protocol::HokmPlayer* player = GameplayLinks::LocalPlayer();
    // Without a player object the hand stays enabled, as no request went out.
    if (!player) return;
    // Locked before the request is sent, so a quick second tap cannot ask for another card. The
    // card itself leaves the hand later, in OnCardPlayedToGround.
    DisableAllMyHandButtons();
    if (player->IsLocalPlayer()) player->RequestPlayCard(cardId);
}

void HokmGameplayUI::OnCardPlayedToGround(int playedByServerPlayerIndex, int cardId) {
    int k = ConvertServerPlayerIndexToLocalSeat(playedByServerPlayerIndex);
    if (HokmGameplayAudio::Instance) HokmGameplayAudio::Instance->PlayCardToGround(cardId);
    // -1 means the table has no lead yet, so this card's seat leads the trick.
    // PlayTrickResultThenClear sets it back to -1.
    if (currentLeadLocalSeat == -1) SetGroundOrderByLeadLocalSeat(k);
    RemoveCardFromHandUI(playedByServerPlayerIndex, cardId);
    if (groundImages[k]) groundImages[k]->sprite = GetCardSprite(cardId);
    SetActive(groundObjects[k], true);
    if (groundAnimators[k]) groundAnimators[k]->SetTrigger(groundCardTriggerName);
    SetTurnSlider(k, 1, 1);
    if (k == 0) HideTurnSeconds();
    // Done for a card from any seat, so the own hand stays locked until it is enabled again.
    DisableAllMyHandButtons();
}

void HokmGameplayUI::SetGroundOrderByLeadLocalSeat(int leadLocalSeat) {
    if (!groundCardsOrderParent) return;
    currentLeadLocalSeat = leadLocalSeat;
    // With lead seat 2, seats 2, 3, 0, 1 take positions 0 to 3, so the cards lie in the order in
    // which they are played.
    for (int j = 0; j < 4; ++j)
        if (engine::SceneObject* o = groundObjects[(leadLocalSeat + j) % 4]) o->SetSiblingIndex(j);
}

void HokmGameplayUI::RemoveCardFromHandUI(int playedByServerPlayerIndex, int cardId) {
    int k = ConvertServerPlayerIndexToLocalSeat(playedByServerPlayerIndex);
    // Other seats hold identical face-down cards, so the last one goes, whatever id was played. An
    // empty hand is left as it is.
    if (k != 0) {
        engine::SceneObject* parent = handParents[k];
        if (parent && parent->ChildCount() > 0) DestroyCard(parent->Child(parent->ChildCount() - 1));
        return;
    }
    auto it = std::find_if(myHandCards.begin(), myHandCards.end(),
                           [cardId](const HandCardView& c) { return c.cardId == cardId; });
    // A card no longer in the list, as after a repeated call, changes nothing.
    if (it == myHandCards.end()) return;
    DestroyCard(it->cardObject);
    myHandCards.erase(it);
}

void HokmGameplayUI::OnTrickFinished(int winnerPlayerIndex, int winnerTeamIndex, int team0Score, int team1Score) {
    (void)winnerPlayerIndex;  // the view shows which team took the trick, not which seat
    UpdateRoundTrickScores(team0Score, team1Score);
    // Mode 1 means the own team took the trick, 2 the other team. The routine clears the table
    // later, while the scores above change at once.
    StartRoutine(PlayTrickResultThenClear(winnerTeamIndex == GameplayLoadData::teamIndex ? 1 : 2));
    if (HokmGameplayAudio::Instance) HokmGameplayAudio::Instance->PlayTrickCollect();
}

engine::Routine HokmGameplayUI::PlayTrickResultThenClear(int resultMode) {
    if (engine::ui::Animator* a = trickResultAnimator) {
        // A trigger left over from an earlier trick is dropped first, and the mode is set before
        // the new trigger so that the animation it starts can already read it.
        a->ResetTrigger(trickResultTriggerParameterName);
        a->SetInteger(trickResultModeParameterName, resultMode);
        a->SetTrigger(trickResultTriggerParameterName);
        co_await WaitForAnimatorToFinish(a);
    }
    // With an animator this waits for the result animation, so the four cards stay visible until
    // it ends; without one the table is cleared right away.
    ClearGroundCards();
    currentLeadLocalSeat = -1;
    ResetTurnSliders();
}

engine::Routine HokmGameplayUI::WaitForAnimatorToFinish(engine::ui::Animator* controller) {
    if (!controller) co_return;
    // Gives a trigger set just before the call a frame to start its transition; otherwise the old
    // state could be taken for the one to wait for.
    co_await engine::NextFrame();
    while (controller->IsInTransition(0)) co_await engine::NextFrame();
    std::string state = controller->GetCurrentStateInfo(0).fullPath;
    while (true) {
        engine::ui::AnimatorStateInfo info = controller->GetCurrentStateInfo(0);
        // Ends when the state has played once, has been replaced, or is being left. A looping
        // state therefore does not hold the routine for ever.
        if (info.fullPath != state || info.normalizedTime >= 1 || controller->IsInTransition(0)) break;
        co_await engine::NextFrame();
    }
    while (controller->IsInTransition(0)) co_await engine::NextFrame();
}

void HokmGameplayUI::ClearGroundCards() {
    for (int k = 0; k < 4; ++k) {
        SetActive(groundObjects[k], false);
        if (groundImages[k]) groundImages[k]->sprite = {};
    }
}

// The list is emptied first, so it holds no pointers to destroyed cards. The inner loop ends
// because DestroyCard detaches each card at once, which lowers ChildCount on every pass.
void HokmGameplayUI::ClearAllHandParents() {
    myHandCards.clear();
    for (engine::SceneObject* parent : handParents) {
        if (!parent) continue;
        while (parent->ChildCount() > 0) DestroyCard(parent->Child(parent->ChildCount() - 1));
    }
}

void HokmGameplayUI::RebuildHandsFromSync(const std::vector<int>& ownHandCards, const std::vector<int>& handCounts) {
    ClearAllHandParents();
    ResetDealAnimation();
    for (int s = 0; s < 4; ++s) {
        // s is a server seat. The own one is dealt from the card ids, the others as that many
        // face-down cards, with a missing count read as 0.
        if (s == GameplayLoadData::playerIndex) {
            for (int id : ownHandCards) SpawnCardImmediate(s, id, true);
        } else {
            int count = s < static_cast<int>(handCounts.size()) ? handCounts[s] : 0;
            for (int i = 0; i < count; ++i) SpawnCardImmediate(s, -1, false);
        }
    }
    SortMyHandCards();
}

void HokmGameplayUI::ApplyStateSync(const std::vector<int>& ownHandCards, const std::vector<int>& handCounts,
                                    int team0TrickScore, int team1TrickScore, int currentTurnPlayerIndex) {
    // The hands are rebuilt before the turn starts, so the turn is applied to the new cards and
    // not to those being destroyed.
    RebuildHandsFromSync(ownHandCards, handCounts);
    UpdateRoundTrickScores(team0TrickScore, team1TrickScore);
    OnTurnStarted(currentTurnPlayerIndex, 6.0f, {});
}

}  // namespace client::match
