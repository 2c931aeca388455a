#include "scenes/TrainingScene.h"

#include "art/ArtLibrary.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "replay/MatchReplayView.h"
#include "training/GameUIManager.h"
#include "training/HokmTrainingController.h"
#include "training/TrainingRecorderBehaviour.h"
#include "training/UICardView.h"

namespace scenes {

namespace {

using engine::ui::Vector2;

const Vector2 kReference{1080, 1920};
const Vector2 kCardSize{120, 168};
constexpr float kHandStep = 50;        // cards of a hand overlap; the index corner shows
constexpr float kFeltTop = 270;        // the top 690 pixels stay free for the overlays
constexpr float kTableCentreY = -344;  // halfway between the top and the bottom hand

// Where each seat's hand starts (the highest Spade) and which way it runs:
// seats 1 and 3 are turned a quarter so their hands run up and down the sides.
struct SeatPlace {
    Vector2 hand;
    float handRotation;
    Vector2 trick;
    float trickRotation;
};
const SeatPlace kSeats[4] = {
    {{-6 * kHandStep, kTableCentreY - 460}, 0, {0, kTableCentreY - 130}, 0},
    {{445, kTableCentreY - 6 * kHandStep}, 90, {150, kTableCentreY}, 6},
    {{-6 * kHandStep, kTableCentreY + 460}, 0, {0, kTableCentreY + 130}, 0},
    {{-445, kTableCentreY + 6 * kHandStep}, -90, {-150, kTableCentreY}, -6},
};

engine::SceneObject* Element(engine::SceneObject* parent, const std::string& name, Vector2 at, Vector2 size,
                             float rotation = 0) {
    engine::SceneObject* o = parent->CreateChild(name);
    auto* rt = o->AddComponent<engine::ui::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    rt->rotation = rotation;
    return o;
}

engine::ui::Image* Picture(engine::SceneObject* parent, const std::string& name, Vector2 at, Vector2 size,
                       engine::ui::Sprite sprite, engine::ui::Color colour = {1, 1, 1, 1}) {
    auto* image = Element(parent, name, at, size)->AddComponent<engine::ui::Image>();
    image->sprite = sprite;
    image->color = colour;
    image->raycastTarget = false;
    return image;
}

// One card: the view fills in the face and the tap. Cards that cannot be
// tapped now are shaded a little so the playable ones stand out.
engine::SceneObject* CardTemplate(engine::Scene& scene) {
    engine::SceneObject* templates = scene.CreateObject("Templates");
    templates->SetActive(false);
    engine::SceneObject* card = templates->CreateChild("Card");
    auto* rt = card->AddComponent<engine::ui::RectTransform>();
    rt->sizeDelta = kCardSize;
    card->AddComponent<training::UICardView>();
    auto* face = card->AddComponent<engine::ui::Image>();
    auto* button = card->AddComponent<engine::ui::Button>();
    button->targetGraphic = face;
    button->disabledColor = {0.70f, 0.70f, 0.74f, 1};
    button->pressedColor = {0.85f, 0.85f, 0.6f, 1};
    // A new card starts shaded: most cards cannot be tapped, and the button
    // shades a card only from its second frame.
    face->tint = button->disabledColor;
    return card;
}

}  // namespace

int TrainingScene::ArtCardId(const training::Card& card) {
    int artSuit = 0;
    switch (card.Suit) {
        case training::Suit::Clubs: artSuit = 0; break;
        case training::Suit::Diamonds: artSuit = 1; break;
        case training::Suit::Hearts: artSuit = 2; break;
        case training::Suit::Spades: artSuit = 3; break;
    }
    return 13 * artSuit + (static_cast<int>(card.Rank) - 2);
}

std::vector<engine::ui::Sprite> TrainingScene::CardSprites52(art::ArtLibrary& art, int design) {
    std::vector<engine::ui::Sprite> faces;
    for (training::Suit suit : training::GameUIManager::suitOrder)
        for (int r = 2; r <= 14; ++r)
            faces.push_back(art.CardFace(design, ArtCardId(training::Card(suit, static_cast<training::Rank>(r)))));
    return faces;
}

void TrainingScene::DrawOverlays(training::HokmTrainingController& trainer, engine::DebugGui& gui) {
    trainer.GuiScale = engine::ui::Screen::Height() / (kReference.y / 2);
    trainer.OnGui(gui);
}

void TrainingScene::Register(engine::SceneManager& scenes, const TrainingSceneSetup& setup) {
    scenes.Register(kName, [setup](engine::Scene& s) { Build(s, setup); });
}

training::GameUIManager* TrainingScene::View(const engine::Scene& scene) {
    engine::SceneObject* table = scene.Find("Canvas/Table");
    return table ? table->GetComponent<training::GameUIManager>() : nullptr;
}

void TrainingScene::Build(engine::Scene& scene, const TrainingSceneSetup& setup) {
    if (setup.trainer) setup.trainer->gameCore = setup.core;
    if (!setup.replay)
        scene.CreateObject("Recorder")->AddComponent<training::TrainingRecorderBehaviour>()->trainer = setup.trainer;
    scene.CreateObject("EventSystem")->AddComponent<engine::ui::EventSystem>();

    engine::SceneObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    auto* scaler = canvas->AddComponent<engine::ui::UiScaler>();
    scaler->referenceResolution = kReference;
    scaler->matchWidthOrHeight = 1;

    // The felt fills the lower part, under the four hands and the trick; the
    // window clears the rest to the room's colour (kRoomColour), which costs
    // less than one more full-screen image.
    if (setup.art) {
        float feltHeight = kFeltTop + kReference.y / 2;
        Picture(canvas, "Felt", {0, kFeltTop - feltHeight / 2}, {kReference.x, feltHeight}, setup.art->Table(setup.table));
        // A replay's controls take the place of the deck.
        if (!setup.replay)
            Picture(canvas, "Deck", {300, 640}, {150, 210}, setup.art->CardBack())->Object()
                ->GetComponent<engine::ui::RectTransform>()->rotation = -8;
    }

    // The view first: it decides which cards may be tapped before the cards
    // shade themselves in the same frame.
    engine::SceneObject* table = Element(canvas, "Table", {0, 0}, {0, 0});
    engine::SceneObject* hands = Element(canvas, "Hands", {0, 0}, kReference);
    engine::SceneObject* tricks = Element(canvas, "Trick", {0, 0}, kReference);
    std::vector<engine::SceneObject*> handAnchors, trickAnchors;
    for (int seat = 0; seat < 4; ++seat) {
        const SeatPlace& p = kSeats[seat];
        handAnchors.push_back(Element(hands, "Seat" + std::to_string(seat), p.hand, {0, 0}, p.handRotation));
        trickAnchors.push_back(Element(tricks, "Seat" + std::to_string(seat), p.trick, {0, 0}, p.trickRotation));
    }

    if (setup.replay) {
        std::vector<engine::ui::Sprite> faces;
        if (setup.art) faces = CardSprites52(*setup.art, setup.cardDesign);
        replay::MatchReplayView* replayView =
            replay::MatchReplayView::AddTo(canvas, *setup.replay, handAnchors, trickAnchors, CardTemplate(scene), faces);
        replayView->stepSeconds = setup.replayStepSeconds;
        replayView->firstStep = setup.replayFirstStep;
        return;
    }
    auto* view = table->AddComponent<training::GameUIManager>();
    view->gameCore = setup.core;
    view->trainer = setup.trainer;
    view->playerHandParents = handAnchors;
    view->trickCardParents = trickAnchors;
    view->cardPrefab = CardTemplate(scene);
    view->cardSpacingX = kHandStep;
    view->maxCardsPerRow = 13;
    view->autoStartNextHand = setup.autoStartNextHand;
    view->nextHandDelaySeconds = setup.nextHandDelaySeconds;
    if (setup.art) view->cardSprites52 = CardSprites52(*setup.art, setup.cardDesign);
}

}  // namespace scenes
