#pragma once
// Counters kept in the store's throttle table, one row per key, each change
// one statement so concurrent requests (threads or processes) count exactly.
// - Attempt: failed-login delays. An attempt is counted before its password
//   is checked; past `freeFailures` each further attempt must wait a delay
//   that doubles, up to a longest one. A quiet spell forgets the count.
// - Window: events per fixed window (guest accounts per address, ...).
// Stateless; works on a leased connection outside or inside a transaction.
#include <cstdint>
#include <string>

#include "backend/Outcome.h"
#include "backend/SqlConnection.h"

namespace backend {

class Throttle {
public:
    struct Delays {
        int freeFailures = 5;
        int64_t firstDelay = 2;     // seconds after the first failure past the free ones
        int64_t longestDelay = 300;
        int64_t forgetAfter = 3600;  // no attempt for this long: the count starts again
    };
    struct Verdict {
        bool allowed = false;
        int64_t retryAfter = 0;  // seconds, when not allowed
    };

    // Counts an attempt under key at time now; not allowed while a delay runs.
    static Outcome<Verdict> Attempt(SqlConnection& c, const std::string& key, int64_t now, const Delays& d);
    // The attempt succeeded: the key starts again from zero.
    static Status Clear(SqlConnection& c, const std::string& key);
    // The attempt succeeded but the key keeps its other failures (an address).
    static Status Uncount(SqlConnection& c, const std::string& key);

    // Counts one event in the current window of windowSeconds; the value is
    // the count including this one.
    static Outcome<int64_t> Window(SqlConnection& c, const std::string& key, int64_t now, int64_t windowSeconds);

    // Drops rows idle for longer than olderThan seconds.
    static void Purge(SqlConnection& c, int64_t now, int64_t olderThan);
};

}  // namespace backend
