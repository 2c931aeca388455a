#include "net/RepeatedLog.h"

namespace net {

void RepeatedLog::Write(engine::LogLevel level, const std::string& line, double now) {
    for (Entry& e : entries_) {
        if (e.line != line) continue;
        ++e.suppressed;
        if (now - e.loggedAt >= interval_) {
            Report(e);
            e.loggedAt = now;
        }
        return;
    }
    // A handful of distinct lines per source at most; beyond that, count them
    // all under the last one rather than grow without bound.
    if (entries_.size() >= 8) {
        ++entries_.back().suppressed;
        return;
    }
    entries_.push_back({level, line, now, 0});
    engine::Log::Write(level, line);
}

void RepeatedLog::Report(Entry& e) {
    if (e.suppressed == 0) return;
    engine::Log::Write(e.level, e.line + " (repeated " + std::to_string(e.suppressed) + " more times)");
    e.suppressed = 0;
}

void RepeatedLog::Flush() {
    for (Entry& e : entries_) Report(e);
}

int RepeatedLog::Suppressed() const {
    int n = 0;
    for (const Entry& e : entries_) n += e.suppressed;
    return n;
}

}  // namespace net
