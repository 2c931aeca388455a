#pragma once
// The thread that talks to the shared database for one game server process,
// so the main loop never waits for it: a database that is slow or away holds
// up searches, never a match in play.
//
// It connects (again, after any failure, twice a second), creates the tables,
// LISTENs for formed rooms, beats the heartbeat, removes lapsed processes,
// forms rooms, takes this process's searches that rooms took, and runs the
// jobs the main thread posts, in order. A job that meets a broken connection
// is run again once the connection is back; its completion then runs on the
// main thread (RunCompletions), as do the assignments and the notice that the
// process had been taken for dead and must search again for its players.
//
// Lifetime: owned by the cluster matchmaker; the destructor stops the thread
// and, when it can, takes the process out of the directory.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cluster/ClusterDirectory.h"

namespace cluster {

struct ClusterWorkerOptions {
    std::string dsn;
    std::string processId;
    std::string address;  // where clients reach this process directly
    int port = 0;
    double lapseSeconds = 5.0;   // heartbeat older than this: dead (beats come 4 times as often)
    double ticketSeconds = 10.0;
    int seatsPerRoom = 4;        // searches that make a room (4 less the test bots of a room)
};

class ClusterWorker {
public:
    // Runs on the main thread after its job; empty for none.
    using Done = std::function<void()>;
    // Runs on the worker thread; false when the database failed.
    using Job = std::function<bool(ClusterDirectory&, Done&)>;

    explicit ClusterWorker(ClusterWorkerOptions options);
    ~ClusterWorker();
    ClusterWorker(const ClusterWorker&) = delete;
    ClusterWorker& operator=(const ClusterWorker&) = delete;

    void Start();
    // formsRooms: after the job, look for rooms (a search was added).
    void Post(Job job, bool formsRooms = false);
    // Main thread: runs what finished since the last call.
    void RunCompletions();

    // Main thread hooks, set before Start.
    std::function<void(std::vector<RoomAssignment>)> onAssignments;
    std::function<void()> onRegisteredAgain;

    std::atomic<int> load{0};           // rooms this process holds, for the heartbeat
    std::atomic<bool> connected{false};
    std::atomic<uint64_t> statements{0};
    std::atomic<uint64_t> statementMicros{0};
    std::atomic<uint64_t> roomsFormed{0};

private:
    struct Posted {
        Job job;
        bool formsRooms;
    };
    void Run();
    bool ConnectOnce(bool& loggedDown);
    bool Tick(bool& formNow, bool& takeNow, double& nextBeat, double& nextSweep, bool& firstBeat);
    void Complete(Done done);
    void Wait(double seconds);
    bool Notified();
    double Now() const;

    ClusterWorkerOptions options_;
    PgLink link_;
    ClusterDirectory directory_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int wake_ = -1;  // eventfd: a job was posted or the worker must stop

    std::mutex mutex_;
    std::deque<Posted> jobs_;
    std::vector<Done> completions_;
};

}  // namespace cluster
