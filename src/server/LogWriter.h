#pragma once
// The server's log output. Log lines of a frame collect in memory and are
// handed, once per frame (Flush), to a writer thread that alone writes to the
// descriptor (stderr). A slow or stuck reader of stderr thus never slows the
// main loop: when more than `maxPendingBytes` wait, whole frames' lines are
// dropped and counted, and the count is written once the output moves again.
//
// Lifetime: one per process, made by main before the loop starts; Install
// routes engine::Log through it until the writer is destroyed. The destructor
// writes what is pending, waiting at most a second for a stuck reader.
// Threading: Write, WriteLine and Flush may be called from any thread.
#include <cstddef>
#include <memory>
#include <string>

#include "engine/Log.h"

namespace server {

class LogWriter {
public:
    explicit LogWriter(int fd, size_t maxPendingBytes = 4 * 1024 * 1024);
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Makes this writer engine::Log's sink.
    void Install();
    // One log line ("level: text").
    void Write(engine::LogLevel level, const std::string& line);
    // One line as it stands (operator output).
    void WriteLine(const std::string& line);
    // Hands this frame's lines to the writer thread.
    void Flush();
    // Lines dropped so far because the output did not keep up.
    size_t DroppedLines() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    bool installed_ = false;
};

}  // namespace server
