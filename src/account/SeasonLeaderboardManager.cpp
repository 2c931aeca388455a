/*
 * Polls the leaderboard in a loop that awaits one fetch and then sleeps; manual refreshes run the
 * same fetch routine on their own. isLoading is shared by both and lets one request through at a
 * time. Listeners get no arguments: they read the public fields when an event is raised.
 */
#include "account/SeasonLeaderboardManager.h"

#include "account/BackendClient.h"
#include "account/NetworkStatusUI.h"
#include "account/PlayerData.h"
#include "engine/Log.h"

namespace account {

void SeasonLeaderboardManager::OnFirstFrame() {
    if (startAutoRefresh) StartAutoRefresh();
}

void SeasonLeaderboardManager::StartAutoRefresh() {
    // Ends a running loop first, so a second call does not leave two loops polling side by side.
    StopAutoRefresh();
    refreshRoutine = StartRoutine(AutoRefresh());
}

void SeasonLeaderboardManager::StopAutoRefresh() {
    if (!refreshRoutine.Empty()) StopRoutine(refreshRoutine);
    refreshRoutine = {};
}

engine::Routine SeasonLeaderboardManager::AutoRefresh() {
    while (true) {
        co_await RefreshLeaderboardRoutine();
        co_await engine::WaitRealtime(refreshInterval);
    }
}

void SeasonLeaderboardManager::RefreshLeaderboard() { StartRoutine(RefreshLeaderboardRoutine()); }

// The state is final before the event is raised, so a listener may read lastMessage or ask for a
// new fetch at once.
void SeasonLeaderboardManager::Fail(const std::string& message) {
    isLoading = false;
    lastMessage = message;
    onLeaderboardFailed.Invoke();
}

engine::Routine SeasonLeaderboardManager::RefreshLeaderboardRoutine() {
    if (isLoading) co_return;
    isLoading = true;
    lastRequestSuccess = false;
    lastMessage.clear();
    BackendClient* client = backend ? backend : BackendClient::Current();
    if (!client) {
        Fail("connection_error");
        co_return;
    }
    ++requestsSent;
    auto t = client->Post(BackendPaths::SeasonLeaderboard, {{"api_key", client->ApiKey()}}, requestTimeout);
    co_await AwaitTransfer(t);
    std::string failure = TransportError(*t);
    engine::Log::Info("LEADERBOARD RESPONSE: " + (failure.empty() ? WithoutToken(t->body) : failure));
    if (!failure.empty() || t->body.empty()) {
        ReportNetworkFailure();
        Fail("connection_error");
        co_return;
    }
    ReportNetworkSuccess();
    // Parsed into a local, so a broken or refused reply cannot touch topPlayers or seasonNumber.
    LeaderboardResponse reply;
    std::string parseError;
    ReplyKind kind = ReadReply(t->body, reply, parseError);
    if (kind == ReplyKind::NotJson) {
        engine::Log::Error("LEADERBOARD JSON ERROR: " + parseError);
        Fail("json_parse_error");
        co_return;
    }
    if (kind == ReplyKind::NoObject) {
        Fail("null_response");
        co_return;
    }
    if (!reply.success) {
        Fail(reply.message);
        co_return;
    }
    // All fields are set and isLoading is cleared before the event, so listeners see the new list
    // as complete.
    lastMessage = reply.message;
    seasonNumber = reply.season_number;
    topPlayers = std::move(reply.players);
    isLoading = false;
    lastRequestSuccess = true;
    onLeaderboardUpdated.Invoke();
}

}  // namespace account
