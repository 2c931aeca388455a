/*
 * Moves file writes to one worker thread through a bounded queue. Write hands a file over under
 * mutex_ and wakes Run, which takes files from the front and writes them with the lock released.
 */
#include "server/RecordFileWriter.h"

#include "engine/DataFolder.h"
#include "engine/Log.h"

namespace server {

// The thread may run at once, so worker_ has to stay the last member declared: the mutex, queue
// and flags must exist before it.
RecordFileWriter::RecordFileWriter() : worker_([this] { Run(); }) {}

RecordFileWriter::~RecordFileWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void RecordFileWriter::Write(std::string path, std::string text) {
    File file{std::move(path), std::move(text)};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.size() < MaxQueued) {
            queue_.push_back(std::move(file));
            wake_.notify_one();
            return;
        }
    }
    WriteNow(file);  // the disk cannot keep up: slow this caller rather than lose the record
}

void RecordFileWriter::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    // busy_ covers the file that has left the queue but is still being written.
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void RecordFileWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Checking the queue rather than stopping_ is what drains the remaining files before the
        // thread ends.
        if (queue_.empty()) return;  // stopping, and everything is written
        File file = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        WriteNow(file);
        lock.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

void RecordFileWriter::WriteNow(const File& file) {
    std::string error;
    if (engine::WriteFileAtomically(file.path, file.text, error, false)) {
        ++written;
        return;
    }
    ++failed;
    engine::Log::Warning("[MatchRoom] match record not written: " + error);
}

}  // namespace server
