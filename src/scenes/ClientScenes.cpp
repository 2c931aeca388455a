#include "scenes/ClientScenes.h"

#include "scenes/GameplayScene.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "art/ArtLibrary.h"
#include "engine/ui/Animator.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/InfiniteUIImageScroll.h"
#include "ui/ScreenInfo.h"
#include "ui/UIGradientImage.h"
#include "ui/background_sezer.h"
#include "ui/canvas_scaler.h"
#include "ui/intro_sound.h"
#include "ui/load_scene.h"

namespace client {

namespace {

const engine::Vector2 kReference{1080, 1920};

// A 0..1 progress of t through [from, to], eased out.
float Ease(float t, float from, float to) {
    float x = std::clamp((t - from) / (to - from), 0.0f, 1.0f);
    return 1 - (1 - x) * (1 - x);
}

engine::SceneObject* Element(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                             engine::Vector2 size) {
    engine::SceneObject* o = parent->CreateChild(name);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
}

engine::Text* Label(engine::SceneObject* parent, const std::string& name, const std::string& text,
                    engine::Vector2 at, engine::Vector2 size, float fontSize) {
    auto* t = Element(parent, name, at, size)->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = engine::TextAlignment::MiddleCenter;
    t->raycastTarget = false;
    return t;
}

// The canvas of a scene, scaled from the reference resolution by the aspect
// rule, with the shared screen size kept up to date.
engine::SceneObject* MakeCanvas(engine::Scene& scene, const std::string& sceneName) {
    engine::SceneObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
    scaler->referenceResolution = kReference;
    scaler->matchWidthOrHeight = 1;
    auto* chooser = canvas->AddComponent<ui::canvas_scaler>();
    chooser->_canvas_scaler = {scaler};
    chooser->scene_name = sceneName;
    canvas->AddComponent<ui::ScreenInfo>()->scaler = scaler;
    return canvas;
}

// A full-screen gradient with the suits drifting across it.
void MakeBackground(engine::SceneObject* canvas, art::ArtLibrary& art, engine::Color top, engine::Color bottom) {
    engine::SceneObject* bg = Element(canvas, "Background", {0, 0}, kReference);
    bg->AddComponent<engine::Image>()->raycastTarget = false;
    bg->AddComponent<ui::background_sezer>();
    auto* gradient = bg->AddComponent<ui::UIGradientImage>();
    gradient->mode = ui::GradientMode::Vertical;
    gradient->colorA = bottom;
    gradient->colorB = top;

    engine::SceneObject* pattern = Element(canvas, "SuitPattern", {0, 0}, kReference);
    auto* image = pattern->AddComponent<engine::Image>();
    image->sprite = art.SuitStrip();
    image->repeat = true;
    image->color = {1, 1, 1, 0.07f};
    image->raycastTarget = false;
    // The strip is four cells wide and one tall: three strips across the
    // reference width make 90-unit cells, so about 21 rows fill its height.
    image->uvRect = {0, 0, 3, 1920.0f / 90};
    pattern->AddComponent<ui::background_sezer>();
    pattern->AddComponent<ui::InfiniteUIImageScroll>()->speed = 0.04f;
}

// The intro's one clip: the title grows in, the four aces fly up and fan out,
// then the subtitle shows. Its end hands over to the loading scene.
engine::AnimationClip IntroClip(ui::load_scene* handOff) {
    engine::AnimationClip clip;
    clip.name = "Intro";
    clip.length = ClientScenes::kIntroSeconds;
    clip.loop = false;
    clip.sample = [](engine::SceneObject& root, float t) {
        if (engine::SceneObject* title = root.Find("Title")) {
            float k = Ease(t, 0.0f, 1.0f);
            if (auto* rt = title->GetComponent<engine::RectTransform>()) rt->localScale = {0.6f + 0.4f * k, 0.6f + 0.4f * k};
            if (auto* text = title->GetComponent<engine::Text>()) text->color.a = k;
        }
        for (int i = 0; i < 4; ++i) {
            engine::SceneObject* card = root.Find("Fan/Card" + std::to_string(i));
            if (!card) continue;
            float k = Ease(t, 0.5f + i * 0.3f, 1.6f + i * 0.3f);
            float spread = Ease(t, 2.2f, 3.0f);
            auto* rt = card->GetComponent<engine::RectTransform>();
            float side = i - 1.5f;
            rt->anchoredPosition = {side * 120 * spread, -1300 + 1300 * k - std::fabs(side) * 30 * spread};
            rt->rotation = -side * 14 * spread;
        }
        if (engine::SceneObject* sub = root.Find("Subtitle"))
            if (auto* text = sub->GetComponent<engine::Text>()) text->color.a = Ease(t, 3.0f, 3.6f);
    };
    // The clip's last moment; the event of a clip's end time fires when it is reached.
    clip.events.push_back({ClientScenes::kIntroSeconds - 0.001f, [handOff] {
                               if (handOff) handOff->load_next_scene();
                           }});
    return clip;
}

}  // namespace

void ClientScenes::Register(engine::SceneManager& scenes, const ClientServices& services) {
    art::ArtLibrary* art = services.art;
    scenes.Register(kIntro, [art](engine::Scene& s) { BuildIntro(s, *art); });
    scenes.Register(kLoading, [art](engine::Scene& s) { BuildLoading(s, *art); });
    GameplayScene::Register(scenes, *art);
}

void ClientScenes::BuildIntro(engine::Scene& scene, art::ArtLibrary& art) {
    engine::SceneObject* canvas = MakeCanvas(scene, kIntro);
    MakeBackground(canvas, art, {0.05f, 0.22f, 0.25f, 1}, {0.02f, 0.07f, 0.14f, 1});

    engine::SceneObject* intro = Element(canvas, "Intro", {0, 0}, kReference);
    intro->GetComponent<engine::RectTransform>()->Stretch();
    Label(intro, "Title", "حکم", {0, 520}, {1000, 300}, 220)->bold = true;
    Label(intro, "Subtitle", "بازی آنلاین حکم", {0, 300}, {1000, 120}, 72)->color.a = 0;
    engine::SceneObject* fan = Element(intro, "Fan", {0, -250}, {800, 400});
    for (int i = 0; i < 4; ++i) {
        // The aces of Clubs, Diamonds, Hearts and Spades (card ids 12, 25, 38, 51).
        auto* card = Element(fan, "Card" + std::to_string(i), {0, -1300}, {240, 336})->AddComponent<engine::Image>();
        card->sprite = art.CardFace(1, 13 * i + 12);
        card->raycastTarget = false;
    }

    auto* handOff = scene.CreateObject("SceneLoader")->AddComponent<ui::load_scene>();
    handOff->sceneName = kLoading;

    auto controller = std::make_shared<engine::AnimatorController>();
    engine::AnimatorLayer layer;
    layer.name = "Base";
    layer.states.push_back(engine::AnimatorState{"Intro", IntroClip(handOff), 1});
    controller->layers.push_back(layer);
    auto* animator = intro->AddComponent<engine::Animator>();
    animator->controller = controller;
    animator->Rebind();

    engine::SceneObject* music = scene.CreateObject("IntroMusic");
    auto* source = music->AddComponent<engine::AudioSource>();
    source->clip = art.IntroMusic(kMusicSeconds);
    auto* sync = music->AddComponent<ui::intro_sound>();
    sync->targetAnimator = animator;
}

void ClientScenes::BuildLoading(engine::Scene& scene, art::ArtLibrary& art) {
    engine::SceneObject* canvas = MakeCanvas(scene, kLoading);
    MakeBackground(canvas, art, {0.10f, 0.14f, 0.30f, 1}, {0.03f, 0.05f, 0.12f, 1});
    Label(canvas, "Title", "حکم", {0, 520}, {1000, 300}, 160)->bold = true;
    Label(canvas, "Status", "در حال بارگذاری…", {0, -300}, {1000, 120}, 64);
    auto* back = Element(canvas, "CardBack", {0, 60}, {240, 336})->AddComponent<engine::Image>();
    back->sprite = art.CardBack();
    back->raycastTarget = false;
}

}  // namespace client
