#include "backend/SqliteConnection.h"

#include <sqlite3.h>

#include "backend/SqliteWriter.h"

#include <chrono>
#include <thread>
#include <algorithm>
#include <cstdlib>

namespace backend {

namespace {

// Waits for another writer (thread or process) in short steps, for up to
// about 10 s. SQLite's own busy time-out sleeps whole milliseconds and more,
// which caps concurrent writers far below what one commit costs.
int WaitWhileBusy(void*, int attempt) {
    if (attempt >= 10100) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(attempt < 100 ? 100 : 1000));
    return 1;
}

// No memory-mapped reads: in WAL mode a connection drops its whole mapping
// (and its page cache) whenever another connection has committed, so with one
// writer every read after a commit unmapped and faulted the file in again,
// which cost more than the few reads of cached pages it saved.
constexpr int64_t kMapBytes = 0;

// SQLite's memory statistics take a process-wide mutex on every allocation;
// nothing here reads them. Must precede SQLite's initialization.
void TurnOffMemoryStatistics() {
    static const bool done = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // refused (harmlessly) if SQLite already started
        return true;
    }();
    (void)done;
}

int AfterCommitHook(void* writer, sqlite3*, const char*, int pages) {
    static_cast<SqliteWriter*>(writer)->AfterCommit(pages);
    return SQLITE_OK;
}

}  // namespace

SqliteConnection* SqliteConnection::Open(const std::string& path, const std::string& synchronous,
                                         int64_t walLimitBytes, SqliteWriter* writer, bool ownedByWriter,
                                         std::string& error) {
    TurnOffMemoryStatistics();
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = std::string("cannot open database: ") + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_handler(db, WaitWhileBusy, nullptr);
    // The last connection to close neither checkpoints nor deletes the log:
    // a short-lived process (a CGI charge) then leaves the copying to the
    // checkpoints of the others and the next run finds the log in place.
    int on = 1;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &on);
    auto* c = new SqliteConnection(db);
    c->writer_ = writer;
    c->ownedByWriter_ = ownedByWriter;
    std::string sync = synchronous == "full" ? "FULL" : "NORMAL";
    if (!c->Exec("PRAGMA journal_mode=WAL", error) || !c->Exec("PRAGMA synchronous=" + sync, error) ||
        !c->Exec("PRAGMA foreign_keys=ON", error) || !c->Exec("PRAGMA mmap_size=" + std::to_string(kMapBytes), error) ||
        !c->Exec("PRAGMA journal_size_limit=" + std::to_string(walLimitBytes), error)) {
        delete c;
        return nullptr;
    }
    // Replaces SQLite's automatic checkpoint (which runs inside the commit
    // and never gets to reset the log while transactions keep overlapping)
    // with the writer's checkpoint thread.
    if (writer) sqlite3_wal_hook(db, AfterCommitHook, writer);
    return c;
}

int64_t SqliteConnection::PageSize() { return Run("PRAGMA page_size", {}).Int(0, 0); }

bool SqliteConnection::InTransaction() const { return !sqlite3_get_autocommit(db_); }

SqliteConnection::~SqliteConnection() {
    Rollback();
    for (auto& [sql, s] : statements_) sqlite3_finalize(s.stmt);
    sqlite3_close(db_);
}

SqliteConnection::Statement* SqliteConnection::Prepare(const std::string& sql, std::string& error) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return &it->second;
    Statement s;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s.stmt,
                           nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return nullptr;
    }
    // Placeholders are named $1, $2, ...; SQLite numbers named parameters in
    // order of first appearance, so each one's index is looked up once here
    // (a lookup by name on every bind compares names one by one).
    for (int index = 1; index <= sqlite3_bind_parameter_count(s.stmt); ++index) {
        const char* name = sqlite3_bind_parameter_name(s.stmt, index);
        if (!name || name[0] != '$') continue;
        int n = std::atoi(name + 1);
        if (n < 1 || n > 1000) continue;
        if (static_cast<int>(s.slots.size()) < n) s.slots.resize(static_cast<size_t>(n), 0);
        s.slots[static_cast<size_t>(n - 1)] = index;
    }
    return &(statements_[sql] = std::move(s));
}

bool SqliteConnection::Bind(const Statement& s, const std::vector<SqlParam>& params, std::string& error) {
    for (size_t i = 0; i < params.size() && i < s.slots.size(); ++i) {
        int index = s.slots[i];
        if (index == 0) continue;
        const SqlParam& p = params[i];
        int rc = p.isInt ? sqlite3_bind_int64(s.stmt, index, p.intValue)
                         : sqlite3_bind_text(s.stmt, index, p.text.data(), static_cast<int>(p.text.size()),
                                             SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

SqlResult SqliteConnection::Run(const std::string& sql, const std::vector<SqlParam>& params) {
    if (batch_) return writer_->Connection().Run(sql, params);
    SqlResult result;
    Statement* prepared = Prepare(sql, result.error);
    if (!prepared) return result;
    sqlite3_stmt* stmt = prepared->stmt;
    if (!Bind(*prepared, params, result.error)) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return result;
    }
    int columns = sqlite3_column_count(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::optional<std::string>> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                row.emplace_back();
            } else {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                int size = sqlite3_column_bytes(stmt, c);
                row.emplace_back(std::string(reinterpret_cast<const char*>(text), size));
            }
        }
        result.rows.push_back(std::move(row));
    }
    if (rc == SQLITE_DONE) {
        result.ok = true;
        result.affected = sqlite3_changes(db_);
    } else {
        result.error = sqlite3_errmsg(db_);
        result.rows.clear();
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return result;
}

bool SqliteConnection::Exec(const std::string& sql, std::string& error) {
    if (batch_) return writer_->Connection().Exec(sql, error);
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool SqliteConnection::Begin(std::string& error) {
    if (writer_ && !ownedByWriter_) {
        batch_ = writer_->Enter(error);
        return batch_ != nullptr;
    }
    return Exec("BEGIN IMMEDIATE", error);
}

bool SqliteConnection::Commit(std::string& error) {
    if (batch_) {
        std::shared_ptr<SqliteBatch> batch = std::move(batch_);
        return writer_->Leave(batch, true, error);
    }
    bool ok = Exec("COMMIT", error);
    if (!ok) Rollback();
    return ok;
}

void SqliteConnection::Rollback() {
    if (batch_) {
        std::shared_ptr<SqliteBatch> batch = std::move(batch_);
        std::string ignored;
        writer_->Leave(batch, false, ignored);
        return;
    }
    if (!sqlite3_get_autocommit(db_)) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
    }
}

}  // namespace backend
