/*
 * Runs the menu's account and purchase actions: each builds a form with the API key, stored token
 * and action name, posts it to the player actions script, and on success refreshes the profile
 * before the menu redraws. The isBusy flag lets one action run at a time, and SendActionForm turns
 * each outcome into a success flag and message code that picks the panel to show. Level-ups, from
 * the loaded profile or from an HP reply, play one by one under a separate flag. Logging out wipes
 * the preferences and restarts into the loading scene.
 */
#include "account/MenuPlayerActionsManager.h"

#include "account/BackendClient.h"
#include "account/FullGameRestarter.h"
#include "account/NativeAlert.h"
#include "account/NetworkStatusUI.h"
#include "account/PlayerData.h"
#include "account/PlayerDataManager.h"
#include "account/TextTrim.h"
#include "engine/ui/Digits.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/PreferencesStore.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace account {

namespace {

// Fields pairs the JSON keys with the members for ReadReply. The defaults describe a refusal with
// no level-ups, so a reply that sets nothing is not taken for success.
struct PlayerActionResponse {
    bool success = false;
    std::string message;
    int level_ups = 0;
    template <class F>
    void Fields(F&& field) {
        field("success", success);
        field("message", message);
        field("level_ups", level_ups);
    }
};

// Accepts null, so a scene object left unset is skipped and callers need no checks of their own.
void Show(engine::SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

// A missing input reads the same as an empty one, so the callers' empty checks cover both.
// Passwords are trimmed too.
std::string InputText(const engine::ui::InputField* input) { return input ? TrimText(input->GetText()) : ""; }

// Parses a whole decimal integer; false for anything else.
bool ParseLevel(const std::string& text, int& out) {
    std::string t = TrimText(text);
    // Nine characters at most keeps std::stoi in range: 999999999 still fits a 32-bit int, while
    // ten digits might not and would throw.
    if (t.empty() || t.size() > 9) return false;
    size_t i = t[0] == '-' ? 1 : 0;
    // A lone "-" has no digits and would make std::stoi throw.
    if (i == t.size()) return false;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return false;
    out = std::stoi(t);
    return true;
}

}  // namespace

MenuPlayerActionsManager* MenuPlayerActionsManager::Instance() {
    // An object marked for destruction counts as gone even before OnRemoved has cleared the
    // pointer.
    if (instance_ && instance_->Object() && instance_->Object()->MarkedForDestroy()) return nullptr;
    return instance_;
}

// A backend set on the component takes precedence over the installed one. It is looked up at each
// use, so one installed later is still found.
BackendClient* MenuPlayerActionsManager::Backend() const { return backend ? backend : BackendClient::Current(); }

// Registers the instance, hides every panel and notice whatever state the scene left them in,
// connects the buttons, and starts waiting for level-ups reported with the profile.
void MenuPlayerActionsManager::OnFirstFrame() {
    instance_ = this;
    for (engine::SceneObject* o : {loadingObject, levelUpAnimationObject, saveAccountPanel, alreadySavedAccountObject,
                                   saveAccountErrorObject, changeUsernamePanel, secondChangeInfoObject,
                                   notEnoughGemsObject, usernameChangeLimitObject, logoutConfirmObject})
        Show(o, false);
    auto bind = [this](engine::ui::Button* button, void (MenuPlayerActionsManager::*handler)()) {
        if (!button) return;
        button->onClick.AddListener([this, handler] {
            (this->*handler)();
            // The sound comes after the handler, and also when the handler stopped early, for
            // example on an invalid field.
            if (playClickSound) playClickSound();
        });
    };
    bind(saveAccountOpenButton, &MenuPlayerActionsManager::OpenSaveAccountPanel);
    bind(saveAccountConfirmButton, &MenuPlayerActionsManager::SaveAccount);
    bind(changeUsernameOpenButton, &MenuPlayerActionsManager::OpenChangeUsernamePanel);
    bind(changeUsernameConfirmButton, &MenuPlayerActionsManager::ConfirmChangeUsername);
    StartRoutine(CheckServerLevelUpsAfterSceneLoaded());
}

void MenuPlayerActionsManager::OnRemoved() {
    // Clears the pointer only if it still names this object, so a newer instance that has already
    // registered stays in place.
    if (instance_ == this) instance_ = nullptr;
}

void MenuPlayerActionsManager::SetLoading(bool shown) { Show(loadingObject, shown); }

// The token is read from the preferences on each call, so the form carries the one stored at that
// moment. Without a client or a store the value is sent as an empty string.
engine::HttpClient::Form MenuPlayerActionsManager::CreateBaseForm(const std::string& action) const {
    BackendClient* client = Backend();
    engine::PreferencesStore* prefs = engine::PreferencesStore::Current();
    return {{"api_key", client ? client->ApiKey() : ""},
            {"token", prefs ? prefs->GetString(PlayerDataManager::TokenKey) : ""},
            {"action", action}};
}

void MenuPlayerActionsManager::SendSimpleAction(const std::string& action, const std::string& key,
                                                const std::string& value) {
    engine::HttpClient::Form form = CreateBaseForm(action);
    form.push_back({key, value});
    StartRoutine(SendActionForm(std::move(form), nullptr));
}

void MenuPlayerActionsManager::SendBuyAction(const std::string& action, int id, int price) {
    engine::HttpClient::Form form = CreateBaseForm(action);
    form.push_back({"id", std::to_string(id)});
    form.push_back({"price", std::to_string(price)});
    // Only the gem shortage gets its own notice here; network failures have already been reported
    // by SendActionForm.
    StartRoutine(SendActionForm(std::move(form), [this](bool success, const std::string& message) {
        if (!success && message == "not_enough_gems") Show(notEnoughGemsObject, true);
    }));
}

// Posts the form, reads the reply, refreshes the profile and then reports through callback. A call
// made while another action is running is dropped, not queued, and its callback is not run.
engine::Routine MenuPlayerActionsManager::SendActionForm(engine::HttpClient::Form form, Callback callback) {
    if (isBusy) co_return;
    SetLoading(true);
    isBusy = true;
    BackendClient* client = Backend();
    // Capturing callback by reference is sound because the parameter lives in the coroutine's
    // frame. isBusy is cleared before the callback runs, so the callback may start another action.
    auto finish = [this, &callback](bool success, const std::string& message) {
        SetLoading(false);
        isBusy = false;
        if (callback) callback(success, message);
    };
    if (!client) {
        NativeAlert::ShowInternetErrorAndRestart();
        finish(false, "connection_error");
        co_return;
    }
    ++requestsSent;
    auto t = client->Post(BackendPaths::PlayerActions, form, requestTimeout);
    co_await AwaitTransfer(t);
    std::string failure = TransportError(*t);
    // A 2xx reply with an empty body is treated as a network failure too.
    if (!failure.empty() || t->body.empty()) {
        engine::Log::Warning("PLAYER ACTION NETWORK ERROR: " + (failure.empty() ? std::string("empty body") : failure));
        if (NetworkStatusUI* status = NetworkStatusUI::Instance()) status->ReportFailure();
        else NativeAlert::ShowInternetErrorAndRestart();
        finish(false, "connection_error");
        co_return;
    }
    engine::Log::Info("PLAYER ACTION RESPONSE: " + WithoutToken(t->body));
    // Reported before parsing: a delivered body proves the connection works, even if its content
    // turns out unusable.
    ReportNetworkSuccess();
    PlayerActionResponse reply;
    std::string parseError;
    if (ReadReply(t->body, reply, parseError) != ReplyKind::Object) {
        finish(false, "null_response");
        co_return;
    }
    // A refusal changes nothing to redraw, so the refresh is skipped and the server's message goes
    // to the callback as the reason.
    if (!reply.success) {
        finish(false, reply.message);
        co_return;
    }
    PlayerDataManager* profile = PlayerDataManager::Instance();
    if (profile) co_await profile->RefreshPlayerDataRoutine();
    // Fetched again because the refresh spans frames, during which the profile holder may have
    // been destroyed.
    profile = PlayerDataManager::Instance();
    if (profile && profile->refreshPlayerDataSuccess) {
        OnPlayerDataRefreshedAfterAction();
        finish(true, reply.message);
        co_return;
    }
    // The server accepted the action, but the new profile could not be fetched. The callback gets
    // false, so SaveAccount, for one, keeps its panel open.
    SetLoading(false);
    isBusy = false;
    NativeAlert::ShowInternetErrorAndRestart();
    if (callback) callback(false, "refresh_failed");
}

void MenuPlayerActionsManager::OnPlayerDataRefreshedAfterAction() {
    engine::Log::Info("PLAYER DATA REFRESHED AFTER ACTION");
    // The redraw hooks are optional and run before the event, so its listeners find those views
    // already redrawn.
    for (const auto* redraw : {&manager_select_table, &manager_select_character, &manager_select_cart})
        if (*redraw) (*redraw)();
    onPlayerDataRefreshedAfterAction.Invoke();
}

void MenuPlayerActionsManager::AddHp(int amount) { StartRoutine(AddHpRoutine(amount)); }

// Follows the same steps as SendActionForm but keeps the whole reply, because that callback passes
// on only success and message while this needs level_ups.
engine::Routine MenuPlayerActionsManager::AddHpRoutine(int amount) {
    if (isBusy) co_return;
    SetLoading(true);
    isBusy = true;
    engine::HttpClient::Form form = CreateBaseForm("add_hp");
    form.push_back({"amount", std::to_string(amount)});
    BackendClient* client = Backend();
    std::shared_ptr<engine::HttpTransfer> t;
    if (client) {
        ++requestsSent;
        t = client->Post(BackendPaths::PlayerActions, form, requestTimeout);
        co_await AwaitTransfer(t);
    }
    // t stays null when there is no backend; testing it first keeps the later checks from
    // dereferencing it.
    if (!t || !TransportError(*t).empty() || t->body.empty()) {
        isBusy = false;
        SetLoading(false);
        if (NetworkStatusUI* status = NetworkStatusUI::Instance()) status->ReportFailure();
        else NativeAlert::ShowInternetErrorAndRestart();
        co_return;
    }
    engine::Log::Info("ADD HP RESPONSE: " + WithoutToken(t->body));
    PlayerActionResponse reply;
    std::string parseError;
    if (ReadReply(t->body, reply, parseError) != ReplyKind::Object || !reply.success) {
        isBusy = false;
        SetLoading(false);
        co_return;
    }
    PlayerDataManager* profile = PlayerDataManager::Instance();
    if (profile) co_await profile->RefreshPlayerDataRoutine();
    profile = PlayerDataManager::Instance();
    if (!profile || !profile->refreshPlayerDataSuccess) {
        isBusy = false;
        SetLoading(false);
        NativeAlert::ShowInternetErrorAndRestart();
        co_return;
    }
    OnPlayerDataRefreshedAfterAction();
    SetLoading(false);
    isBusy = false;
    // Runs after the refresh because the count is turned into levels using the new Player.level.
    // The busy flag is already released, so other actions can be sent while the levels are shown.
    if (reply.level_ups > 0) co_await ShowLevelUpsByCount(reply.level_ups);
}

engine::Routine MenuPlayerActionsManager::CheckServerLevelUpsAfterSceneLoaded() {
    std::function<bool()> loaded = [] {
        PlayerDataManager* m = PlayerDataManager::Instance();
        return m && m->isPlayerLoaded;
    };
    if (!loaded()) co_await engine::WaitUntil(loaded);
    PlayerDataManager* m = PlayerDataManager::Instance();
    if (!m || m->Player.level_ups_from_server <= 0) co_return;
    co_await ShowLevelUpsFromString(m->Player.level_up_levels);
    // Showing the levels takes many frames, so the holder is looked up again. Clearing both fields
    // keeps the same level-ups from playing again the next time this routine runs on that profile.
    if ((m = PlayerDataManager::Instance())) {
        m->Player.level_ups_from_server = 0;
        m->Player.level_up_levels.clear();
    }
}

engine::Routine MenuPlayerActionsManager::ShowOneLevel(int level) {
    if (levelUpText) levelUpText->text = engine::ui::Digits::Of(level);
    // Off and on again restarts the display's animation.
    Show(levelUpAnimationObject, false);
    Show(levelUpAnimationObject, true);
    // Waits in real time, as LevelUpPop animates, so the sequence goes on while game time is
    // stopped.
    co_await engine::WaitRealtime(levelUpShowTime);
}

// Shows each level of a comma-separated list in turn, skipping pieces that are not integers:
// "4,,x,6" shows 4, then 6. The text is taken by value because the routine outlives the call and
// the profile's own string may change meanwhile.
engine::Routine MenuPlayerActionsManager::ShowLevelUpsFromString(std::string levelsText) {
    if (isShowingLevelUps || levelsText.empty()) co_return;
    isShowingLevelUps = true;
    size_t start = 0;
    while (true) {
        size_t comma = levelsText.find(',', start);
        int level = 0;
        if (ParseLevel(levelsText.substr(start, comma == std::string::npos ? std::string::npos : comma - start), level))
            co_await ShowOneLevel(level);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    isShowingLevelUps = false;
}

engine::Routine MenuPlayerActionsManager::ShowLevelUpsByCount(int levelUps) {
    if (isShowingLevelUps || levelUps <= 0) co_return;
    isShowingLevelUps = true;
    PlayerDataManager* m = PlayerDataManager::Instance();
    // The profile already holds the final level, so the first one shown is counted back from it:
    // level 7 after 3 level-ups gives 7 - 3 + 1 = 5, and the loop shows 5, 6 and 7.
    int first = (m ? m->Player.level : 0) - levelUps + 1;
    for (int i = 0; i < levelUps; ++i) co_await ShowOneLevel(first + i);
    isShowingLevelUps = false;
}

void MenuPlayerActionsManager::OpenSaveAccountPanel() {
    PlayerDataManager* m = PlayerDataManager::Instance();
    if (!m) return;
    if (m->Player.account_saved == 1) Show(alreadySavedAccountObject, true);
    else Show(saveAccountPanel, true);
}

void MenuPlayerActionsManager::ShowSaveAccountError(const std::string& text) {
    Show(saveAccountErrorObject, true);
    if (saveAccountErrorText) saveAccountErrorText->text = text;
}

void MenuPlayerActionsManager::SaveAccount() {
    std::string username = InputText(saveUsernameInput);
    std::string phone = InputText(savePhoneInput);
    std::string password = InputText(savePasswordInput);
    if (username.empty()) return ShowSaveAccountError(UsernameEmptyError);
    // Counts characters, not bytes: eleven Persian digits take 22 bytes in UTF-8. Only the length
    // is checked here; the server can still answer phone_invalid.
    if (engine::ui::Utf8Length(phone) != 11) return ShowSaveAccountError(PhoneLengthError);
    if (password.empty()) return ShowSaveAccountError(PasswordEmptyError);
    engine::HttpClient::Form form = CreateBaseForm("save_account");
    form.push_back({"username", username});
    form.push_back({"phone_number", phone});
    form.push_back({"password", password});
    StartRoutine(SendActionForm(std::move(form), [this](bool success, const std::string& message) {
        if (success) {
            Show(saveAccountPanel, false);
            return;
        }
        // Codes without a text of their own, including connection_error, null_response and
        // refresh_failed, end in the general save error.
        if (message == "phone_exists") ShowSaveAccountError(PhoneExistsError);
        else if (message == "username_empty") ShowSaveAccountError(UsernameEmptyError);
        else if (message == "phone_invalid") ShowSaveAccountError(PhoneInvalidError);
        else if (message == "password_empty") ShowSaveAccountError(PasswordEmptyError);
        else ShowSaveAccountError(SaveFailedError);
    }));
}

// The count of past changes picks the display: 0 opens the panel alone, 1 adds the second-change
// notice, and 2 or more shows only the limit notice.
void MenuPlayerActionsManager::OpenChangeUsernamePanel() {
    PlayerDataManager* m = PlayerDataManager::Instance();
    if (!m) return;
    if (m->Player.username_change_count >= 2) {
        Show(usernameChangeLimitObject, true);
        return;
    }
    Show(changeUsernamePanel, true);
    if (m->Player.username_change_count == 1) Show(secondChangeInfoObject, true);
}

void MenuPlayerActionsManager::ConfirmChangeUsername() {
    std::string username = InputText(changeUsernameInput);
    if (username.empty()) return;
    engine::HttpClient::Form form = CreateBaseForm("change_username");
    form.push_back({"username", username});
    StartRoutine(SendActionForm(std::move(form), [this](bool success, const std::string& message) {
        // Other failures leave the panel open with the typed name, so the player can try again.
        if (success) Show(changeUsernamePanel, false);
        else if (message == "not_enough_gems") Show(notEnoughGemsObject, true);
        else if (message == "username_change_limit") Show(usernameChangeLimitObject, true);
    }));
}

void MenuPlayerActionsManager::RequestLogout() {
    PlayerDataManager* profile = PlayerDataManager::Instance();
    // An account counts as saved only once the profile has loaded; before that the player is asked
    // to confirm. Without a confirmation object there is nothing to ask with, so logout goes ahead
    // at once.
    bool saved = profile && profile->isPlayerLoaded && profile->Player.account_saved == 1;
    if (saved || !logoutConfirmObject) {
        LogoutAndRestart();
        return;
    }
    Show(logoutConfirmObject, true);
}

void MenuPlayerActionsManager::ConfirmLogout() {
    Show(logoutConfirmObject, false);
    LogoutAndRestart();
}

void MenuPlayerActionsManager::CancelLogout() { Show(logoutConfirmObject, false); }

void MenuPlayerActionsManager::LogoutAndRestart() {
    if (engine::PreferencesStore* prefs = engine::PreferencesStore::Current()) {
        // Wipes everything stored, including the token and the device id, so a new id is made when
        // one is next needed. LoginKey must be set after the wipe or it would be lost, and Save
        // comes before the restart.
        prefs->DeleteAll();
        prefs->SetInt(PlayerDataManager::LoginKey, 1);
        prefs->Save();
    }
    if (engine::MainLoop* loop = Loop()) loop->SetTimeScale(1);
    FullGameRestarter::RestartToLoading();
}

}  // namespace account
