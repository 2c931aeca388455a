#pragma once
// The networking layer's manager: in a server it listens, keeps one peer per
// connection with its player object and routes commands to the sender's own
// object; in a client it connects to one server and mirrors the player object
// the server made for it. Derived managers add what a game needs through the
// On* hooks. Frames of all connections are read and written by the shared
// Transport; the manager only handles them.
#include <asio.hpp>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/Connection.h"
#include "net/NetworkObject.h"
#include "net/Transport.h"

namespace net {

class NetworkManager : public ConnectionOwner {
public:
    explicit NetworkManager(Transport& transport);
    ~NetworkManager() override;
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    Transport& GetTransport() { return transport_; }

    // Server. Port 0 picks a free port; ListenPort tells which.
    bool StartServer(const std::string& address, int port, std::string& error);
    // A running server also accepts on a port of its own (a process that
    // shares its main port with others is reached directly there); port 0
    // picks a free one, returned in `chosen`.
    bool AddListenPort(const std::string& address, int port, int& chosen, std::string& error);
    // Stops listening and closes every client connection (their disconnect
    // hooks run in the next Poll phase).
    void StopServer();
    bool IsServerActive() const { return serverActive_; }
    int ListenPort() const { return listenPort_; }
    size_t ConnectionCount() const { return peers_.size(); }
    // Whether some client connection comes from this address.
    bool HasPeerFrom(const std::string& address) const { return perAddress_.count(address) > 0; }

    // Limits of the server side (set before StartServer).
    // Connections accepted at once; StartServer lowers it to what fits under
    // the descriptor limit (ConnectionCap tells the cap in force).
    size_t maxConnections = 20000;
    // Connections from one client address at once; 0 = no cap.
    size_t maxConnectionsPerAddress = 0;
    // A connection that has not asked for its player object this long after
    // it opened is closed; 0 = never.
    double idleSeconds = 0;
    // A frame whose first byte has arrived must be complete this long after;
    // 0 = no deadline.
    double frameSeconds = 0;
    // Listen with SO_REUSEPORT, so several processes share one port.
    bool reusePort = false;
    // Real seconds to wait before accepting again after an accept error
    // (descriptors exhausted, ...), instead of retrying at once.
    double acceptRetrySeconds = 0.1;
    size_t ConnectionCap() const { return std::min(maxConnections, fitConnections_); }
    // Closes the connections past their idle time or frame deadline (call it a
    // few times a second); returns how many it closed.
    size_t CloseExpiredConnections();
    // Connections refused so far (cap, per-address cap).
    uint64_t refusedConnections = 0;

    // Client. The attempt runs in the background; OnClientConnect or
    // OnClientDisconnect tells how it went.
    bool StartClient(const std::string& host, int port, std::string& error);
    // Client: the local address to connect from; empty = the system's choice.
    // (Load tests spread many clients over several loopback addresses.)
    std::string clientSourceAddress;
    void StopClient();
    bool IsClientActive() const { return server_ != nullptr; }
    bool IsClientConnected() const { return server_ && server_->IsConnected(); }
    Connection* ServerConnection() const { return server_.get(); }
    NetworkObject* LocalPlayer() const { return localPlayer_.get(); }

    // ConnectionOwner
    const char* OnFrame(Connection& connection, const uint8_t* data, size_t size) override;
    void OnConnectionClosed(Connection& connection) override;
    void OnConnected(Connection& connection) override;
    void BeforeFlush(Connection& connection) override;

protected:
    virtual void OnServerConnect(Connection& connection) { (void)connection; }
    // The client asked for its player object; derived managers create it with
    // AddPlayerForConnection.
    virtual void OnServerAddPlayer(Connection& connection) { (void)connection; }
    // A client connection ended; the base destroys its player object.
    virtual void OnServerDisconnect(Connection& connection);
    // Gives the connection its player object and sends it to the client.
    void AddPlayerForConnection(Connection& connection, std::unique_ptr<NetworkObject> player);

    // Client: connected; the base asks the server for the player object.
    virtual void OnClientConnect();
    // Client: the server connection ended or never came up; the base drops
    // the local player object.
    virtual void OnClientDisconnect();
    // Client: makes the mirror of the player object the server announced.
    virtual std::unique_ptr<NetworkObject> CreateLocalPlayerObject() { return nullptr; }

private:
    struct Peer {
        std::shared_ptr<Connection> connection;
        std::unique_ptr<NetworkObject> player;
    };
    struct Listener {
        std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
        std::unique_ptr<asio::steady_timer> retry;
    };
    bool Listen(const std::string& address, int port, bool shared, std::unique_ptr<Listener>& out,
                std::string& error);
    void Accept(Listener& listener);
    void OnAccepted(asio::ip::tcp::socket socket);
    void RetryAcceptLater(Listener& listener, const std::error_code& error);
    bool Refuse(Connection& connection);
    const char* OnServerFrame(Connection& connection, MessageKind kind, ByteReader& in);
    const char* OnClientFrame(Connection& connection, MessageKind kind, ByteReader& in);

    Transport& transport_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // guards late Asio handlers
    std::vector<std::unique_ptr<Listener>> listeners_;  // the main port first
    bool serverActive_ = false;
    int listenPort_ = 0;
    std::unordered_map<uint32_t, Peer> peers_;
    std::unordered_map<std::string, size_t> perAddress_;
    size_t fitConnections_ = 0;  // what fits under the descriptor limit
    RepeatedLog acceptLog_;
    uint32_t lastObjectId_ = 0;

    std::shared_ptr<Connection> server_;
    std::unique_ptr<NetworkObject> localPlayer_;
};

}  // namespace net
