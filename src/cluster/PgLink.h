#pragma once
// One PostgreSQL connection through libpq, the only file that includes it.
// Statements run with their values as parameters (PQexecParams), never inside
// the SQL text. Connecting has a deadline, so a database that is away costs
// the caller that long and no more; a failed statement marks the link broken
// and the owner connects again.
//
// Lifetime and threading: owned by one thread at a time (the cluster worker);
// not thread-safe.
#include <cstdint>
#include <string>
#include <vector>

struct pg_conn;

namespace cluster {

struct PgRows {
    bool ok = false;
    std::string error;
    std::vector<std::vector<std::string>> rows;  // text values; NULL reads as empty
    int affected = 0;                            // rows changed by an UPDATE/DELETE/INSERT
};

class PgLink {
public:
    PgLink() = default;
    ~PgLink();
    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    // Connects (closing any earlier connection); false with the reason.
    bool Connect(const std::string& dsn, double timeoutSeconds, std::string& error);
    void Close();
    bool Connected() const;

    PgRows Run(const std::string& sql, const std::vector<std::string>& params = {});
    bool Exec(const std::string& sql, std::string& error);  // several statements, no parameters

    // The socket to wait on for notifications; -1 when not connected.
    int Socket() const;
    // Reads what arrived on the socket; returns the channels notified since
    // the last call (each once). Marks the link broken when the socket failed.
    std::vector<std::string> TakeNotifications();

    // Statements run and their total time, for the cost figures.
    uint64_t statements = 0;
    double statementSeconds = 0;

private:
    pg_conn* conn_ = nullptr;
};

}  // namespace cluster
