/*
 * Wraps one libpq connection, with a null conn_ meaning there is none. Run and Exec close the link
 * when a failure leaves the connection bad, which is how the owner learns through Connected that
 * it must connect again. A statement the server merely rejects returns its error and keeps the
 * connection open.
 */
#include "cluster/PgLink.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <libpq-fe.h>

namespace cluster {

PgLink::~PgLink() { Close(); }

// Clearing the pointer makes a repeated call harmless, as when a broken link is closed and then
// destroyed.
void PgLink::Close() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
}

bool PgLink::Connected() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

// The timeout is rounded to whole seconds with a floor of 2: 2.5 becomes 3, and 1.0 becomes 2.
bool PgLink::Connect(const std::string& dsn, double timeoutSeconds, std::string& error) {
    Close();
    // connect_timeout is whole seconds, at least 2 in libpq's reading.
    std::string timeout = std::to_string(std::max(2, static_cast<int>(timeoutSeconds + 0.5)));
    // The entries after dbname override the same settings inside the DSN, because libpq lets the
    // later keyword win.
    const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
    const char* values[] = {dsn.c_str(), timeout.c_str(), "hokm-server", nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);  // dbname holds the whole DSN
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        // The message is copied before Close, since PQfinish frees the memory it lives in.
        error = conn_ ? PQerrorMessage(conn_) : "out of memory";
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        Close();
        return false;
    }
    // Quiet the NOTICE lines of CREATE ... IF NOT EXISTS.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    return true;
}

PgRows PgLink::Run(const std::string& sql, const std::vector<std::string>& params) {
    PgRows out;
    if (!conn_) {
        out.error = "not connected";
        return out;
    }
    // These pointers borrow from params, which outlives the call. An empty string is sent as an
    // empty string, not as NULL.
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    auto start = std::chrono::steady_clock::now();
    PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0);
    ++statements;
    statementSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A null result means libpq could not send the statement or ran out of memory; it counts as a
    // fatal error, and the reason is then read from the connection.
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        out.error = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
        while (!out.error.empty() && out.error.back() == '\n') out.error.pop_back();
        if (r) PQclear(r);
        if (PQstatus(conn_) != CONNECTION_OK) Close();
        return out;
    }
    out.ok = true;
    int rows = PQntuples(r), cols = PQnfields(r);
    out.rows.resize(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        out.rows[static_cast<size_t>(i)].reserve(static_cast<size_t>(cols));
        for (int j = 0; j < cols; ++j) out.rows[static_cast<size_t>(i)].emplace_back(PQgetvalue(r, i, j));
    }
    // The count is text, such as "3" after an UPDATE of three rows, and empty for commands without
    // one, which gives 0. It points into the result, so it is read before PQclear.
    const char* tuples = PQcmdTuples(r);
    out.affected = tuples && *tuples ? std::atoi(tuples) : 0;
    PQclear(r);
    return out;
}

bool PgLink::Exec(const std::string& sql, std::string& error) {
    if (!conn_) {
        error = "not connected";
        return false;
    }
    // PQexec accepts several statements in one string, which PQexecParams does not, and returns
    // only the last result.
    PGresult* r = PQexec(conn_, sql.c_str());
    ++statements;
    bool ok = r && (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK);
    if (!ok) error = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
    if (r) PQclear(r);
    if (!ok && PQstatus(conn_) != CONNECTION_OK) Close();
    return ok;
}

int PgLink::Socket() const { return conn_ ? PQsocket(conn_) : -1; }

std::vector<std::string> PgLink::TakeNotifications() {
    std::vector<std::string> channels;
    if (!conn_) return channels;
    // PQnotifies doesn't read the socket itself, so pending input must be consumed first.
    if (!PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK) {
        Close();
        return channels;
    }
    while (PGnotify* n = PQnotifies(conn_)) {
        std::string channel = n->relname;
        // Three notices on one channel yield one entry; each notice is still freed separately.
        if (std::find(channels.begin(), channels.end(), channel) == channels.end()) channels.push_back(channel);
        PQfreemem(n);
    }
    return channels;
}

}  // namespace cluster
