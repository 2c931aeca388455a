#pragma once
// The process's network event source: one Asio context shared by every
// connection and listener, never run on its own thread. The main loop polls it
// in the Poll phase (ready sockets are drained, frames dispatched, ended
// connections reported) and flushes every connection with queued output in the
// EndOfFrame phase. Programs may block in WaitForTraffic between frames so
// that input is read the moment it arrives.
#include <asio.hpp>
#include <cstdint>
#include <functional>
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {
class MainLoop;
}  // namespace engine

namespace net {

class Connection;

class Transport {
public:
    Transport();
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    asio::io_context& Context() { return context_; }

    // Adds the Poll and EndOfFrame handlers to the loop; Detach removes them.
    void Attach(engine::MainLoop& loop);
    void Detach();

    void Poll();
    void Flush();
    // Writes what is queued on connections listed since the last write, each
    // still listed for the frame's end (where BeforeFlush runs, so the bytes a
    // peer receives are those of one write per frame, only sent sooner).
    void FlushReady();
    // Writes what is ready (FlushReady) after every `size` connections whose
    // frames Poll handled and every `size` routines the attached loop resumed
    // in a frame, so the first ones' output does not wait for the last ones'
    // work (0: only at the frame's end). Call after Attach.
    void SetFlushBatch(size_t size);
    // hokm-server's default batch: of those measured at 2,500 rooms on one
    // core, the one with the lowest turn-timer delay (message queued to the
    // client's read) at no more processor time.
    static constexpr size_t ServerFlushBatch = 8;
    // Blocks until some socket is ready or the time is up, handling what
    // arrived (without dispatching frames; that stays in Poll).
    void WaitForTraffic(double seconds);

    // Runs the loop's frames at the given rate while keepRunning() holds,
    // waiting for traffic between frames instead of sleeping, so input is
    // read as soon as it arrives.
    void RunFrames(engine::MainLoop& loop, double framesPerSecond, const std::function<bool()>& keepRunning);

    uint32_t NextConnectionId() { return ++lastConnectionId_; }
    // Real time in seconds as the attached loop's clock tells it at the start
    // of the current Poll (a manual clock in tests); connection deadlines use it.
    double Now() const { return now_; }
    // Shared scratch space for non-blocking reads.
    std::vector<uint8_t>& ReadScratch() { return readScratch_; }

    // Bytes moved by every connection of this transport. When both ends of
    // some connections live in one process (tests), equal counts and nothing
    // queued mean everything sent has arrived.
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    bool HasQueuedOutput() const { return !dirty_.empty(); }

    // Measurement: precede every batch with a Stamp frame of the time it began.
    bool stampBatches = false;

    // Used by Connection.
    void MarkReady(const std::shared_ptr<Connection>& connection);
    void MarkDirty(const std::shared_ptr<Connection>& connection);
    void MarkClosed(const std::shared_ptr<Connection>& connection);

private:
    asio::io_context context_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::shared_ptr<Connection>> ready_;
    std::vector<std::shared_ptr<Connection>> dirty_;
    std::vector<std::shared_ptr<Connection>> unwritten_;  // listed for FlushReady
    size_t flushBatch_ = 0;
    std::vector<std::shared_ptr<Connection>> closed_;
    std::vector<uint8_t> readScratch_;
    uint32_t lastConnectionId_ = 0;
    double now_ = 0;
    engine::MainLoop* loop_ = nullptr;
    int pollHandler_ = 0;
    int flushHandler_ = 0;
};

int64_t SteadyNanos();

}  // namespace net
