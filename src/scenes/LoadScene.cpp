/*
 * Builds the object tree of the loading scene and hands its parts to one
 * LoadingProgressController. LoadScene::Build draws the title and the card fan, creates the
 * controller and passes it to three helpers, which store sliders, labels, inputs and buttons in
 * its fields and return the group that is shown or hidden as a whole. A button either gets its
 * listener here or is left to the controller through a stored pointer. The controller must exist
 * before the helpers run, because they write into it straight away.
 */
#include "scenes/LoadScene.h"

#include "account/LoadingProgressController.h"
#include "account/PlayerDataManager.h"
#include "art/ArtLibrary.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "scenes/SceneKit.h"

namespace scenes {

using engine::SceneObject;
using K = SceneKit;

namespace {

// The bar with its percentage under the title.
SceneObject* BuildProgress(SceneObject* canvas, account::LoadingProgressController* c) {
    SceneObject* group = K::Element(canvas, "Progress", {0, -520}, {900, 260});
    K::Label(group, "Status", "در حال بارگذاری…", {0, 90}, {900, 80}, 46, {1, 1, 1, 0.85f});
    engine::ui::Image* track = K::Box(group, "Bar", {0, 0}, {820, 56}, {0, 0, 0, 0.55f}, 28);
    engine::ui::Image* fill = K::Box(track->Object(), "Fill", {0, 0}, {820, 56}, K::kGold, 28);
    fill->GetRectTransform()->Stretch();
    fill->raycastTarget = false;
    auto* slider = track->Object()->AddComponent<engine::ui::Slider>();
    // Display only: the player cannot drag the loading bar, and its value comes in through
    // c->loadingSlider.
    slider->interactable = false;
    slider->fillRect = fill->GetRectTransform();
    c->loadingSlider = slider;
    c->percentText = K::Label(group, "Percent", "0%", {0, -80}, {400, 70}, 44, K::kWhite, true);
    return group;
}

// The sign-in card: a new guest account or a saved account's login.
SceneObject* BuildSignIn(SceneObject* canvas, account::LoadingProgressController* c) {
    engine::ui::Image* card = K::Box(canvas, "SignIn", {0, -430}, {940, 640}, K::kPanel, 48);
    SceneObject* o = card->Object();
    K::Box(o, "Rim", {0, 312}, {844, 8}, K::kGold, 4)->raycastTarget = false;
    K::Label(o, "Title", "ورود به بازی", {0, 230}, {860, 90}, 60, K::kGold, true);
    K::Label(o, "Hint", "برای شروع یک حساب مهمان بسازید یا وارد حساب خود شوید", {0, 145}, {860, 70}, 34,
             {1, 1, 1, 0.8f});
    engine::ui::Button* guest =
        K::Button(o, "Guest", "ورود مهمان", {0, 10}, {720, 140}, K::kGreen, "CreateNewGuestAccountAndRestart", 58);
    guest->onClick.AddListener([c] { c->CreateNewGuestAccountAndRestart(); });
    // Unlike the guest button, this one gets no listener here; its pointer goes to the controller
    // instead.
    c->openLoginPanelButton =
        K::Button(o, "OpenLogin", "ورود با شماره موبایل", {0, -180}, {720, 140}, K::kBlue, "OpenLoginPanel", 52);
    // Shown only once the startup asks for a sign-in.
    o->SetActive(false);
    return o;
}

// Fills the controller's login fields while building the modal. K::Modal returns the whole panel
// and sets card to the inner box, so the contents go under card while showing and hiding work on
// panel.
SceneObject* BuildLoginPanel(SceneObject* canvas, account::LoadingProgressController* c) {
    SceneObject* card = nullptr;
    SceneObject* panel = K::Modal(canvas, "LoginPanel", {960, 1000}, card);
    K::Label(card, "Title", "ورود به حساب", {0, 400}, {880, 100}, 64, K::kGold, true);
    K::Label(card, "PhoneCaption", "شماره موبایل", {260, 290}, {360, 60}, 38, {1, 1, 1, 0.8f});
    c->loginPhoneInput = K::Input(card, "Phone", "۰۹۱۲۳۴۵۶۷۸۹", {0, 200}, {820, 120});
    c->loginPhoneInput->contentType = engine::ui::InputContentType::PhoneNumber;
    c->loginPhoneInput->characterLimit = 20;
    K::Label(card, "PasswordCaption", "رمز عبور", {260, 90}, {360, 60}, 38, {1, 1, 1, 0.8f});
    c->loginPasswordInput = K::Input(card, "Password", "رمز عبور", {0, 0}, {820, 120});
    c->loginPasswordInput->contentType = engine::ui::InputContentType::Password;
    c->loginPasswordInput->characterLimit = 64;
    // The error box and its text are separate fields: the box starts hidden and the text empty, so
    // a message needs both the words set and the box activated.
    engine::ui::Image* error = K::Box(card, "Error", {0, -130}, {820, 90}, {0.55f, 0.1f, 0.14f, 0.9f}, 30);
    error->raycastTarget = false;
    c->loginErrorObject = error->Object();
    c->loginErrorText = K::Label(error->Object(), "Text", "", {0, 0}, {800, 84}, 36, K::kWhite, true);
    error->Object()->SetActive(false);
    c->loginConfirmButton =
        K::Button(card, "Confirm", "ورود", {0, -270}, {720, 130}, K::kGreen, "LoginToSavedAccount", 60);
    engine::ui::Button* back = K::Button(card, "Back", "بازگشت", {0, -410}, {420, 100}, {0.3f, 0.34f, 0.45f, 1},
                                     "CloseLoginPanel", 44);
    // The pointer is captured by value, because the local is gone by the time the button is
    // pressed. Closing only hides the panel; the typed phone and password are not cleared here.
    back->onClick.AddListener([panel] { panel->SetActive(false); });
    return panel;
}

}  // namespace

void LoadScene::Build(engine::Scene& scene, const ClientServices& services) {
    SceneObject* canvas = K::Canvas(scene, kName);
    // Without an art library the background and the cards are skipped, while the texts, controls
    // and controller are still built.
    if (services.art) K::Background(canvas, *services.art, {0.10f, 0.14f, 0.30f, 1}, {0.03f, 0.05f, 0.12f, 1});
    K::Label(canvas, "Title", "حکم", {0, 560}, {1000, 300}, 200, K::kGold, true);
    K::Label(canvas, "Subtitle", "بازی آنلاین چهار نفره", {0, 380}, {1000, 90}, 52, {1, 1, 1, 0.85f});
    if (services.art) {
        const engine::ui::Vector2 fan[] = {{-120, 110}, {-40, 135}, {40, 135}, {120, 110}};
        for (int i = 0; i < 4; ++i) {
            engine::ui::Image* card = K::Box(canvas, "Card" + std::to_string(i), {fan[i].x, fan[i].y}, {220, 308}, K::kWhite);
            // Cards are numbered 13 to a suit, so i = 0 to 3 picks 12, 25, 38 and 51: the same
            // rank from four suits, in design 1.
            card->sprite = services.art->CardFace(1, 13 * i + 12);
            card->raycastTarget = false;
            // The tilt runs 15, 5, -5 and -15 degrees from left to right, which follows the arc of
            // the positions in fan.
            card->GetRectTransform()->rotation = 15.0f - 10.0f * i;
        }
    }

    SceneObject* controllerObject = scene.CreateObject("LoadingProgressController");
    auto* c = controllerObject->AddComponent<account::LoadingProgressController>();
    c->objectToDisableWhenReloginNeeded = BuildProgress(canvas, c);
    c->objectToEnableWhenReloginNeeded = BuildSignIn(canvas, c);
    c->loginPanel = BuildLoginPanel(canvas, c);

    SceneObject* waitCard = nullptr;
    SceneObject* waiting = K::Modal(canvas, "CreatingAccount", {620, 420}, waitCard);
    K::Spinner(waitCard, "Spinner", {0, 50}, 170);
    K::Label(waitCard, "Text", "لطفاً صبر کنید...", {0, -130}, {560, 70}, 42, K::kWhite, true);
    c->creatingAccountLoadingObject = waiting;

    // The profile holder is made here and kept across scenes; a restart makes a fresh one.
    scene.CreateObject("PlayerDataManager")->AddComponent<account::PlayerDataManager>();
}

}  // namespace scenes
