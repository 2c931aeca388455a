#pragma once
// The session watch: checks with the backend every checkInterval seconds of
// real time (so also while the game is stopped) whether this device's
// session is still the valid one. A check sends the stored token and device
// id; without a token it sends nothing and tries again next interval. A
// reply saying the account is signed in elsewhere kicks this device: the
// loop ends and the game stops with the concurrent-login alert. Transport
// failures, unreadable replies and the server's own refusals count as
// network failures.
//
// Scene object of the menu scene; its routine stops with it. Main loop only.
#include <string>

#include "engine/Component.h"

namespace account {

class BackendClient;

class SessionHeartbeatManager : public engine::CopyableComponent<SessionHeartbeatManager> {
public:
    BackendClient* backend = nullptr;  // the installed one when null
    double checkInterval = 5;
    double requestTimeout = 8;
    bool startCheckingOnStart = true;
    bool isKickedByAnotherDevice = false;
    std::string kickReason;
    engine::RoutineHandle checkRoutine;

    void StartChecking();
    void StopChecking();
    // Checks finished since the object started (for the status line and tests).
    int checksDone = 0;

    void OnFirstFrame() override;

private:
    engine::Routine CheckLoop();
    engine::Routine CheckSessionOnce();
    void KickBothDevices(const std::string& reason);
};

}  // namespace account
