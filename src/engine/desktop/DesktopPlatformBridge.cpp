/*
 * Carries out alerts, link opening and relaunching for a desktop process. Alerts queue first in,
 * first out, and pressing the button answers the front one. StartIntent reduces to OpenUrl, which
 * checks the link, finds the opener program and keeps the started child process in openers_ until
 * Poll sees that it has ended. Relaunch only sets a flag and notifies; the process is replaced by
 * ExecRelaunch, which needs SetCommandLine to have run before it.
 */
#include "engine/desktop/DesktopPlatformBridge.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/Log.h"

namespace engine::desktop {

namespace {
constexpr size_t kMaxLinkLength = 4096;
constexpr size_t kMaxRunningOpeners = 8;
}

DesktopPlatformBridge::DesktopPlatformBridge(std::string opener) : opener_(std::move(opener)) {}

void DesktopPlatformBridge::ShowAlert(const std::string& title, const std::string& message, const std::string& button,
                                      std::function<void()> onButton) {
    Log::Warning("[Platform] alert: " + title + ": " + message);
    alerts_.push_back(Alert{title, message, button, std::move(onButton)});
}

bool DesktopPlatformBridge::PressAlertButton() {
    if (alerts_.empty()) return false;
    // The callback is moved out and the alert removed before the call, so the callback may itself
    // call ShowAlert: the new alert joins the back of the queue and no reference into alerts_ is
    // still held.
    std::function<void()> callback = std::move(alerts_.front().onButton);
    alerts_.pop_front();
    if (callback) callback();
    return true;
}

void DesktopPlatformBridge::SetCommandLine(int argc, const char* const* argv) {
    commandLine_.clear();
    for (int i = 0; i < argc; ++i) commandLine_.push_back(argv[i] ? argv[i] : "");
}

void DesktopPlatformBridge::Relaunch() {
    Log::Info("[Platform] relaunch requested");
    relaunchRequested_ = true;
    if (onRelaunchRequested) onRelaunchRequested();
}

bool DesktopPlatformBridge::ExecRelaunch(std::string& error) {
    if (commandLine_.empty()) {
        error = "the command line was not recorded";
        return false;
    }
    std::vector<char*> argv;
    // execv takes mutable pointers ending in a null. These point into the strings of commandLine_,
    // so that vector must not change before the calls below.
    for (std::string& arg : commandLine_) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // /proc/self/exe is this very program even when argv[0] was relative.
    execv("/proc/self/exe", argv.data());
    // Reached only when the first execv failed, since a successful one does not return. This one
    // takes argv[0] as a path, without a PATH search, and the error reported is the one it leaves
    // in errno.
    execv(commandLine_[0].c_str(), argv.data());
    error = std::strerror(errno);
    return false;
}

bool DesktopPlatformBridge::IsOpenableLink(const std::string& url) {
    // A leading '-' would be read by the opener as an option rather than a link.
    if (url.empty() || url.size() > kMaxLinkLength || url[0] == '-') return false;
    // Bytes are compared unsigned, so UTF-8 bytes from 0x80 up pass while spaces, control
    // characters and DEL are refused.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = url[i];
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
        // Lower-casing makes the check below refuse "FILE:" as well as "file:".
        scheme += char(std::tolower(c));
    }
    // A local file may be a program or a launcher the opener would run.
    return scheme != "file";
}

std::string DesktopPlatformBridge::FindProgram(const std::string& name) {
    if (name.empty()) return "";
    // A name with a slash is taken as a path and never searched for in PATH.
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty entries, as in "/bin::/usr/bin", are skipped, so the current directory is not
        // searched through them.
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

bool DesktopPlatformBridge::OpenUrl(const std::string& url) {
    if (!IsOpenableLink(url)) {
        Log::Warning("[Platform] refused to open a link that is not a plain URL");
        return false;
    }
    // Finished openers are removed first, so they do not count against the limit of running ones.
    Poll();
    if (openers_.size() >= kMaxRunningOpeners) {
        Log::Warning("[Platform] too many links still opening; " + url + " not opened");
        return false;
    }
    std::string program = FindProgram(opener_);
    if (program.empty()) {
        Log::Warning("[Platform] no link opener " + opener_ + " found; " + url + " not opened");
        return false;
    }
    ChildProcess::Options options;
    options.program = program;
    options.arguments = {url};
    options.maxOutputBytes = 64 * 1024;
    auto process = std::make_unique<ChildProcess>();
    std::string error;
    if (!process->Start(options, error)) {
        Log::Warning("[Platform] " + opener_ + " could not start: " + error);
        return false;
    }
    // The unique_ptr keeps the child's handle alive after this returns. True therefore means that
    // the opener started, not that the link opened; a bad exit code shows up later in Poll.
    openers_.push_back(Opener{std::move(process), url});
    return true;
}

bool DesktopPlatformBridge::StartIntent(const std::string& action, const std::string& data,
                                        const std::string& package) {
    if (data.empty()) {
        Log::Warning("[Platform] intent " + action + " has no data to open on this desktop");
        return false;
    }
    if (!package.empty()) Log::Info("[Platform] intent for " + package + ": the desktop picks the handler itself");
    return OpenUrl(data);
}

void DesktopPlatformBridge::Poll() {
    for (auto it = openers_.begin(); it != openers_.end();) {
        it->process->Poll();
        if (it->process->Running()) {
            ++it;
            continue;
        }
        if (it->process->ExitCode() != 0)
            Log::Warning("[Platform] " + opener_ + " could not open " + it->link + " (exit " +
                         std::to_string(it->process->ExitCode()) + ")");
        it = openers_.erase(it);
    }
}

}  // namespace engine::desktop
