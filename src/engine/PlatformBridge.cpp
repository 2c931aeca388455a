/*
 * Hands out the installed bridge, or one shared recording bridge when none is installed. The
 * recording bridge stores each request and answers with its preset results.
 */
#include "engine/PlatformBridge.h"

namespace engine {

namespace {
PlatformBridge* g_current = nullptr;
}

PlatformBridge& PlatformBridge::Current() {
    static RecordingPlatformBridge fallback;
    return g_current ? *g_current : fallback;
}

void PlatformBridge::Install(PlatformBridge* bridge) { g_current = bridge; }

void RecordingPlatformBridge::ShowAlert(const std::string& title, const std::string& message,
                                        const std::string& button, std::function<void()> onButton) {
    alerts.push_back({title, message, button, std::move(onButton)});
}

bool RecordingPlatformBridge::OpenUrl(const std::string& url) {
    openedUrls.push_back(url);
    return urlResult;
}

bool RecordingPlatformBridge::StartIntent(const std::string& action, const std::string& data,
                                          const std::string& package) {
    intents.push_back({action, data, package});
    return intentResult;
}

bool RecordingPlatformBridge::PressAlertButton() {
    if (pressedAlerts >= alerts.size()) return false;
    // Copied, and counted as pressed, before the call: the callback may show another alert, which
    // can reallocate the vector, or press the next button.
    std::function<void()> callback = alerts[pressedAlerts].onButton;
    ++pressedAlerts;
    if (callback) callback();
    return true;
}

}  // namespace engine
