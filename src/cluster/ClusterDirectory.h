#pragma once
// The shared queue and directory of the game server processes, as SQL on one
// PostgreSQL connection. Four tables:
//   hokm_process  the live processes: where clients reach each one directly,
//                 its load (rooms) and its heartbeat (the database's clock);
//   hokm_search   open searches, oldest first; a formed room writes its match
//                 id and host into its four searches, and the owner of each
//                 search takes the row away when it hands the player on;
//   hokm_pass     one-time seat tickets (digests only), bound to the digest of
//                 the player's session token and to the host, expiring;
//   hokm_seat     which process holds the running seat of a session token.
// Rooms are formed under SELECT ... FOR UPDATE SKIP LOCKED, so any process may
// form them and two never take the same search; NOTIFY hokm_rooms wakes the
// owners. No value is ever part of the SQL text.
//
// Every operation returns false when the database failed (the link is then
// broken; the caller connects again and repeats). Lifetime and threading:
// used by the cluster worker's thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "cluster/PgLink.h"

namespace cluster {

// Seat ticket kinds: a seat in a newly formed room, or a running seat to take back.
enum class PassKind { Room = 0, Rejoin = 1 };

struct RoomAssignment {
    int64_t searcher = 0;      // the owner's own number for the search
    std::string matchId;
    std::string hostId;
    std::string hostAddress;
    int hostPort = 0;
};

struct SeatLookup {
    enum Status { None, Live, Gone } status = None;
    std::string matchId;
    std::string hostId;
    std::string hostAddress;
    int hostPort = 0;
};

class ClusterDirectory {
public:
    ClusterDirectory(PgLink& link, std::string processId) : link_(link), processId_(std::move(processId)) {}

    // A process whose heartbeat is older than this is taken for dead.
    double lapseSeconds = 5.0;
    // A seat ticket is good for this long.
    double ticketSeconds = 10.0;

    const std::string& ProcessId() const { return processId_; }
    const std::string& LastError() const { return error_; }

    bool CreateSchema();
    // Writes this process's row; `registered` is true when the row was new
    // (first beat, or the process had been taken for dead meanwhile).
    bool Heartbeat(const std::string& address, int port, int load, bool& registered);
    // Removes this process and its searches (a clean stop).
    bool Leave();
    // Removes lapsed processes: their own searches go, the searches placed in
    // their rooms go back to the queue, their tickets go. `reaped` = processes removed.
    bool ReapLapsed(int& reaped);

    // Adds a search of this process. A search of the same token (the same
    // player searching again, e.g. through another process or after its
    // process died) is taken over where it stands: its place in the queue, or
    // its seat in a room formed meanwhile. An empty digest (no token) takes
    // nothing over.
    bool Enqueue(int64_t searcher, const std::string& tokenDigest);
    // Removes the search if no room took it yet; `withdrawn` tells.
    bool Withdraw(int64_t searcher, bool& withdrawn);
    // Forms rooms of `seats` searches, oldest first, of live processes, each
    // on the least loaded live process (a tie goes to the one holding most of
    // its searchers). `formed` = rooms made.
    bool FormRooms(int seats, int& formed);
    // Takes this process's searches that a room took.
    bool TakeAssignments(std::vector<RoomAssignment>& out);

    bool IssuePass(const std::string& passDigest, const std::string& tokenDigest, const std::string& hostId,
                   const std::string& matchId, PassKind kind);
    // Uses up a ticket held for this process; false with `found` false when
    // it is unknown, expired, used, for another token or another host.
    bool RedeemPass(const std::string& passDigest, const std::string& tokenDigest, bool& found, std::string& matchId,
                    PassKind& kind);

    bool PublishSeats(const std::string& matchId, const std::vector<std::string>& tokenDigests);
    bool DropSeats(const std::string& matchId);
    // Where the token's running seat is; a seat of a dead process is
    // reported Gone once and removed.
    bool FindSeat(const std::string& tokenDigest, SeatLookup& out);

private:
    PgRows Run(const std::string& sql, const std::vector<std::string>& params = {});
    bool Ok(const PgRows& r);
    bool Abort();
    std::string Lapse() const;

    PgLink& link_;
    std::string processId_;
    std::string error_;
};

}  // namespace cluster
