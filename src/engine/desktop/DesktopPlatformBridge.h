#pragma once
// The platform bridge of the desktop program. There is no phone OS here, so:
// - an alert waits as the current alert, drawn as an in-window modal by
//   DesktopAlertView, until its one button is pressed;
// - relaunching ends the main loop and then replaces the process with a new
//   run of the same program and arguments (exec, no shell);
// - a link is handed to the desktop's link opener (xdg-open) as one argument
//   of a directly started process, never through a shell;
// - an intent's data URI goes to the same opener, which picks the handler of
//   its scheme as the phone would; a package cannot be enforced on a desktop.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ChildProcess.h"
#include "engine/PlatformBridge.h"

namespace engine::desktop {

class DesktopPlatformBridge : public PlatformBridge {
public:
    struct Alert {
        std::string title, message, button;
        std::function<void()> onButton;
    };

    // opener is the link opener, a program name looked up in PATH or a path.
    explicit DesktopPlatformBridge(std::string opener = "xdg-open");

    void ShowAlert(const std::string& title, const std::string& message, const std::string& button,
                   std::function<void()> onButton) override;
    void Relaunch() override;
    bool OpenUrl(const std::string& url) override;
    bool StartIntent(const std::string& action, const std::string& data, const std::string& package) override;
    // Through copyText (the window's clipboard, set by the app); false without one.
    bool CopyText(const std::string& text) override { return copyText && copyText(text); }

    // The alert shown now (the oldest not yet answered), or nullptr.
    const Alert* CurrentAlert() const { return alerts_.empty() ? nullptr : &alerts_.front(); }
    // Answers the current alert: removes it and runs its callback. False when none is shown.
    bool PressAlertButton();

    // The program's command line, for relaunching; call once at start.
    void SetCommandLine(int argc, const char* const* argv);
    // Called by Relaunch to end the main loop (the program then calls ExecRelaunch).
    std::function<void()> onRelaunchRequested;
    // The desktop clipboard (engine/sdl's, set by the app that opened a window).
    std::function<bool(const std::string&)> copyText;
    bool RelaunchRequested() const { return relaunchRequested_; }
    // Replaces this process with a new run of the program. Returns only on
    // failure, with the reason.
    bool ExecRelaunch(std::string& error);

    // Reaps finished openers and logs the ones that failed; call once per frame.
    void Poll();
    size_t RunningOpeners() const { return openers_.size(); }

    // Whether a link may be handed to the opener: a scheme, no spaces or
    // control characters, not an option, not a local file.
    static bool IsOpenableLink(const std::string& url);
    // The program path for a name found in PATH (or the name itself when it
    // holds a '/'); empty when not found.
    static std::string FindProgram(const std::string& name);

private:
    struct Opener {
        std::unique_ptr<ChildProcess> process;
        std::string link;
    };

    std::string opener_;
    std::deque<Alert> alerts_;
    std::vector<std::string> commandLine_;
    bool relaunchRequested_ = false;
    std::vector<Opener> openers_;
};

}  // namespace engine::desktop
