#pragma once
// Process-wide logging with three levels. Lines are plain text; by default they
// go to stderr. A LogCapture (tests) collects lines instead while it lives.
// Thread-safe: the backend logs from its worker threads.
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);
// "info", "warning" or "error"; false for anything else.
bool ParseLogLevel(const std::string& name, LogLevel& out);

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(const std::string& line);
    static void Warning(const std::string& line);
    static void Error(const std::string& line);
    static void Write(LogLevel level, const std::string& line);

    // Lines below this level are dropped (default Info).
    static void SetMinimumLevel(LogLevel level);
    // Replaces the sink; an empty sink restores stderr. Returns the old one.
    static Sink SetSink(Sink sink);
};

// Captures every line written while it lives (tests). Not nestable across threads.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    // Number of captured lines that contain the fragment (any level).
    int Count(const std::string& fragment) const;
    bool Contains(const std::string& fragment) const { return Count(fragment) > 0; }
    // Every captured line, one per row.
    std::string Joined() const;
    void Clear();

private:
    Log::Sink previous_;
    struct Store;
    Store* store_;
};

}  // namespace engine
