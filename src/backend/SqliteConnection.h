#pragma once
// SQLite connection: WAL journal, a busy time-out so concurrent writers wait
// for each other instead of failing, and a cache of prepared statements.
// The log is kept bounded: past walLimitBytes a commit truncates it (one
// connection of the process at a time), however many writers overlap.
#include <cstdint>
#include <map>
#include <string>

#include "backend/SqlConnection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace backend {

class SqliteConnection : public SqlConnection {
public:
    // synchronous: "full" or "normal" (WAL with normal survives a killed
    // process; only a power loss can drop the last commits).
    static SqliteConnection* Open(const std::string& path, const std::string& synchronous, int64_t walLimitBytes,
                                  std::string& error);
    ~SqliteConnection() override;

    SqlResult Run(const std::string& sql, const std::vector<SqlParam>& params) override;
    bool Exec(const std::string& sql, std::string& error) override;
    bool Begin(std::string& error) override;
    bool Commit(std::string& error) override;
    void Rollback() override;
    bool Healthy() const override { return db_ != nullptr; }
    const char* Dialect() const override { return "sqlite"; }

private:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    static int AfterCommit(void* self, sqlite3* db, const char* name, int pages);
    sqlite3_stmt* Prepare(const std::string& sql, std::string& error);
    bool Bind(sqlite3_stmt* stmt, const std::vector<SqlParam>& params, std::string& error);

    sqlite3* db_ = nullptr;
    int64_t walLimitPages_ = 0;
    std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace backend
