/*
 * Carries log lines from their callers to a descriptor through two buffers, so that a detached
 * thread does the waiting on slow output. Lines gather in `frame`; Flush moves them as one block
 * to `pending` or drops them, and the thread swaps `pending` out and writes it with the mutex
 * released. One mutex guards the buffers, counters and flags. Lines reach the thread only after a
 * Flush, which the destructor does once more.
 */
#include "server/LogWriter.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace server {

struct LogWriter::Shared {
    int fd;
    size_t maxPending;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::string frame;    // this frame's lines, not yet handed over
    size_t frameLines = 0;
    std::string pending;  // handed over, waiting for the thread
    size_t dropped = 0;   // lines dropped, not yet reported
    size_t droppedTotal = 0;
    // Set while a batch has left `pending` but is not fully written; an empty `pending` alone does
    // not mean the output is done.
    bool writing = false;
    bool stop = false;

    void WriteAll(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // A full non-blocking descriptor is tried again from the same offset, so no bytes
                // are lost or repeated.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } else {
                return;  // the output is gone: nothing more can be written
            }
        }
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return stop || !pending.empty(); });
            if (pending.empty() && stop) break;
            std::string batch;
            batch.swap(pending);
            if (dropped) {
                // Drops alone do not wake the thread, so this count goes out behind the next batch
                // that was accepted.
                batch += "warning: " + std::to_string(dropped) + " log lines dropped: the log output was too slow\n";
                dropped = 0;
            }
            writing = true;
            lock.unlock();
            WriteAll(batch);
            lock.lock();
            writing = false;
            idle.notify_all();
        }
        writing = false;
        idle.notify_all();
    }
};

LogWriter::LogWriter(int fd, size_t maxPendingBytes) : shared_(std::make_shared<Shared>()) {
    shared_->fd = fd;
    shared_->maxPending = maxPendingBytes;
    // The thread holds the shared state, so it may outlive this object when a
    // stuck reader keeps it from finishing.
    std::thread([shared = shared_] { shared->Run(); }).detach();
}

LogWriter::~LogWriter() {
    // The sink captures `this`, so it is removed before the last Flush and before the object goes.
    if (installed_) engine::Log::SetSink({});
    Flush();
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
    shared_->wake.notify_all();
    shared_->idle.wait_for(lock, std::chrono::seconds(1),
                           [this] { return shared_->pending.empty() && !shared_->writing; });
}

void LogWriter::Install() {
    installed_ = true;
    engine::Log::SetSink([this](engine::LogLevel level, const std::string& line) { Write(level, line); });
}

void LogWriter::Write(engine::LogLevel level, const std::string& line) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->frame += engine::LogLevelName(level);
    shared_->frame += ": ";
    shared_->frame += line;
    shared_->frame += '\n';
    ++shared_->frameLines;
}

void LogWriter::WriteLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->frame += line;
    shared_->frame += '\n';
    ++shared_->frameLines;
}

void LogWriter::Flush() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    Shared& s = *shared_;
    if (s.frame.empty()) return;
    // Whole frames only: with a limit of 100 and 80 bytes pending, a frame of 20 fits and one of
    // 30 is dropped. A batch already being written is not counted.
    if (s.pending.size() + s.frame.size() > s.maxPending) {
        s.dropped += s.frameLines;
        s.droppedTotal += s.frameLines;
    } else {
        s.pending += s.frame;
        s.wake.notify_one();
    }
    s.frame.clear();
    s.frameLines = 0;
}

size_t LogWriter::DroppedLines() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->droppedTotal;
}

}  // namespace server
