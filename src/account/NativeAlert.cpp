/*
 * Builds both session-ending alerts through one shared path, whose button handler picks the kind
 * of restart.
 */
#include "account/NativeAlert.h"

#include "account/FullGameRestarter.h"
#include "engine/Log.h"
#include "engine/PlatformBridge.h"

namespace account {

void NativeAlert::ShowInternetErrorAndRestart() { ShowAlertAndRestart(InternetTitle, InternetMessage); }

void NativeAlert::ShowConcurrentLoginAndRestart() { ShowAlertAndRestart(ConcurrentTitle, ConcurrentMessage); }

void NativeAlert::ShowAlertAndRestart(const std::string& title, const std::string& message) {
    engine::Log::Warning("[NativeAlert] " + title);
    engine::PlatformBridge::Current().ShowAlert(title, message, RestartButton, [] { RestartApp(); });
}

void NativeAlert::RestartApp() {
    // Read when the button is pressed, not when the alert appears, so a change in between still
    // counts.
    if (restartInProcess) {
        FullGameRestarter::RestartToLoading();
        return;
    }
    engine::PlatformBridge::Current().Relaunch();
}

}  // namespace account
