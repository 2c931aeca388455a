#include "scenes/GameplayScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "account/PlayerDataManager.h"
#include "art/ArtLibrary.h"
#include "client/match/ButtonSoundManager.h"
#include "client/match/CardFacePreparer.h"
#include "client/match/CardHandCurve.h"
#include "client/match/GameplayCallRouter.h"
#include "client/match/GameplayLinks.h"
#include "client/match/GameplayManager.h"
#include "client/match/HokmGameplayAudio.h"
#include "client/match/HandCardMotion.h"
#include "client/match/HokmGameplayUI.h"
#include "client/match/MatchRewardsLine.h"
#include "client/match/RoundResultBanner.h"
#include "client/match/PlayMatchStep.h"
#include "engine/ScopedHooks.h"
#include "engine/ui/Animator.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/ClientNetwork.h"
#include "menus/music_manager.h"
#include "menus/MenuAccount.h"
#include "scenes/FriendsScenes.h"
#include "scenes/SceneKit.h"
#include "ui/ScreenInfo.h"
#include "ui/canvas_scaler.h"

namespace scenes {

namespace {

using engine::ui::Color;
using engine::SceneObject;
using engine::ui::Vector2;

// The layout size that the positions and sizes below are written for. Positions are offsets from
// the centre, so x runs from -540 to 540 and y from -960 to 960.
const Vector2 kReference{1080, 1920};
const Color kGold{0.98f, 0.80f, 0.36f, 1};
const Color kPanel{0.05f, 0.09f, 0.13f, 0.88f};
const Color kShade{0, 0, 0, 0.55f};
const Vector2 kHandCard{200, 280};
const Vector2 kSmallCard{118, 165};
const Vector2 kTableCard{176, 246};

// Where each local seat sits: 0 the local player (bottom), 1 the next
// opponent (right), 2 the partner (top), 3 the other opponent (left).
const Vector2 kCharacterAt[4] = {{-425, -430}, {420, 470}, {0, 790}, {-420, 470}};
// Every card stays inside the screen: the software renderer draws a rotated
// card that crosses the window's edge over everything drawn after it.
const Vector2 kHandAt[4] = {{0, -700}, {425, 40}, {0, 500}, {-425, 40}};
// A quarter turn lays a side hand's cards across the screen's width: a 165-high card centred at x
// 425 reaches 425 + 82.5 = 507.5, still inside the 540 edge before the fan adds its own curve.
const float kHandTurn[4] = {0, 90, 180, -90};
// Given in canvas coordinates. Build subtracts the TableCards parent's offset of 40 before using
// them.
const Vector2 kTableAt[4] = {{0, -120}, {150, 40}, {0, 200}, {-150, 40}};
const float kTableTilt[4] = {-3, 8, 2, -7};
const Vector2 kHakemCardAt[4] = {{0, -330}, {300, 60}, {0, 430}, {-300, 60}};

float EaseOut(float x) {
    // The clamp matters to callers: TrickResult passes a negative value to hold still at the start
    // of its clip. The curve is cubic, so halfway through the time 0.875 of the way is done.
    x = std::clamp(x, 0.0f, 1.0f);
    return 1 - (1 - x) * (1 - x) * (1 - x);
}

// The other helpers build on this one, so each object they make has a RectTransform before its
// graphic is added.
SceneObject* Element(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size) {
    SceneObject* o = parent->CreateChild(name);
    auto* rt = o->AddComponent<engine::ui::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
}

engine::ui::Image* Picture(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size, engine::ui::Sprite sprite,
                       Color color = {1, 1, 1, 1}) {
    auto* image = Element(parent, name, at, size)->AddComponent<engine::ui::Image>();
    image->sprite = sprite;
    image->color = color;
    // Pictures let touches through, so an icon laid on a button does not take the button's press.
    // Something that must be pressed needs its own Image or has to switch this back on.
    image->raycastTarget = false;
    return image;
}

engine::ui::Text* Label(SceneObject* parent, const std::string& name, const std::string& text, Vector2 at, Vector2 size,
                    float fontSize, Color color = {1, 1, 1, 1}, bool bold = false) {
    auto* t = Element(parent, name, at, size)->AddComponent<engine::ui::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = engine::ui::TextAlignment::MiddleCenter;
    t->color = color;
    t->bold = bold;
    t->raycastTarget = false;
    return t;
}

// The end panel's line about the deals: one for a match whose every deck
// checked out against its revealed seed, one plain warning otherwise (the
// failed check is in the log with its round). Both hidden until the end.
void AddDealCheckLines(client::match::GameplayManager& manager, SceneObject* card) {
    engine::ui::Text* verified =
        Label(card, "deal_verified", "✓ دست‌ها قابل بررسی و درست بودند", {0, -70}, {840, 70}, 36, {0.75f, 1.0f, 0.75f, 1});
    engine::ui::Text* warning =
        Label(card, "deal_warning", "⚠ بررسی دست‌ها ناموفق بود", {0, -70}, {840, 70}, 36, {1.0f, 0.82f, 0.35f, 1});
    verified->Object()->SetActive(false);
    warning->Object()->SetActive(false);
    manager.dealVerifiedObjects.push_back(verified->Object());
    manager.dealWarningObjects.push_back(warning->Object());
}

// A full-screen layer that takes every touch (so nothing under it can be used).
SceneObject* Overlay(SceneObject* parent, const std::string& name, Color shade) {
    SceneObject* o = Element(parent, name, {0, 0}, kReference);
    o->GetComponent<engine::ui::RectTransform>()->Stretch();
    o->AddComponent<engine::ui::Image>()->color = shade;
    return o;
}

engine::ui::Button* MakeButton(SceneObject* parent, const std::string& name, const std::string& operation, Vector2 at,
                           Vector2 size, Color color, int radius = 0) {
    engine::ui::Image* image = SceneKit::Box(parent, name, at, size, color, radius);
    auto* button = image->Object()->AddComponent<engine::ui::Button>();
    button->targetGraphic = image;
    // Only stores the name. What a press does is added by the caller through onClick.
    button->operation = operation;
    return button;
}

// A controller whose states fly its object's child `mover` (or the object
// itself when empty) from `from` to one of four seat points: integer
// parameter `mode` 1..4 picks the seat, trigger "Play" starts the flight.
std::shared_ptr<engine::ui::AnimatorController> SeatFlights(const std::string& mover, Vector2 from,
                                                        const Vector2 (&to)[4], float seconds, float scaleTo,
                                                        float spin, bool hideWhenIdle) {
    // Setting mode to 3 and firing Play runs Fly3 towards to[2]. While mode is 0 none of the
    // Equals conditions holds, so Play starts no flight; mode has to be set before or together
    // with the trigger.
    auto controller = std::make_shared<engine::ui::AnimatorController>();
    controller->parameters = {{"mode", engine::ui::AnimatorParameterType::Int, 0},
                              {"Play", engine::ui::AnimatorParameterType::Trigger, 0}};
    engine::ui::AnimatorLayer layer;
    layer.name = "Base";
    // Captures the name by value because the clips live on in the controller after this function
    // returns. The object is looked up on each sample, and a missing child simply leaves the
    // flight without effect.
    auto target = [mover](SceneObject& root) { return mover.empty() ? &root : root.Find(mover); };
    engine::ui::AnimationClip idle;
    idle.name = "Idle";
    idle.length = 0.05f;
    // Idle never moves the target. With hideWhenIdle off, the card therefore stays where its last
    // flight ended.
    idle.sample = [target, hideWhenIdle](SceneObject& root, float) {
        if (SceneObject* o = target(root); o && hideWhenIdle) o->SetActive(false);
    };
    layer.states.push_back({"Idle", idle, 1});
    for (int k = 0; k < 4; ++k) {
        engine::ui::AnimationClip fly;
        fly.name = "Fly" + std::to_string(k + 1);
        fly.length = seconds;
        Vector2 end = to[k];
        fly.sample = [target, from, end, seconds, scaleTo, spin](SceneObject& root, float t) {
            SceneObject* o = target(root);
            if (!o) return;
            // Needed because Idle may have switched the target off after the flight before.
            o->SetActive(true);
            auto* rt = engine::ui::RectTransform::Of(o);
            float e = EaseOut(t / seconds);
            rt->anchoredPosition = {from.x + (end.x - from.x) * e, from.y + (end.y - from.y) * e};
            float s = 1 + (scaleTo - 1) * e;
            rt->localScale = {s, s};
            // The spin runs out as the card arrives: a spin of 180 starts upside down and ends
            // upright, whatever the seat.
            rt->rotation = spin * (1 - e);
        };
        layer.states.push_back({fly.name, fly, 1});
        // The source state is left empty instead of naming Idle, so the start of a flight is not
        // tied to one particular state.
        layer.transitions.push_back(
            {"", fly.name, {{"Play", engine::ui::ConditionMode::Trigger, 0}, {"mode", engine::ui::ConditionMode::Equals, k + 1}}});
        // Has no condition, only an exit time of 1: the flight plays to its end and then falls
        // back to Idle without a parameter being set.
        layer.transitions.push_back({fly.name, "Idle", {}, true, 1});
    }
    controller->layers.push_back(layer);
    return controller;
}

// A table card's landing: it slides in from its player's side and settles
// with a small tilt. Trigger "mode" starts it.
std::shared_ptr<engine::ui::AnimatorController> Landing(Vector2 at, Vector2 from, float tilt) {
    auto controller = std::make_shared<engine::ui::AnimatorController>();
    // Unlike the other controllers here, "mode" is a trigger and not an integer, since each table
    // card has its own controller and only one way to land.
    controller->parameters = {{"mode", engine::ui::AnimatorParameterType::Trigger, 0}};
    engine::ui::AnimatorLayer layer;
    layer.name = "Base";
    const float seconds = 0.22f;
    engine::ui::AnimationClip rest;
    rest.name = "Rest";
    rest.length = 0.05f;
    // Writes the full final pose, so a card ends exactly on its place at normal size even if the
    // last sample of Land came a little before the clip's end.
    rest.sample = [at, tilt](SceneObject& o, float) {
        auto* rt = engine::ui::RectTransform::Of(&o);
        rt->anchoredPosition = at;
        rt->rotation = tilt;
        rt->localScale = {1, 1};
    };
    engine::ui::AnimationClip land;
    land.name = "Land";
    land.length = seconds;
    land.sample = [at, from, tilt, seconds](SceneObject& o, float t) {
        auto* rt = engine::ui::RectTransform::Of(&o);
        float e = EaseOut(t / seconds);
        rt->anchoredPosition = {from.x + (at.x - from.x) * e, from.y + (at.y - from.y) * e};
        // Starts 25 beyond the resting tilt and a quarter larger, and both extras shrink to
        // nothing at the end, so Land joins Rest without a jump.
        rt->rotation = tilt + 25 * (1 - e);
        float s = 1.25f - 0.25f * e;
        rt->localScale = {s, s};
    };
    layer.states.push_back({"Rest", rest, 1});
    layer.states.push_back({"Land", land, 1});
    layer.transitions.push_back({"", "Land", {{"mode", engine::ui::ConditionMode::Trigger, 0}}});
    layer.transitions.push_back({"Land", "Rest", {}, true, 1});
    controller->layers.push_back(layer);
    return controller;
}

// The end of a trick: the banner of the team that took it shows, then the
// table cards sweep towards that team (down for ours, up for theirs).
// Integer "mode" 1 (our trick) or 2, trigger "Play".
std::shared_ptr<engine::ui::AnimatorController> TrickResult(SceneObject* tableCards) {
    auto controller = std::make_shared<engine::ui::AnimatorController>();
    controller->parameters = {{"mode", engine::ui::AnimatorParameterType::Int, 0},
                              {"Play", engine::ui::AnimatorParameterType::Trigger, 0}};
    engine::ui::AnimatorLayer layer;
    layer.name = "Base";
    engine::ui::AnimationClip idle;
    idle.name = "Idle";
    idle.length = 0.05f;
    // Resets what a sweep changed: both banners go off and the table cards return to place at full
    // size. The {0, 40} here must equal the position Build gives TableCards, or the cards would
    // shift after the first idle sample.
    idle.sample = [tableCards](SceneObject& o, float) {
        for (size_t i = 0; i < o.ChildCount(); ++i) o.Child(i)->SetActive(false);
        auto* rt = engine::ui::RectTransform::Of(tableCards);
        rt->anchoredPosition = {0, 40};
        rt->localScale = {1, 1};
    };
    layer.states.push_back({"Idle", idle, 1});
    const float seconds = 0.85f;
    for (int mode = 1; mode <= 2; ++mode) {
        engine::ui::AnimationClip sweep;
        sweep.name = mode == 1 ? "OursWon" : "TheirsWon";
        sweep.length = seconds;
        float direction = mode == 1 ? -1.0f : 1.0f;
        sweep.sample = [tableCards, mode, direction, seconds](SceneObject& o, float t) {
            // Relies on the banners being the first two children, ours and then theirs. The banner
            // is up for the first 0.68 s of the 0.85 s clip.
            if (SceneObject* banner = o.Child(mode - 1)) banner->SetActive(t < seconds * 0.8f);
            // Holds the cards still for 0.35 s so the trick can be seen, then moves them within
            // 0.5 s. At t = 0.6 the input is 0.5 and e is 0.875, so for our trick y is 40 - 760 *
            // 0.766, about -542, and the scale is about 0.61.
            float e = EaseOut((t - 0.35f) / (seconds - 0.35f));
            auto* rt = engine::ui::RectTransform::Of(tableCards);
            rt->anchoredPosition = {0, 40 + direction * 760 * e * e};
            float s = 1 - 0.45f * e;
            rt->localScale = {s, s};
        };
        layer.states.push_back({sweep.name, sweep, 1});
        layer.transitions.push_back({"", sweep.name,
                                     {{"Play", engine::ui::ConditionMode::Trigger, 0},
                                      {"mode", engine::ui::ConditionMode::Equals, mode}}});
        layer.transitions.push_back({sweep.name, "Idle", {}, true, 1});
    }
    controller->layers.push_back(layer);
    return controller;
}

engine::ui::Animator* Animate(SceneObject* o, std::shared_ptr<engine::ui::AnimatorController> controller) {
    auto* animator = o->AddComponent<engine::ui::Animator>();
    // The controller has to be in place before Rebind, which sets the animator up from it.
    animator->controller = std::move(controller);
    animator->Rebind();
    return animator;
}

engine::ui::Slider* TurnBar(SceneObject* parent, const std::string& name, Vector2 at) {
    SceneObject* bar = Element(parent, name, at, {190, 16});
    bar->AddComponent<engine::ui::Image>()->color = {0, 0, 0, 0.45f};
    // Given no size of its own: the slider is handed this rectangle as its fillRect and shows its
    // value through it.
    SceneObject* fill = Element(bar, "Fill", {0, 0}, {0, 0});
    auto* fillImage = fill->AddComponent<engine::ui::Image>();
    fillImage->color = {0.35f, 0.88f, 0.45f, 1};
    fillImage->raycastTarget = false;
    auto* slider = bar->AddComponent<engine::ui::Slider>();
    slider->fillRect = fill->GetComponent<engine::ui::RectTransform>();
    slider->interactable = false;  // shows time; a finger never moves it
    // Starts full and tells no listener, so building the scene does not look like a change of the
    // turn time.
    slider->SetValueWithoutNotify(1);
    return slider;
}

// A row of seven trick markers.
SceneObject* MarkerRow(SceneObject* parent, const std::string& name, Vector2 at, Color color) {
    // Seven markers because a Hokm round is won with seven tricks. Their centres run from -102 to
    // 102 in steps of 34, which centres the row on its object.
    SceneObject* row = Element(parent, name, at, {7 * 34, 34});
    for (int i = 0; i < 7; ++i) Picture(row, "Trick" + std::to_string(i + 1), {-102.0f + 34 * i, 0}, {26, 26}, {}, color);
    return row;
}

engine::ui::AudioClip Tone(const std::string& name, double seconds, double frequency) {
    return engine::ui::MakeToneClip(name, seconds, frequency);
}

// The app's connection and profile, for the hooks nobody has set: through
// the app's scope when there is one (it takes them back), else for good.
void LinkToApp(engine::ScopedHooks* hooks) {
    auto link = [hooks](auto& slot, auto fn) {
        if (slot) return;
        if (hooks) hooks->Set(slot, fn);
        else slot = fn;
    };
    link(client::match::GameplayLinks::localPlayer, []() -> protocol::HokmPlayer* {
        menus::ClientNetwork* network = menus::ClientNetwork::Instance();
        return network ? network->LocalPlayer() : nullptr;
    });
    auto profile = []() -> const menus::MenuPlayer* {
        menus::MenuAccount* account = menus::MenuAccount::Current();
        return account ? account->Player() : nullptr;
    };
    link(client::match::GameplayLinks::selectedTable, [profile] { return profile() ? profile()->selected_table : -1; });
    link(client::match::GameplayLinks::selectedCard, [profile] { return profile() ? profile()->selected_card : -1; });
    // Leaving a finished match: the rewards changed coins and trophies, so the menu shows a fresh profile.
    link(client::match::GameplayLinks::onLeaveMatch, [] {
        if (account::PlayerDataManager* profile = account::PlayerDataManager::Instance()) profile->RefreshPlayerData();
    });
}

}  // namespace

void GameplayScene::Register(engine::SceneManager& scenes, art::ArtLibrary& art, engine::ScopedHooks* hooks) {
    if (hooks) LinkToApp(hooks);
    scenes.Register(kName, [&art](engine::Scene& s) { Build(s, art); });
    client::match::RegisterPlayMatchStep();
}

void GameplayScene::Build(engine::Scene& scene, art::ArtLibrary& art) {
    LinkToApp(nullptr);
    SceneObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    auto* scaler = canvas->AddComponent<engine::ui::UiScaler>();
    scaler->referenceResolution = kReference;
    scaler->matchWidthOrHeight = 1;
    auto* chooser = canvas->AddComponent<ui::canvas_scaler>();
    chooser->_canvas_scaler = {scaler};
    chooser->scene_name = kName;
    canvas->AddComponent<ui::ScreenInfo>()->scaler = scaler;

    // Components first, so the view and controller exist before anything calls them.
    SceneObject* controllerObject = scene.CreateObject("GameplayManager");
    auto* manager = controllerObject->AddComponent<client::match::GameplayManager>();
    manager->router = controllerObject->AddComponent<client::match::GameplayCallRouter>();
    auto* view = scene.CreateObject("HokmGameplayUI")->AddComponent<client::match::HokmGameplayUI>();

    // ---- table and seats ----
    auto* table = Picture(canvas, "Table", {0, 0}, kReference, art.Table(1));
    table->Object()->GetComponent<engine::ui::RectTransform>()->Stretch();
    manager->table_img = table;
    for (int id = 1; id <= 5; ++id) manager->table_sprite.push_back(art.Table(id));
    for (int id = 1; id <= 5; ++id) manager->character_sprite.push_back(art.Character(id));

    SceneObject* seats = Element(canvas, "Seats", {0, 0}, kReference);
    view->usernameMaxChars = 10;  // about what the plate holds at this size in bold Latin letters
    for (int k = 0; k < 4; ++k) {
        std::string n = "player" + std::to_string(k + 1);
        Vector2 at = kCharacterAt[k];
        Vector2 size = k == 0 ? Vector2{130, 162} : Vector2{150, 188};
        Vector2 frame{size.x + 16, size.y + 16};
        SceneKit::Box(seats, n + "Frame", at, frame, {0.02f, 0.04f, 0.06f, 0.6f}, 14)->raycastTarget = false;
        manager->character_img.push_back(Picture(seats, n + "Character", at, size, art.Character(1)));
        float below = at.y - size.y / 2 - 30;
        SceneKit::Box(seats, n + "NamePlate", {at.x, below}, {230, 50}, kPanel, 25)->raycastTarget = false;
        view->usernameTexts[k] = Label(seats, n + "UsernameText", "", {at.x, below}, {220, 46}, 30, {1, 1, 1, 1}, true);
        view->usernameTexts[k]->wrap = false;  // one line on the plate: a long name ends in "…" instead
        view->turnSliders[k] = TurnBar(seats, n + "TurnSlider", {at.x, below - 42});
    }
    // The own turn's seconds, on a disc at the top corner of the own
    // portrait, above the bar: the raised hand never covers it.
    {
        Vector2 corner{kCharacterAt[0].x + 130 / 2.0f + 8, kCharacterAt[0].y + 162 / 2.0f + 8};
        engine::ui::Image* disc = SceneKit::Box(seats, "turn_seconds", corner, {72, 72}, {0.05f, 0.09f, 0.13f, 1}, 36);
        disc->raycastTarget = false;
        view->turnSecondsText = Label(disc->Object(), "Text", "", {0, 0}, {60, 60}, 36, kGold, true);
        disc->Object()->SetActive(false);
        view->turnSecondsObject = disc->Object();
    }

    // ---- the face-down hands, table cards and own hand ----
    SceneObject* hands = Element(canvas, "Hands", {0, 0}, kReference);
    for (int k = 1; k < 4; ++k) {
        SceneObject* parent = Element(hands, "player" + std::to_string(k + 1) + "CardsParent", kHandAt[k], {10, 10});
        parent->GetComponent<engine::ui::RectTransform>()->rotation = kHandTurn[k];
        auto* fan = parent->AddComponent<client::match::CardHandCurve>();
        fan->spacing = 32;
        fan->curveStrength = 0.0012f;
        fan->rotationStrength = 6;
        view->handParents[k] = parent;
    }

    SceneObject* tableCards = Element(canvas, "TableCards", {0, 40}, {600, 600});
    view->groundCardsOrderParent = tableCards;
    for (int k = 0; k < 4; ++k) {
        std::string n = "groundPlayer" + std::to_string(k + 1);
        Vector2 at{kTableAt[k].x, kTableAt[k].y - 40};
        Vector2 from{(kHandAt[k].x) * 0.8f, (kHandAt[k].y - 40) * 0.8f};
        engine::ui::Image* image = Picture(tableCards, n + "Object", at, kTableCard, {});
        view->groundObjects[k] = image->Object();
        view->groundImages[k] = image;
        view->groundAnimators[k] = Animate(image->Object(), Landing(at, from, kTableTilt[k]));
    }

    SceneObject* ownHand = Element(hands, "player1CardsParent", kHandAt[0], {10, 10});
    auto* ownFan = ownHand->AddComponent<client::match::CardHandCurve>();
    ownFan->spacing = 60;  // thirteen cards fit the width, turned edge cards included
    ownFan->curveStrength = 0.0005f;
    ownFan->rotationStrength = 4.5f;
    view->handParents[0] = ownHand;

    // ---- templates (kept aside, copied into the hands) ----
    SceneObject* templates = Element(canvas, "Templates", {0, 0}, {10, 10});
    templates->SetActive(false);
    SceneObject* faceUp = Element(templates, "FaceUpCard", {0, -400}, kHandCard);
    auto* face = faceUp->AddComponent<engine::ui::Image>();
    face->sprite = art.CardBack();
    auto* faceButton = faceUp->AddComponent<engine::ui::Button>();
    faceButton->targetGraphic = face;
    faceButton->operation = "PlayCard";
    faceButton->disabledColor = view->restingTint;  // off turn; on the own turn the view darkens the unplayable ones
    faceUp->AddComponent<client::match::HandCardMotion>();
    view->faceUpCardTemplate = faceUp;
    view->faceDownCardTemplate = Picture(templates, "FaceDownCard", {0, 0}, kSmallCard, art.CardBack())->Object();
    for (int design = 1; design <= 5; ++design) {
        view->cardThemes[design - 1].loader = [&art, design] {
            std::vector<engine::ui::Sprite> faces;
            for (int id = 0; id < 52; ++id) faces.push_back(art.CardFace(design, id));
            return faces;
        };
    }
    // The selected design's faces drawn at the hand's and the table's sizes while the match starts.
    auto* preparer = Element(canvas, "CardFaces", {0, 0}, {1, 1})->AddComponent<client::match::CardFacePreparer>();
    preparer->sizeOf = {faceUp, view->groundObjects[0]};
    preparer->face = [view](int id) { return view->GetCardSprite(id); };

    // ---- top bar: match score with this round's tricks, and the trump ----
    // Clear of the top seat's frame, which starts 83 units left of the centre.
    SceneObject* scoreBox = SceneKit::Box(canvas, "ScoreBox", {-310, 868}, {430, 150}, kPanel, 24)->Object();
    Label(scoreBox, "OurName", "ما", {160, 32}, {100, 50}, 34, kGold, true);
    Label(scoreBox, "TheirName", "حریف", {160, -32}, {100, 50}, 34, {0.95f, 0.55f, 0.5f, 1}, true);
    manager->myTeamMatchScoreText = Label(scoreBox, "myTeamMatchScoreText", "0", {-180, 32}, {60, 50}, 40, kGold, true);
    manager->enemyTeamMatchScoreText =
        Label(scoreBox, "enemyTeamMatchScoreText", "0", {-180, -32}, {60, 50}, 40, {0.95f, 0.55f, 0.5f, 1}, true);
    view->myTeamTrickScoreRoot = MarkerRow(scoreBox, "myTeamTrickScoreRoot", {-36, 32}, kGold);
    view->enemyTeamTrickScoreRoot = MarkerRow(scoreBox, "enemyTeamTrickScoreRoot", {-36, -32}, {0.95f, 0.55f, 0.5f, 1});

    SceneObject* trumpBox = SceneKit::Box(canvas, "TrumpBox", {400, 868}, {200, 150}, kPanel, 24)->Object();
    Label(trumpBox, "Title", "حکم", {0, 48}, {180, 44}, 30, kGold, true);
    Picture(trumpBox, "IconGround", {0, -16}, {100, 100}, {}, {0.96f, 0.94f, 0.88f, 1});
    view->hokmSuitImage = Picture(trumpBox, "hokmSuitImage", {0, -16}, {84, 84}, {});
    for (int suit = 0; suit < 4; ++suit) view->hokmSuitSprites.push_back(art.SuitIcon(suit));
    view->hokmSuitSprites.push_back(art.CardBack());

    // ---- the deal: a deck in the middle and the card flying from it ----
    SceneObject* deal = Element(canvas, "dealAnimationRoot", {0, 40}, {10, 10});
    Picture(deal, "Deck", {0, 0}, kSmallCard, art.CardBack());
    Picture(deal, "Flying", {0, 0}, kSmallCard, art.CardBack())->Object()->SetActive(false);
    const Vector2 dealTo[4] = {{0, -700}, {430, 0}, {0, 460}, {-430, 0}};
    view->dealAnimationRoot = deal;
    view->dealAnimator = Animate(deal, SeatFlights("Flying", {0, 0}, dealTo, 0.15f, 1.0f, 0, true));

    // ---- the trick result banners ----
    SceneObject* result = Element(canvas, "TrickResult", {0, 40}, {10, 10});
    SceneObject* ours = SceneKit::Box(result, "OursBanner", {0, 0}, {560, 96}, {0.08f, 0.35f, 0.18f, 0.9f}, 48)->Object();
    Label(ours, "Text", "این دست مال ما شد", {0, 0}, {540, 90}, 40, {1, 1, 1, 1}, true);
    SceneObject* theirs = SceneKit::Box(result, "TheirsBanner", {0, 0}, {560, 96}, {0.45f, 0.1f, 0.1f, 0.9f}, 48)->Object();
    Label(theirs, "Text", "این دست را حریف برد", {0, 0}, {540, 90}, 40, {1, 1, 1, 1}, true);
    view->trickResultAnimator = Animate(result, TrickResult(tableCards));

    // ---- hakem selection: a card turned over for each seat until the first ace ----
    SceneObject* hakem = Overlay(canvas, "hakemSelectionRoot", {0, 0, 0, 0.35f});
    hakem->GetComponent<engine::ui::Image>()->raycastTarget = false;
    for (int k = 0; k < 4; ++k)
        Picture(hakem, "player" + std::to_string(k + 1) + "CardImage", kHakemCardAt[k], kTableCard, {});
    // Below the bottom seat's card, clear of the cards the moving card lands on.
    SceneObject* hakemTitle = SceneKit::Box(hakem, "hakem_banner", {0, -600}, {560, 100}, kPanel, 50)->Object();
    Label(hakemTitle, "Text", "انتخاب حاکم", {0, 0}, {540, 90}, 46, kGold, true);
    Picture(hakem, "MovingCard", {0, 60}, kTableCard, {});
    view->hakemSelectionRoot = hakem;
    view->movingCardAnimator =
        Animate(hakem->Child(5), SeatFlights("", {0, 60}, kHakemCardAt, 0.3f, 1.0f, 180, false));

    // ---- trump choice for the hakem, a waiting note for the others ----
    SceneObject* choose = Overlay(canvas, "hakemChooseHokmRoot", kShade);
    // Opaque, so nothing of the table (the next seat's cards) shows through its
    // edge; above the own portrait and the emote button, which the hakem may
    // still use.
    SceneObject* choosePanel =
        SceneKit::Box(choose, "Panel", {0, -70}, {900, 520}, {kPanel.r, kPanel.g, kPanel.b, 1}, 40)->Object();
    Label(choosePanel, "Title", "حکم را انتخاب کن", {0, 190}, {860, 90}, 52, kGold, true);
    // The seconds the hakem has left.
    engine::ui::Image* hokmDisc = SceneKit::Box(choosePanel, "hokm_seconds", {370, 190}, {90, 90}, {0.15f, 0.2f, 0.28f, 1}, 45);
    hokmDisc->raycastTarget = false;
    view->hokmSecondsText = Label(hokmDisc->Object(), "Text", "", {0, 0}, {86, 86}, 48, kGold, true);
    const char* operations[4] = {"SelectHokmClubs", "SelectHokmDiamonds", "SelectHokmHearts", "SelectHokmSpades"};
    for (int suit = 0; suit < 4; ++suit) {
        engine::ui::Button* b = MakeButton(choosePanel, operations[suit], operations[suit], {-315.0f + 210 * suit, -75},
                                       {190, 230}, {0.95f, 0.93f, 0.86f, 1}, 22);
        Picture(b->Object(), "Suit", {0, 0}, {130, 130}, art.SuitIcon(suit));
        b->onClick.AddListener([view, suit] { view->SendHokmSelection(suit); });
    }
    view->hakemChooseHokmRoot = choose;
    // Below the deck and between the side hands, where the own table card lands
    // later: nothing lies there while the hakem chooses.
    SceneObject* waiting = SceneKit::Box(canvas, "waitingForHakemRoot", {0, -240}, {760, 120}, kPanel, 60)->Object();
    Label(waiting, "Text", "حاکم در حال انتخاب حکم است…", {0, 0}, {740, 110}, 42, {1, 1, 1, 1});
    view->waitingForHakemRoot = waiting;

    // ---- a refused tap on a card: why ----
    engine::ui::Image* hint = SceneKit::Box(canvas, "hand_hint", {0, -420}, {660, 90}, {0.45f, 0.08f, 0.08f, 0.92f}, 45);
    hint->raycastTarget = false;
    Label(hint->Object(), "Text", "باید خال زمین را بازی کنی", {0, 0}, {640, 84}, 40, {1, 1, 1, 1}, true);
    hint->Object()->SetActive(false);
    view->handHint = hint->Object();

    // ---- the end of a round ----
    engine::ui::Image* round = SceneKit::Box(canvas, "round_result", {0, 40}, {640, 130}, {0.08f, 0.4f, 0.2f, 0.95f}, 65);
    round->raycastTarget = false;
    auto* banner = round->Object()->AddComponent<client::match::RoundResultBanner>();
    banner->banner = round->Object();
    banner->background = round;
    banner->text = Label(round->Object(), "Text", "", {0, 0}, {620, 120}, 54, kGold, true);
    round->Object()->SetActive(false);
    manager->roundBanner = banner;

    // ---- countdown before the start ----
    engine::ui::Text* countdown = Label(canvas, "initialCountdownText", "", {0, 40}, {400, 300}, 220, kGold, true);
    countdown->Object()->SetActive(false);
    view->initialCountdownText = countdown;

    // ---- end of the match ----
    auto* rewards = controllerObject->AddComponent<client::match::MatchRewardsLine>();
    manager->rewards = rewards;
    auto endPanel = [&](const std::string& name, const std::string& title, const std::string& line, Color color) {
        SceneObject* panel = Overlay(canvas, name, {0, 0, 0, 0.7f});
        SceneObject* card = SceneKit::Box(panel, "Card", {0, 60}, {880, 760}, color, 48)->Object();
        Label(card, "Title", title, {0, 220}, {840, 170}, 110, kGold, true);
        Label(card, "Line", line, {0, 60}, {840, 90}, 44);
        AddDealCheckLines(*manager, card);
        // What the match paid, between the line and the deal check.
        rewards->labels.push_back(Label(card, "match_rewards", "", {0, -4}, {840, 64}, 40, kGold, true));
        engine::ui::Button* back = MakeButton(card, "ReturnToMenu", "ReturnToMenu", {0, -220}, {560, 130}, kGold, 40);
        Label(back->Object(), "Text", "بازگشت به منو", {0, 0}, {540, 120}, 48, {0.1f, 0.08f, 0.05f, 1}, true);
        back->onClick.AddListener([manager] {
            if (client::match::ButtonSoundManager::instance) client::match::ButtonSoundManager::instance->PlayClickSound();
            manager->ReturnToMenu();
        });
        return panel;
    };
    manager->winObject = endPanel("winObject", "بردیم!", "تیم شما برنده‌ی بازی شد", {0.06f, 0.3f, 0.16f, 0.97f});
    manager->loseObject = endPanel("loseObject", "باختیم", "این بار تیم حریف برنده شد", {0.32f, 0.08f, 0.08f, 0.97f});

    // ---- sounds ----
    SceneObject* sound = scene.CreateObject("HokmGameplayAudio");
    auto* audio = sound->AddComponent<client::match::HokmGameplayAudio>();
    audio->hakemCardRevealClip = Tone("hakem-card", 0.14, 587);
    audio->dealCardClip = art.Sound("card");
    audio->cardPlayedClip = art.Sound("card");
    audio->leadWithHokmClip = Tone("lead-with-hokm", 0.22, 523);
    audio->cutWithHokmClip = Tone("cut-with-hokm", 0.3, 784);
    audio->invalidCardClickClip = art.Sound("invalid");
    audio->trickCollectClip = art.Sound("trick");
    audio->finalWinClip = Tone("final-win", 0.8, 1047);
    audio->finalLoseClip = Tone("final-lose", 0.8, 220);
    SceneObject* clicks = scene.CreateObject("ButtonSoundManager");
    auto* click = clicks->AddComponent<engine::ui::AudioSource>();
    click->clip = art.Sound("click");
    clicks->AddComponent<client::match::ButtonSoundManager>();
    // The stored sound volume on the match's sources, halved in the match.
    audio->source = sound->AddComponent<engine::ui::AudioSource>();
    auto* volumes = sound->AddComponent<menus::music_manager>();
    volumes->name_scene = menus::music_manager::MatchSceneName;
    volumes->sound = {audio->source, click};

    FriendsScenes::BuildMatchEmotes(scene, canvas, art);
    // The result of the match is drawn over everything, the emotes included:
    // its shade dims the table and takes every tap but its own.
    manager->winObject->SetAsLastSibling();
    manager->loseObject->SetAsLastSibling();
}

}  // namespace scenes
