#pragma once
// Rate limit for a line that one source (a connection, the acceptor) may
// cause again and again: the first occurrence is logged, later ones only
// counted, and the count is logged at most once per interval and when the
// source goes away. A peer that repeats a request thousands of times a second
// thus writes a few lines, not thousands.
//
// Lifetime: lives with its source. Main thread only.
#include <string>
#include <vector>

#include "engine/Log.h"

namespace net {

class RepeatedLog {
public:
    explicit RepeatedLog(double intervalSeconds = 10.0) : interval_(intervalSeconds) {}

    // Logs the line now, or counts it when the same line was logged less than
    // an interval ago (then the count goes out once the interval is over).
    void Write(engine::LogLevel level, const std::string& line, double now);
    // Logs what was counted and not yet reported (the source is going away).
    void Flush();
    // Occurrences counted but not logged yet, of every line.
    int Suppressed() const;

private:
    struct Entry {
        engine::LogLevel level;
        std::string line;
        double loggedAt;
        int suppressed;
    };
    void Report(Entry& entry);

    double interval_;
    std::vector<Entry> entries_;
};

}  // namespace net
