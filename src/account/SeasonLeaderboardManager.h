#pragma once
// The current season's top players: fetched from the backend when the object
// starts and then every refreshInterval seconds of real time after the end
// of the previous fetch. The last good list is kept; a failed fetch keeps it
// and raises onLeaderboardFailed, a delivered list replaces it and raises
// onLeaderboardUpdated. A fetch asked for while one is in flight sends
// nothing.
//
// Scene object of the menu scene; the auto-refresh stops with it. Main loop only.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/UiEvent.h"

namespace account {

class BackendClient;

struct LeaderboardPlayerData {
    int rank = 0;
    int user_id = 0;
    std::string username;
    int selected_character = 0;
    int trophies = 0;
    template <class F>
    void Fields(F&& field) {
        field("rank", rank);
        field("user_id", user_id);
        field("username", username);
        field("selected_character", selected_character);
        field("trophies", trophies);
    }
};

struct LeaderboardResponse {
    bool success = false;
    std::string message;
    int season_number = 0;
    std::vector<LeaderboardPlayerData> players;
    template <class F>
    void Fields(F&& field) {
        field("success", success);
        field("message", message);
        field("season_number", season_number);
        field("players", players);
    }
};

class SeasonLeaderboardManager : public engine::CopyableComponent<SeasonLeaderboardManager> {
public:
    BackendClient* backend = nullptr;  // the installed one when null
    double requestTimeout = 10;
    float refreshInterval = 30;
    bool startAutoRefresh = true;
    bool isLoading = false;
    bool lastRequestSuccess = false;
    std::string lastMessage;
    int seasonNumber = 1;
    std::vector<LeaderboardPlayerData> topPlayers;
    engine::ui::UiEvent<> onLeaderboardUpdated;
    engine::ui::UiEvent<> onLeaderboardFailed;
    engine::RoutineHandle refreshRoutine;
    // Requests sent so far (tests and the status line).
    int requestsSent = 0;

    void StartAutoRefresh();
    void StopAutoRefresh();
    void RefreshLeaderboard();
    engine::Routine RefreshLeaderboardRoutine();

    void OnFirstFrame() override;
    void OnRemoved() override { StopAutoRefresh(); }

private:
    engine::Routine AutoRefresh();
    void Fail(const std::string& message);
};

}  // namespace account
