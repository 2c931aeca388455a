/*
 * Rate limiting kept in rows of the throttle table, with no state in the process. Attempt and
 * Window each do their counting in a single upsert and read the new count from RETURNING. Attempt
 * moves since forward with each counted attempt and uses next_at as a gate, whereas Window keeps
 * since as the start of the window and leaves the gate at 0. Times are whole seconds supplied by
 * the caller.
 */
#include "backend/Throttle.h"

#include <algorithm>

namespace backend {

Outcome<Throttle::Verdict> Throttle::Attempt(SqlConnection& c, const std::string& key, int64_t now,
                                             const Delays& d) {
    Verdict v;
    // Counted and, from the free failures on, held back by a first delay in
    // the same statement: parallel attempts cannot slip past the limit.
    // $2 now, $3 free failures, $4 end of the first delay, $5 forgotten before.
    SqlResult r = c.Run(
        "INSERT INTO throttle (key, count, since, next_at) VALUES ($1, 1, CAST($2 AS BIGINT),"
        " CASE WHEN CAST($3 AS BIGINT) <= 1 THEN CAST($4 AS BIGINT) ELSE 0 END)"
        " ON CONFLICT (key) DO UPDATE SET"
        " count = CASE WHEN throttle.since < CAST($5 AS BIGINT) THEN 1 ELSE throttle.count + 1 END,"
        " next_at = CASE WHEN (CASE WHEN throttle.since < CAST($5 AS BIGINT) THEN 1 ELSE throttle.count + 1 END)"
        " >= CAST($3 AS BIGINT) THEN CAST($4 AS BIGINT) ELSE 0 END,"
        " since = CAST($2 AS BIGINT)"
        " WHERE throttle.next_at <= CAST($2 AS BIGINT) RETURNING count",
        {key, now, static_cast<int64_t>(d.freeFailures), now + d.firstDelay, now - d.forgetAfter});
    if (!r.ok) return Status::Failure(r.error);
    // No row comes back when the upsert's WHERE found next_at still ahead, so a refused attempt
    // changes neither count nor since.
    if (r.Empty()) {
        SqlResult wait = c.Run("SELECT next_at FROM throttle WHERE key = $1", {key});
        v.retryAfter = std::max<int64_t>(1, wait.Int(0, 0) - now);
        return v;
    }
    v.allowed = true;
    int64_t count = r.Int(0, 0);
    if (count > d.freeFailures) {
        // Each failure past the free ones doubles the wait.
        int64_t delay = d.firstDelay;
        // With the defaults, count 5 keeps the 2 seconds set above, 6 gives 4, 7 gives 8, and 13
        // reaches 512, cut to 300. Stopping at longestDelay also bounds the loop for large counts.
        for (int64_t i = d.freeFailures; i < count && delay < d.longestDelay; ++i) delay *= 2;
        delay = std::min(delay, d.longestDelay);
        // The next_at condition lets a hold only grow, so a slower parallel attempt cannot shorten
        // a longer one.
        SqlResult u = c.Run("UPDATE throttle SET next_at = $1 WHERE key = $2 AND next_at < $1", {now + delay, key});
        if (!u.ok) return Status::Failure(u.error);
    }
    return v;
}

Status Throttle::Clear(SqlConnection& c, const std::string& key) {
    SqlResult r = c.Run("DELETE FROM throttle WHERE key = $1", {key});
    return r.ok ? Status::Ok() : Status::Failure(r.error);
}

Status Throttle::Uncount(SqlConnection& c, const std::string& key) {
    SqlResult r = c.Run("UPDATE throttle SET count = count - 1 WHERE key = $1 AND count > 0", {key});
    return r.ok ? Status::Ok() : Status::Failure(r.error);
}

// With a 60 second window begun at 100, an event at 159 still adds to it and one at 160 starts a
// new window at count 1.
Outcome<int64_t> Throttle::Window(SqlConnection& c, const std::string& key, int64_t now, int64_t windowSeconds) {
    // $2 now, $3 start of the current window.
    SqlResult r = c.Run(
        "INSERT INTO throttle (key, count, since, next_at) VALUES ($1, 1, CAST($2 AS BIGINT), 0)"
        " ON CONFLICT (key) DO UPDATE SET"
        " count = CASE WHEN throttle.since <= CAST($3 AS BIGINT) THEN 1 ELSE throttle.count + 1 END,"
        " since = CASE WHEN throttle.since <= CAST($3 AS BIGINT) THEN CAST($2 AS BIGINT) ELSE throttle.since END"
        " RETURNING count",
        {key, now, now - windowSeconds});
    if (!r.ok || r.Empty()) return Status::Failure(r.ok ? "no count returned" : r.error);
    return r.Int(0, 0);
}

// Keeps rows whose delay still runs. An olderThan shorter than a window or forgetAfter would drop
// counts still in use.
void Throttle::Purge(SqlConnection& c, int64_t now, int64_t olderThan) {
    c.Run("DELETE FROM throttle WHERE since < $1 AND next_at < $2", {now - olderThan, now});
}

}  // namespace backend
