/*
 * Runs database work on one background thread so that the main loop doesn't wait for it. Jobs go
 * in and completions come back through two queues under one mutex, and an eventfd wakes the worker
 * out of poll. Each pass of the worker beats, sweeps, runs the posted jobs, forms rooms and takes
 * assignments, in that order, then sleeps until something is due or arrives. The hooks are read
 * without a lock, so they must be set before Start.
 */
#include "cluster/ClusterWorker.h"

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "engine/Log.h"

namespace cluster {

using engine::Log;

// Members are initialised in declaration order, so options_ and link_ exist before directory_ is
// built on them.
ClusterWorker::ClusterWorker(ClusterWorkerOptions options)
    : options_(std::move(options)), directory_(link_, options_.processId) {
    directory_.lapseSeconds = options_.lapseSeconds;
    directory_.ticketSeconds = options_.ticketSeconds;
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

ClusterWorker::~ClusterWorker() {
    // The flag goes up before the wake-up, so the woken loop sees it. The eventfd is closed only
    // after the join because the worker polls it until then. Completions still queued are dropped
    // without being run.
    stop_ = true;
    if (wake_ >= 0) {
        uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (wake_ >= 0) close(wake_);
}

void ClusterWorker::Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void ClusterWorker::Post(Job job, bool formsRooms) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(Posted{std::move(job), formsRooms});
    }
    // Written after the push: a wake-up sent first could be drained before the job was there.
    // Several posts may merge into one wake-up, which is enough because Tick empties the whole
    // queue.
    uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
}

void ClusterWorker::RunCompletions() {
    std::vector<Done> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (completions_.empty()) return;
        // Taken out under the lock but run outside it, so a completion can call Post without
        // deadlocking on mutex_.
        done.swap(completions_);
    }
    for (Done& d : done)
        if (d) d();
}

void ClusterWorker::Complete(Done done) {
    if (!done) return;
    std::lock_guard<std::mutex> lock(mutex_);
    completions_.push_back(std::move(done));
}

double ClusterWorker::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ClusterWorker::Wait(double seconds) {
    pollfd fds[2] = {{wake_, POLLIN, 0}, {link_.Socket(), POLLIN, 0}};
    int count = fds[1].fd >= 0 ? 2 : 1;
    // A due time already past gives 0 and returns at once; 1.25 s is cut to 500 ms.
    int ms = std::clamp(static_cast<int>(seconds * 1000.0), 0, 500);
    poll(fds, static_cast<nfds_t>(count), ms);
    uint64_t drained;
    // The first read resets the counter and the next fails on the non-blocking descriptor, ending
    // the loop. Left undrained, the eventfd would make every later poll return immediately.
    while (read(wake_, &drained, sizeof drained) > 0) {
    }
}

bool ClusterWorker::Notified() {
    bool rooms = false;
    for (const std::string& channel : link_.TakeNotifications()) rooms = rooms || channel == "hokm_rooms";
    return rooms;
}

bool ClusterWorker::ConnectOnce(bool& loggedDown) {
    std::string error;
    // LISTEN belongs to the database session, so it is issued again on every new connection.
    if (link_.Connect(options_.dsn, options_.lapseSeconds / 2, error) && directory_.CreateSchema() &&
        link_.Exec("LISTEN hokm_rooms", error)) {
        connected = true;
        Log::Info("[Cluster] Connected to the shared database");
        loggedDown = false;
        return true;
    }
    // Connect and Exec report through error; CreateSchema leaves its reason in the directory.
    if (error.empty()) error = directory_.LastError();
    link_.Close();
    connected = false;
    // Once per outage, not twice a second.
    if (!loggedDown) Log::Warning("[Cluster] The shared database is unreachable (" + error + "); retrying");
    loggedDown = true;
    return false;
}

void ClusterWorker::Run() {
    bool formNow = true, takeNow = true, firstBeat = true, loggedDown = false;
    double nextBeat = 0, nextSweep = 0;
    while (!stop_) {
        if (!link_.Connected()) {
            connected = false;
            if (!ConnectOnce(loggedDown)) {
                Wait(0.5);
                continue;
            }
            // Notifications sent while the link was down are not delivered later, so a new
            // connection beats, sweeps, forms and takes at once.
            nextBeat = nextSweep = 0;
            formNow = takeNow = true;
        }
        if (!Tick(formNow, takeNow, nextBeat, nextSweep, firstBeat)) {
            if (link_.Connected()) {
                // The statement failed but the connection stands: not an
                // outage; the next try comes after half a second, not at once.
                Log::Warning("[Cluster] A statement failed: " + directory_.LastError());
                Wait(0.5);
            }
            continue;
        }
        // link_ belongs to this thread; the atomics are the copies other threads may read.
        statements = link_.statements;
        statementMicros = static_cast<uint64_t>(link_.statementSeconds * 1e6);
        // Notices that came in with the replies are already read off the
        // socket: look at them before waiting on it.
        if (Notified()) {
            takeNow = true;
            continue;
        }
        Wait(std::min(nextBeat, nextSweep) - Now());
        if (Notified()) takeNow = true;
    }
    if (link_.Connected()) directory_.Leave();
}

bool ClusterWorker::Tick(bool& formNow, bool& takeNow, double& nextBeat, double& nextSweep, bool& firstBeat) {
    double beat = options_.lapseSeconds / 4;
    if (Now() >= nextBeat) {
        bool registered = false;
        if (!directory_.Heartbeat(options_.address, options_.port, load, registered)) return false;
        // A new row after the first beat: others took this process for dead
        // and removed its searches; the main thread posts them again.
        if (registered && !firstBeat && onRegisteredAgain) Complete(onRegisteredAgain);
        firstBeat = false;
        // Counted from now, so a late beat is not followed by a burst to catch up. With a lapse of
        // 5 s, beats are 1.25 s apart.
        nextBeat = Now() + beat;
    }
    if (Now() >= nextSweep) {
        int reaped = 0;
        if (!directory_.ReapLapsed(reaped)) return false;
        if (reaped > 0) Log::Warning("[Cluster] " + std::to_string(reaped) + " lapsed process(es) left the directory");
        // Each sweep also looks for rooms and assignments, so neither depends on a notification
        // arriving.
        formNow = takeNow = true;
        nextSweep = Now() + beat;
    }
    while (true) {
        Posted posted;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (jobs_.empty()) break;
            // Copied rather than removed, so the job keeps its place if the connection breaks. The
            // lock is released while it runs, and Post only appends, so the front is still this
            // job at pop_front.
            posted = jobs_.front();
        }
        Done done;
        // A job may run more than once, even after its statement took effect but the reply was
        // lost, so it must bear repetition. Each attempt starts with an empty done.
        bool ok = posted.job(directory_, done);
        // Over a broken connection the job stays first in line and runs again
        // once the connection is back.
        if (!ok && !link_.Connected()) return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.pop_front();
        }
        if (!ok) Log::Warning("[Cluster] A statement failed: " + directory_.LastError());
        // A job that failed on a live connection is not retried, yet any completion it set still
        // runs.
        Complete(std::move(done));
        formNow = formNow || posted.formsRooms;
    }
    if (formNow) {
        int formed = 0;
        if (!directory_.FormRooms(options_.seatsPerRoom, formed)) return false;
        // Cleared only after success, so a failed attempt is repeated on the next pass. Rooms
        // formed here set takeNow, and their assignments are fetched in this same pass.
        formNow = false;
        roomsFormed += static_cast<uint64_t>(formed);
        takeNow = takeNow || formed > 0;
    }
    if (takeNow) {
        std::vector<RoomAssignment> taken;
        if (!directory_.TakeAssignments(taken)) return false;
        takeNow = false;
        if (!taken.empty() && onAssignments) {
            auto hook = onAssignments;
            Complete([hook, taken = std::move(taken)]() mutable { hook(std::move(taken)); });
        }
    }
    return true;
}

}  // namespace cluster
