#pragma once
// The network status: counts failed backend requests in a row, reported by
// every backend caller, shows the weak-connection notice from the second
// failure on and stops the game at the fifth (time scale 0 and the
// connection alert). A stop is final for this object: later reports and
// stop requests change nothing. A concurrent sign-in stops it the same way
// with its own alert.
//
// Scene object of the menu scene; the newest live one is Instance(), none
// once it is destroyed. Main loop only.
#include "engine/Component.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace account {

class NetworkStatusUI : public engine::CopyableComponent<NetworkStatusUI> {
public:
    engine::SceneObject* weakInternetObject = nullptr;
    int weakAfterFailures = 2;
    int disconnectAfterFailures = 5;
    int failCount = 0;
    bool stoppedGame = false;

    static NetworkStatusUI* Instance();

    void ReportSuccess();
    void ReportFailure();
    void StopGameForInternet();
    void StopGameForConcurrentLogin();

    void OnCreated() override;
    void OnRemoved() override;
    void RemapReferences(const engine::ObjectMap& map) override;

private:
    void Stop();
    static inline NetworkStatusUI* instance_ = nullptr;
};

// The callers' side: report to the network status when one exists.
void ReportNetworkSuccess();
void ReportNetworkFailure();

}  // namespace account
