#pragma once
// SQLite connection: WAL journal, a busy time-out so
// writers of other processes wait for each other instead of failing, and a
// cache of prepared statements. Write transactions of a connection with a
// SqliteWriter run on the writer's connection, batched with the process's
// other writes (see SqliteWriter); reads outside them run on its own.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/SqlConnection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace backend {

class SqliteWriter;
struct SqliteBatch;

class SqliteConnection : public SqlConnection {
public:
    // synchronous: "full" or "normal" (WAL with normal survives a killed
    // process; only a power loss can drop the last commits). writer: the
    // store's writer, whose commit hook schedules checkpoints; its own
    // connection is opened with ownedByWriter, and its transactions are plain.
    static SqliteConnection* Open(const std::string& path, const std::string& synchronous, int64_t walLimitBytes,
                                  SqliteWriter* writer, bool ownedByWriter, std::string& error);
    // A connection of its own, outside any store's writer (tools and tests).
    static SqliteConnection* Open(const std::string& path, const std::string& synchronous, int64_t walLimitBytes,
                                  std::string& error) {
        return Open(path, synchronous, walLimitBytes, nullptr, false, error);
    }
    ~SqliteConnection() override;

    SqlResult Run(const std::string& sql, const std::vector<SqlParam>& params) override;
    bool Exec(const std::string& sql, std::string& error) override;
    bool Begin(std::string& error) override;
    bool Commit(std::string& error) override;
    void Rollback() override;
    bool Healthy() const override { return db_ != nullptr; }
    const char* Dialect() const override { return "sqlite"; }
    bool InTransaction() const;
    // The page size of the database, 0 when it cannot be read.
    int64_t PageSize();

private:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    // A prepared statement and, for each $N, its parameter index (0: not used).
    struct Statement {
        sqlite3_stmt* stmt = nullptr;
        std::vector<int> slots;
    };
    Statement* Prepare(const std::string& sql, std::string& error);
    bool Bind(const Statement& s, const std::vector<SqlParam>& params, std::string& error);

    sqlite3* db_ = nullptr;
    SqliteWriter* writer_ = nullptr;     // runs the write transactions (null: they run here)
    bool ownedByWriter_ = false;
    std::shared_ptr<SqliteBatch> batch_;  // set while a write transaction is in the writer
    std::map<std::string, Statement> statements_;
};

}  // namespace backend
