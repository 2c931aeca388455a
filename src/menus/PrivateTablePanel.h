#pragma once
// The play page's "بازی با دوستان" panel: create a private table (its code
// is shown with a copy button) or join one by its code; then the four seats
// as the server reports them, in seat order around a table (0 at the bottom,
// 2 its partner at the top). The host may tap two seats to swap them and
// taps "شروع"; empty seats then get test bots when the server allows it. A
// refusal shows its reason; a table closed by its host goes back to the
// choice page. The match-found call is the network client's (it loads the
// match scene), as for a public match.
//
// Lives with the menu scene; main loop only. Registers itself with the
// ClientNetwork for the table calls; connects to the game server on demand.
#include <array>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/RoutineScheduler.h"
#include "protocol/HokmPlayerListener.h"

namespace engine {
class SceneObject;
}  // namespace engine
namespace engine::ui {
class Button;
class Image;
class InputField;
class Text;
}  // namespace engine::ui

namespace protocol {
class HokmPlayer;
}

namespace menus {

class ClientNetwork;
class MenuAccount;

class PrivateTablePanel : public engine::Component, public protocol::HokmPlayerListener {
public:
    static constexpr int MinimumCoins = 50;

    // Scene references.
    engine::SceneObject* panel = nullptr;       // the modal layer, hidden until Open
    engine::SceneObject* choicePage = nullptr;  // create / code input / join
    engine::SceneObject* tablePage = nullptr;   // code, seats, start
    engine::ui::InputField* codeInput = nullptr;
    engine::ui::Text* codeText = nullptr;
    engine::ui::Text* statusText = nullptr;
    engine::ui::Text* hintText = nullptr;
    engine::ui::Text* countText = nullptr;  // how many sit at the table
    std::array<engine::ui::Text*, 4> seatNames{};
    // A longer name shows cut, ending in an ellipsis, so the seat keeps it
    // and the host's mark inside its box; 0 shows it whole.
    size_t nameMaxChars = 0;
    std::array<engine::ui::Image*, 4> seatFrames{};
    engine::SceneObject* hostControls = nullptr;  // start and the swap hint
    engine::SceneObject* copyButton = nullptr;
    engine::SceneObject* nocoin = nullptr;
    // Connection and profile; the process's ones when null.
    std::string serverIp;
    int serverPort = 7777;
    ClientNetwork* network = nullptr;
    MenuAccount* account = nullptr;

    // The controls' operations.
    void Open();
    void Close();
    void CreateTable();
    void JoinTable();
    void CopyCode();
    void SeatPressed(int seat);
    void StartTable();
    void LeaveTable();

    // What the panel shows.
    const std::string& Code() const { return code_; }
    bool AtTable() const { return atTable_; }
    bool IsHost() const { return atTable_ && hostSeat_ == ownSeat_; }
    int PickedSeat() const { return pickedSeat_; }
    // The Persian text of a refusal reason (PrivateTableRefusal).
    static std::string RefusalText(int reason, float retryAfterSeconds);

    PrivateTablePanel() = default;
    std::unique_ptr<engine::Component> Clone() const override;
    void OnCreated() override;
    void OnRemoved() override;
    void RemapReferences(const engine::ObjectMap& map) override;

    // protocol::HokmPlayerListener
    using protocol::HokmPlayerListener::On;
    void OnSyncFieldsChanged(protocol::HokmPlayer& player) override;
    void On(const protocol::TargetPrivateTableCreated& call) override;
    void On(const protocol::TargetPrivateTableRefused& call) override;
    void On(const protocol::TargetPrivateTableSeats& call) override;

private:
    ClientNetwork* Network() const;
    bool HasCoins();
    // Connects when needed, then runs the request with the local player.
    void WithPlayer(std::function<void(protocol::HokmPlayer&)> request);
    engine::Routine WaitForPlayer(std::function<void(protocol::HokmPlayer&)> request);
    void ShowChoice(const std::string& status);
    void ShowTable();
    void SetStatus(const std::string& text);

    engine::RoutineHandle connectionWait_;
    ClientNetwork* listeningTo_ = nullptr;
    bool atTable_ = false;
    std::string code_;
    int hostSeat_ = 0;
    int ownSeat_ = 0;
    int pickedSeat_ = -1;
    bool botsFill_ = true;
    std::array<std::string, 4> names_;
};

}  // namespace menus
