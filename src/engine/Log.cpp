/*
 * Filters log lines by level and hands each remaining one to the installed sink, or to stderr when
 * there is none. The sink and the minimum level are shared by the process and guarded by one
 * mutex, while each capture guards its own lines with another. A capture makes itself the sink
 * when built and puts the earlier sink back when destroyed.
 */
#include "engine/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {

namespace {
std::mutex g_mutex;
Log::Sink g_sink;
LogLevel g_minimum = LogLevel::Info;
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

bool ParseLogLevel(const std::string& name, LogLevel& out) {
    // Compares against LogLevelName, so writing and parsing share one spelling; out stays
    // untouched when no name matches.
    for (LogLevel level : {LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
        if (name == LogLevelName(level)) {
            out = level;
            return true;
        }
    }
    return false;
}

void Log::Info(const std::string& line) { Write(LogLevel::Info, line); }
void Log::Warning(const std::string& line) { Write(LogLevel::Warning, line); }
void Log::Error(const std::string& line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, const std::string& line) {
    // Held through the sink call, so lines come out one at a time. A sink must not log or call
    // SetSink itself, as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (static_cast<int>(level) < static_cast<int>(g_minimum)) return;
    if (g_sink) {
        g_sink(level, line);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", LogLevelName(level), line.c_str());
}

void Log::SetMinimumLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_minimum = level;
}

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Sink old = std::move(g_sink);
    g_sink = std::move(sink);
    return old;
}

struct LogCapture::Store {
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

LogCapture::LogCapture() : store_(new Store) {
    Store* store = store_;
    previous_ = Log::SetSink([store](LogLevel level, const std::string& text) {
        std::lock_guard<std::mutex> lock(store->mutex);
        store->lines.push_back({level, text});
    });
}

LogCapture::~LogCapture() {
    // Restoring comes first: SetSink waits for a running Write to release the mutex, so no thread
    // is still using the store when it is deleted.
    Log::SetSink(std::move(previous_));
    delete store_;
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(store_->mutex);
    return store_->lines;
}

int LogCapture::Count(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(store_->mutex);
    int n = 0;
    for (const Line& l : store_->lines)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

std::string LogCapture::Joined() const {
    std::lock_guard<std::mutex> lock(store_->mutex);
    std::string all;
    for (const Line& l : store_->lines) {
        all += l.text;
        all += '\n';
    }
    return all;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(store_->mutex);
    store_->lines.clear();
}

}  // namespace engine
