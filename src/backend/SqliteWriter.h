#pragma once
// The one writer of a SQLite store in this process. Every write transaction
// of the process runs on the writer's connection, as a savepoint inside a
// batch: while one transaction runs, the next ones queue; when it ends, the
// next one goes on in the same database transaction, and the last of a batch
// (nobody queued, or the batch is full) commits it for all. So several
// charges share one commit, no writer of this process sleeps in SQLite's
// busy handler waiting for another, and the writer's page cache is never
// dropped by a commit of another connection of this process. A transaction
// is reported committed only once its batch's COMMIT succeeded; a failed
// commit (or a batch SQLite rolled back) fails every member.
//
// Checkpoints run off the commit path, on a thread of the writer's own (with
// its own connection), asked for by the commit hook of every connection:
// passive past 1,000 log pages, truncating past the log's size limit. Only
// then does the next batch wait, before it begins, until the log is emptied,
// so overlapping writers cannot grow it without bound.
//
// Lifetime: owned by the Store, created before its connections and destroyed
// after them. Thread-safe.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace backend {

class SqliteConnection;

// The write transactions that share one commit.
struct SqliteBatch {
    bool done = false;  // committed or failed
    bool ok = false;
    std::string error;
    int members = 0;
};

class SqliteWriter {
public:
    using Batch = SqliteBatch;

    static std::unique_ptr<SqliteWriter> Open(const std::string& path, const std::string& synchronous,
                                              int64_t walLimitBytes, std::string& error);
    ~SqliteWriter();

    // Waits for its turn and starts a savepoint in the open batch (beginning
    // one when none is open); nullptr with error when that fails.
    std::shared_ptr<Batch> Enter(std::string& error);
    // Ends the member's savepoint (kept or rolled back), passes the turn on
    // and waits until its batch is committed; true when the member's changes
    // were kept and committed.
    bool Leave(const std::shared_ptr<Batch>& batch, bool keep, std::string& error);
    // The connection the current member's statements run on.
    SqliteConnection& Connection() { return *conn_; }

    // Members waiting for their turn, and what has been committed so far.
    int Waiting();
    struct Counts {
        int64_t batches = 0;  // commits that succeeded
        int64_t members = 0;  // transactions they carried
    };
    Counts Committed();

    // From a commit hook: the log holds `pages` pages.
    void AfterCommit(int pages);

    static constexpr int kMaxBatch = 64;
    static constexpr int kPassivePages = 1000;
    static constexpr int kCacheKiB = 64 * 1024;

private:
    SqliteWriter(std::string path, int64_t walLimitPages);
    void FinishBatch(bool ok, const std::string& error);  // under mutex_
    void Checkpoints();
    void WaitForTruncation();

    std::string path_;
    int64_t walLimitPages_;
    std::unique_ptr<SqliteConnection> conn_;

    std::mutex mutex_;
    std::condition_variable turn_;
    std::condition_variable finished_;
    bool busy_ = false;  // a member holds the connection
    int queued_ = 0;     // members waiting for their turn
    std::shared_ptr<Batch> open_;
    Counts committed_;

    std::mutex checkpointMutex_;
    std::condition_variable checkpointWanted_;
    bool passiveWanted_ = false;
    bool truncateWanted_ = false;
    bool truncating_ = false;
    bool checkpointerGone_ = false;
    std::condition_variable checkpointDone_;
    bool stopping_ = false;
    std::thread checkpointer_;
};

}  // namespace backend
