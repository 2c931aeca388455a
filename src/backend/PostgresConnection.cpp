/*
 * Runs SQL over one libpq connection. Open connects, Run sends parameterised statements through
 * Prepare, which keeps one server-side statement per distinct SQL text, and Exec sends plain text,
 * which Begin, Commit and Rollback use for transaction control. Failures come back as error text,
 * and the method that obtains a PGresult also clears it.
 */
#include "backend/PostgresConnection.h"

#include <libpq-fe.h>

namespace backend {

namespace {

// Without a result, as after a failed connect, the message comes from the connection instead.
// libpq ends its messages with a newline, hence the trimming.
std::string ErrorOf(pg_conn* conn, PGresult* res) {
    std::string e = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
    while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
    return e;
}

}  // namespace

PostgresConnection* PostgresConnection::Open(const std::string& dsn, std::string& error) {
    PGconn* conn = PQconnectdb(dsn.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        error = "cannot connect to PostgreSQL: " + ErrorOf(conn, nullptr);
        // Must follow ErrorOf, since the message belongs to the connection object. That object
        // needs freeing even when the connect failed.
        PQfinish(conn);
        return nullptr;
    }
    auto* c = new PostgresConnection(conn);
    // Notices (e.g. "relation already exists, skipping") are not errors.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    return c;
}

PostgresConnection::~PostgresConnection() { PQfinish(conn_); }

bool PostgresConnection::Healthy() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

bool PostgresConnection::Prepare(const std::string& sql, std::string& name, std::string& error) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        name = it->second;
        return true;
    }
    // Names follow the cache size: s1, then s2. A failed prepare is not cached, so the next new
    // statement takes the same name.
    name = "s" + std::to_string(statements_.size() + 1);
    PGresult* res = PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr);
    bool ok = res && PQresultStatus(res) == PGRES_COMMAND_OK;
    if (!ok) error = ErrorOf(conn_, res);
    PQclear(res);
    if (ok) statements_[sql] = name;
    return ok;
}

SqlResult PostgresConnection::Run(const std::string& sql, const std::vector<SqlParam>& params) {
    SqlResult result;
    std::string name;
    if (!Prepare(sql, name, result.error)) return result;
    std::vector<std::string> texts;
    texts.reserve(params.size());
    // The pointers in values refer to these strings, so texts must be complete before they are
    // taken and must outlive the execute call.
    for (const SqlParam& p : params) texts.push_back(p.isInt ? std::to_string(p.intValue) : p.text);
    std::vector<const char*> values;
    for (const std::string& t : texts) values.push_back(t.c_str());
    PGresult* res = PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                   nullptr, 0);
    ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        result.ok = true;
        int rows = PQntuples(res);
        int cols = PQnfields(res);
        for (int r = 0; r < rows; ++r) {
            std::vector<std::optional<std::string>> row;
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(res, r, c)) row.emplace_back();
                else row.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
            }
            result.rows.push_back(std::move(row));
        }
        // The count arrives as text: "3" after an UPDATE of three rows, empty for a command such
        // as CREATE TABLE, which becomes 0.
        const char* tuples = PQcmdTuples(res);
        result.affected = (tuples && *tuples) ? std::stoll(tuples) : 0;
    } else {
        result.error = ErrorOf(conn_, res);
    }
    PQclear(res);
    return result;
}

bool PostgresConnection::Exec(const std::string& sql, std::string& error) {
    PGresult* res = PQexec(conn_, sql.c_str());
    ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) error = ErrorOf(conn_, res);
    PQclear(res);
    return ok;
}

bool PostgresConnection::Begin(std::string& error) {
    inTransaction_ = Exec("BEGIN", error);
    return inTransaction_;
}

bool PostgresConnection::Commit(std::string& error) {
    bool ok = Exec("COMMIT", error);
    if (!ok) Rollback();
    inTransaction_ = false;
    return ok;
}

void PostgresConnection::Rollback() {
    // Asks libpq for the real state, so nothing is sent when no transaction is open, for example
    // after a failed COMMIT that already ended it.
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
    }
    inTransaction_ = false;
}

}  // namespace backend
