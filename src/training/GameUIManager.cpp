/*
 * Draws the local engine's table and passes taps on to the recorder. The engine's events add and
 * clear trick cards, while OnFrame compares each hand's size with the last one drawn, redraws a
 * hand whose size changed and then refreshes which buttons can be pressed. Filling lastHandCounts
 * with -1 forces a redraw, since no hand has that size. A tap calls the recorder, the engine
 * raises its events inside that call, and the new hand size is picked up by the next frame.
 */
#include "training/GameUIManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "training/UICardView.h"

namespace training {

namespace {

// Gives the place of a suit in this view's own order, which differs from the enum's numbers:
// Spades is 0 here but 3 in the enum. An unlisted value gets 4 and so sorts last.
int SuitPosition(Suit suit) {
    for (int i = 0; i < 4; ++i)
        if (GameUIManager::suitOrder[i] == suit) return i;
    return 4;
}

bool Contains(const std::vector<Card>& cards, const Card& card) {
    return std::find(cards.begin(), cards.end(), card) != cards.end();
}

}  // namespace

// Works on a copy, so the engine's hand keeps its deal order. Hearts Two, Spades King, Diamonds
// Five, Spades Ace comes out as Spades Ace, Spades King, Hearts Two, Diamonds Five.
std::vector<Card> GameUIManager::SortHand(const std::vector<Card>& hand) {
    std::vector<Card> sorted = hand;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Card& a, const Card& b) {
        if (a.Suit != b.Suit) return SuitPosition(a.Suit) < SuitPosition(b.Suit);
        return a.Rank > b.Rank;
    });
    return sorted;
}

// With the default spacing and 13 cards per row, index 14 is column 1 of row 1 and sits at (40,
// -60). The check also keeps a row length of 0 out of the division.
engine::ui::Vector2 GameUIManager::CardOffset(int index) const {
    int column = maxCardsPerRow > 0 ? index % maxCardsPerRow : index;
    int row = maxCardsPerRow > 0 ? index / maxCardsPerRow : 0;
    return {cardSpacingX * column, cardSpacingY * row};
}

void GameUIManager::OnCreated() {
    if (!gameCore || !trainer || !cardPrefab) {
        engine::Log::Error("[GameUIManager] Reference missing (gameCore/trainer/cardPrefab).");
        SetEnabled(false);
        return;
    }
    // Later code indexes both anchor lists by seat 0 to 3 without checking their size; single null
    // entries are allowed and skip the drawing for that seat.
    if (playerHandParents.size() != 4) {
        engine::Log::Error("[GameUIManager] playerHandParents باید دقیقا 4 تا باشد.");
        SetEnabled(false);
        return;
    }
    if (trickCardParents.size() != 4) {
        engine::Log::Error("[GameUIManager] trickCardParents باید دقیقا 4 تا باشد.");
        SetEnabled(false);
        return;
    }
    for (auto& list : spawnedHandCards) list.clear();
    for (auto& list : spawnedTrickCards) list.clear();
    BuildSpriteMap();
    // Before this view subscribes: the first hand is drawn by the per-frame
    // size check, not by its start event.
    gameCore->StartNewHand();
}

void GameUIManager::OnEnabled() {
    if (!gameCore || subscriptions_.core) return;
    Subscriptions& s = subscriptions_;
    s.core = gameCore;
    s.cardPlayed = gameCore->OnCardPlayed.Subscribe([this](int seat, const Card& c) { HandleCardPlayed(seat, c); });
    s.trickCompleted = gameCore->OnTrickCompleted.Subscribe([this](int winner) { HandleTrickCompleted(winner); });
    s.handStarted = gameCore->OnHandStarted.Subscribe([this] { HandleHandStarted(); });
    s.handEnded = gameCore->OnHandEnded.Subscribe([this](int team) { HandleHandEnded(team); });
}

// Unsubscribes from the engine stored at subscription time, which stays right even if gameCore has
// been pointed elsewhere since.
void GameUIManager::OnDisabled() {
    Subscriptions& s = subscriptions_;
    if (!s.core) return;
    s.core->OnCardPlayed.Unsubscribe(s.cardPlayed);
    s.core->OnTrickCompleted.Unsubscribe(s.trickCompleted);
    s.core->OnHandStarted.Unsubscribe(s.handStarted);
    s.core->OnHandEnded.Unsubscribe(s.handEnded);
    s.core = nullptr;
}

void GameUIManager::OnFirstFrame() { lastHandCounts.fill(-1); }

void GameUIManager::OnFrame() {
    if (!gameCore || gameCore->Players.size() != 4) return;
    for (int seat = 0; seat < 4; ++seat) {
        int count = static_cast<int>(gameCore->Players[seat].Hand.size());
        if (count == lastHandCounts[seat]) continue;
        lastHandCounts[seat] = count;
        RenderHand(seat);
    }
    UpdateInteractivity();
}

// Only the scene objects are remapped; gameCore and trainer keep pointing at the same engine and
// recorder.
void GameUIManager::RemapReferences(const engine::ObjectMap& map) {
    for (auto*& anchor : playerHandParents) anchor = map.Map(anchor);
    for (auto*& anchor : trickCardParents) anchor = map.Map(anchor);
    cardPrefab = map.Map(cardPrefab);
}

void GameUIManager::BuildSpriteMap() {
    spriteMap.clear();
    if (cardSprites52.size() != 52) {
        engine::Log::Warning("[GameUIManager] cardSprites52 باید 52 تا باشد.");
        return;
    }
    // The index follows suitOrder, not CardNumber: the Ace of Clubs is 1 * 13 + 12 = 25 here, but
    // card number 38.
    for (int s = 0; s < 4; ++s)
        for (int r = 2; r <= 14; ++r)
            spriteMap[{suitOrder[s], static_cast<Rank>(r)}] = cardSprites52[s * 13 + (r - 2)];
}

engine::ui::Sprite GameUIManager::FaceOf(const Card& card) const {
    auto it = spriteMap.find({card.Suit, card.Rank});
    return it == spriteMap.end() ? engine::ui::Sprite{} : it->second;
}

// Leaves activation to the caller, which first sets up the button. The first Image found takes the
// face and the first Button found becomes the card's control, so their order inside the template
// matters.
GameUIManager::ShownCard GameUIManager::SpawnCard(engine::SceneObject* parent, const Card& card,
                                                  engine::ui::Vector2 offset) {
    ShownCard shown;
    shown.card = card;
    shown.object = engine::Instantiate(*cardPrefab, parent);
    if (auto* rt = engine::ui::RectTransform::Of(shown.object)) rt->anchoredPosition = offset;
    if (auto* view = shown.object->GetComponent<UICardView>()) view->card = card;
    std::vector<engine::ui::Image*> images = shown.object->GetComponentsInChildren<engine::ui::Image>(true);
    if (!images.empty()) images.front()->sprite = FaceOf(card);
    std::vector<engine::ui::Button*> buttons = shown.object->GetComponentsInChildren<engine::ui::Button>(true);
    if (!buttons.empty()) shown.button = buttons.front();
    return shown;
}

void GameUIManager::RenderHand(int seat) {
    ClearHand(seat);
    engine::SceneObject* anchor = playerHandParents[seat];
    if (!anchor) return;
    std::vector<Card> sorted = SortHand(gameCore->Players[seat].Hand);
    for (size_t i = 0; i < sorted.size(); ++i) {
        ShownCard shown = SpawnCard(anchor, sorted[i], CardOffset(static_cast<int>(i)));
        if (shown.button) {
            shown.button->onClick.RemoveAllListeners();
            // The listener outlives the sorted list, so it holds its own copy of the card.
            Card card = sorted[i];
            shown.button->onClick.AddListener([this, seat, card] {
                if (trainer) trainer->PlayManualCard(seat, card);
            });
        }
        shown.object->SetActive(true);
        spawnedHandCards[seat].push_back(shown);
    }
}

void GameUIManager::ClearHand(int seat) {
    for (ShownCard& shown : spawnedHandCards[seat]) shown.object->Destroy();
    spawnedHandCards[seat].clear();
}

void GameUIManager::ClearAllHands() {
    for (int seat = 0; seat < 4; ++seat) ClearHand(seat);
}

void GameUIManager::ClearTrickCards() {
    for (auto& list : spawnedTrickCards) {
        for (ShownCard& shown : list) shown.object->Destroy();
        list.clear();
    }
}

// Runs each frame because the turn can move to a seat whose hand has not changed size. Until trump
// is chosen nothing can be played, so the hand buttons are off; afterwards only the playable cards
// of the seat on turn are on.
void GameUIManager::UpdateInteractivity() {
    if (!gameCore->TrumpChosen()) {
        DisableAllHandButtons();
        return;
    }
    int turn = gameCore->CurrentTurnPlayerIndex();
    if (turn < 0 || turn > 3) return;
    gameCore->GetPlayableCardsForPlayer(gameCore->Players[turn], playable_);
    for (int seat = 0; seat < 4; ++seat)
        for (ShownCard& shown : spawnedHandCards[seat])
            if (shown.button) shown.button->interactable = seat == turn && Contains(playable_, shown.card);
}

void GameUIManager::DisableAllHandButtons() {
    for (auto& list : spawnedHandCards)
        for (ShownCard& shown : list)
            if (shown.button) shown.button->interactable = false;
}

void GameUIManager::SpawnTrickCard(int seat, const Card& card) {
    if (seat < 0 || seat > 3) return;
    engine::SceneObject* anchor = trickCardParents[seat];
    if (!anchor) {
        engine::Log::Warning("[GameUIManager] trickCardParents[" + std::to_string(seat) + "] is null");
        return;
    }
    for (ShownCard& old : spawnedTrickCards[seat]) old.object->Destroy();
    spawnedTrickCards[seat].clear();
    ShownCard shown = SpawnCard(anchor, card, {0, 0});
    if (shown.button) {
        shown.button->onClick.RemoveAllListeners();
        shown.button->interactable = false;
        // Not a control: shown unshaded whatever the template's shade.
        if (shown.button->targetGraphic) shown.button->targetGraphic->tint = shown.button->normalColor;
        shown.button->targetGraphic = nullptr;
    }
    shown.object->SetActive(true);
    spawnedTrickCards[seat].push_back(shown);
}

void GameUIManager::HandleCardPlayed(int seat, const Card& card) { SpawnTrickCard(seat, card); }

void GameUIManager::HandleTrickCompleted(int) { ClearTrickCards(); }

void GameUIManager::HandleHandStarted() {
    ClearTrickCards();
    // A new hand can have the same size as the old one: after a 7 to 1 result five cards are left,
    // and the new deal also gives five. Without the reset OnFrame could keep the old cards on
    // screen.
    lastHandCounts.fill(-1);
}

void GameUIManager::HandleHandEnded(int) {
    ClearTrickCards();
    ClearAllHands();
    lastHandCounts.fill(-1);
    if (autoStartNextHand && !isRestartingHand) StartRoutine(RestartHandRoutine());
}

engine::Routine GameUIManager::RestartHandRoutine() {
    isRestartingHand = true;
    if (nextHandDelaySeconds > 0) co_await engine::Wait(nextHandDelaySeconds);
    lastHandCounts.fill(-1);
    gameCore->StartNewHand();
    isRestartingHand = false;
}

}  // namespace training
