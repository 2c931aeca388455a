#pragma once
// The on-screen table of the local-play scene: starts the local engine's
// first hand, shows all four hands face up and the cards of the current
// trick, lets a person tap a playable card of the seat on turn (the tap goes
// to the recorder, which plays it and records a sample) and starts the next
// hand after each one ends. A debug view: every hand visible, nothing
// animated, no sounds or texts of its own.
//
// Scene data: the engine, the recorder, four hand anchors and four trick
// anchors (scene objects with a RectTransform), a card template (a UICardView
// on its root, an Image and a Button anywhere inside it, usually kept
// inactive) and the 52 faces in the view's own order: Spades, Clubs, Hearts,
// Diamonds, each from Two to Ace.
//
// Lifetime: a component of the scene; the engine and the recorder must
// outlive it. Main loop only; the engine's events reach it synchronously.
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiTypes.h"
#include "training/HokmGameCore.h"
#include "training/HokmTrainingController.h"

namespace training {

class GameUIManager : public engine::CopyableComponent<GameUIManager> {
public:
    // Settings (scene data).
    HokmGameCore* gameCore = nullptr;
    HokmTrainingController* trainer = nullptr;
    std::vector<engine::SceneObject*> playerHandParents = std::vector<engine::SceneObject*>(4, nullptr);
    std::vector<engine::SceneObject*> trickCardParents = std::vector<engine::SceneObject*>(4, nullptr);
    engine::SceneObject* cardPrefab = nullptr;
    float cardSpacingX = 40;
    float cardSpacingY = -60;
    int maxCardsPerRow = 13;  // 0 or less: one row
    std::vector<engine::ui::Sprite> cardSprites52;
    bool autoStartNextHand = true;
    float nextHandDelaySeconds = 0;

    // One card on screen.
    struct ShownCard {
        engine::SceneObject* object = nullptr;
        engine::ui::Button* button = nullptr;  // nullptr when the template has none
        Card card;
    };

    // Working state.
    bool isRestartingHand = false;
    std::map<std::pair<Suit, Rank>, engine::ui::Sprite> spriteMap;
    std::array<std::vector<ShownCard>, 4> spawnedHandCards;
    std::array<std::vector<ShownCard>, 4> spawnedTrickCards;
    std::array<int, 4> lastHandCounts{-1, -1, -1, -1};
    static constexpr std::array<Suit, 4> suitOrder{Suit::Spades, Suit::Clubs, Suit::Hearts, Suit::Diamonds};

    // Spades, Clubs, Hearts, Diamonds, and inside each suit Ace first.
    static std::vector<Card> SortHand(const std::vector<Card>& hand);
    // Where the card at sorted position `index` of a hand sits, from its anchor.
    engine::ui::Vector2 CardOffset(int index) const;

    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void RemapReferences(const engine::ObjectMap& map) override;

private:
    void BuildSpriteMap();
    engine::ui::Sprite FaceOf(const Card& card) const;
    // A new card from the template under `parent`, at `offset`, shown.
    ShownCard SpawnCard(engine::SceneObject* parent, const Card& card, engine::ui::Vector2 offset);
    void RenderHand(int seat);
    void ClearHand(int seat);
    void ClearAllHands();
    void ClearTrickCards();
    void UpdateInteractivity();
    void DisableAllHandButtons();
    void SpawnTrickCard(int seat, const Card& card);
    void HandleCardPlayed(int seat, const Card& card);
    void HandleTrickCompleted(int winner);
    void HandleHandStarted();
    void HandleHandEnded(int winningTeam);
    engine::Routine RestartHandRoutine();

    // The engine events this view is subscribed to. A copy of the view starts
    // unsubscribed: it must not leave the original's subscriptions.
    struct Subscriptions {
        HokmGameCore* core = nullptr;
        int cardPlayed = 0, trickCompleted = 0, handStarted = 0, handEnded = 0;
        Subscriptions() = default;
        Subscriptions(const Subscriptions&) {}
        Subscriptions& operator=(const Subscriptions&) { return *this; }
    };
    Subscriptions subscriptions_;
    std::vector<Card> playable_;  // reused each frame
};

}  // namespace training
