#pragma once
// The loading scene's controller. While the profile holder starts up against
// the backend, the menu scene is built in the background with its switch held
// back and the bar drifts toward the stage's target (5% without a profile
// holder, 30% before the startup, 85% while it runs). Then one of three
// outcomes: the profile is loaded (the bar fills and the menu switches in),
// sign-in is needed or the server refused (the sign-in UI shows: a new guest
// account, or phone and password on the login panel), or the network failed
// (the connection alert). A new guest account or a successful login stores
// the new token and restarts into this scene, so the startup runs again.
//
// Scene object of "load"; all waits are routines it owns. Pointers are scene
// references, each optional. Main loop only.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/FormEncoding.h"

namespace engine {
class SceneObject;
struct SceneLoad;
}  // namespace engine

namespace engine::ui {
class Button;
class InputField;
class Slider;
class Text;
}  // namespace engine::ui

namespace account {

class BackendClient;
class PlayerDataManager;

class LoadingProgressController : public engine::CopyableComponent<LoadingProgressController> {
public:
    static constexpr const char* PhoneLengthError = "شماره موبایل باید ۱۱ رقم باشد";
    static constexpr const char* PasswordEmptyError = "رمز عبور را وارد کنید";
    static constexpr const char* NoReplyError = "خطا در ورود";
    static constexpr const char* NoTokenError = "توکن دریافت نشد";
    static constexpr const char* WrongLoginError = "شماره موبایل یا رمز عبور اشتباه است";
    static constexpr const char* PhoneInvalidError = "شماره موبایل معتبر نیست";
    static constexpr const char* LoginFailedError = "ورود ناموفق بود";

    PlayerDataManager* playerDataManager = nullptr;
    engine::ui::Slider* loadingSlider = nullptr;
    engine::ui::Text* percentText = nullptr;
    std::string nextSceneName = "Menu";
    engine::SceneObject* objectToEnableWhenReloginNeeded = nullptr;
    engine::SceneObject* objectToDisableWhenReloginNeeded = nullptr;
    BackendClient* backend = nullptr;  // the account access endpoint's backend; the installed one when null
    engine::SceneObject* creatingAccountLoadingObject = nullptr;
    engine::ui::Button* openLoginPanelButton = nullptr;
    engine::SceneObject* loginPanel = nullptr;
    engine::ui::InputField* loginPhoneInput = nullptr;
    engine::ui::InputField* loginPasswordInput = nullptr;
    engine::ui::Button* loginConfirmButton = nullptr;
    engine::SceneObject* loginErrorObject = nullptr;
    engine::ui::Text* loginErrorText = nullptr;
    float fakeLoadingSpeed = 0.7f;
    float finishSpeed = 2.5f;
    float waitAtFullProgress = 0.3f;
    double requestTimeout = 10;
    float progress = 0;
    bool finished = false;
    bool accountRequestBusy = false;
    std::shared_ptr<engine::SceneLoad> sceneLoadOperation;

    void OpenLoginPanel();
    void LoginToSavedAccount();
    void CreateNewGuestAccountAndRestart();

    void OnFirstFrame() override;
    void OnRemoved() override;

    // The percent label's text for a value: rounded half to even, then "%".
    static std::string PercentText(float value);

private:
    engine::Routine PreloadNextScene();
    engine::Routine LoadingRoutine();
    engine::Routine ActivatePreloadedScene();
    engine::Routine FillToFull();
    void MoveToward(float target, float speed);
    void SetProgress(float value);
    void SetPercentText(float value);
    void ShowLoginError(const std::string& text);
    std::string GetOrCreateDeviceId();
    struct AccessOutcome;
    // Posts the account-access form (api key, the fields, the device id) and
    // reads the reply into out; out must outlive the routine.
    engine::Routine AccountAccessRoutine(engine::FormFields fields, std::string logName, std::string jsonName,
                                         AccessOutcome* out);
    engine::Routine CreateNewGuestAccountRoutine();
    engine::Routine LoginToSavedAccountRoutine(std::string phone, std::string password);
    void EndAccountRequest();
    void StoreTokenAndRestart(const std::string& token);
    BackendClient* Backend() const;
};

}  // namespace account
