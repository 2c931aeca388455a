#include "backend/SqliteConnection.h"

#include <sqlite3.h>

#include "backend/SqliteWriter.h"

#include <chrono>
#include <thread>
#include <algorithm>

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

// Reads come from the mapped file instead of a pread per page.
constexpr int64_t kMapBytes = 256LL * 1024 * 1024;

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
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

sqlite3_stmt* SqliteConnection::Prepare(const std::string& sql, std::string& error) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return nullptr;
    }
    statements_[sql] = stmt;
    return stmt;
}

bool SqliteConnection::Bind(sqlite3_stmt* stmt, const std::vector<SqlParam>& params, std::string& error) {
    // Placeholders are named $1, $2, ...; SQLite numbers named parameters in
    // order of first appearance, so look each one up by its name.
    for (size_t i = 0; i < params.size(); ++i) {
        std::string name = "$";
        name += std::to_string(i + 1);
        int index = sqlite3_bind_parameter_index(stmt, name.c_str());
        if (index == 0) continue;
        const SqlParam& p = params[i];
        int rc = p.isInt ? sqlite3_bind_int64(stmt, index, p.intValue)
                         : sqlite3_bind_text(stmt, index, p.text.data(), static_cast<int>(p.text.size()),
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
    sqlite3_stmt* stmt = Prepare(sql, result.error);
    if (!stmt) return result;
    if (!Bind(stmt, params, result.error)) {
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
