#pragma once
// The match scene's view: everything drawn on the table, driven by the game
// server's targeted calls (GameplayCallRouter delivers them).
//
// Cards (HokmGameplayUI.cpp): card faces from the selected design, the sorted
// own hand in which only the server's legal cards can be clicked, the three
// face-down hands, the cards played to the table in play order, the end of a
// trick and the rebuild after a state sync.
// Announcements and timers (HokmGameplayUIAnnouncements.cpp): the countdown,
// the hakem selection and the deal (both queued and played one card at a
// time, so no animation overlaps another and no card is lost), the trump
// choice and waiting panels, the turn timer bars, the trick markers, the
// new-round reset and the user names.
//
// Seats are local seats: 0 is the local player, 1 the opponent who plays next,
// 2 the partner, 3 the other opponent; per-seat arrays use that order. Card
// ids are 0..51 (13 x suit + rank - 2), -1 for a face not shown.
//
// One per match scene; Instance is the live one (nullptr when none). Every
// reference below is scene data and may be missing: a missing one skips the
// step that needs it. Main loop only.
#include <array>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace engine::ui {
class Animator;
class Button;
class Image;
class Slider;
class Text;
}  // namespace engine::ui

namespace client::match {

// One card design: 52 face sprites in card id order. The faces are made on
// first use when a loader is given, so only the designs shown cost anything.
struct CardSpriteTheme {
    std::vector<engine::ui::Sprite> cardSprites;
    std::function<std::vector<engine::ui::Sprite>()> loader;
    const std::vector<engine::ui::Sprite>& Sprites();
};

struct HandCardView {
    engine::SceneObject* cardObject = nullptr;
    int cardId = -1;
    engine::ui::Button* button = nullptr;
};

struct HakemCardAnimationData {
    int localSeatIndex = 0;
    int cardId = -1;
    engine::ui::Sprite cardSprite;
};

struct DealCardAnimationData {
    int ownerServerPlayerIndex = 0;
    int localSeatIndex = 0;
    int visibleCardId = -1;
    bool isOwnerCard = false;
};

class HokmGameplayUI : public engine::CopyableComponent<HokmGameplayUI> {
public:
    static HokmGameplayUI* Instance;
    static constexpr int TotalCardsCount = 52;

    // ---- cards ----
    std::array<engine::SceneObject*, 4> handParents{};
    std::array<engine::SceneObject*, 4> groundObjects{};
    std::array<engine::ui::Image*, 4> groundImages{};
    std::array<engine::ui::Animator*, 4> groundAnimators{};
    std::array<CardSpriteTheme, 5> cardThemes;  // cardTheme1 .. cardTheme5
    engine::SceneObject* faceUpCardTemplate = nullptr;
    engine::SceneObject* faceDownCardTemplate = nullptr;
    std::vector<HandCardView> myHandCards;
    std::set<int> legalCardsThisTurn;
    int currentLeadLocalSeat = -1;
    engine::SceneObject* groundCardsOrderParent = nullptr;
    std::string groundCardTriggerName = "mode";
    engine::ui::Animator* trickResultAnimator = nullptr;
    std::string trickResultModeParameterName = "mode";
    std::string trickResultTriggerParameterName = "Play";

    // ---- announcements and timers ----
    engine::ui::Text* initialCountdownText = nullptr;
    std::array<engine::ui::Text*, 4> usernameTexts{};
    // Names longer than this many characters end in "…" on their one-line
    // plates (a name may have 24); 0: shown whole.
    size_t usernameMaxChars = 0;
    engine::ui::Image* hokmSuitImage = nullptr;
    std::vector<engine::ui::Sprite> hokmSuitSprites;  // Clubs, Diamonds, Hearts, Spades, then no trump
    engine::SceneObject* hakemSelectionRoot = nullptr;
    std::array<engine::ui::Image*, 4> hakemCardImages{};
    engine::SceneObject* movingCardObject = nullptr;
    engine::ui::Image* movingCardImage = nullptr;
    engine::ui::Animator* movingCardAnimator = nullptr;
    std::string modeParameterName = "mode";
    std::string triggerParameterName = "Play";
    int animationFrames = 20;
    std::deque<HakemCardAnimationData> hakemAnimationQueue;
    bool isPlayingHakemAnimation = false;
    engine::SceneObject* dealAnimationRoot = nullptr;
    engine::ui::Animator* dealAnimator = nullptr;
    std::string dealModeParameterName = "mode";
    std::string dealTriggerParameterName = "Play";
    engine::SceneObject* dealFirstChildObject = nullptr;
    bool dealFirstChildIsActive = false;
    std::deque<DealCardAnimationData> dealAnimationQueue;
    bool isPlayingDealAnimation = false;
    int totalDealEventsReceived = 0;
    engine::SceneObject* hakemChooseHokmRoot = nullptr;
    engine::SceneObject* waitingForHakemRoot = nullptr;
    std::array<engine::ui::Slider*, 4> turnSliders{};
    engine::SceneObject* myTeamTrickScoreRoot = nullptr;
    engine::SceneObject* enemyTeamTrickScoreRoot = nullptr;

    // ---- what a player is told (HokmGameplayUIFeedback.cpp) ----
    // A refused tap on an own card shakes it (and plays the invalid sound);
    // on the own turn the hint line says why, for hintSeconds.
    engine::SceneObject* handHint = nullptr;
    float hintSeconds = 1.0f;
    // On the own turn the playable cards stand out by playableLift (when
    // every card may be played, the whole hand rises by turnLift: it is the
    // own turn, and nothing needs telling apart); the others are tinted
    // unplayableTint; off turn every card has restingTint.
    float playableLift = 70;
    float turnLift = 24;
    engine::ui::Color unplayableTint{0.5f, 0.5f, 0.5f, 1};
    engine::ui::Color restingTint{0.86f, 0.86f, 0.86f, 1};
    // The seconds left of the own turn, beside the own bar, and of the own
    // trump choice, on its panel (shown while each runs).
    engine::SceneObject* turnSecondsObject = nullptr;  // shown while the own turn runs
    engine::ui::Text* turnSecondsText = nullptr;
    engine::ui::Text* hokmSecondsText = nullptr;

    // ---- cards: operations ----
    void SetupReferences();
    void ResetUI();
    engine::ui::Sprite GetCardSprite(int cardId);
    static int GetCardSuit(int cardId) { return cardId >= 0 ? cardId / 13 : 0; }
    static int GetCardRank(int cardId) { return cardId >= 0 ? cardId % 13 + 2 : 0; }
    void SpawnCardImmediate(int ownerServerPlayerIndex, int visibleCardId, bool isOwnerCard);
    void SortMyHandCards();
    static int GetSuitPriority(int suit, int hokmSuit);
    static std::array<int, 4> GetSuitOrderByHokm(int hokmSuit);
    static int GetSuitColor(int suit) { return suit == 1 || suit == 2 ? 1 : 0; }
    void OnMyHandCardClicked(int cardId);
    void UpdateMyHandButtonInteractables();
    void DisableAllMyHandButtons();
    void OnCardPlayedToGround(int playedByServerPlayerIndex, int cardId);
    void SetGroundOrderByLeadLocalSeat(int leadLocalSeat);
    void RemoveCardFromHandUI(int playedByServerPlayerIndex, int cardId);
    void OnTrickFinished(int winnerPlayerIndex, int winnerTeamIndex, int team0Score, int team1Score);
    engine::Routine PlayTrickResultThenClear(int resultMode);
    static engine::Routine WaitForAnimatorToFinish(engine::ui::Animator* controller);
    void ClearGroundCards();
    void ClearAllHandParents();
    void RebuildHandsFromSync(const std::vector<int>& ownHandCards, const std::vector<int>& handCounts);
    // The client's whole reaction to a state sync, after GameplayLoadData was written.
    void ApplyStateSync(const std::vector<int>& ownHandCards, const std::vector<int>& handCounts, int team0TrickScore,
                        int team1TrickScore, int currentTurnPlayerIndex);

    // ---- announcements and timers: operations ----
    void SetInitialCountdown(int value);
    void HideInitialCountdown();
    void SetupUsernameTexts();
    void ShowHakemSelectionCard(int serverPlayerIndex, int cardId);
    void OnHakemPlayerSelected(int hakemIndex);
    void HideHakemSelectionUI();
    void OnNewRoundStarted(int hakemIndex);
    void SpawnDealtCard(int ownerServerPlayerIndex, int visibleCardId, bool isOwnerCard);
    void SetDealFirstChildActive(bool active);
    void ShowHokmSelectionState(int hakemServerIndex, int timeLimit);
    void HideHokmSelectionState();
    void UpdateHokmSuitImage(int suit);
    void SelectHokmClubs() { SendHokmSelection(0); }
    void SelectHokmDiamonds() { SendHokmSelection(1); }
    void SelectHokmHearts() { SendHokmSelection(2); }
    void SelectHokmSpades() { SendHokmSelection(3); }
    void SendHokmSelection(int suit);
    void OnTurnStarted(int turnServerPlayerIndex, float duration, const std::vector<int>& legalCards);
    void OnTurnTimer(int turnServerPlayerIndex, float remaining, float max);
    void ResetTurnSliders();
    void UpdateRoundTrickScores(int team0Score, int team1Score);
    static void SetScoreRoot(engine::SceneObject* root, int score);
    void ResetTrickScoreObjects();
    // A tap on an own card that its button refused (not playable now).
    void OnRefusedCardTap(int cardId);
    void ShowHandHint();
    void ShowTurnSeconds(float remaining);
    void HideTurnSeconds();

    // Server seat (0..3) to local seat, from GameplayLoadData.playerIndex.
    static int ConvertServerPlayerIndexToLocalSeat(int serverPlayerIndex);

    void OnCreated() override;
    void OnRemoved() override;

private:
    engine::Routine PlayHakemSelectionQueue();
    engine::Routine PlayHakemCardAnimation(HakemCardAnimationData data);
    engine::Routine PlayDealAnimationQueue();
    engine::Routine PlayDealAnimationThenSpawn(DealCardAnimationData data);
    void ResetDealAnimation();
    void SetTurnSlider(int localSeat, float max, float value);
    void ShakeCard(int cardId);
    void SetCardLook(const HandCardView& card, bool playable, bool everyCard);
    engine::Routine HideHintLater();
    engine::Routine CountHokmSeconds(float seconds);
    engine::RoutineHandle hintTimer_;
    engine::RoutineHandle hokmCountdown_;
    // The running deal queue; stopped by a reset so that a card still in
    // flight from before it never lands in the new hands.
    engine::RoutineHandle dealRoutine_;
    // The running hakem queue, and whether the selection has ended (it
    // happens once per match; its panel is not shown again).
    engine::RoutineHandle hakemRoutine_;
    bool hakemSelectionOver_ = false;
};

}  // namespace client::match
