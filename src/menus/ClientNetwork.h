#pragma once
// The client side of the game's network manager: one connection to the game
// server and the local player object the server made for it, kept for the
// whole run of the app (put it on a persistent object). A second one in the
// same process destroys its own object, so the first stays the Instance.
// It stands on the networking layer and the match protocol alone: the app
// links no server code.
//
// On the match-found call it loads the match scene "Gameplay" (the player
// object has already stored the match in GameplayLoadData). When the server
// connection ends it shows the connection alert once (restart only).
//
// When the server answers a search with TargetSeatElsewhere (the room, or the
// running seat, is held by another server process), the connection is closed
// quietly on the next frame, the named process is connected to, and the
// ticket is presented there with the values of the last join; a refused
// ticket searches again from there. When the named process cannot be reached
// (it died meanwhile), the search starts again once at the server first
// connected to, without an alert.
//
// A player object takes part in one match: once its match has finished, the
// connection is closed on the next frame, quietly (no alert), so that the
// next search connects anew and gets a new player object.
//
// Main loop only: its network traffic is polled in the loop's Poll phase.
// Listeners added here hear every player object of the run; they must be
// removed before they are destroyed.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "protocol/HokmPlayerListener.h"

namespace net {
class Transport;
}
namespace protocol {
class HokmPlayer;
}

namespace menus {

class ClientNetwork : public engine::Component, public protocol::HokmPlayerListener {
public:
    static constexpr const char* MatchSceneName = "Gameplay";
    // The connection alert; its button relaunches the app.
    static constexpr const char* AlertTitle = "خطای اتصال";
    static constexpr const char* AlertMessage =
        "اتصال به سرور قطع شده یا اینترنت ضعیف است. لطفاً اینترنت خود را بررسی کنید.";
    static constexpr const char* AlertButton = "شروع دوباره";

    ClientNetwork();
    ~ClientNetwork() override;

    static ClientNetwork* Instance() { return instance_; }

    // Starts connecting to the game server unless a connection is active.
    // False with a reason when the attempt cannot even start.
    bool StartClient(const std::string& address, int port, std::string& error);
    void StopClient();
    bool IsClientActive() const;
    bool IsClientConnected() const;
    // The local player object once the server sent it, else nullptr.
    protocol::HokmPlayer* LocalPlayer() const;

    // Sends the join command from the local player and keeps its values for
    // a seat ticket presented after a move. False without a local player.
    bool Join(const std::string& username, int selectedCharacter, int userId, const std::string& token);

    void AddListener(protocol::HokmPlayerListener* listener);
    void RemoveListener(protocol::HokmPlayerListener* listener);

    // The connection alert (restart only), shown at most once per run.
    void ShowConnectionAlert();
    // The alert itself, through the platform bridge: every call shows one.
    static void ShowLostServerAlert();
    bool AlertShown() const { return alertShown_; }

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ClientNetwork>(); }
    void OnCreated() override;
    void OnRemoved() override;
    void OnFrame() override;

    // protocol::HokmPlayerListener
    using protocol::HokmPlayerListener::On;
    void OnLocalPlayerReady(protocol::HokmPlayer& player) override;
    void On(const protocol::TargetMatchFound& call) override;
    void On(const protocol::TargetMatchFinished& call) override;
    void On(const protocol::TargetSeatElsewhere& call) override;
    void On(const protocol::TargetSeatTicketRefused& call) override;

private:
    class Manager;
    friend class Manager;
    void AttachListeners(protocol::HokmPlayer& player);
    // The connection ended: the alert, unless this side closed it on purpose.
    void OnServerLost();
    void MoveIfAsked();

    static inline ClientNetwork* instance_ = nullptr;
    std::unique_ptr<net::Transport> transport_;
    std::unique_ptr<Manager> manager_;
    std::vector<protocol::HokmPlayerListener*> listeners_;
    bool alertShown_ = false;
    bool closeAfterMatch_ = false;  // the finished match's connection goes on the next frame
    bool closingOnPurpose_ = false;  // that close is not a lost server
    struct JoinValues {
        std::string username;
        int selectedCharacter = 0;
        int userId = 0;
        std::string token;
    } joined_;
    struct Move {
        std::string address;
        int port = 0;
        std::string ticket;
    };
    std::unique_ptr<Move> move_;       // to make on the next frames
    std::string ticketToPresent_;      // once the moved connection has its player
    bool moving_ = false;              // connecting to the seat's process, not yet there
    bool searchOnReady_ = false;       // back at the first server: join again once connected
    bool searchedAgain_ = false;       // once per search
    std::string entryAddress_;         // the server first connected to
    int entryPort_ = 0;
    bool SearchAgainAfterFailedMove();
};

}  // namespace menus
