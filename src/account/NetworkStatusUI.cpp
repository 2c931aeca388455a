/*
 * Keeps a run of failed requests for the scene and turns it into a notice, then a stop. Reports
 * come in through the free functions or directly on Instance(); both kinds of stop go through
 * Stop(), whose flag blocks everything after it.
 */
#include "account/NetworkStatusUI.h"

#include "account/NativeAlert.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"

namespace account {

NetworkStatusUI* NetworkStatusUI::Instance() {
    if (instance_ && instance_->Object() && instance_->Object()->MarkedForDestroy()) return nullptr;
    return instance_;
}

void NetworkStatusUI::OnCreated() {
    instance_ = this;
    if (weakInternetObject) weakInternetObject->SetActive(false);
}

void NetworkStatusUI::OnRemoved() {
    // Leaves a newer instance's registration alone.
    if (instance_ == this) instance_ = nullptr;
}

void NetworkStatusUI::RemapReferences(const engine::ObjectMap& map) { weakInternetObject = map.Map(weakInternetObject); }

void NetworkStatusUI::ReportSuccess() {
    if (stoppedGame) return;
    // Only unbroken runs count: four failures, a success and four more never reach the default
    // limit of five.
    failCount = 0;
    if (weakInternetObject) weakInternetObject->SetActive(false);
}

void NetworkStatusUI::ReportFailure() {
    if (stoppedGame) return;
    ++failCount;
    // Both limits are tested on each failure, so the notice is already showing when the stop
    // comes.
    if (failCount >= weakAfterFailures && weakInternetObject) weakInternetObject->SetActive(true);
    if (failCount >= disconnectAfterFailures) StopGameForInternet();
}

void NetworkStatusUI::Stop() {
    // Set before any alert, so a further failure can't raise a second one.
    stoppedGame = true;
    if (engine::MainLoop* loop = Loop()) loop->SetTimeScale(0);
}

void NetworkStatusUI::StopGameForInternet() {
    if (stoppedGame) return;
    Stop();
    engine::Log::Warning("[NetworkStatus] game stopped after " + std::to_string(failCount) + " failed requests");
    NativeAlert::ShowInternetErrorAndRestart();
}

void NetworkStatusUI::StopGameForConcurrentLogin() {
    if (stoppedGame) return;
    Stop();
    NativeAlert::ShowConcurrentLoginAndRestart();
}

// Does nothing in scenes without a status object.
void ReportNetworkSuccess() {
    if (NetworkStatusUI* status = NetworkStatusUI::Instance()) status->ReportSuccess();
}

void ReportNetworkFailure() {
    if (NetworkStatusUI* status = NetworkStatusUI::Instance()) status->ReportFailure();
}

}  // namespace account
