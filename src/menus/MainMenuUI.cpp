/*
 * Drives a search for a public match, from the button press to the list of waiting players. A
 * press checks the coins, then either joins over a live connection or starts a routine that polls
 * each frame until the local player exists and joins then. The server's status reports arrive
 * through the listener registration and rebuild matchmakingPlayers while isSearching holds.
 * Leaving resets the same flags, stops the routine and asks the server to cancel. An account,
 * network client or store left null is looked up at each use, not cached.
 */
#include "menus/MainMenuUI.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/ObjectMap.h"
#include "engine/PreferencesStore.h"
#include "engine/SceneObject.h"
#include "menus/ClientNetwork.h"
#include "menus/MenuAccount.h"
#include "protocol/HokmPlayer.h"

namespace menus {

namespace {

void SetActive(engine::SceneObject* o, bool active) {
    if (o) o->SetActive(active);
}

}  // namespace

// Copies the configuration and references only. Search state, the wait handle and the listener
// registration start fresh, as OnCreated registers each instance for itself.
std::unique_ptr<engine::Component> MainMenuUI::Clone() const {
    auto copy = std::make_unique<MainMenuUI>();
    copy->serverIp = serverIp;
    copy->serverPort = serverPort;
    copy->connectionTimeout = connectionTimeout;
    copy->weakConnectionObject = weakConnectionObject;
    copy->nocoin = nocoin;
    copy->account = account;
    copy->network = network;
    copy->store = store;
    return copy;
}

ClientNetwork* MainMenuUI::Network() const { return network ? network : ClientNetwork::Instance(); }

void MainMenuUI::ShowAlert() {
    if (ClientNetwork* net = Network())
        net->ShowConnectionAlert();
}

void MainMenuUI::OnCreated() {
    instance_ = this;
    SetActive(weakConnectionObject, false);
    // Keeps the client it registered with, since Network() may return another one by the time of
    // removal.
    if ((listeningTo_ = Network())) listeningTo_->AddListener(this);
}

void MainMenuUI::OnRemoved() {
    // A newer instance may have taken over already, so only the current holder clears the pointer.
    if (instance_ == this) instance_ = nullptr;
    // The stored pointer is compared before it is used: a client that is no longer the current one
    // may be gone.
    if (listeningTo_ && listeningTo_ == Network()) listeningTo_->RemoveListener(this);
    listeningTo_ = nullptr;
}

void MainMenuUI::OnStartSearchClicked() {
    MenuAccount* a = account ? account : MenuAccount::Current();
    const MenuPlayer* p = a ? a->Player() : nullptr;
    // A missing profile counts as too few coins. 49 coins are refused, 50 go on.
    if (!p || p->coins < MinimumCoins) {
        SetActive(nocoin, true);
        return;
    }
    if (isSearching) return;
    isSearching = true;
    isInMatchmaking = false;
    matchmakingPlayers.clear();
    SetActive(weakConnectionObject, false);
    ClientNetwork* net = Network();
    if (net && net->IsClientConnected()) {
        JoinMatchmaking();
    } else {
        std::string error;
        if (net && !net->StartClient(serverIp, serverPort, error))
            engine::Log::Error("Could not connect to " + serverIp + ": " + error);
        // At most one wait may run, or two routines could each send a join.
        if (!connectionWait_.Empty()) StopRoutine(connectionWait_);
        connectionWait_ = StartRoutine(WaitForConnectionThenJoin());
    }
    engine::Log::Info("Searching match...");
}

bool MainMenuUI::ConnectionWaitRunning() const {
    return Loop() && Loop()->Routines().IsRunning(connectionWait_);
}

// Reaching connectionTimeout does not end the wait: it shows weakConnectionObject and polling goes
// on. The routine ends when the local player exists or when the client is no longer active.
engine::Routine MainMenuUI::WaitForConnectionThenJoin() {
    double timer = 0;
    while (true) {
        ClientNetwork* net = Network();
        if (net && net->LocalPlayer()) {
            SetActive(weakConnectionObject, false);
            JoinMatchmaking();
            co_return;
        }
        timer += Time().deltaTime;
        if (timer >= connectionTimeout) {
            SetActive(weakConnectionObject, true);
            engine::Log::Warning("Connection is weak or server did not respond in time.");
        }
        if (!net || !net->IsClientActive()) {
            ShowAlert();
            co_return;
        }
        co_await engine::NextFrame();
    }
}

void MainMenuUI::JoinMatchmaking() {
    ClientNetwork* net = Network();
    protocol::HokmPlayer* player = net ? net->LocalPlayer() : nullptr;
    if (!player) {
        engine::Log::Error("Local player not found");
        ShowAlert();
        return;
    }
    MenuAccount* a = account ? account : MenuAccount::Current();
    const MenuPlayer* p = a ? a->Player() : nullptr;
    engine::PreferencesStore* prefs = store ? store : engine::PreferencesStore::Current();
    std::string token = prefs ? prefs->GetString(TokenKey, "") : "";
    // Stands in when there is no profile (empty name, character 1, id 0). The profile reference
    // may bind to it, so it has to live until Join is called.
    MenuPlayer empty;
    const MenuPlayer& profile = p ? *p : empty;
    net->Join(profile.username, profile.selected_character, profile.id, token);
}

int MainMenuUI::OwnSeat() const {
    ClientNetwork* net = Network();
    protocol::HokmPlayer* player = net ? net->LocalPlayer() : nullptr;
    int seat = player && player->IsInMatchmaking() ? player->PlayerIndex() : -1;
    return seat >= 0 && seat <= 3 ? seat : -1;
}

void MainMenuUI::LeaveMatchmaking() {
    // A repeated cancel stops here, so no second request reaches the server.
    if (!isSearching && !isInMatchmaking) return;
    isSearching = false;
    isInMatchmaking = false;
    matchmakingPlayers.clear();
    SetActive(weakConnectionObject, false);
    // A cancelled search must not join once the connection comes up; the
    // connection attempt itself goes on, and a later search uses it.
    if (!connectionWait_.Empty()) StopRoutine(connectionWait_);
    connectionWait_ = {};
    ClientNetwork* net = Network();
    protocol::HokmPlayer* player = net ? net->LocalPlayer() : nullptr;
    if (!player) return;
    player->RequestCancelMatchmaking();
    engine::Log::Info("Canceled matchmaking");
}

// Pairs the two lists by position, up to the shorter one. Empty names are skipped but still count
// as places: "A", "", "B" gives two entries with seats 0 and 2. If no name is left,
// isInMatchmaking becomes false.
void MainMenuUI::UpdateMatchmakingPlayers(const std::vector<std::string>* usernames,
                                          const std::vector<int>* selectedCharacters) {
    matchmakingPlayers.clear();
    if (!usernames || !selectedCharacters) {
        isInMatchmaking = false;
        return;
    }
    size_t n = std::min(usernames->size(), selectedCharacters->size());
    for (size_t i = 0; i < n; ++i) {
        if ((*usernames)[i].empty()) continue;
        matchmakingPlayers.push_back({(*usernames)[i], (*selectedCharacters)[i], static_cast<int>(i)});
    }
    isInMatchmaking = !matchmakingPlayers.empty();
}

void MainMenuUI::ClearMatchmakingPlayers() {
    matchmakingPlayers.clear();
    isInMatchmaking = false;
}

void MainMenuUI::On(const protocol::TargetMatchmakingStatus& call) {
    // A private table's start seats its players in a room too; only a search shows the waiting panel.
    if (!isSearching) return;
    std::vector<std::string> names(call.usernames.begin(), call.usernames.end());
    std::vector<int> ids(call.selectedCharacters.begin(), call.selectedCharacters.end());
    UpdateMatchmakingPlayers(&names, &ids);
}

void MainMenuUI::RemapReferences(const engine::ObjectMap& map) {
    weakConnectionObject = map.Map(weakConnectionObject);
    nocoin = map.Map(nocoin);
}

}  // namespace menus
