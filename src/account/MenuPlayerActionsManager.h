#pragma once
// The player's changes to the account, sent from the menu: currencies,
// unlocks, purchases with gems, selections, saving the account with phone and
// password, changing the user name. Each is one form post to the player
// actions script; after an accepted action the profile is reloaded from the
// backend (never edited here), the shop panels are asked to redraw and
// onPlayerDataRefreshedAfterAction is raised. One action at a time: while
// one is in flight (isBusy) every new one is dropped without a request, so a
// double tap sends one. Also shows level-ups (signalled at startup or by
// AddHp) one level at a time in real time, and logs out.
//
// Scene object of the menu scene; pointers are scene references, each
// optional. Main loop only.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/HttpClient.h"
#include "engine/ui/UiEvent.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace engine::ui {
class Button;
class InputField;
class Text;
}  // namespace engine::ui

namespace account {

class BackendClient;

class MenuPlayerActionsManager : public engine::CopyableComponent<MenuPlayerActionsManager> {
public:
    static constexpr const char* UsernameEmptyError = "یوزرنیم نمیتواند خالی باشد";
    static constexpr const char* PhoneLengthError = "شماره موبایل باید ۱۱ رقم باشد";
    static constexpr const char* PasswordEmptyError = "رمز نمیتواند خالی باشد";
    static constexpr const char* PhoneExistsError = "این شماره موبایل قبلاً ثبت شده است";
    static constexpr const char* PhoneInvalidError = "شماره موبایل معتبر نیست";
    static constexpr const char* SaveFailedError = "خطا در ذخیره اکانت";

    static MenuPlayerActionsManager* Instance();

    BackendClient* backend = nullptr;  // the installed one when null
    double requestTimeout = 10;
    engine::SceneObject* loadingObject = nullptr;
    engine::SceneObject* levelUpAnimationObject = nullptr;
    engine::ui::Text* levelUpText = nullptr;
    float levelUpShowTime = 1.2f;
    bool isShowingLevelUps = false;
    engine::ui::UiEvent<> onPlayerDataRefreshedAfterAction;

    engine::ui::Button* saveAccountOpenButton = nullptr;
    engine::SceneObject* saveAccountPanel = nullptr;
    engine::SceneObject* alreadySavedAccountObject = nullptr;
    engine::ui::InputField* saveUsernameInput = nullptr;
    engine::ui::InputField* savePhoneInput = nullptr;
    engine::ui::InputField* savePasswordInput = nullptr;
    engine::ui::Button* saveAccountConfirmButton = nullptr;
    engine::SceneObject* saveAccountErrorObject = nullptr;
    engine::ui::Text* saveAccountErrorText = nullptr;

    engine::ui::Button* changeUsernameOpenButton = nullptr;
    engine::SceneObject* changeUsernamePanel = nullptr;
    engine::ui::InputField* changeUsernameInput = nullptr;
    engine::ui::Button* changeUsernameConfirmButton = nullptr;
    engine::SceneObject* secondChangeInfoObject = nullptr;
    engine::SceneObject* notEnoughGemsObject = nullptr;
    engine::SceneObject* usernameChangeLimitObject = nullptr;
    // Asks a guest that never saved its account before logging out: logging
    // out deletes the only keys to it.
    engine::SceneObject* logoutConfirmObject = nullptr;

    // The shop panels' redraws (tables, characters, cards), each optional:
    // the menu's shop sets them when it is built.
    std::function<void()> manager_select_table;
    std::function<void()> manager_select_character;
    std::function<void()> manager_select_cart;
    // The shared button click sound, when the menu has one.
    std::function<void()> playClickSound;

    bool isBusy = false;
    // Requests sent so far (each action's one post), for the status line and tests.
    int requestsSent = 0;

    void AddCoins(int amount) { SendSimpleAction("add_coins", "amount", std::to_string(amount)); }
    void RemoveCoins(int amount) { SendSimpleAction("remove_coins", "amount", std::to_string(amount)); }
    void AddGems(int amount) { SendSimpleAction("add_gems", "amount", std::to_string(amount)); }
    void RemoveGems(int amount) { SendSimpleAction("remove_gems", "amount", std::to_string(amount)); }
    void AddHp(int amount);
    void UnlockTable(int id) { SendSimpleAction("unlock_table", "id", std::to_string(id)); }
    void UnlockCharacter(int id) { SendSimpleAction("unlock_character", "id", std::to_string(id)); }
    void UnlockCard(int id) { SendSimpleAction("unlock_card", "id", std::to_string(id)); }
    void BuyTable(int id, int price) { SendBuyAction("buy_table", id, price); }
    void BuyCharacter(int id, int price) { SendBuyAction("buy_character", id, price); }
    void BuyCard(int id, int price) { SendBuyAction("buy_card", id, price); }
    void BuyEmote(int id, int price) { SendBuyAction("buy_emote", id, price); }
    void SelectTable(int id) { SendSimpleAction("select_table", "id", std::to_string(id)); }
    void SelectCharacter(int id) { SendSimpleAction("select_character", "id", std::to_string(id)); }
    void SelectCard(int id) { SendSimpleAction("select_card", "id", std::to_string(id)); }
    void SelectEmotes(const std::string& emotesList) { SendSimpleAction("select_emotes", "emotes", emotesList); }

    void OpenSaveAccountPanel();
    void SaveAccount();
    void OpenChangeUsernamePanel();
    void ConfirmChangeUsername();
    void LogoutAndRestart();
    // The logout button: a saved account logs out at once; a guest that never
    // saved its account is asked first (logoutConfirmObject).
    void RequestLogout();
    void ConfirmLogout();
    void CancelLogout();
    void OnPlayerDataRefreshedAfterAction();

    void OnFirstFrame() override;
    void OnRemoved() override;

    using Callback = std::function<void(bool success, const std::string& message)>;

private:
    engine::HttpClient::Form CreateBaseForm(const std::string& action) const;
    engine::Routine SendActionForm(engine::HttpClient::Form form, Callback callback);
    void SendSimpleAction(const std::string& action, const std::string& key, const std::string& value);
    void SendBuyAction(const std::string& action, int id, int price);
    engine::Routine AddHpRoutine(int amount);
    void SetLoading(bool shown);
    void ShowSaveAccountError(const std::string& text);
    engine::Routine CheckServerLevelUpsAfterSceneLoaded();
    engine::Routine ShowLevelUpsFromString(std::string levelsText);
    engine::Routine ShowLevelUpsByCount(int levelUps);
    engine::Routine ShowOneLevel(int level);
    BackendClient* Backend() const;

    static inline MenuPlayerActionsManager* instance_ = nullptr;
};

}  // namespace account
