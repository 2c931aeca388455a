/*
 * Shows the steps of a MatchReplay on a canvas, with buttons, keys and a timer to move through
 * them. AddTo builds the labels and controls and hands the view its anchors, card prefab and
 * sprites. Every move, manual or timed, ends in Show, which sets step_, destroys the cards of the
 * previous step, spawns those of the new one and refreshes the texts. step_, playing_ and
 * sinceStep_ hold the playback state, and shown_ lists the cards that the next Show must remove.
 */
#include "replay/MatchReplayView.h"

#include <algorithm>
#include <functional>

#include "engine/MainLoop.h"
#include "engine/ObjectMap.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchInput.h"
#include "rules/HokmCard.h"
#include "training/GameUIManager.h"

namespace replay {

namespace {

using engine::ui::Vector2;

// A server card id as the local engine's card (its own suit order).
training::Card LocalCard(int id) {
    // Indexed by the server's suit number, so the order of this table must follow the server's
    // suits and not the local enum. The mask keeps the index within 0..3.
    static const training::Suit suits[4] = {training::Suit::Clubs, training::Suit::Diamonds, training::Suit::Hearts,
                                            training::Suit::Spades};
    return training::Card(suits[rules::SuitOfCard(id) & 3], static_cast<training::Rank>(rules::RankOfCard(id)));
}

// The face of a local card among the view's 52, -1 when there are not 52.
int FaceIndex(const training::Card& card, size_t faces) {
    if (faces != 52) return -1;
    const auto& order = training::GameUIManager::suitOrder;
    int suitAt = static_cast<int>(std::find(order.begin(), order.end(), card.Suit) - order.begin());
    // The sprites lie in blocks of 13 per suit, in suitOrder, with rank value 2 first. The suit at
    // position 1 with rank value 14 gives 1 * 13 + 14 - 2 = 25, the last face of the second block.
    return suitAt * 13 + static_cast<int>(card.Rank) - 2;
}

engine::SceneObject* Element(engine::SceneObject* parent, const std::string& name, Vector2 at, Vector2 size) {
    engine::SceneObject* o = parent->CreateChild(name);
    auto* rt = o->AddComponent<engine::ui::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
}

engine::ui::Text* Label(engine::SceneObject* parent, const std::string& name, Vector2 at, Vector2 size, float fontSize,
                        bool bold = false) {
    auto* t = Element(parent, name, at, size)->AddComponent<engine::ui::Text>();
    t->fontSize = fontSize;
    t->alignment = engine::ui::TextAlignment::MiddleCenter;
    t->bold = bold;
    // Labels stay out of hit testing, so the one that Control lays over its button does not take
    // the button's taps.
    t->raycastTarget = false;
    return t;
}

// Returns the label and not the button, so that a caller can change the caption later, as the play
// button needs.
engine::ui::Text* Control(engine::SceneObject* parent, const std::string& name, const std::string& text, float x,
                          std::function<void()> onClick) {
    engine::SceneObject* o = Element(parent, name, {x, 560}, {300, 120});
    auto* face = o->AddComponent<engine::ui::Image>();
    face->color = {0.93f, 0.80f, 0.42f, 1};
    auto* button = o->AddComponent<engine::ui::Button>();
    button->targetGraphic = face;
    button->operation = name;
    button->onClick.AddListener(std::move(onClick));
    engine::ui::Text* label = Label(o, "Text", {0, 0}, {290, 110}, 48, true);
    label->text = text;
    label->color = {0.1f, 0.08f, 0.05f, 1};
    return label;
}

}  // namespace

MatchReplayView* MatchReplayView::AddTo(engine::SceneObject* canvas, const MatchReplay& replay,
                                        const std::vector<engine::SceneObject*>& handAnchors,
                                        const std::vector<engine::SceneObject*>& trickAnchors,
                                        engine::SceneObject* cardPrefab, std::vector<engine::ui::Sprite> cardSprites52) {
    engine::SceneObject* root = Element(canvas, "Replay", {0, 0}, {0, 0});
    auto* view = root->AddComponent<MatchReplayView>();
    // Only the address is kept: the replay must outlive the view and must not move.
    view->replay = &replay;
    view->handAnchors = handAnchors;
    view->trickAnchors = trickAnchors;
    view->cardPrefab = cardPrefab;
    view->cardSprites52 = std::move(cardSprites52);
    view->roundText = Label(root, "round", {0, 880}, {1040, 80}, 44, true);
    view->scoreText = Label(root, "scores", {0, 800}, {1040, 70}, 40);
    view->captionText = Label(root, "caption", {0, 700}, {1040, 110}, 46);
    view->captionText->color = {1.0f, 0.86f, 0.45f, 1};
    Control(root, "ReplayBack", "قبلی", 340, [view] { view->StepBack(); });
    // The one label that is kept, because TogglePlay switches its text between play and stop.
    view->playButtonText = Control(root, "ReplayPlay", "پخش", 0, [view] { view->TogglePlay(); });
    Control(root, "ReplayNext", "بعدی", -340, [view] { view->StepForward(); });
    // Each seat's name: beside the bottom and top hands, above the side hands.
    const Vector2 nameAt[4] = {{0, -690}, {370, 225}, {0, -10}, {-370, 225}};
    for (int seat = 0; seat < 4; ++seat) {
        // Odd seats sit at the sides and get a narrower label, 320 wide against 700 for seats 0
        // and 2.
        view->seatNameTexts[seat] = Label(root, "name" + std::to_string(seat), nameAt[seat], {seat % 2 ? 320.0f : 700.0f, 60}, 34, true);
        view->seatNameTexts[seat]->text = replay.SeatName(seat);
    }
    return view;
}

void MatchReplayView::RemapReferences(const engine::ObjectMap& map) {
    for (auto& a : handAnchors) a = map.Map(a);
    for (auto& a : trickAnchors) a = map.Map(a);
    cardPrefab = map.Map(cardPrefab);
    captionText = map.Map(captionText);
    roundText = map.Map(roundText);
    scoreText = map.Map(scoreText);
    playButtonText = map.Map(playButtonText);
    for (auto& t : seatNameTexts) t = map.Map(t);
    // These pointers are not put through the map, so they are dropped; otherwise the next Show
    // would call Destroy on the unmapped cards. The replay pointer is left alone, as it is no
    // scene object.
    shown_.clear();
}

// Show clamps the number, so a firstStep beyond the end opens on the last step.
void MatchReplayView::OnFirstFrame() { Show(firstStep); }

void MatchReplayView::OnFrame() {
    const engine::ui::TouchInput& input = engine::ui::TouchInput::Global();
    for (engine::ui::EditKey key : input.Keys()) {
        if (key == engine::ui::EditKey::Right) StepForward();
        if (key == engine::ui::EditKey::Left) StepBack();
        if (key == engine::ui::EditKey::Enter) TogglePlay();
    }
    // Several spaces typed within one frame still toggle only once.
    if (input.TypedText().find(' ') != std::string::npos) TogglePlay();
    if (!playing_) return;
    // Unscaled time keeps the playback pace independent of the game's time scale.
    sinceStep_ += Time().unscaledDeltaTime;
    if (sinceStep_ < stepSeconds) return;
    // The excess is dropped and not carried over, so a long frame moves the replay by one step at
    // most. With stepSeconds at 1 and 1.3 seconds gathered, the 0.3 is lost.
    sinceStep_ = 0;
    StepForward();
}

void MatchReplayView::TogglePlay() {
    if (!replay) return;
    // Play from the start again once the end was reached.
    if (!playing_ && step_ + 1 >= static_cast<int>(replay->Steps().size())) Show(0);
    playing_ = !playing_;
    sinceStep_ = 0;
    if (playButtonText) playButtonText->text = playing_ ? "توقف" : "پخش";
}

void MatchReplayView::StepForward() {
    if (!replay) return;
    int last = static_cast<int>(replay->Steps().size()) - 1;
    if (step_ < last) Show(step_ + 1);
    // Show has already updated step_, so play stops as soon as the last step appears and not one
    // interval later. With ten steps, moving from 8 shows 9, and 9 >= 9 stops it.
    if (step_ >= last && playing_) TogglePlay();  // stops at the end
}

void MatchReplayView::StepBack() {
    // At step 0 nothing happens. Stepping back does not pause a running replay.
    if (step_ > 0) Show(step_ - 1);
}

void MatchReplayView::Show(int step) {
    // The empty check must come before the clamp, whose upper bound would otherwise be -1, below
    // its lower bound.
    if (!replay || replay->Steps().empty()) return;
    step_ = std::clamp(step, 0, static_cast<int>(replay->Steps().size()) - 1);
    const ReplayStep& s = replay->Steps()[step_];
    // The table is rebuilt from nothing for each step, which is why moving backwards needs no undo
    // logic.
    for (engine::SceneObject* o : shown_) o->Destroy();
    shown_.clear();
    for (int seat = 0; seat < 4; ++seat) {
        if (seat < static_cast<int>(handAnchors.size()) && handAnchors[seat]) {
            std::vector<training::Card> hand;
            for (int id : s.hands[seat]) hand.push_back(LocalCard(id));
            // The step keeps its hands in deal order; they are sorted only for display, so the
            // remaining cards close up when one is played.
            std::vector<training::Card> sorted = training::GameUIManager::SortHand(hand);
            for (size_t i = 0; i < sorted.size(); ++i)
                Spawn(handAnchors[seat], FaceIndex(sorted[i], cardSprites52.size()),
                      {cardSpacingX * static_cast<float>(i), 0}, true);
        }
        if (s.trick[seat] >= 0 && seat < static_cast<int>(trickAnchors.size()) && trickAnchors[seat])
            Spawn(trickAnchors[seat], FaceIndex(LocalCard(s.trick[seat]), cardSprites52.size()), {0, 0},
                  seat == s.lastPlayer || s.lastPlayer < 0);
    }
    UpdateTexts(s);
}

void MatchReplayView::Spawn(engine::SceneObject* parent, int face, Vector2 offset, bool lit) {
    if (!cardPrefab) return;
    engine::SceneObject* card = engine::Instantiate(*cardPrefab, parent);
    if (auto* rt = engine::ui::RectTransform::Of(card)) rt->anchoredPosition = offset;
    std::vector<engine::ui::Image*> images = card->GetComponentsInChildren<engine::ui::Image>(true);
    engine::ui::Color colour = lit ? engine::ui::Color{1, 1, 1, 1} : engine::ui::Color{0.8f, 0.8f, 0.84f, 1};
    if (!images.empty()) {
        // A face outside the sprite list, such as the -1 from FaceIndex, leaves the prefab's own
        // sprite in place.
        if (face >= 0 && face < static_cast<int>(cardSprites52.size())) images.front()->sprite = cardSprites52[face];
        images.front()->tint = colour;
    }
    // Nothing is tapped in a replay; the card keeps its face unshaded.
    for (engine::ui::Button* b : card->GetComponentsInChildren<engine::ui::Button>(true)) {
        b->interactable = false;
        b->disabledColor = colour;
    }
    // Activated only once sprite, tint and buttons are set.
    card->SetActive(true);
    shown_.push_back(card);
}

// Called from Show alone, after it has checked the replay and set step_, both of which are used
// here without a further check.
void MatchReplayView::UpdateTexts(const ReplayStep& s) {
    int total = static_cast<int>(replay->Steps().size());
    if (roundText) {
        std::string trump = s.trump >= 0 ? rules::SuitSymbol(s.trump) : "-";
        // Round 0 is the opening step, before any deal, so it gets the general title instead of a
        // round heading.
        roundText->text = s.round > 0 ? "دست " + std::to_string(s.round) + "، حاکم " + replay->SeatName(s.hakem) +
                                            "، حکم " + trump
                                      : "بازبینی بازی";
    }
    if (scoreText)
        scoreText->text = "دست‌بردها " + std::to_string(s.tricks[0]) + " - " + std::to_string(s.tricks[1]) +
                          "   دست‌ها " + std::to_string(s.rounds[0]) + " - " + std::to_string(s.rounds[1]) + "   گام " +
                          std::to_string(step_ + 1) + "/" + std::to_string(total);
    if (captionText) captionText->text = s.caption;
    for (int seat = 0; seat < 4; ++seat) {
        if (!seatNameTexts[seat]) continue;
        seatNameTexts[seat]->text = replay->SeatName(seat) + (seat == s.hakem ? "، حاکم" : "");
        // The seat whose card this step shows has its name highlighted; a lastPlayer of -1 matches
        // no seat, so all names are white.
        seatNameTexts[seat]->color = seat == s.lastPlayer ? engine::ui::Color{1.0f, 0.86f, 0.45f, 1} : engine::ui::Color{1, 1, 1, 1};
    }
}

}  // namespace replay
