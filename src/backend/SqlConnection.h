#pragma once
// One connection to the database, the small interface both stores implement.
// Statements are written once with $1, $2, ... placeholders and run as
// prepared statements (cached per connection); values are never pasted into
// SQL text. A connection is used by one thread at a time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backend {

struct SqlParam {
    bool isInt = false;
    int64_t intValue = 0;
    std::string text;

    SqlParam(int64_t v) : isInt(true), intValue(v) {}
    SqlParam(int v) : isInt(true), intValue(v) {}
    SqlParam(std::string v) : text(std::move(v)) {}
    SqlParam(const char* v) : text(v) {}
};

struct SqlResult {
    bool ok = false;
    std::string error;
    // Rows of column values as text; a NULL is an empty optional.
    std::vector<std::vector<std::optional<std::string>>> rows;
    int64_t affected = 0;

    bool Empty() const { return rows.empty(); }
    std::string Text(size_t row, size_t col) const;
    int64_t Int(size_t row, size_t col) const;
};

class SqlConnection {
public:
    virtual ~SqlConnection() = default;

    virtual SqlResult Run(const std::string& sql, const std::vector<SqlParam>& params) = 0;
    // Plain statements without parameters (schema, transaction control).
    virtual bool Exec(const std::string& sql, std::string& error) = 0;
    // A write transaction takes the write lock at once where the store has one,
    // so two writers never deadlock on a lock upgrade.
    virtual bool Begin(std::string& error) = 0;
    virtual bool Commit(std::string& error) = 0;
    virtual void Rollback() = 0;
    // False once the connection is broken; the pool then drops it.
    virtual bool Healthy() const = 0;
    // "sqlite" or "postgres": the few statements that differ ask this.
    virtual const char* Dialect() const = 0;
};

}  // namespace backend
