#pragma once
// The two alerts that end a session: a modal with one button that cannot be
// dismissed any other way, shown through the platform bridge (a system
// dialog on the phone, an in-window modal on the desktop). Its button
// restarts the app: a relaunch of the process through the bridge, or, when
// restartInProcess is set (setting backend.restart_in_process), the
// in-process restart into the loading scene. Each call shows a new alert.
// Class-wide, no state besides that choice; main loop only.
#include <string>

namespace account {

class NativeAlert {
public:
    static constexpr const char* InternetTitle = "خطای اتصال";
    static constexpr const char* InternetMessage =
        "اتصال به سرور قطع شده یا اینترنت ضعیف است. لطفاً اینترنت خود را بررسی کنید.";
    static constexpr const char* ConcurrentTitle = "ورود همزمان";
    static constexpr const char* ConcurrentMessage =
        "این اکانت همزمان روی بیش از یک دستگاه فعال شده است. لطفاً دوباره وارد شوید.";
    static constexpr const char* RestartButton = "شروع دوباره";

    static void ShowInternetErrorAndRestart();
    static void ShowConcurrentLoginAndRestart();

    static inline bool restartInProcess = false;

private:
    static void ShowAlertAndRestart(const std::string& title, const std::string& message);
    static void RestartApp();
};

}  // namespace account
