#pragma once
// What the phone's operating system gives the app, behind one interface:
// a one-button alert, relaunching the app, opening a link and starting an
// intent of another app. The desktop form lives with the client platform; tests
// use RecordingPlatformBridge. The process's bridge is reached through Current().
#include <functional>
#include <string>
#include <vector>

namespace engine {

class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;

    // Shows a modal alert with one button; onButton runs on the main loop when
    // the button is pressed. The alert cannot be dismissed any other way.
    virtual void ShowAlert(const std::string& title, const std::string& message, const std::string& button,
                           std::function<void()> onButton) = 0;
    // Ends this run of the app and starts it again from the beginning.
    virtual void Relaunch() = 0;
    // Opens a link with the system's handler; false when nothing could open it.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Starts another app by intent; false when no app takes it.
    virtual bool StartIntent(const std::string& action, const std::string& data, const std::string& package) = 0;
    // Puts a text on the system clipboard; false where there is none.
    virtual bool CopyText(const std::string& text) {
        (void)text;
        return false;
    }

    // The bridge of this process; a recording bridge until one is installed.
    static PlatformBridge& Current();
    static void Install(PlatformBridge* bridge);
};

// Records every request; alerts stay pending until PressAlertButton.
class RecordingPlatformBridge : public PlatformBridge {
public:
    struct Alert {
        std::string title, message, button;
        std::function<void()> onButton;
    };
    struct Intent {
        std::string action, data, package;
    };

    void ShowAlert(const std::string& title, const std::string& message, const std::string& button,
                   std::function<void()> onButton) override;
    void Relaunch() override { ++relaunchCount; }
    bool OpenUrl(const std::string& url) override;
    bool StartIntent(const std::string& action, const std::string& data, const std::string& package) override;
    bool CopyText(const std::string& text) override {
        copiedTexts.push_back(text);
        return true;
    }

    // Presses the button of the oldest alert still shown; false when none is.
    bool PressAlertButton();

    std::vector<Alert> alerts;
    std::vector<std::string> openedUrls;
    std::vector<Intent> intents;
    std::vector<std::string> copiedTexts;
    int relaunchCount = 0;
    bool intentResult = true;  // what StartIntent answers
    bool urlResult = true;     // what OpenUrl answers
    size_t pressedAlerts = 0;
};

}  // namespace engine
