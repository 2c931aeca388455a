/*
 * Drives one Asio context from the main loop's frame phases: socket handlers run inside the poll
 * calls here, and connections are put on lists that each phase swaps out and works through. Poll
 * dispatches received frames and then reports ended connections, Flush writes at the frame's end,
 * and FlushReady writes earlier, in batches. Flags on the connection keep it from being listed
 * twice as ready, dirty or unwritten.
 */
#include "net/Transport.h"

#include <chrono>

#include "engine/MainLoop.h"
#include "net/Connection.h"

namespace net {

int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Transport::Transport()
    : context_(ASIO_CONCURRENCY_HINT_UNSAFE),  // one thread only: no locking inside Asio
      work_(asio::make_work_guard(context_)), readScratch_(64 * 1024) {}

Transport::~Transport() {
    Detach();
    work_.reset();
}

void Transport::Attach(engine::MainLoop& loop) {
    Detach();
    loop_ = &loop;
    pollHandler_ = loop.AddHandler(engine::FramePhase::Poll, [this] { Poll(); });
    flushHandler_ = loop.AddHandler(engine::FramePhase::EndOfFrame, [this] { Flush(); });
}

void Transport::Detach() {
    if (!loop_) return;
    // The hook captures this object, so it must leave the loop before the pointer to the loop is
    // dropped.
    if (flushBatch_ > 0) loop_->Routines().SetBatchHook(0, nullptr);
    flushBatch_ = 0;
    loop_->RemoveHandler(pollHandler_);
    loop_->RemoveHandler(flushHandler_);
    loop_ = nullptr;
}

void Transport::Poll() {
    if (loop_) now_ = loop_->Time().realtime;
    context_.poll();
    // One pass per frame: connections that become ready again while their
    // frames are handled (a peer that keeps sending) wait for the next frame,
    // so no connection can hold the Poll phase.
    std::vector<std::shared_ptr<Connection>> ready;
    ready.swap(ready_);
    size_t dispatched = 0;
    for (auto& c : ready) {
        c->inReadyList = false;
        c->DispatchFrames();
        // With a batch of 8 and 20 ready connections this writes after the 8th and the 16th;
        // output of the last four waits for the next batch of routines or for Flush.
        if (flushBatch_ > 0 && ++dispatched % flushBatch_ == 0) FlushReady();
    }
    std::vector<std::shared_ptr<Connection>> closed;
    closed.swap(closed_);
    // Runs after dispatching, so frames handled above come before the close is reported. Clearing
    // the owner keeps a connection listed twice from being reported twice.
    for (auto& c : closed) {
        if (c->owner) c->owner->OnConnectionClosed(*c);
        c->owner = nullptr;
    }
}

void Transport::Flush() {
    std::vector<std::shared_ptr<Connection>> dirty;
    dirty.swap(dirty_);
    for (auto& c : dirty) {
        // Still flagged while BeforeFlush queues, so it is not listed twice.
        if (c->owner) c->owner->BeforeFlush(*c);
        c->Flush();
        c->inFlushList = false;
    }
    for (auto& c : unwritten_) c->inUnwrittenList = false;
    unwritten_.clear();
}

void Transport::FlushReady() {
    std::vector<std::shared_ptr<Connection>> unwritten;
    unwritten.swap(unwritten_);
    for (auto& c : unwritten) {
        // Cleared before the write, so output queued later lists the connection again for the next
        // batch.
        c->inUnwrittenList = false;
        c->Flush();
    }
}

void Transport::SetFlushBatch(size_t size) {
    if (!loop_) return;
    flushBatch_ = size;
    if (size > 0) loop_->Routines().SetBatchHook(size, [this] { FlushReady(); });
    else loop_->Routines().SetBatchHook(0, nullptr);
}

void Transport::WaitForTraffic(double seconds) {
    if (seconds <= 0) {
        context_.poll();
        return;
    }
    // Returns after one handler or when the time is up; the poll below runs whatever else is
    // ready. The work guard keeps this call blocking even when no operation is pending.
    context_.run_one_for(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
    context_.poll();
}

void Transport::RunFrames(engine::MainLoop& loop, double framesPerSecond, const std::function<bool()>& keepRunning) {
    engine::RealClock pacing;
    double frameLength = framesPerSecond > 0 ? 1.0 / framesPerSecond : 0.0;
    double next = pacing.Now();
    while (keepRunning() && !loop.QuitRequested()) {
        loop.RunFrame();
        // At 50 frames a second, next moves by 0.02: a frame that took 0.005 leaves a wait of
        // 0.015, and one that took 0.03 gives -0.01 and restarts the schedule from now.
        next += frameLength;
        double wait = next - pacing.Now();
        if (wait < 0) {
            next = pacing.Now();  // fell behind: don't try to catch up
            wait = 0;
        }
        WaitForTraffic(wait);
        // Traffic may end the wait early; keep waiting for the frame's time.
        while ((wait = next - pacing.Now()) > 0.0002) WaitForTraffic(wait);
    }
}

void Transport::MarkReady(const std::shared_ptr<Connection>& connection) {
    if (connection->inReadyList) return;
    connection->inReadyList = true;
    ready_.push_back(connection);
}

void Transport::MarkDirty(const std::shared_ptr<Connection>& connection) {
    // Checked before the early return below: a connection still on the dirty list may already have
    // been written by FlushReady and needs listing again.
    if (flushBatch_ > 0 && !connection->inUnwrittenList) {
        connection->inUnwrittenList = true;
        unwritten_.push_back(connection);
    }
    if (connection->inFlushList) return;
    connection->inFlushList = true;
    dirty_.push_back(connection);
}

void Transport::MarkClosed(const std::shared_ptr<Connection>& connection) { closed_.push_back(connection); }

}  // namespace net
