#include "menus/ClientNetwork.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/PlatformBridge.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "net/NetworkManager.h"
#include "net/Transport.h"
#include "protocol/HokmPlayer.h"

namespace menus {

// The network manager of the app's connection: every new local player object
// gets the listeners of its ClientNetwork, and an ended connection is a lost
// server unless the ClientNetwork closed it on purpose.
class ClientNetwork::Manager : public net::NetworkManager {
public:
    Manager(ClientNetwork& owner, net::Transport& transport) : net::NetworkManager(transport), owner_(owner) {}
    // Cleared before the ClientNetwork's own shutdown closes the connection.
    bool alertOnDisconnect = true;

protected:
    std::unique_ptr<net::NetworkObject> CreateLocalPlayerObject() override {
        auto player = std::make_unique<protocol::HokmPlayer>();
        owner_.AttachListeners(*player);
        return player;
    }
    void OnClientDisconnect() override {
        net::NetworkManager::OnClientDisconnect();
        engine::Log::Warning("Disconnected from server.");
        if (alertOnDisconnect) owner_.OnServerLost();
    }

private:
    ClientNetwork& owner_;
};

ClientNetwork::ClientNetwork() = default;
ClientNetwork::~ClientNetwork() {
    if (instance_ == this) instance_ = nullptr;
}

void ClientNetwork::OnCreated() {
    if (instance_ && instance_ != this) {
        Object()->Destroy();
        return;
    }
    engine::MainLoop* loop = Loop();
    if (!loop) return;
    instance_ = this;
    transport_ = std::make_unique<net::Transport>();
    transport_->Attach(*loop);
    manager_ = std::make_unique<Manager>(*this, *transport_);
}

void ClientNetwork::OnRemoved() {
    if (instance_ != this) return;
    instance_ = nullptr;
    // The manager goes first: its connection belongs to the transport.
    if (manager_) {
        manager_->alertOnDisconnect = false;
        manager_->StopClient();
    }
    manager_.reset();
    if (transport_) transport_->Detach();
    transport_.reset();
}

bool ClientNetwork::StartClient(const std::string& address, int port, std::string& error) {
    if (!manager_) {
        error = "the network client is not running";
        return false;
    }
    if (manager_->IsClientActive()) return true;
    entryAddress_ = address;
    entryPort_ = port;
    return manager_->StartClient(address, port, error);
}

void ClientNetwork::StopClient() {
    if (manager_) manager_->StopClient();
}

bool ClientNetwork::IsClientActive() const { return manager_ && manager_->IsClientActive(); }
bool ClientNetwork::IsClientConnected() const { return manager_ && manager_->IsClientConnected(); }

protocol::HokmPlayer* ClientNetwork::LocalPlayer() const {
    return manager_ ? dynamic_cast<protocol::HokmPlayer*>(manager_->LocalPlayer()) : nullptr;
}

void ClientNetwork::AttachListeners(protocol::HokmPlayer& player) {
    player.AddListener(this);
    for (protocol::HokmPlayerListener* l : listeners_) player.AddListener(l);
}

// Null and repeated listeners are ignored. One added while a player object exists joins it at
// once; otherwise it waits in the list for the next object.
void ClientNetwork::AddListener(protocol::HokmPlayerListener* listener) {
    if (!listener || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listeners_.push_back(listener);
    if (protocol::HokmPlayer* player = LocalPlayer()) player->AddListener(listener);
}

// The listener leaves both the list and the current player object, since either could still call
// it after its destruction.
void ClientNetwork::RemoveListener(protocol::HokmPlayerListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    if (protocol::HokmPlayer* player = LocalPlayer()) player->RemoveListener(listener);
}

void ClientNetwork::On(const protocol::TargetMatchFinished&) { closeAfterMatch_ = true; }

bool ClientNetwork::Join(const std::string& username, int selectedCharacter, int userId, const std::string& token) {
    protocol::HokmPlayer* player = LocalPlayer();
    if (!player) return false;
    joined_ = JoinValues{username, selectedCharacter, userId, token};
    searchedAgain_ = false;
    return player->RequestJoinMatchmaking(username, selectedCharacter, userId, token);
}

void ClientNetwork::On(const protocol::TargetSeatElsewhere& call) {
    move_ = std::make_unique<Move>(Move{call.address, call.port, call.ticket});
}

void ClientNetwork::OnLocalPlayerReady(protocol::HokmPlayer& player) {
    moving_ = false;
    if (searchOnReady_) {
        searchOnReady_ = false;
        player.RequestJoinMatchmaking(joined_.username, joined_.selectedCharacter, joined_.userId, joined_.token);
        return;
    }
    if (ticketToPresent_.empty()) return;
    player.RequestPresentSeatTicket(ticketToPresent_, joined_.username, joined_.selectedCharacter, joined_.userId,
                                    joined_.token);
    ticketToPresent_.clear();
}

bool ClientNetwork::SearchAgainAfterFailedMove() {
    if (!moving_ || searchedAgain_ || !manager_ || entryAddress_.empty()) return false;
    moving_ = false;
    searchedAgain_ = true;
    ticketToPresent_.clear();
    std::string error;
    engine::Log::Warning("[ClientNetwork] the seat's process cannot be reached; searching again at " + entryAddress_);
    if (!manager_->StartClient(entryAddress_, entryPort_, error)) return false;
    searchOnReady_ = true;
    return true;
}

void ClientNetwork::On(const protocol::TargetSeatTicketRefused&) {
    engine::Log::Warning("[ClientNetwork] seat ticket refused; searching again");
    if (protocol::HokmPlayer* player = LocalPlayer())
        player->RequestJoinMatchmaking(joined_.username, joined_.selectedCharacter, joined_.userId, joined_.token);
}

void ClientNetwork::MoveIfAsked() {
    if (!move_ || !manager_) return;
    if (manager_->IsClientActive()) {
        // First frame: close quietly; the closed connection is handed back on a later poll.
        if (!closingOnPurpose_) {
            closingOnPurpose_ = true;
            manager_->StopClient();
        }
        return;
    }
    Move move = *move_;
    move_.reset();
    closingOnPurpose_ = false;
    ticketToPresent_ = move.ticket;
    moving_ = true;
    std::string error;
    engine::Log::Info("[ClientNetwork] seat held by " + move.address + ":" + std::to_string(move.port) +
                      "; connecting there");
    if (!manager_->StartClient(move.address, move.port, error)) {
        engine::Log::Error("[ClientNetwork] cannot connect to " + move.address + ": " + error);
        ShowConnectionAlert();
    }
}

void ClientNetwork::OnFrame() {
    MoveIfAsked();
    // Not inside the call itself: the connection is still reading that frame.
    if (!closeAfterMatch_) return;
    closeAfterMatch_ = false;
    if (!manager_ || !manager_->IsClientActive()) return;
    engine::Log::Info("[ClientNetwork] match over: closing its connection; the next search connects anew");
    closingOnPurpose_ = true;
    manager_->StopClient();
}

void ClientNetwork::OnServerLost() {
    if (closingOnPurpose_) {
        closingOnPurpose_ = false;
        return;
    }
    if (SearchAgainAfterFailedMove()) return;
    ShowConnectionAlert();
}

void ClientNetwork::ShowConnectionAlert() {
    if (alertShown_) return;
    alertShown_ = true;
    ShowLostServerAlert();
}

void ClientNetwork::ShowLostServerAlert() {
    engine::PlatformBridge& bridge = engine::PlatformBridge::Current();
    bridge.ShowAlert(AlertTitle, AlertMessage, AlertButton, [&bridge] { bridge.Relaunch(); });
}

void ClientNetwork::On(const protocol::TargetMatchFound&) {
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (!scenes || !scenes->LoadScene(MatchSceneName)) engine::Log::Error("[ClientNetwork] no scene Gameplay to load");
}

}  // namespace menus
