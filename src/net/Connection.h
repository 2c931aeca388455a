#pragma once
// One TCP connection of either end. Reading: the socket is watched for
// readiness and drained without blocking into an input buffer; complete frames
// are handed to the owner in the main loop's Poll phase. Writing: frames of a
// frame are appended to one output buffer and sent with a single write when
// the transport flushes at the end of the frame. Every size is bounded; a peer
// that breaks the format is closed with one warning line.
#include <asio.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/ByteWriter.h"
#include "net/RepeatedLog.h"
#include "net/WireFormat.h"

namespace net {

class Transport;
class Connection;
class NetworkObject;

// Sets close-on-exec on a socket, so no child process inherits it.
void SetCloseOnExec(int fd);

// Who hears about a connection's frames and its end.
class ConnectionOwner {
public:
    virtual ~ConnectionOwner() = default;
    // Handles one frame payload; returns nullptr when it was sound, else the
    // reason the connection is closed for.
    virtual const char* OnFrame(Connection& connection, const uint8_t* data, size_t size) = 0;
    // Runs once per connection, in the Poll phase, after it was closed.
    virtual void OnConnectionClosed(Connection& connection) = 0;
    // Client side: the connection attempt succeeded (Poll phase).
    virtual void OnConnected(Connection& connection) { (void)connection; }
    // Runs for every connection about to be flushed: last chance to queue.
    virtual void BeforeFlush(Connection& connection) { (void)connection; }
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Transport& transport, asio::ip::tcp::socket socket, uint32_t id);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    uint32_t Id() const { return id_; }
    const std::string& PeerName() const { return peer_; }
    // The peer's IP address alone (no port); per-address limits count by it.
    const std::string& PeerAddress() const { return address_; }
    bool IsOpen() const { return open_; }
    bool IsConnected() const { return connected_; }
    // Reads TCP_NODELAY back from the socket.
    bool NoDelayEnabled() const;

    // Server side: the socket is already connected.
    void Start();
    // Client side: connects, then starts; the owner hears OnConnected or
    // OnConnectionClosed in a later Poll phase.
    // A non-unspecified `from` is bound as the local address first.
    void Connect(const asio::ip::tcp::endpoint& endpoint, const asio::ip::address& from = {});

    // Appends one frame of the given kind; the returned writer fills its
    // payload until EndFrame. Frames queued on a closed connection are dropped.
    ByteWriter BeginFrame(MessageKind kind);
    void EndFrame();
    // Sends everything queued with one write (or keeps it for the next flush
    // while a write is still in flight).
    void Flush();
    // Closes at once; a non-empty reason is logged as one warning line.
    void Close(const std::string& reason);

    // Hands every complete frame to the owner (Poll phase).
    void DispatchFrames();
    // Marks this connection for the end-of-frame flush.
    void RequestFlush();

    ConnectionOwner* owner = nullptr;
    NetworkObject* player = nullptr;     // the player object of this connection, if any
    int64_t lastReceiveNanos = 0;        // steady clock of the latest read
    int64_t lastStampNanos = -1;         // latest batch stamp seen (measurement)
    uint64_t bytesReceived = 0;
    uint64_t bytesSent = 0;
    uint64_t writes = 0;
    double openedAt = 0;                 // transport time the connection began
    // Transport time the first byte of a frame still incomplete arrived; -1
    // while the input ends on a frame boundary.
    double partialFrameSince = -1;
    // Lines this connection causes again and again are logged through this.
    RepeatedLog repeatedLog;
    // Tests and checks: when set, every received byte is appended here.
    std::vector<uint8_t>* captureInput = nullptr;

    // Flags of the transport's per-frame lists.
    bool inReadyList = false;
    bool inFlushList = false;
    bool inUnwrittenList = false;

private:
    void WatchReadable();
    void OnReadable(const std::error_code& error);
    void OnWriteDone(const std::error_code& error, size_t bytes);
    void StartWrite();

    Transport& transport_;
    asio::ip::tcp::socket socket_;
    uint32_t id_;
    std::string peer_;
    std::string address_;
    bool open_ = true;
    bool connected_ = false;
    bool watching_ = false;
    bool connectReported_ = false;
    bool readPaused_ = false;
    bool writing_ = false;
    std::vector<uint8_t> in_;
    size_t inPos_ = 0;
    std::vector<uint8_t> out_;
    std::vector<uint8_t> sending_;
    size_t frameStart_ = 0;
    bool frameOpen_ = false;
    std::vector<uint8_t> discard_;  // frames queued after close land here
};

}  // namespace net
