#pragma once
// The matchmaking screen's controller: checks the coins, connects to the game
// server when needed, asks it to put the player into matchmaking, cancels,
// and keeps the list of players waiting in the same room as the server
// reports it (matching_manager draws it). The match-found call is handled by
// the network client, which loads the match scene.
//
// A cancel during the connection wait also ends the wait, so a cancelled
// search never joins once the connection comes up.
//
// Lives with the menu scene (static Instance while it lives); main loop only.
// Registers itself with the ClientNetwork for the waiting-room reports.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/RoutineScheduler.h"
#include "protocol/HokmPlayerListener.h"

namespace engine {
class PreferencesStore;
class SceneObject;
}  // namespace engine

namespace menus {

class ClientNetwork;
class MenuAccount;

struct MatchmakingQueuePlayerInfo {
    std::string username;
    int selectedCharacter = 0;
    int seat = -1;  // the entry's place in the report: the server's seat index
};

class MainMenuUI : public engine::Component, public protocol::HokmPlayerListener {
public:
    static constexpr int MinimumCoins = 50;
    static constexpr const char* TokenKey = "auth_token";

    static MainMenuUI* Instance() { return instance_; }

    std::string serverIp;
    int serverPort = 7777;
    float connectionTimeout = 8;
    engine::SceneObject* weakConnectionObject = nullptr;
    engine::SceneObject* nocoin = nullptr;
    bool isSearching = false;
    bool isInMatchmaking = false;
    std::vector<MatchmakingQueuePlayerInfo> matchmakingPlayers;
    // The profile read; the installed account when null.
    MenuAccount* account = nullptr;
    // The network client; the process's one when null.
    ClientNetwork* network = nullptr;
    // The store of the session token; the process's store when null.
    engine::PreferencesStore* store = nullptr;

    void OnStartSearchClicked();
    void OnCancelSearchClicked() { LeaveMatchmaking(); }
    void LeaveMatchmaking();
    // A missing list (nullptr) clears the list and isInMatchmaking.
    void UpdateMatchmakingPlayers(const std::vector<std::string>* usernames,
                                  const std::vector<int>* selectedCharacters);
    void ClearMatchmakingPlayers();
    void JoinMatchmaking();
    engine::Routine WaitForConnectionThenJoin();
    bool ConnectionWaitRunning() const;
    // The local player's seat in the waiting room (0..3), -1 while not seated.
    int OwnSeat() const;

    MainMenuUI() = default;
    std::unique_ptr<engine::Component> Clone() const override;
    void OnCreated() override;
    void OnRemoved() override;
    void RemapReferences(const engine::ObjectMap& map) override;

    // protocol::HokmPlayerListener
    using protocol::HokmPlayerListener::On;
    void On(const protocol::TargetMatchmakingStatus& call) override;

private:
    ClientNetwork* Network() const;
    void ShowAlert();

    static inline MainMenuUI* instance_ = nullptr;
    engine::RoutineHandle connectionWait_;
    ClientNetwork* listeningTo_ = nullptr;
};

}  // namespace menus
