#pragma once
// Writes finished matches' records off the main loop: a file is written
// atomically (temporary file, fsync, rename), and an fsync can take
// milliseconds that no room should wait for. One worker thread takes the
// files in the order given; a failed write is logged once by the worker.
// When more than MaxQueued files wait, the caller writes the next one itself
// rather than drop it.
//
// Lifetime: owned by the network manager, made when records are kept; the
// destructor writes what is still queued, then joins the worker. Write and
// WaitIdle may be called from the main loop while the worker runs.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace server {

class RecordFileWriter {
public:
    static constexpr size_t MaxQueued = 4096;

    RecordFileWriter();
    ~RecordFileWriter();
    RecordFileWriter(const RecordFileWriter&) = delete;
    RecordFileWriter& operator=(const RecordFileWriter&) = delete;

    void Write(std::string path, std::string text);
    // Returns once every file handed over so far has been written (tests, shutdown).
    void WaitIdle();

    std::atomic<int64_t> written{0};
    std::atomic<int64_t> failed{0};

private:
    struct File {
        std::string path;
        std::string text;
    };
    void Run();
    void WriteNow(const File& file);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<File> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace server
