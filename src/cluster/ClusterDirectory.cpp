/*
 * Runs the shared matchmaking of several server processes as SQL statements on one link. A search
 * goes in through Enqueue, FormRooms writes a match and a host into it, and TakeAssignments
 * removes it and hands it to its owner; passes and seats then carry players between processes.
 * CreateSchema has to come first, and a process needs a fresh Heartbeat row before its searches
 * are placed or rooms are put on it. Ages are judged by the database's clock, so the clocks of the
 * hosts need not agree. Run keeps the text of the last failure for LastError.
 */
#include "cluster/ClusterDirectory.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "engine/Random.h"

namespace cluster {

namespace {

// The advisory lock makes processes that start together take turns, since CREATE ... IF NOT EXISTS
// can still collide when run at the same time; it is released when the transaction ends. The
// unique index on owner and searcher is what Enqueue's ON CONFLICT relies on, and the partial
// index holds just the open searches in the order FormRooms picks them.
const char* kSchema = R"(
SELECT pg_advisory_xact_lock(727165);
CREATE TABLE IF NOT EXISTS hokm_process (
  id text PRIMARY KEY, address text NOT NULL, port integer NOT NULL,
  load integer NOT NULL DEFAULT 0, heartbeat timestamptz NOT NULL DEFAULT now());
CREATE TABLE IF NOT EXISTS hokm_search (
  id bigserial PRIMARY KEY, owner text NOT NULL, searcher bigint NOT NULL, token_digest text NOT NULL,
  created timestamptz NOT NULL, match_id text, host text);
CREATE UNIQUE INDEX IF NOT EXISTS hokm_search_owner ON hokm_search (owner, searcher);
CREATE INDEX IF NOT EXISTS hokm_search_open ON hokm_search (created, id) WHERE match_id IS NULL;
CREATE TABLE IF NOT EXISTS hokm_pass (
  digest text PRIMARY KEY, token_digest text NOT NULL, host text NOT NULL, match_id text NOT NULL,
  kind integer NOT NULL, expires timestamptz NOT NULL);
CREATE TABLE IF NOT EXISTS hokm_seat (
  token_digest text PRIMARY KEY, match_id text NOT NULL, host text NOT NULL,
  since timestamptz NOT NULL DEFAULT now());
CREATE INDEX IF NOT EXISTS hokm_seat_match ON hokm_seat (match_id);
)";

// A text[] literal of values that hold no quote, comma or brace (hex digests, numbers).
std::string ArrayOf(const std::vector<std::string>& values) {
    std::string out = "{";
    // The values 7 and 9 give {7,9}, and an empty list gives {}. Nothing is escaped, so text from
    // players must not come through here.
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + values[i];
    return out + "}";
}

}  // namespace

// The error is kept until the next failure and not cleared by a success, so LastError means
// something only after a call returned false.
PgRows ClusterDirectory::Run(const std::string& sql, const std::vector<std::string>& params) {
    PgRows r = link_.Run(sql, params);
    if (!r.ok) error_ = r.error;
    return r;
}

bool ClusterDirectory::Ok(const PgRows& r) { return r.ok; }

// The result is false in every case, so that a failing step can end with "return Abort()".
bool ClusterDirectory::Abort() {
    // A statement failed inside the transaction: end it, so the connection
    // (if it still stands) takes statements again; the caller reports the failure.
    std::string kept = error_;
    link_.Run("ROLLBACK");
    error_ = kept;
    return false;
}

// 5.0 becomes "5.000"; the statements cast it back with ::float8.
std::string ClusterDirectory::Lapse() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", lapseSeconds);
    return text;
}

bool ClusterDirectory::CreateSchema() {
    std::string error;
    // One transaction holds the lock and all the tables, so either the whole schema is there
    // afterwards or nothing was changed.
    if (!link_.Exec(std::string("BEGIN;") + kSchema + "COMMIT;", error)) {
        error_ = error;
        std::string ignored;
        link_.Exec("ROLLBACK", ignored);
        return false;
    }
    return true;
}

// An inserted row has xmax = 0, while a row updated through the conflict does not. That tells a
// first beat, or a beat after ReapLapsed removed the row, from an ordinary one. registered is left
// alone on failure.
bool ClusterDirectory::Heartbeat(const std::string& address, int port, int load, bool& registered) {
    PgRows r = Run(
        "INSERT INTO hokm_process (id, address, port, load, heartbeat) VALUES ($1, $2, $3::integer, $4::integer, now()) "
        "ON CONFLICT (id) DO UPDATE SET address = EXCLUDED.address, port = EXCLUDED.port, load = EXCLUDED.load, "
        "heartbeat = now() RETURNING (xmax = 0)",
        {processId_, address, std::to_string(port), std::to_string(load)});
    if (!r.ok || r.rows.empty()) return false;
    registered = r.rows[0][0] == "t";
    return true;
}

// Both deletes are one statement, so no other process sees the searches gone and the process still
// there. Searches that were placed on this process are reopened later by ReapLapsed, and its seats
// are found Gone by FindSeat.
bool ClusterDirectory::Leave() {
    return Ok(Run("WITH s AS (DELETE FROM hokm_search WHERE owner = $1) DELETE FROM hokm_process WHERE id = $1",
                  {processId_}));
}

// With a lapse of 5 seconds, a process that last beat 6 seconds ago is removed and its own
// searches are deleted. A live process's search placed on it loses its match and host but keeps
// its created time, so it returns to its old place in the queue. The "gone" and "back" parts never
// pick the same row, which matters because one statement cannot change a row twice.
bool ClusterDirectory::ReapLapsed(int& reaped) {
    // One statement: every part sees the same snapshot, so the processes
    // removed here still count as present in the EXISTS tests; the IN (dead)
    // tests cover them.
    PgRows r = Run(
        "WITH dead AS (DELETE FROM hokm_process WHERE heartbeat < now() - make_interval(secs => $1::float8) "
        "  RETURNING id), "
        "gone AS (DELETE FROM hokm_search s WHERE s.owner IN (SELECT id FROM dead) "
        "  OR NOT EXISTS (SELECT 1 FROM hokm_process p WHERE p.id = s.owner) RETURNING s.id), "
        "back AS (UPDATE hokm_search s SET match_id = NULL, host = NULL WHERE s.host IS NOT NULL "
        "  AND s.owner NOT IN (SELECT id FROM dead) AND EXISTS (SELECT 1 FROM hokm_process p WHERE p.id = s.owner) "
        "  AND (s.host IN (SELECT id FROM dead) OR NOT EXISTS (SELECT 1 FROM hokm_process p WHERE p.id = s.host)) "
        "  RETURNING s.id), "
        "passes AS (DELETE FROM hokm_pass WHERE host IN (SELECT id FROM dead) OR expires < now() RETURNING 1) "
        "SELECT (SELECT count(*) FROM dead), (SELECT count(*) FROM gone), (SELECT count(*) FROM back), "
        "(SELECT count(*) FROM passes)",
        {Lapse()});
    if (!r.ok || r.rows.empty()) return false;
    reaped = std::atoi(r.rows[0][0].c_str());
    return true;
}

// A search taken over keeps its created time; only owner and searcher change, and the owner finds
// it through TakeAssignments as usual. ON CONFLICT DO NOTHING makes a repeated call harmless,
// which callers use to post searches again.
bool ClusterDirectory::Enqueue(int64_t searcher, const std::string& tokenDigest) {
    // The same token searching again (through another process, after its
    // process died, ...) takes its earlier search over where it stands: its
    // place in the queue, or its seat in a room already formed.
    return Ok(Run(
        "WITH old AS (SELECT id FROM hokm_search WHERE $3 <> '' AND token_digest = $3 ORDER BY created, id LIMIT 1 "
        "  FOR UPDATE), "
        "moved AS (UPDATE hokm_search s SET owner = $1, searcher = $2::bigint FROM old WHERE s.id = old.id "
        "  RETURNING s.id) "
        "INSERT INTO hokm_search (owner, searcher, token_digest, created) "
        "SELECT $1, $2::bigint, $3, clock_timestamp() WHERE NOT EXISTS (SELECT 1 FROM moved) "
        "ON CONFLICT (owner, searcher) DO NOTHING",
        {processId_, std::to_string(searcher), tokenDigest}));
}

bool ClusterDirectory::Withdraw(int64_t searcher, bool& withdrawn) {
    PgRows r = Run("DELETE FROM hokm_search WHERE owner = $1 AND searcher = $2::bigint AND match_id IS NULL",
                   {processId_, std::to_string(searcher)});
    // A search that a room already took is not touched: the call succeeds with withdrawn false,
    // and the row is left for TakeAssignments.
    withdrawn = r.ok && r.affected > 0;
    return r.ok;
}

bool ClusterDirectory::FormRooms(int seats, int& formed) {
    formed = 0;
    // Up to this many rooms in one transaction: a burst of searches costs a
    // few statements per batch, not per room.
    constexpr int kRoomsPerBatch = 64;
    // Bounds one call to 64 batches of 64 rooms, 4096 in all; what is left waits for the next
    // call.
    for (int guard = 0; guard < 64; ++guard) {
        if (!Ok(Run("BEGIN"))) return false;
        // With 4 seats this locks up to 256 of the oldest open searches. Rows that another process
        // is placing right now are skipped, not waited for, and only search rows are locked, so
        // heartbeats are not held up.
        PgRows picked = Run(
            "SELECT s.id, s.owner FROM hokm_search s JOIN hokm_process p ON p.id = s.owner "
            "WHERE s.match_id IS NULL AND p.heartbeat > now() - make_interval(secs => $1::float8) "
            "ORDER BY s.created, s.id LIMIT $2::integer FOR UPDATE OF s SKIP LOCKED",
            {Lapse(), std::to_string(seats * kRoomsPerBatch)});
        if (!picked.ok) return Abort();
        // Only whole rooms are formed: 10 searches with 4 seats give 2 rooms, and the 2 youngest
        // stay open. seats must be at least 1.
        int rooms = static_cast<int>(picked.rows.size()) / seats;
        // Nothing to write, so the rollback merely releases the locks. Rooms from earlier batches
        // are committed and stay counted in formed.
        if (rooms == 0) return Ok(Run("ROLLBACK"));
        PgRows hosts = Run(
            "SELECT id, load FROM hokm_process WHERE heartbeat > now() - make_interval(secs => $1::float8) "
            "ORDER BY load, id",
            {Lapse()});
        if (!hosts.ok) return Abort();
        if (hosts.rows.empty()) return Ok(Run("ROLLBACK"));
        std::vector<std::pair<std::string, int>> loads;  // in the order of the query: id, load
        for (const auto& row : hosts.rows) loads.emplace_back(row[0], std::atoi(row[1].c_str()));
        std::vector<std::string> ids, matchIds, hostIds;
        std::map<std::string, int> added;
        for (int r = 0; r < rooms; ++r) {
            std::map<std::string, int> held;
            // Counts how many of this room's searches each process owns. Room 1 with 4 seats uses
            // rows 4 to 7.
            for (int k = 0; k < seats; ++k) ++held[picked.rows[static_cast<size_t>(r * seats + k)][1]];
            size_t best = 0;
            // With A at load 2 and B at 3, the first room goes to A, which then stands at 3 as
            // well. The second room is a tie and goes to the one owning more of its searchers; if
            // that is equal too, the earlier in the list wins.
            for (size_t h = 1; h < loads.size(); ++h) {
                bool lighter = loads[h].second < loads[best].second;
                bool tie = loads[h].second == loads[best].second && held[loads[h].first] > held[loads[best].first];
                if (lighter || tie) best = h;
            }
            ++loads[best].second;  // the next room of the batch sees this one
            ++added[loads[best].first];
            std::string matchId = engine::NewUuid4();
            for (int k = 0; k < seats; ++k) {
                ids.push_back(picked.rows[static_cast<size_t>(r * seats + k)][0]);
                matchIds.push_back(matchId);
                hostIds.push_back(loads[best].first);
            }
        }
        std::vector<std::string> addedIds, addedCounts;
        // Rooms are summed per host first because UPDATE ... FROM applies only one matching row to
        // each target: three rows of 1 would raise the load by 1, not 3.
        for (const auto& [id, n] : added) {
            addedIds.push_back(id);
            addedCounts.push_back(std::to_string(n));
        }
        // unnest walks the three arrays in step, so entry i of each belongs to the same search and
        // their lengths must stay equal.
        if (!Ok(Run("UPDATE hokm_search s SET match_id = v.m, host = v.h "
                    "FROM unnest($1::bigint[], $2::text[], $3::text[]) AS v(id, m, h) WHERE s.id = v.id",
                    {ArrayOf(ids), ArrayOf(matchIds), ArrayOf(hostIds)})))
            return Abort();
        // Other processes see the higher load at once instead of piling rooms on the same host.
        // The host's next heartbeat overwrites it with the load it reports itself.
        if (!Ok(Run("UPDATE hokm_process p SET load = p.load + v.n "
                    "FROM unnest($1::text[], $2::integer[]) AS v(id, n) WHERE p.id = v.id",
                    {ArrayOf(addedIds), ArrayOf(addedCounts)})))
            return Abort();
        // PostgreSQL delivers the notice only at COMMIT, so a listener that wakes up finds the
        // assignments already visible.
        if (!Ok(Run("SELECT pg_notify('hokm_rooms', '')"))) return Abort();
        if (!Ok(Run("COMMIT"))) return Abort();
        formed += rooms;
        // A batch that was not full means that too few open searches were left for more rooms.
        if (rooms < kRoomsPerBatch) return true;
    }
    return true;
}

// Deleting and returning in one statement hands each assignment out once. A search whose host has
// no process row is not matched and stays until ReapLapsed reopens it. Results are appended to
// out.
bool ClusterDirectory::TakeAssignments(std::vector<RoomAssignment>& out) {
    PgRows r = Run(
        "DELETE FROM hokm_search s USING hokm_process p WHERE s.owner = $1 AND s.match_id IS NOT NULL "
        "AND p.id = s.host RETURNING s.searcher, s.match_id, s.host, p.address, p.port",
        {processId_});
    if (!r.ok) return false;
    for (const auto& row : r.rows) {
        out.push_back(RoomAssignment{std::atoll(row[0].c_str()), row[1], row[2], row[3], std::atoi(row[4].c_str())});
    }
    return true;
}

bool ClusterDirectory::IssuePass(const std::string& passDigest, const std::string& tokenDigest,
                                 const std::string& hostId, const std::string& matchId, PassKind kind) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", ticketSeconds);
    return Ok(Run(
        "INSERT INTO hokm_pass (digest, token_digest, host, match_id, kind, expires) "
        "VALUES ($1, $2, $3, $4, $5::integer, now() + make_interval(secs => $6::float8))",
        {passDigest, tokenDigest, hostId, matchId, std::to_string(static_cast<int>(kind)), seconds}));
}

bool ClusterDirectory::RedeemPass(const std::string& passDigest, const std::string& tokenDigest, bool& found,
                                  std::string& matchId, PassKind& kind) {
    // Finding and using up the ticket are one step, so two attempts with the same ticket cannot
    // both succeed. A wrong token or host matches no row and leaves the ticket usable for its real
    // holder.
    PgRows r = Run(
        "DELETE FROM hokm_pass WHERE digest = $1 AND token_digest = $2 AND host = $3 AND expires > now() "
        "RETURNING match_id, kind",
        {passDigest, tokenDigest, processId_});
    found = r.ok && !r.rows.empty();
    if (found) {
        matchId = r.rows[0][0];
        kind = r.rows[0][1] == "1" ? PassKind::Rejoin : PassKind::Room;
    }
    // The result speaks of the database only; a refused ticket is true with found false.
    return r.ok;
}

bool ClusterDirectory::PublishSeats(const std::string& matchId, const std::vector<std::string>& tokenDigests) {
    if (tokenDigests.empty()) return true;
    // A token has one seat at most, so publishing a newer match moves the seat there.
    return Ok(Run(
        "INSERT INTO hokm_seat (token_digest, match_id, host) SELECT unnest($1::text[]), $2, $3 "
        "ON CONFLICT (token_digest) DO UPDATE SET match_id = EXCLUDED.match_id, host = EXCLUDED.host, since = now()",
        {ArrayOf(tokenDigests), matchId, processId_}));
}

bool ClusterDirectory::DropSeats(const std::string& matchId) {
    // A token that has since moved to another match has a different match_id in its row, so its
    // new seat survives.
    return Ok(Run("DELETE FROM hokm_seat WHERE match_id = $1 AND host = $2", {matchId, processId_}));
}

bool ClusterDirectory::FindSeat(const std::string& tokenDigest, SeatLookup& out) {
    out = SeatLookup{};
    // The LEFT JOIN keeps a seat whose process row is gone; it comes back with an empty address,
    // port 0 and not live. No row at all leaves the status at None.
    PgRows r = Run(
        "SELECT s.match_id, s.host, coalesce(p.address, ''), coalesce(p.port, 0), "
        "coalesce(p.heartbeat > now() - make_interval(secs => $2::float8), false) "
        "FROM hokm_seat s LEFT JOIN hokm_process p ON p.id = s.host WHERE s.token_digest = $1",
        {tokenDigest, Lapse()});
    if (!r.ok) return false;
    if (r.rows.empty()) return true;
    const auto& row = r.rows[0];
    out.matchId = row[0];
    out.hostId = row[1];
    out.hostAddress = row[2];
    out.hostPort = std::atoi(row[3].c_str());
    out.status = row[4] == "t" ? SeatLookup::Live : SeatLookup::Gone;
    if (out.status == SeatLookup::Gone) {
        // The match id is compared as well, so a seat published for a newer match since the query
        // is not deleted.
        return Ok(Run("DELETE FROM hokm_seat WHERE token_digest = $1 AND match_id = $2", {tokenDigest, out.matchId}));
    }
    return true;
}

}  // namespace cluster
