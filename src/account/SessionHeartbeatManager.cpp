/*
 * Asks the backend at intervals whether this device's session still holds, and stops the game when
 * the reply says the account is in use elsewhere. The loop awaits one check, then sleeps; a kick
 * sets a flag that ends the loop, and only StartChecking clears it. Token and device id are read
 * from the preferences afresh for each check, so a new sign-in is picked up without a restart of
 * the loop.
 */
#include "account/SessionHeartbeatManager.h"

#include "account/BackendClient.h"
#include "account/NativeAlert.h"
#include "account/NetworkStatusUI.h"
#include "account/PlayerData.h"
#include "account/PlayerDataManager.h"
#include "engine/Log.h"
#include "engine/PreferencesStore.h"

namespace account {

namespace {

struct SessionCheckResponse {
    bool success = false;
    std::string message;
    template <class F>
    void Fields(F&& field) {
        field("success", success);
        field("message", message);
    }
};

}  // namespace

void SessionHeartbeatManager::OnFirstFrame() {
    if (startCheckingOnStart) StartChecking();
}

void SessionHeartbeatManager::StartChecking() {
    StopChecking();
    isKickedByAnotherDevice = false;
    kickReason.clear();
    checkRoutine = StartRoutine(CheckLoop());
}

void SessionHeartbeatManager::StopChecking() {
    if (!checkRoutine.Empty()) StopRoutine(checkRoutine);
    checkRoutine = {};
}

engine::Routine SessionHeartbeatManager::CheckLoop() {
    while (!isKickedByAnotherDevice) {
        co_await CheckSessionOnce();
        // Leaves at once after a kick instead of sleeping through one more interval.
        if (isKickedByAnotherDevice) break;
        co_await engine::WaitRealtime(checkInterval);
    }
}

engine::Routine SessionHeartbeatManager::CheckSessionOnce() {
    engine::PreferencesStore* prefs = engine::PreferencesStore::Current();
    std::string token = prefs ? prefs->GetString(PlayerDataManager::TokenKey) : "";
    std::string deviceId = prefs ? prefs->GetString(PlayerDataManager::DeviceIdKey) : "";
    BackendClient* client = backend ? backend : BackendClient::Current();
    // Without a token there is no session to check. The loop keeps running and tries again after
    // the interval.
    if (token.empty() || !client) co_return;

    auto t = client->Post(BackendPaths::CheckSession,
                          {{"api_key", client->ApiKey()}, {"token", token}, {"device_id", deviceId}}, requestTimeout);
    co_await AwaitTransfer(t);
    const std::string failure = TransportError(*t);
    // Counts finished transfers, failed ones included; a check skipped for want of a token is not
    // counted.
    ++checksDone;
    if (!failure.empty()) {
        engine::Log::Warning("SESSION CHECK NETWORK ERROR: " + failure);
        ReportNetworkFailure();
        co_return;
    }
    engine::Log::Info("SESSION CHECK RESPONSE: " + WithoutToken(t->body));
    ReportNetworkSuccess();
    SessionCheckResponse reply;
    std::string parseError;
    ReplyKind kind = ReadReply(t->body, reply, parseError);
    if (kind == ReplyKind::NotJson) {
        // An empty body is no reply object, not a parse failure.
        if (t->body.empty()) co_return;
        engine::Log::Warning("SESSION JSON ERROR: " + parseError);
        ReportNetworkFailure();
        co_return;
    }
    if (kind == ReplyKind::NoObject || reply.success) co_return;
    const std::string& m = reply.message;
    // Only these three messages end the game. The next group is reported as a network failure
    // although the transfer itself succeeded, and any other message is ignored until the next
    // check.
    if (m == "concurrent_login" || m == "logged_in_another_device" || m == "device_mismatch") {
        KickBothDevices(m);
    } else if (m == "server_error" || m == "post_required" || m == "unauthorized") {
        ReportNetworkFailure();
    }
}

// Runs inside the loop's own routine. With the handle emptied before the game is stopped, a
// StopChecking called from there finds nothing to stop and does not end the routine that is still
// executing.
void SessionHeartbeatManager::KickBothDevices(const std::string& reason) {
    isKickedByAnotherDevice = true;
    kickReason = reason;
    // The loop ends by itself once this check returns: it sees the kick.
    checkRoutine = {};
    if (NetworkStatusUI* status = NetworkStatusUI::Instance()) status->StopGameForConcurrentLogin();
    else NativeAlert::ShowConcurrentLoginAndRestart();
    engine::Log::Warning("PLAYER KICKED: " + reason);
}

}  // namespace account
