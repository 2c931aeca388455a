/*
 * Drives the loading screen: a progress bar that follows the player data manager's flags, and the
 * guest and login requests offered when no player could be loaded. Two routines start on the first
 * frame: one loads the next scene in the background but holds it back, the other polls the flags
 * each frame, fills the bar and then releases that scene, shows the relogin objects or raises the
 * connection alert. Both account requests share AccountAccessRoutine and one busy flag; a
 * delivered token is stored and the client restarts into the loading scene.
 */
#include "account/LoadingProgressController.h"

#include <cmath>

#include "account/BackendClient.h"
#include "account/DeviceIdentity.h"
#include "account/FullGameRestarter.h"
#include "account/NativeAlert.h"
#include "account/PlayerData.h"
#include "account/PlayerDataManager.h"
#include "account/TextTrim.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/PreferencesStore.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace account {

namespace {

// Fields pairs each member with its JSON key. The defaults read as failure, so a reply that was
// never filled in can't pass for a login.
struct AccountAccessResponse {
    bool success = false;
    std::string message;
    std::string token;
    template <class F>
    void Fields(F&& field) {
        field("success", success);
        field("message", message);
        field("token", token);
    }
};

void Show(engine::SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

// Prefers the manager of the component's own scene and falls back to the process's current one;
// the result can be null.
engine::SceneManager* Scenes(const engine::Component& c) {
    engine::Scene* scene = c.Object() ? c.Object()->GetScene() : nullptr;
    if (scene && scene->Manager()) return scene->Manager();
    return engine::SceneManager::Current();
}

}  // namespace

// For example 0.125 is 12.5 and gives "12%", while 0.375 is 37.5 and gives "38%".
std::string LoadingProgressController::PercentText(float value) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return std::to_string(int(std::nearbyint(double(value) * 100.0))) + "%";
}

BackendClient* LoadingProgressController::Backend() const { return backend ? backend : BackendClient::Current(); }

void LoadingProgressController::OnFirstFrame() {
    if (!playerDataManager) playerDataManager = PlayerDataManager::Instance();
    if (loadingSlider) {
        // The range must be 0 to 1 because SetProgress writes the fraction straight into the
        // slider.
        loadingSlider->minValue = 0;
        loadingSlider->maxValue = 1;
        loadingSlider->SetValueWithoutNotify(0);
    }
    progress = 0;
    SetPercentText(0);
    Show(objectToEnableWhenReloginNeeded, false);
    Show(creatingAccountLoadingObject, false);
    Show(loginPanel, false);
    Show(loginErrorObject, false);
    if (openLoginPanelButton) openLoginPanelButton->onClick.AddListener([this] { OpenLoginPanel(); });
    if (loginConfirmButton) loginConfirmButton->onClick.AddListener([this] { LoginToSavedAccount(); });
    StartRoutine(PreloadNextScene());
    StartRoutine(LoadingRoutine());
}

void LoadingProgressController::OnRemoved() {
    // A held-back menu load that never switched in must not hold up the next one.
    if (sceneLoadOperation && !sceneLoadOperation->isDone)
        if (engine::SceneManager* scenes = Scenes(*this)) scenes->CancelLoad(sceneLoadOperation);
}

engine::Routine LoadingProgressController::PreloadNextScene() {
    engine::SceneManager* scenes = Scenes(*this);
    if (!scenes) co_return;
    sceneLoadOperation = scenes->LoadSceneAsync(nextSceneName);
    if (!sceneLoadOperation) co_return;
    // Without this hold the next scene could switch in before the bar is full.
    // ActivatePreloadedScene lifts it.
    sceneLoadOperation->allowActivation = false;
    while (sceneLoadOperation && !sceneLoadOperation->isDone) co_await engine::NextFrame();
}

void LoadingProgressController::MoveToward(float target, float speed) {
    float step = speed * float(Time().deltaTime);
    // Lands exactly on the target once the gap is no larger than one step, so the bar can't
    // overshoot and swing. With a step of 0.1 towards 1, 0.85 goes to 0.95 and then to 1. It also
    // moves down when the target is lower.
    float next = std::fabs(target - progress) <= step ? target : progress + (target > progress ? step : -step);
    SetProgress(next);
}

void LoadingProgressController::SetProgress(float value) {
    progress = value < 0 ? 0 : value > 1 ? 1 : value;
    if (loadingSlider) loadingSlider->SetValueWithoutNotify(progress);
    SetPercentText(progress);
}

void LoadingProgressController::SetPercentText(float value) {
    if (percentText) percentText->text = PercentText(value);
}

// Looks at the flags once per frame, and their order matters: a running check comes first, so
// results are acted on only after it ends. The interim targets 0.05, 0.3 and 0.85 stay below 1,
// leaving the full bar to FillToFull.
engine::Routine LoadingProgressController::LoadingRoutine() {
    while (true) {
        if (finished) co_return;
        PlayerDataManager* m = playerDataManager;
        if (!m) {
            // The manager may appear later than this component, so it is looked up again each
            // frame until found.
            playerDataManager = PlayerDataManager::Instance();
            MoveToward(0.05f, fakeLoadingSpeed);
        } else if (m->isCheckingServer) {
            MoveToward(0.85f, fakeLoadingSpeed);
        } else if (m->isPlayerLoaded) {
            co_await FillToFull();
            co_await ActivatePreloadedScene();
            co_return;
        } else if (m->needRelogin || m->hasServerError) {
            // Both cases end at the relogin objects. The routine stops here, and going on takes an
            // account request or a restart.
            co_await FillToFull();
            Show(objectToEnableWhenReloginNeeded, true);
            Show(objectToDisableWhenReloginNeeded, false);
            finished = true;
            co_return;
        } else if (m->hasConnectionError) {
            co_await FillToFull();
            NativeAlert::ShowInternetErrorAndRestart();
            finished = true;
            co_return;
        } else {
            // No check is running and no result is in yet. A bar already beyond 0.3 slides back
            // towards it.
            MoveToward(0.3f, fakeLoadingSpeed);
        }
        co_await engine::NextFrame();
    }
}

engine::Routine LoadingProgressController::FillToFull() {
    while (progress < 1) {
        MoveToward(1, finishSpeed);
        // Leaves before yielding, so no extra frame passes between reaching 1 and the hold below.
        if (progress >= 1) break;
        co_await engine::NextFrame();
    }
    SetProgress(1);
    co_await engine::Wait(waitAtFullProgress);
}

engine::Routine LoadingProgressController::ActivatePreloadedScene() {
    engine::SceneManager* scenes = Scenes(*this);
    // No background load was started, so the scene is loaded directly.
    if (!sceneLoadOperation) {
        if (scenes) scenes->LoadScene(nextSceneName);
        co_return;
    }
    while (sceneLoadOperation->progress < 0.9f) co_await engine::NextFrame();
    // Set only once the load has reported at least 0.9; the held scene may switch in from here on.
    sceneLoadOperation->allowActivation = true;
}

std::string LoadingProgressController::GetOrCreateDeviceId() {
    return DeviceIdentity::GetOrCreateDeviceId(engine::PreferencesStore::Current());
}

void LoadingProgressController::OpenLoginPanel() {
    Show(loginPanel, true);
    Show(loginErrorObject, false);
}

void LoadingProgressController::ShowLoginError(const std::string& text) {
    Show(loginErrorObject, true);
    if (loginErrorText) loginErrorText->text = text;
}

// The busy flag is shared with the login, so a second tap or the other button does nothing while a
// request runs. The flag is raised inside the routine, not here.
void LoadingProgressController::CreateNewGuestAccountAndRestart() {
    if (accountRequestBusy) return;
    StartRoutine(CreateNewGuestAccountRoutine());
}

void LoadingProgressController::LoginToSavedAccount() {
    if (accountRequestBusy) return;
    std::string phone = loginPhoneInput ? TrimText(loginPhoneInput->GetText()) : "";
    std::string password = loginPasswordInput ? TrimText(loginPasswordInput->GetText()) : "";
    // Counts characters, not bytes: eleven Persian digits take 22 bytes in UTF-8 and still pass.
    // Only the length is checked here; the backend can still answer "phone_invalid".
    if (engine::ui::Utf8Length(phone) != 11) {
        ShowLoginError(PhoneLengthError);
        return;
    }
    if (password.empty()) {
        ShowLoginError(PasswordEmptyError);
        return;
    }
    StartRoutine(LoginToSavedAccountRoutine(phone, password));
}

void LoadingProgressController::EndAccountRequest() {
    accountRequestBusy = false;
    Show(creatingAccountLoadingObject, false);
}

// The token and login mark are saved before the restart, so they are in the store when the loading
// scene comes up again. Without a store the restart still goes ahead.
void LoadingProgressController::StoreTokenAndRestart(const std::string& token) {
    if (engine::PreferencesStore* prefs = engine::PreferencesStore::Current()) {
        prefs->SetString(PlayerDataManager::TokenKey, token);
        prefs->SetInt(PlayerDataManager::LoginKey, 1);
        prefs->Save();
    }
    if (engine::MainLoop* loop = Loop()) loop->SetTimeScale(1);
    FullGameRestarter::RestartToLoading();
}

// What one account-access request came to. kind stays NotJson when no JSON
// reply was read: a missing client, a transport failure, an empty body or a
// body that does not parse (each already logged).
struct LoadingProgressController::AccessOutcome {
    ReplyKind kind = ReplyKind::NotJson;
    AccountAccessResponse reply;
    bool Delivered() const { return kind != ReplyKind::NotJson; }
    // All three conditions are needed: a reply with success true but an empty token doesn't count,
    // and the login reports it as NoTokenError.
    bool TokenDelivered() const { return kind == ReplyKind::Object && reply.success && !reply.token.empty(); }
};

// Posts the key, the caller's fields and the device id, then writes the result to out. out points
// at a local of the awaiting routine, which stays alive because that routine is suspended until
// this one ends. On each early return out keeps its NotJson default, which callers treat as a
// connection failure.
engine::Routine LoadingProgressController::AccountAccessRoutine(engine::FormFields fields, std::string logName,
                                                                std::string jsonName, AccessOutcome* out) {
    BackendClient* client = Backend();
    if (!client) co_return;
    engine::FormFields form{{"api_key", client->ApiKey()}};
    form.insert(form.end(), fields.begin(), fields.end());
    form.emplace_back("device_id", GetOrCreateDeviceId());
    auto t = client->Post(BackendPaths::AccountAccess, form, requestTimeout);
    co_await AwaitTransfer(t);
    std::string failure = TransportError(*t);
    // The body passes through WithoutToken because a successful reply carries the login token,
    // which must not reach the log.
    engine::Log::Info(logName + " RESPONSE: " + (failure.empty() ? WithoutToken(t->body) : failure));
    if (!failure.empty() || t->body.empty()) co_return;
    std::string parseError;
    out->kind = ReadReply(t->body, out->reply, parseError);
    if (out->kind == ReplyKind::NotJson) engine::Log::Error(jsonName + " JSON ERROR: " + parseError);
}

engine::Routine LoadingProgressController::CreateNewGuestAccountRoutine() {
    accountRequestBusy = true;
    Show(creatingAccountLoadingObject, true);
    AccessOutcome outcome;
    // Named locals: GCC's coroutines refuse braced temporaries in a co_await.
    engine::FormFields fields{{"action", "create_guest"}};
    co_await AccountAccessRoutine(fields, std::string("CREATE GUEST"), std::string("CREATE GUEST"), &outcome);
    if (outcome.TokenDelivered()) {
        // The busy flag and the waiting display are left on here, so no second request can start
        // while the scene is being replaced.
        StoreTokenAndRestart(outcome.reply.token);
        co_return;
    }
    // Any other outcome, even a readable refusal from the backend, ends in the connection alert.
    EndAccountRequest();
    NativeAlert::ShowInternetErrorAndRestart();
}

engine::Routine LoadingProgressController::LoginToSavedAccountRoutine(std::string phone, std::string password) {
    accountRequestBusy = true;
    Show(creatingAccountLoadingObject, true);
    Show(loginErrorObject, false);
    AccessOutcome outcome;
    engine::FormFields fields{{"action", "login_account"}, {"phone_number", phone}, {"password", password}};
    co_await AccountAccessRoutine(fields, std::string("LOGIN ACCOUNT"), std::string("LOGIN"), &outcome);
    if (outcome.TokenDelivered()) {
        StoreTokenAndRestart(outcome.reply.token);
        co_return;
    }
    EndAccountRequest();
    const AccountAccessResponse& reply = outcome.reply;
    // From the least to the most specific reply: nothing readable raises the alert, JSON that is
    // no object gives NoReplyError, success without a token gives NoTokenError. Only then is
    // message compared, so {"success":false,"message":"wrong_login"} shows WrongLoginError and an
    // unknown message falls to LoginFailedError.
    if (!outcome.Delivered()) NativeAlert::ShowInternetErrorAndRestart();
    else if (outcome.kind == ReplyKind::NoObject) ShowLoginError(NoReplyError);
    else if (reply.success) ShowLoginError(NoTokenError);
    else if (reply.message == "wrong_login") ShowLoginError(WrongLoginError);
    else if (reply.message == "phone_invalid") ShowLoginError(PhoneInvalidError);
    else if (reply.message == "password_empty") ShowLoginError(PasswordEmptyError);
    else ShowLoginError(LoginFailedError);
}

}  // namespace account
