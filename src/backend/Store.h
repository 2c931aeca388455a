#pragma once
// The database behind the service: a pool of connections to SQLite or
// PostgreSQL (chosen by a setting) and the schema, created and migrated when
// the store opens. Worker threads lease a connection per request. With
// SQLite, the write transactions of every connection run through the
// store's one SqliteWriter.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/Outcome.h"
#include "backend/SqlConnection.h"

namespace backend {

struct BackendConfig;
class SqliteWriter;

class Store {
public:
    // A connection on loan; goes back to the pool when destroyed. An empty
    // one holds nothing.
    class Lease {
    public:
        Lease() = default;
        Lease(Store* store, std::unique_ptr<SqlConnection> c) : store_(store), conn_(std::move(c)) {}
        Lease(Lease&& other) noexcept = default;
        ~Lease();
        SqlConnection* operator->() const { return conn_.get(); }
        SqlConnection& operator*() const { return *conn_; }
        explicit operator bool() const { return conn_ != nullptr; }

    private:
        Store* store_ = nullptr;
        std::unique_ptr<SqlConnection> conn_;
    };

    // Opens the first connection and brings the schema up to date.
    static Outcome<std::unique_ptr<Store>> Open(const BackendConfig& config);
    ~Store();

    // Waits for a free connection or opens a new one.
    Outcome<Lease> Acquire();
    const std::string& Kind() const { return kind_; }

private:
    Store(const BackendConfig& config);
    std::unique_ptr<SqlConnection> Connect(std::string& error);
    Status Migrate(SqlConnection& c);
    bool SchemaIsCurrent(SqlConnection& c);
    void Return(std::unique_ptr<SqlConnection> c);

    std::string kind_;
    std::string target_;  // file path or DSN
    std::string synchronous_;
    int64_t walLimitBytes_ = 0;
    int maxOpen_;
    std::unique_ptr<SqliteWriter> writer_;  // SQLite only; outlives the connections below
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
    int open_ = 0;
};

}  // namespace backend
