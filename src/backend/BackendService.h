#pragma once
// The backend's endpoints, independent of how requests arrive (HTTP or CGI).
// Each request is a form; each reply is one JSON object with "success" and
// "message". Thread-safe: every call leases its own database connection.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backend/Form.h"
#include "backend/ServiceContext.h"
#include "engine/Json.h"

namespace backend {

class PlayerActions;
class MatchScripts;

class BackendService {
public:
    BackendService(const BackendConfig& config, Store& store);
    ~BackendService();

    // The seven client scripts ("player_start.php", ...); "not_found" otherwise.
    // clientAddress (the peer's IP address, may be empty) keys the limits
    // per address.
    engine::Json HandleClient(const std::string& script, const Form& form, const std::string& clientAddress = "");
    // The game server's two match scripts, with the match key.
    engine::Json HandleMatch(const std::string& script, const Form& form);

    // Refunds the charges left unsettled past economy.settle_deadline_seconds,
    // at most kOverdueBatch of them; the value is how many.
    static constexpr int kOverdueBatch = 200;
    Outcome<int> RefundOverdueCharges();

    static bool IsClientScript(const std::string& script);
    static bool IsMatchScript(const std::string& script);
    // Requests that compute a password hash (logins, saving an account).
    static bool ChecksPassword(const std::string& script, const Form& form);

    // Wall-clock seconds used for sessions, login locks and the ledger.
    void SetClock(std::function<int64_t()> now) { context_.now = std::move(now); }

private:
    engine::Json AccountAccess(const Form& form, const std::string& address);
    engine::Json CreateGuest(const Form& form, const std::string& address);
    engine::Json LoginAccount(const Form& form, const std::string& address);
    static engine::Json TooManyAttempts(int64_t retryAfter);
    void PurgeNowAndThen(SqlConnection& c, int64_t now);
    engine::Json PlayerStart(const Form& form);
    engine::Json RepeatStart(SqlConnection& c, const std::string& token, const SessionInfo& old,
                             const std::string& device);
    engine::Json StartReply(SqlConnection& c, int64_t playerId, const std::string& token, int64_t levelUps,
                            const std::string& levels);
    engine::Json GetPlayerData(const Form& form);
    engine::Json UpdateSelectedItems(const Form& form);
    engine::Json CheckSession(const Form& form);
    engine::Json SeasonLeaderboard(const Form& form);

    ServiceContext context_;
    std::unique_ptr<PlayerActions> actions_;
    std::unique_ptr<MatchScripts> match_;
    std::atomic<int64_t> throttleCalls_{0};
};

}  // namespace backend
