#pragma once
// The backend web service as the app's account code reaches it: the base
// address, the client's API key and the HTTP client. Every request is a
// form post to a script path under the base address; the API key travels in
// the form, never in a log line. Settings (DefineSettings):
//   backend.base_url (--backend-base-url)  the address up to, without, /pelorin/api
//   backend.api_key  (--backend-api-key)   the client's key (secret; no built-in value)
//
// The app makes one at start and installs it as Current(); tests make their
// own. Not owned by the components that use it; it must outlive them. Main
// loop only.
#include <memory>
#include <string>

#include "engine/HttpClient.h"
#include "engine/Routine.h"

namespace engine {
class Settings;
}  // namespace engine

namespace account {

// The script paths of the backend, on the base address.
struct BackendPaths {
    static constexpr const char* AccountAccess = "/pelorin/api/account_access.php";
    static constexpr const char* PlayerStart = "/pelorin/api/player_start.php";
    static constexpr const char* GetPlayerData = "/pelorin/api/get_player_data.php";
    static constexpr const char* UpdateSelectedItems = "/pelorin/api/update_selected_items.php";
    static constexpr const char* PlayerActions = "/pelorin/api/player_actions.php";
    static constexpr const char* CheckSession = "/pelorin/api/check_session.php";
    static constexpr const char* SeasonLeaderboard = "/pelorin/api/get_season_leaderboard.php";
};

// The account settings of the app (backend address and key, restart form).
void DefineSettings(engine::Settings& settings);

class BackendClient {
public:
    BackendClient(engine::HttpClient* http, std::string baseUrl, std::string apiKey);
    static std::unique_ptr<BackendClient> FromSettings(const engine::Settings& settings, engine::HttpClient* http);

    const std::string& ApiKey() const { return apiKey_; }
    std::string Url(const std::string& path) const;
    // Starts a form post to base + path. Without an HTTP client or a base
    // address the transfer is already done with a transport error.
    std::shared_ptr<engine::HttpTransfer> Post(const std::string& path, const engine::HttpClient::Form& form,
                                               double timeoutSeconds);

    // Posts started so far (what the status line and tests count).
    int requestsStarted = 0;

    // The process's client; nullptr until one is installed.
    static BackendClient* Current();
    static void Install(BackendClient* client);

private:
    engine::HttpClient* http_;
    std::string baseUrl_;
    std::string apiKey_;
};

// Waits, frame by frame, until the transfer has ended.
engine::Routine AwaitTransfer(std::shared_ptr<engine::HttpTransfer> transfer);

// The transport failure of a finished transfer: the transport's error text,
// or "HTTP <status>" for a reply whose status is not 2xx; empty when a reply
// was delivered.
std::string TransportError(const engine::HttpTransfer& transfer);

// The reply body for a log line, with the value of its "token" key left out.
std::string WithoutToken(const std::string& body);

}  // namespace account
