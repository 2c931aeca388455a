/*
 * Registers the intro, loading, menu and match scenes with the scene manager and builds the intro
 * itself. Register first installs the account, menu page and friends parts, then hands over
 * lambdas that build a scene when it is asked for. The intro is one animation clip that finds its
 * objects by path, so the names given in BuildIntro and those looked up in IntroClip must change
 * together. An event near the clip's end calls the load_scene component, which moves on to the
 * loading scene, while the music object's intro_sound follows the same animator.
 */
#include "scenes/ClientScenes.h"

#include "scenes/FriendsScenes.h"
#include "scenes/GameplayScene.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "art/ArtLibrary.h"
#include "engine/ui/Animator.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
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
#include "scenes/AccountScenes.h"
#include "menus/music_manager.h"
#include "scenes/MenuPages.h"
#include "scenes/LoadScene.h"
#include "scenes/MenuScene.h"
#include "scenes/SceneKit.h"

namespace scenes {

namespace {

using K = SceneKit;

// A 0..1 progress of t through [from, to], eased out.
float Ease(float t, float from, float to) {
    // The clamp holds the result at 0 before `from` and at 1 after `to`, so one call serves the
    // whole clip. The two bounds must differ, since their difference is the divisor. Halfway
    // through, x = 0.5 gives 1 - 0.25 = 0.75.
    float x = std::clamp((t - from) / (to - from), 0.0f, 1.0f);
    return 1 - (1 - x) * (1 - x);
}

// The intro's one clip: the title grows in, the four aces fly up and fan out,
// then the subtitle shows. Its end hands over to the loading scene.
engine::ui::AnimationClip IntroClip(ui::load_scene* handOff) {
    engine::ui::AnimationClip clip;
    clip.name = "Intro";
    clip.length = ClientScenes::kIntroSeconds;
    clip.loop = false;
    // The pose depends on t alone and nothing is kept between calls, so any moment can be sampled
    // in any order. Objects that are not found are skipped.
    clip.sample = [](engine::SceneObject& root, float t) {
        if (engine::SceneObject* title = root.Find("Title")) {
            float k = Ease(t, 0.0f, 1.0f);
            if (auto* rt = title->GetComponent<engine::ui::RectTransform>()) rt->localScale = {0.6f + 0.4f * k, 0.6f + 0.4f * k};
            if (auto* text = title->GetComponent<engine::ui::Text>()) text->color.a = k;
        }
        for (int i = 0; i < 4; ++i) {
            engine::SceneObject* card = root.Find("Fan/Card" + std::to_string(i));
            if (!card) continue;
            // Starts are staggered by 0.3 seconds and a flight lasts 1.1: card 0 flies from 0.5 to
            // 1.6, card 3 from 1.4 to 2.5. The fan begins to open at 2.2, while the last card is
            // still rising.
            float k = Ease(t, 0.5f + i * 0.3f, 1.6f + i * 0.3f);
            float spread = Ease(t, 2.2f, 3.0f);
            auto* rt = card->GetComponent<engine::ui::RectTransform>();
            // Centres the four cards on zero: -1.5, -0.5, 0.5, 1.5. Fully spread, card 0 rests at
            // x -180, y -45, turned 21 degrees, and card 3 mirrors it.
            float side = i - 1.5f;
            rt->anchoredPosition = {side * 120 * spread, -1300 + 1300 * k - std::fabs(side) * 30 * spread};
            rt->rotation = -side * 14 * spread;
        }
        if (engine::SceneObject* sub = root.Find("Subtitle"))
            if (auto* text = sub->GetComponent<engine::ui::Text>()) text->color.a = Ease(t, 3.0f, 3.6f);
    };
    // The clip's last moment; the event of a clip's end time fires when it is reached.
    clip.events.push_back({ClientScenes::kIntroSeconds - 0.001f, [handOff] {
                               // handOff is a raw pointer to a component of the intro's own scene,
                               // so the clip must not be played after that scene is gone.
                               if (handOff) handOff->load_next_scene();
                           }});
    return clip;
}

}  // namespace

void ClientScenes::Register(engine::SceneManager& scenes, const ClientServices& services) {
    art::ArtLibrary* art = services.art;
    AccountScenes::Install(services);
    MenuPages::Install();
    FriendsScenes::Install();
    scenes.Register(kIntro, [art](engine::Scene& s) { BuildIntro(s, *art); });
    scenes.Register(kLoad, [services](engine::Scene& s) { LoadScene::Build(s, services); });
    scenes.Register(kMenu, [services](engine::Scene& s) { MenuScene::Build(s, services); });
    // Dereferences art during registration, so services.art must be set even if no match is
    // opened.
    GameplayScene::Register(scenes, *art, services.hooks);
}

void ClientScenes::BuildIntro(engine::Scene& scene, art::ArtLibrary& art) {
    engine::SceneObject* canvas = K::Canvas(scene, kIntro);
    K::Background(canvas, art, {0.05f, 0.22f, 0.25f, 1}, {0.02f, 0.07f, 0.14f, 1});

    engine::SceneObject* intro = K::Element(canvas, "Intro", {0, 0}, {K::kWidth, K::kHeight});
    intro->GetComponent<engine::ui::RectTransform>()->Stretch();
    K::Label(intro, "Title", "حکم", {0, 520}, {1000, 300}, 220)->bold = true;
    // Starts transparent, as the clip keeps it until second 3.0.
    K::Label(intro, "Subtitle", "بازی آنلاین حکم", {0, 300}, {1000, 120}, 72)->color.a = 0;
    engine::SceneObject* fan = K::Element(intro, "Fan", {0, -250}, {800, 400});
    for (int i = 0; i < 4; ++i) {
        // The aces of Clubs, Diamonds, Hearts and Spades (card ids 12, 25, 38, 51).
        auto* card = K::Element(fan, "Card" + std::to_string(i), {0, -1300}, {240, 336})->AddComponent<engine::ui::Image>();
        card->sprite = art.CardFace(1, 13 * i + 12);
        card->raycastTarget = false;
    }

    // Made before the clip, whose closing event captures this pointer.
    auto* handOff = scene.CreateObject("SceneLoader")->AddComponent<ui::load_scene>();
    handOff->sceneName = kLoad;

    auto controller = std::make_shared<engine::ui::AnimatorController>();
    engine::ui::AnimatorLayer layer;
    layer.name = "Base";
    layer.states.push_back(engine::ui::AnimatorState{"Intro", IntroClip(handOff), 1});
    controller->layers.push_back(layer);
    auto* animator = intro->AddComponent<engine::ui::Animator>();
    animator->controller = controller;
    animator->Rebind();

    engine::SceneObject* music = scene.CreateObject("IntroMusic");
    auto* source = music->AddComponent<engine::ui::AudioSource>();
    // Five seconds of music meet a four-second clip, a ratio of 1.25; changing either constant
    // changes the pitch needed to fit.
    source->clip = art.IntroMusic(kMusicSeconds);
    auto* sync = music->AddComponent<ui::intro_sound>();
    sync->targetAnimator = animator;
    // The stored music volume.
    auto* volumes = music->AddComponent<menus::music_manager>();
    volumes->name_scene = kIntro;
    volumes->music = source;
}

}  // namespace scenes
