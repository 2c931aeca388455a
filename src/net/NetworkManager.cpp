/*
 * Runs both ends of a networked game: a server that accepts, caps and sweeps client connections
 * and gives them player objects, and a client with one connection and its local player. Accepted
 * sockets become entries of peers_, keyed by connection id, with a count per address in
 * perAddress_. Closing a connection does not remove it at once; its entry, or server_ on the
 * client, goes when OnConnectionClosed runs in a later Poll phase. OnFrame tells the two roles
 * apart by comparing the connection with server_, and the handler it picks returns null or the
 * reason to close.
 */
#include "net/NetworkManager.h"

#include <cstdio>

#include "engine/Log.h"
#include "net/DescriptorLimit.h"

namespace net {

namespace {
// %g drops trailing zeros, so 30.0 is logged as "30" and 2.5 as "2.5".
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}
}  // namespace

NetworkManager::NetworkManager(Transport& transport) : transport_(transport) {}

// Resetting life_ first expires the weak pointers held by pending accept and retry handlers, which
// then return without touching this object.
NetworkManager::~NetworkManager() {
    life_.reset();
    for (auto& l : listeners_) {
        std::error_code ec;
        l->acceptor->close(ec);
    }
    // Connections are shared and may outlive the manager, so both raw pointers are cleared before
    // Close; otherwise the close would be reported to a destroyed owner. The player objects
    // themselves are destroyed by peers_.clear().
    for (auto& [id, peer] : peers_) {
        peer.connection->owner = nullptr;
        peer.connection->player = nullptr;
        peer.connection->Close("");
    }
    peers_.clear();
    if (server_) {
        server_->owner = nullptr;
        server_->Close("");
    }
}

// Opens a listening socket without accepting on it yet. Each step runs only while ec is clear, so
// the message names the first failure, and out is set only on success. Port 0 is allowed: the
// system picks a free port, which callers read back from local_endpoint().
bool NetworkManager::Listen(const std::string& address, int port, bool shared, std::unique_ptr<Listener>& out,
                            std::string& error) {
    if (port < 0 || port > 65535) {
        error = "port out of range: " + std::to_string(port);
        return false;
    }
    std::error_code ec;
    asio::ip::address ip = asio::ip::make_address(address, ec);
    if (ec) {
        error = "not an IP address: " + address;
        return false;
    }
    asio::ip::tcp::endpoint endpoint(ip, static_cast<uint16_t>(port));
    auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(transport_.Context());
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) SetCloseOnExec(acceptor->native_handle());
    if (!ec) acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    // SO_REUSEPORT lets several sockets listen on the same address and port, provided that each
    // sets it. Asio has no ready-made type for this option, hence the generic wrapper.
    if (!ec && shared) acceptor->set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    out = std::make_unique<Listener>();
    out->acceptor = std::move(acceptor);
    out->retry = std::make_unique<asio::steady_timer>(transport_.Context());
    return true;
}

bool NetworkManager::StartServer(const std::string& address, int port, std::string& error) {
    if (serverActive_) {
        error = "server already running";
        return false;
    }
    std::unique_ptr<Listener> listener;
    if (!Listen(address, port, reusePort, listener, error)) return false;
    listenPort_ = listener->acceptor->local_endpoint().port();
    // StopServer closes the listeners but leaves them in the list. They are dropped here, after
    // the new one has opened, so a failed start changes nothing.
    listeners_.clear();
    listeners_.push_back(std::move(listener));
    // With a descriptor limit of 1024, an eighth (128) is held back and 896 connections fit. This
    // must be set before the cap is compared with maxConnections below.
    fitConnections_ = ConnectionsThatFit(DescriptorLimit());
    size_t cap = ConnectionCap();
    if (cap < maxConnections) {
        engine::Log::Warning("[Net] Connection cap lowered from " + std::to_string(maxConnections) + " to " +
                             std::to_string(cap) + " to stay under the descriptor limit of " +
                             std::to_string(DescriptorLimit()));
    }
    // Set before Accept, because the accept handler gives up while this flag is false.
    serverActive_ = true;
    Accept(*listeners_.front());
    return true;
}

// Adds a further port to a running server; its clients share the same peers and limits. The port
// is never opened with SO_REUSEPORT, and chosen is written only on success, with the real port
// when 0 was asked for.
bool NetworkManager::AddListenPort(const std::string& address, int port, int& chosen, std::string& error) {
    if (!serverActive_) {
        error = "server not running";
        return false;
    }
    std::unique_ptr<Listener> listener;
    if (!Listen(address, port, false, listener, error)) return false;
    chosen = listener->acceptor->local_endpoint().port();
    listeners_.push_back(std::move(listener));
    Accept(*listeners_.back());
    return true;
}

void NetworkManager::StopServer() {
    if (!serverActive_) return;
    // Cleared first, so that accept and retry handlers still to run do not start another accept.
    serverActive_ = false;
    for (auto& l : listeners_) {
        std::error_code ec;
        l->acceptor->close(ec);
        l->retry->cancel();
    }
    // Close does not erase from peers_, so the loop stays valid; the entries go as each
    // OnConnectionClosed arrives.
    for (auto& [id, peer] : peers_) peer.connection->Close("");
}

// Keeps one accept pending per listener: the handler starts the next one itself, or leaves that to
// the retry timer after an error.
void NetworkManager::Accept(Listener& listener) {
    std::weak_ptr<int> life = life_;
    Listener* l = &listener;  // owned by listeners_ for as long as the manager lives
    listener.acceptor->async_accept([this, life, l](const std::error_code& ec, asio::ip::tcp::socket socket) {
        // life is tested first because serverActive_ cannot be read once the manager is gone.
        // Closing the acceptor ends the pending accept with operation_aborted, which is no error
        // to retry.
        if (life.expired() || !serverActive_ || ec == asio::error::operation_aborted) return;
        if (ec) {
            RetryAcceptLater(*l, ec);
            return;
        }
        OnAccepted(std::move(socket));
        Accept(*l);
    });
}

void NetworkManager::RetryAcceptLater(Listener& listener, const std::error_code& error) {
    // Out of descriptors the pending connection stays queued and the next
    // accept fails at once: retrying at once would spin and starve the loop.
    acceptLog_.Write(engine::LogLevel::Warning, "[Net] Accepting a connection failed: " + error.message() +
                                                    "; accepting again shortly", transport_.Now());
    std::weak_ptr<int> life = life_;
    Listener* l = &listener;
    listener.retry->expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(acceptRetrySeconds)));
    // Cancelling the timer also runs this handler, with ec set, so a stopped server does not
    // resume accepting.
    listener.retry->async_wait([this, life, l](const std::error_code& ec) {
        if (life.expired() || !serverActive_ || ec) return;
        Accept(*l);
    });
}

void NetworkManager::OnAccepted(asio::ip::tcp::socket socket) {
    auto connection = std::make_shared<Connection>(transport_, std::move(socket), transport_.NextConnectionId());
    connection->Start();
    // The owner is still null here, so the close of a refused connection is not reported to the
    // manager, and it never enters peers_ or perAddress_.
    if (Refuse(*connection)) {
        ++refusedConnections;
        connection->Close("");
        return;
    }
    connection->owner = this;
    // Paired with the decrement in OnConnectionClosed; an entry in peers_ and its address count
    // are always added together.
    ++perAddress_[connection->PeerAddress()];
    peers_[connection->Id()] = Peer{connection, nullptr};
    OnServerConnect(*connection);
}

// Runs before the newcomer is counted: with 4 allowed per address, the fourth sees a count of 3
// and gets in, the fifth sees 4 and is refused. A per-address limit of 0 means no such limit.
// Closed connections still count until their OnConnectionClosed has run.
bool NetworkManager::Refuse(Connection& connection) {
    if (peers_.size() >= ConnectionCap()) {
        acceptLog_.Write(engine::LogLevel::Warning,
                         "[Net] Refusing newcomers: connection limit of " + std::to_string(ConnectionCap()) + " reached",
                         transport_.Now());
        return true;
    }
    if (maxConnectionsPerAddress == 0) return false;
    auto it = perAddress_.find(connection.PeerAddress());
    if (it == perAddress_.end() || it->second < maxConnectionsPerAddress) return false;
    acceptLog_.Write(engine::LogLevel::Warning,
                     "[Net] A client address holds " + std::to_string(maxConnectionsPerAddress) +
                         " connections, the most allowed; refusing more from it",
                     transport_.Now());
    return true;
}

// Applies two time limits, each switched off by 0, and returns how many connections it closed.
// Having a player exempts a connection from the idle limit but not from the unfinished-frame
// limit.
size_t NetworkManager::CloseExpiredConnections() {
    double now = transport_.Now();
    size_t idle = 0, unfinished = 0;
    for (auto& [id, peer] : peers_) {
        Connection& c = *peer.connection;
        // Connections closed earlier stay in peers_ until the Poll phase; skipping them keeps them
        // from being counted again.
        if (!c.IsOpen()) continue;
        // Measured from the opening, not from the last traffic: opened at 100 with a limit of 30,
        // a connection without a player is closed from 130 on, however much it sends.
        if (idleSeconds > 0 && !c.player && now - c.openedAt >= idleSeconds) {
            c.Close("");
            ++idle;
        } else if (frameSeconds > 0 && c.partialFrameSince >= 0 && now - c.partialFrameSince >= frameSeconds) {
            c.Close("");
            ++unfinished;
        }
    }
    // One line per sweep, however many went.
    if (idle) {
        engine::Log::Info("[Net] Closed " + std::to_string(idle) + " connections that asked for no player within " +
                          Seconds(idleSeconds) + " s");
    }
    if (unfinished) {
        engine::Log::Warning("[Net] Closed " + std::to_string(unfinished) +
                             " connections that left a frame unfinished for " + Seconds(frameSeconds) + " s");
    }
    return idle + unfinished;
}

// Takes ownership of the player and announces it to the client. If the connection is no longer in
// peers_, the player is simply destroyed.
void NetworkManager::AddPlayerForConnection(Connection& connection, std::unique_ptr<NetworkObject> player) {
    auto it = peers_.find(connection.Id());
    if (it == peers_.end() || !player) return;
    player->manager_ = this;
    player->connection_ = &connection;
    player->objectId_ = ++lastObjectId_;
    player->isServer_ = true;
    connection.player = player.get();
    ByteWriter w = connection.BeginFrame(MessageKind::Spawn);
    w.U32(player->objectId_);
    connection.EndFrame();
    // The first state is queued behind the spawn frame. This order matters: the client answers a
    // sync for an object it has not been told of by closing the connection.
    player->syncDirty_ = true;
    player->WriteSyncFrame();
    it->second.player = std::move(player);
}

// The erase destroys the player and drops the manager's share of the connection, so connection
// must not be used afterwards unless the caller holds its own share.
void NetworkManager::OnServerDisconnect(Connection& connection) {
    connection.player = nullptr;
    peers_.erase(connection.Id());
}

// Returns true once the attempt has begun; the outcome comes later through OnConnected or
// OnConnectionClosed. The name lookup is synchronous and holds up the caller, and only the first
// address found is tried.
bool NetworkManager::StartClient(const std::string& host, int port, std::string& error) {
    if (server_) {
        error = "client already running";
        return false;
    }
    if (port <= 0 || port > 65535) {
        error = "port out of range: " + std::to_string(port);
        return false;
    }
    std::error_code ec;
    asio::ip::tcp::resolver resolver(transport_.Context());
    auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec || results.empty()) {
        error = "cannot resolve " + host + ": " + (ec ? ec.message() : "no address");
        return false;
    }
    server_ = std::make_shared<Connection>(transport_, asio::ip::tcp::socket(transport_.Context()),
                                           transport_.NextConnectionId());
    server_->owner = this;
    asio::ip::address source;
    if (!clientSourceAddress.empty()) {
        source = asio::ip::make_address(clientSourceAddress, ec);
        if (ec) {
            // Without this reset a later StartClient would be refused as already running.
            server_.reset();
            error = "not an IP address: " + clientSourceAddress;
            return false;
        }
    }
    server_->Connect(*results.begin(), source);
    return true;
}

void NetworkManager::StopClient() {
    // server_ stays set until OnConnectionClosed runs, and StartClient refuses a new connection
    // until then.
    if (server_) server_->Close("");
}

void NetworkManager::OnClientConnect() {
    if (!server_) return;
    // The request carries no arguments; the server rejects it if anything follows the kind.
    server_->BeginFrame(MessageKind::AddPlayer);
    server_->EndFrame();
}

void NetworkManager::OnClientDisconnect() { localPlayer_.reset(); }

void NetworkManager::OnConnected(Connection& connection) {
    if (&connection == server_.get()) OnClientConnect();
}

void NetworkManager::OnConnectionClosed(Connection& connection) {
    if (server_ && &connection == server_.get()) {
        // Holds the connection alive to the end of this branch, since server_ may be its last
        // owner and the caller's reference must stay valid.
        auto keep = server_;
        if (localPlayer_) localPlayer_->connection_ = nullptr;
        server_.reset();
        OnClientDisconnect();
        return;
    }
    if (!peers_.count(connection.Id())) return;
    auto count = perAddress_.find(connection.PeerAddress());
    // Erasing at zero keeps the map down to addresses that have a connection now.
    if (count != perAddress_.end() && --count->second == 0) perAddress_.erase(count);
    OnServerDisconnect(connection);
}

// Runs just before queued bytes are sent, so the player's changes from the whole frame can travel
// in one sync frame.
void NetworkManager::BeforeFlush(Connection& connection) {
    if (connection.player) connection.player->WriteSyncFrame();
}

const char* NetworkManager::OnFrame(Connection& connection, const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    // An empty payload yields kind 0 and a failed reader; the handlers refuse it through their
    // Ok() or Complete() checks or as an unknown kind.
    auto kind = static_cast<MessageKind>(in.U8());
    if (&connection == server_.get()) return OnClientFrame(connection, kind, in);
    return OnServerFrame(connection, kind, in);
}

const char* NetworkManager::OnServerFrame(Connection& connection, MessageKind kind, ByteReader& in) {
    switch (kind) {
        case MessageKind::AddPlayer:
            if (!in.Complete()) return "malformed add-player request";
            OnServerAddPlayer(connection);
            return nullptr;
        case MessageKind::Command: {
            uint32_t objectId = in.U32();
            uint16_t callId = in.U16();
            // One check covers both reads: with 5 bytes after the kind, U32 takes 4 and U16 fails
            // on the single byte left.
            if (!in.Ok()) return "truncated command";
            // Commands are accepted only on the sender's own player object.
            if (!connection.player || connection.player->ObjectId() != objectId) {
                return "command on an object this connection does not own";
            }
            if (!connection.player->HandleCommand(callId, in)) return "unknown command or malformed arguments";
            if (!in.Complete()) return "malformed command arguments";
            return nullptr;
        }
        default:
            return "message kind not accepted from a client";
    }
}

const char* NetworkManager::OnClientFrame(Connection& connection, MessageKind kind, ByteReader& in) {
    switch (kind) {
        case MessageKind::Spawn: {
            uint32_t objectId = in.U32();
            if (!in.Complete()) return "malformed spawn";
            if (localPlayer_) return "second player object announced";
            localPlayer_ = CreateLocalPlayerObject();
            // Having no object to create is not a protocol error, but a later sync or targeted
            // call then counts as one for an unknown object.
            if (!localPlayer_) return nullptr;
            localPlayer_->manager_ = this;
            localPlayer_->connection_ = &connection;
            localPlayer_->objectId_ = objectId;
            localPlayer_->isLocalPlayer_ = true;
            connection.player = localPlayer_.get();
            // Called last, so the hook already finds the id, manager and connection in place.
            localPlayer_->OnStartLocalPlayer();
            return nullptr;
        }
        case MessageKind::Sync: {
            uint32_t objectId = in.U32();
            if (!in.Ok()) return "truncated sync";
            if (!localPlayer_ || localPlayer_->ObjectId() != objectId) return "sync for an unknown object";
            if (!localPlayer_->ReadSyncFields(in) || !in.Complete()) return "malformed sync";
            return nullptr;
        }
        case MessageKind::TargetCall: {
            uint32_t objectId = in.U32();
            uint16_t callId = in.U16();
            if (!in.Ok()) return "truncated targeted call";
            if (!localPlayer_ || localPlayer_->ObjectId() != objectId) return "targeted call for an unknown object";
            if (!localPlayer_->HandleTargetCall(callId, in)) return "unknown targeted call or malformed arguments";
            if (!in.Complete()) return "malformed targeted call arguments";
            return nullptr;
        }
        case MessageKind::Stamp: {
            int64_t stamp = in.I64();
            if (!in.Complete()) return "malformed stamp";
            // Only the latest stamp is kept, and it needs no player object.
            connection.lastStampNanos = stamp;
            return nullptr;
        }
        default:
            return "message kind not accepted from a server";
    }
}

}  // namespace net
