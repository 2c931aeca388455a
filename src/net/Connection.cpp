/*
 * Moves framed messages between a TCP socket and an owner. Incoming bytes go from OnReadable into
 * in_, and the transport is told through MarkReady; DispatchFrames then cuts them into frames.
 * Outgoing frames are built in out_ between BeginFrame and EndFrame, then Flush swaps them into
 * sending_ for StartWrite. Errors on either path end in Close. The object must be owned by a
 * shared_ptr before it is started, because pending socket operations keep it alive through
 * shared_from_this.
 */
#include "net/Connection.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>

#include "engine/Log.h"
#include "net/Transport.h"

namespace net {

namespace {
std::string AddressOf(const asio::ip::tcp::socket& socket) {
    std::error_code ec;
    auto endpoint = socket.remote_endpoint(ec);
    if (ec) return "?";
    return endpoint.address().to_string();
}
}  // namespace

void SetCloseOnExec(int fd) {
    int flags = fcntl(fd, F_GETFD);
    // Adds the flag to those already set instead of replacing them.
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

Connection::Connection(Transport& transport, asio::ip::tcp::socket socket, uint32_t id)
    : transport_(transport), socket_(std::move(socket)), id_(id) {
    openedAt = transport_.Now();
    // A client socket is usually not open yet; Connect sets the flag once it has opened it.
    if (socket_.is_open()) SetCloseOnExec(socket_.native_handle());
}

bool Connection::NoDelayEnabled() const {
    asio::ip::tcp::no_delay option;
    std::error_code ec;
    socket_.get_option(option, ec);
    return !ec && option.value();
}

void Connection::Start() {
    connected_ = true;
    connectReported_ = true;  // server side: nobody waits for a connect notice
    std::error_code ec;
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
    socket_.non_blocking(true, ec);
    address_ = AddressOf(socket_);
    std::error_code portError;
    auto endpoint = socket_.remote_endpoint(portError);
    peer_ = portError ? address_ : address_ + ":" + std::to_string(endpoint.port());
    WatchReadable();
}

void Connection::Connect(const asio::ip::tcp::endpoint& endpoint, const asio::ip::address& from) {
    auto self = shared_from_this();
    address_ = endpoint.address().to_string();
    peer_ = address_ + ":" + std::to_string(endpoint.port());
    std::error_code openError;
    // Opened by hand, before async_connect would do it, so that close-on-exec and the local
    // address can be set first. Port 0 lets the system choose the local port.
    socket_.open(endpoint.protocol(), openError);
    if (!openError) SetCloseOnExec(socket_.native_handle());
    if (!openError && !from.is_unspecified()) socket_.bind(asio::ip::tcp::endpoint(from, 0), openError);
    socket_.async_connect(endpoint, [self](const std::error_code& ec) {
        // Close may have run while the attempt was pending; the result no longer matters then.
        if (!self->open_) return;
        if (ec) {
            self->Close("");
            return;
        }
        std::error_code ignored;
        self->socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
        self->socket_.non_blocking(true, ignored);
        self->connected_ = true;
        // Puts the connection in line for DispatchFrames, which reports OnConnected even if no
        // data has arrived.
        self->transport_.MarkReady(self);
        self->WatchReadable();
        // Frames queued before the connection was up were held back by Flush, so ask for another
        // one.
        if (!self->out_.empty()) self->RequestFlush();
    });
}

void Connection::WatchReadable() {
    // At most one wait is pending at a time; OnReadable clears the flag.
    if (watching_ || !open_) return;
    watching_ = true;
    auto self = shared_from_this();
    socket_.async_wait(asio::ip::tcp::socket::wait_read,
                       [self](const std::error_code& ec) { self->OnReadable(ec); });
}

void Connection::OnReadable(const std::error_code& error) {
    watching_ = false;
    if (!open_) return;
    if (error) {
        Close("");
        return;
    }
    std::vector<uint8_t>& scratch = transport_.ReadScratch();
    bool gotData = false;
    // Drain what is there without blocking, up to the input limit.
    while (in_.size() - inPos_ < MaxPendingInputBytes) {
        std::error_code ec;
        size_t n = socket_.read_some(asio::buffer(scratch), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) break;
        if (ec) {  // end of stream or a reset: the peer is gone
            Close("");
            break;
        }
        // The scratch buffer belongs to the transport, so its bytes are copied out at once. The
        // limit is tested before each read, so in_ can pass it by less than one scratch buffer.
        in_.insert(in_.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(n));
        if (captureInput) captureInput->insert(captureInput->end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(n));
        bytesReceived += n;
        transport_.bytesReceived += n;
        gotData = true;
    }
    if (gotData) {
        lastReceiveNanos = SteadyNanos();
        transport_.MarkReady(shared_from_this());
    }
    // Reading pauses while too much input waits; DispatchFrames resumes it.
    if (open_ && in_.size() - inPos_ < MaxPendingInputBytes) WatchReadable();
    else if (open_) readPaused_ = true;
}

// Reports a new connection first, then hands over frames until the input runs short or the
// connection closes. The partial-frame time restarts when this call consumed a frame and bytes
// remain; without such progress it keeps its old start, so a slow trickle cannot extend the
// deadline.
void Connection::DispatchFrames() {
    if (open_ && connected_ && !connectReported_) {
        connectReported_ = true;
        if (owner) owner->OnConnected(*this);
    }
    while (open_) {
        size_t available = in_.size() - inPos_;
        if (available < FrameHeaderBytes) break;
        const uint8_t* p = in_.data() + inPos_;
        uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        // Tested before waiting for the body, so an impossible length is refused at once instead
        // of being buffered for.
        if (length == 0 || length > MaxFrameBytes) {
            Close("frame length " + std::to_string(length) + " outside 1.." + std::to_string(MaxFrameBytes));
            break;
        }
        if (available < FrameHeaderBytes + length) break;
        // Advanced before the owner runs: OnFrame may close the connection, which empties in_ and
        // resets inPos_, and adding to it afterwards would point past the end.
        inPos_ += FrameHeaderBytes + length;
        if (!owner) continue;
        const char* problem = owner->OnFrame(*this, p + FrameHeaderBytes, length);
        if (problem) Close(problem);
    }
    // A frame that began arriving must end within the manager's deadline.
    if (in_.size() == inPos_) partialFrameSince = -1;
    else if (inPos_ > 0 || partialFrameSince < 0) partialFrameSince = transport_.Now();
    // Drop what was consumed; keep the buffer small between bursts.
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(inPos_));
    inPos_ = 0;
    // Swapping with an empty vector releases the memory, which clear() would keep.
    if (in_.empty() && in_.capacity() > 4 * MaxFrameBytes) std::vector<uint8_t>().swap(in_);
    if (!open_ || !connected_) return;
    if (readPaused_) {
        // The socket was not drained when reading paused, so no new readiness
        // may be reported for what is already there: read it now.
        readPaused_ = false;
        // Called directly as if readiness had been reported; it then watches again or pauses again
        // by itself.
        OnReadable(std::error_code());
    } else {
        WatchReadable();
    }
}

// Only one frame can be open at a time, as frameStart_ remembers a single position.
ByteWriter Connection::BeginFrame(MessageKind kind) {
    std::vector<uint8_t>& target = open_ ? out_ : discard_;
    if (!open_) target.clear();
    if (open_ && transport_.stampBatches && out_.empty()) {
        ByteWriter stamp(out_);
        // The stamp leads each batch, since it is added only when out_ is empty. Its length 9 is
        // one kind byte plus the eight of the time.
        stamp.U32(9);
        stamp.U8(static_cast<uint8_t>(MessageKind::Stamp));
        stamp.I64(SteadyNanos());
    }
    // Taken after the stamp, so EndFrame patches this frame's length and not the stamp's.
    frameStart_ = target.size();
    frameOpen_ = true;
    ByteWriter w(target);
    w.U32(0);  // length, patched by EndFrame
    w.U8(static_cast<uint8_t>(kind));
    return w;
}

void Connection::EndFrame() {
    if (!frameOpen_) return;
    frameOpen_ = false;
    std::vector<uint8_t>& target = open_ ? out_ : discard_;
    // The length covers the kind byte and payload, not the header. After a 13-byte stamp, a frame
    // with 6 payload bytes ends at 24, giving 24 - 13 - 4 = 7.
    size_t length = target.size() - frameStart_ - FrameHeaderBytes;
    if (length > MaxFrameBytes) {
        // Our own message too big for the peer to accept: drop it, loudly.
        target.resize(frameStart_);
        engine::Log::Error("[Net] Dropped an outgoing message of " + std::to_string(length) + " bytes");
        return;
    }
    // Lowest byte first, as DispatchFrames reads it: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) target[frameStart_ + i] = static_cast<uint8_t>(length >> (8 * i));
    if (!open_) return;
    // Bytes of a write still in flight count as unsent too.
    if (out_.size() + sending_.size() > MaxPendingOutputBytes) {
        Close("peer does not read; " + std::to_string(out_.size() + sending_.size()) + " bytes unsent");
        return;
    }
    RequestFlush();
}

void Connection::RequestFlush() {
    if (open_) transport_.MarkDirty(shared_from_this());
}

void Connection::Flush() {
    // While writing_ is set, the pending write still uses sending_, so new frames must wait in
    // out_.
    if (!open_ || !connected_ || writing_ || out_.empty()) return;
    // sending_ is empty here, as a finished write clears it, so the swap moves the batch without
    // copying.
    sending_.swap(out_);
    out_.clear();
    StartWrite();
}

void Connection::StartWrite() {
    // Try the write at once; the kernel usually takes a small batch whole.
    std::error_code ec;
    size_t n = socket_.write_some(asio::buffer(sending_), ec);
    ++writes;
    // A full socket buffer is no failure: n is 0 and the whole batch goes to the asynchronous
    // write below.
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
        Close("");
        return;
    }
    bytesSent += n;
    transport_.bytesSent += n;
    if (n == sending_.size()) {
        sending_.clear();
        return;
    }
    // Keeps only the unsent tail: if 600 of 1000 bytes were taken, 400 remain. sending_ must then
    // stay untouched until OnWriteDone.
    sending_.erase(sending_.begin(), sending_.begin() + static_cast<std::ptrdiff_t>(n));
    writing_ = true;
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(sending_),
                      [self](const std::error_code& e, size_t bytes) { self->OnWriteDone(e, bytes); });
}

void Connection::OnWriteDone(const std::error_code& error, size_t bytes) {
    writing_ = false;
    bytesSent += bytes;
    transport_.bytesSent += bytes;
    sending_.clear();
    if (!open_) return;
    if (error) {
        Close("");
        return;
    }
    // Frames finished during the write were skipped by Flush; queue them for the next one.
    if (!out_.empty()) RequestFlush();
}

void Connection::Close(const std::string& reason) {
    if (!open_) return;
    // Cleared first, so a repeated call returns at once and callbacks arriving later see a closed
    // connection.
    open_ = false;
    repeatedLog.Flush();
    if (!reason.empty()) {
        engine::Log::Warning("[Net] Closing connection " + std::to_string(id_) + " (" + peer_ + "): " + reason);
    }
    std::error_code ec;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    // sending_ is left alone, because a pending write may still refer to it; OnWriteDone clears
    // it.
    out_.clear();
    in_.clear();
    inPos_ = 0;
    transport_.MarkClosed(shared_from_this());
}

}  // namespace net
