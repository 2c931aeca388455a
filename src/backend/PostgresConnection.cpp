/*
 * Runs the backend's SQL over one libpq connection. Open connects and returns an object whose
 * destructor closes the connection. Run goes through Prepare, which maps each SQL text to a
 * statement name kept for the life of the connection, while Exec sends plain text and also carries
 * Begin, Commit and Rollback. Failures come back as text in an error string or in the result.
 */
#include "backend/PostgresConnection.h"

#include "backend/LibPq.h"

namespace backend {

namespace {

// Falls back to the connection's message when libpq returned no result at all. The text is copied,
// so callers may clear the result afterwards.
std::string ErrorOf(const LibPq& pq, pg_conn* conn, PGresult* res) {
    std::string e = res ? pq.resultErrorMessage(res) : pq.errorMessage(conn);
    while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
    return e;
}

}  // namespace

PostgresConnection* PostgresConnection::Open(const std::string& dsn, std::string& error) {
    const LibPq* pq = LibPq::Get(error);
    if (!pq) return nullptr;
    PGconn* conn = pq->connectdb(dsn.c_str());
    if (!conn || pq->status(conn) != CONNECTION_OK) {
        error = "cannot connect to PostgreSQL: " + (conn ? ErrorOf(*pq, conn, nullptr) : std::string("out of memory"));
        // libpq usually returns a connection object even when connecting failed, so it must be
        // finished here, after its message was read; finish accepts null.
        pq->finish(conn);
        return nullptr;
    }
    auto* c = new PostgresConnection(*pq, conn);
    // Notices (e.g. "relation already exists, skipping") are not errors.
    pq->setNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    return c;
}

PostgresConnection::~PostgresConnection() { pq_.finish(conn_); }

bool PostgresConnection::Healthy() const { return conn_ && pq_.status(conn_) == CONNECTION_OK; }

bool PostgresConnection::Prepare(const std::string& sql, std::string& name, std::string& error) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        name = it->second;
        return true;
    }
    // Only successful prepares are stored, so a failed one leaves its name free: with two
    // statements cached, a failing s3 is followed by another try at s3.
    name = "s" + std::to_string(statements_.size() + 1);
    PGresult* res = pq_.prepare(conn_, name.c_str(), sql.c_str(), 0, nullptr);
    bool ok = res && pq_.resultStatus(res) == PGRES_COMMAND_OK;
    if (!ok) error = ErrorOf(pq_, conn_, res);
    pq_.clear(res);
    if (ok) statements_[sql] = name;
    return ok;
}

SqlResult PostgresConnection::Run(const std::string& sql, const std::vector<SqlParam>& params) {
    SqlResult result;
    std::string name;
    if (!Prepare(sql, name, result.error)) return result;
    std::vector<std::string> texts;
    texts.reserve(params.size());
    for (const SqlParam& p : params) texts.push_back(p.isInt ? std::to_string(p.intValue) : p.text);
    std::vector<const char*> values;
    // The pointers are taken once texts is complete and stay valid until it goes out of scope,
    // after the call.
    for (const std::string& t : texts) values.push_back(t.c_str());
    PGresult* res = pq_.execPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                   nullptr, 0);
    ExecStatusType status = res ? pq_.resultStatus(res) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        result.ok = true;
        int rows = pq_.ntuples(res);
        int cols = pq_.nfields(res);
        for (int r = 0; r < rows; ++r) {
            std::vector<std::optional<std::string>> row;
            for (int c = 0; c < cols; ++c) {
                if (pq_.getisnull(res, r, c)) row.emplace_back();
                else row.emplace_back(std::string(pq_.getvalue(res, r, c), pq_.getlength(res, r, c)));
            }
            result.rows.push_back(std::move(row));
        }
        const char* tuples = pq_.cmdTuples(res);
        // The count arrives as text, "3" for an update of three rows, and is empty for commands
        // without one, where stoll would throw.
        result.affected = (tuples && *tuples) ? std::stoll(tuples) : 0;
    } else {
        result.error = ErrorOf(pq_, conn_, res);
    }
    pq_.clear(res);
    return result;
}

bool PostgresConnection::Exec(const std::string& sql, std::string& error) {
    PGresult* res = pq_.exec(conn_, sql.c_str());
    ExecStatusType status = res ? pq_.resultStatus(res) : PGRES_FATAL_ERROR;
    bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) error = ErrorOf(pq_, conn_, res);
    pq_.clear(res);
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
    // Asks libpq instead of the flag, so a transaction already aborted by an error is ended too,
    // and a call with none open sends nothing.
    if (pq_.transactionStatus(conn_) != PQTRANS_IDLE) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
    }
    inTransaction_ = false;
}

}  // namespace backend
