#include "backend/SqliteWriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>

#include "backend/SqliteConnection.h"
#include "engine/Log.h"

namespace backend {

namespace {

// The checkpoint thread waits for the writer lock like any writer of another
// process: in short steps, for up to about 10 s.
int WaitForCheckpoint(void*, int attempt) {
    if (attempt >= 10100) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(attempt < 100 ? 100 : 1000));
    return 1;
}

}  // namespace

SqliteWriter::SqliteWriter(std::string path, int64_t walLimitPages)
    : path_(std::move(path)), walLimitPages_(walLimitPages) {}

std::unique_ptr<SqliteWriter> SqliteWriter::Open(const std::string& path, const std::string& synchronous,
                                                 int64_t walLimitBytes, std::string& error) {
    std::unique_ptr<SqliteWriter> w(new SqliteWriter(path, 0));
    w->conn_.reset(SqliteConnection::Open(path, synchronous, walLimitBytes, w.get(), true, error));
    if (!w->conn_) return nullptr;
    // Every write of the process passes here, and no other connection of the
    // process writes, so its cache stays valid: large enough to hold the
    // rows charges touch and a batch's changes without spilling them early.
    if (!w->conn_->Exec("PRAGMA cache_size=-" + std::to_string(kCacheKiB), error)) return nullptr;
    w->walLimitPages_ = walLimitBytes / std::max<int64_t>(512, w->conn_->PageSize());
    return w;
}

SqliteWriter::~SqliteWriter() {
    {
        std::lock_guard<std::mutex> lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointWanted_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
}

std::shared_ptr<SqliteBatch> SqliteWriter::Enter(std::string& error) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++queued_;
    turn_.wait(lock, [this] { return !busy_; });
    --queued_;
    busy_ = true;
    if (open_ && !conn_->InTransaction()) FinishBatch(false, "the batch's transaction was rolled back");
    if (!open_) {
        lock.unlock();
        WaitForTruncation();
        bool began = conn_->Begin(error);  // BEGIN IMMEDIATE: waits for writers of other processes
        lock.lock();
        if (!began) {
            busy_ = false;
            turn_.notify_one();
            return nullptr;
        }
        open_ = std::make_shared<SqliteBatch>();
    }
    std::shared_ptr<SqliteBatch> batch = open_;
    ++batch->members;
    lock.unlock();
    if (!conn_->Exec("SAVEPOINT member", error)) {
        std::string ignored;
        Leave(batch, false, ignored);
        return nullptr;
    }
    return batch;
}

bool SqliteWriter::Leave(const std::shared_ptr<SqliteBatch>& batch, bool keep, std::string& error) {
    std::string stepError;
    bool kept = keep && conn_->Exec("RELEASE member", stepError);
    if (!kept && conn_->InTransaction()) {
        std::string ignored;
        conn_->Exec("ROLLBACK TO member", ignored);
        conn_->Exec("RELEASE member", ignored);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (open_ == batch) {
        if (!conn_->InTransaction()) {
            // A failed statement made SQLite roll the whole transaction back.
            FinishBatch(false, stepError.empty() ? "the batch's transaction was rolled back" : stepError);
        } else if (queued_ == 0 || batch->members >= kMaxBatch) {
            // Nobody else to take in: commit for every member of the batch.
            lock.unlock();
            std::string commitError;
            bool committed = conn_->Commit(commitError);  // rolls back when it fails
            lock.lock();
            FinishBatch(committed, commitError);
        }
    }
    busy_ = false;
    turn_.notify_one();
    finished_.wait(lock, [&batch] { return batch->done; });
    if (!kept) {
        error = stepError;
        return false;
    }
    if (!batch->ok) error = batch->error;
    return batch->ok;
}

int SqliteWriter::Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_;
}

SqliteWriter::Counts SqliteWriter::Committed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return committed_;
}

void SqliteWriter::FinishBatch(bool ok, const std::string& error) {
    if (ok) {
        ++committed_.batches;
        committed_.members += open_->members;
    }
    open_->done = true;
    open_->ok = ok;
    open_->error = error;
    open_.reset();
    finished_.notify_all();
}

void SqliteWriter::AfterCommit(int pages) {
    if (pages < kPassivePages && pages < walLimitPages_) return;
    {
        std::lock_guard<std::mutex> lock(checkpointMutex_);
        if (pages >= walLimitPages_) truncateWanted_ = true;
        else passiveWanted_ = true;
        if (!checkpointer_.joinable() && !stopping_) checkpointer_ = std::thread([this] { Checkpoints(); });
    }
    checkpointWanted_.notify_one();
}

void SqliteWriter::WaitForTruncation() {
    std::unique_lock<std::mutex> lock(checkpointMutex_);
    // Bounded like a busy wait: a stuck checkpoint delays writes, never stops them.
    checkpointDone_.wait_for(lock, std::chrono::seconds(10),
                             [this] {
        return stopping_ || checkpointerGone_ || !checkpointer_.joinable() || (!truncateWanted_ && !truncating_);
    });
}

void SqliteWriter::Checkpoints() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        engine::Log::Warning(std::string("[Backend] checkpoint connection: ") + (db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close(db);
        std::lock_guard<std::mutex> lock(checkpointMutex_);
        checkpointerGone_ = true;  // writes go on without checkpoints rather than wait for them
        checkpointDone_.notify_all();
        return;
    }
    sqlite3_busy_handler(db, WaitForCheckpoint, nullptr);
    // A connection checkpoints only once it has seen the database is in WAL mode.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    std::unique_lock<std::mutex> lock(checkpointMutex_);
    for (;;) {
        checkpointWanted_.wait(lock, [this] { return stopping_ || passiveWanted_ || truncateWanted_; });
        if (stopping_) break;
        // Truncating waits (through the busy handler) for the writer and for
        // readers of the old log, then empties it; passive copies what it can.
        int mode = truncateWanted_ ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE;
        truncating_ = truncateWanted_;
        passiveWanted_ = truncateWanted_ = false;
        lock.unlock();
        sqlite3_wal_checkpoint_v2(db, nullptr, mode, nullptr, nullptr);
        lock.lock();
        truncating_ = false;
        checkpointDone_.notify_all();
    }
    truncating_ = truncateWanted_ = false;
    checkpointDone_.notify_all();
    lock.unlock();
    sqlite3_close(db);
}

}  // namespace backend
