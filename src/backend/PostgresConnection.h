#pragma once
// PostgreSQL connection through libpq (loaded at run time, see LibPq). Every statement is prepared once per
// connection (PQprepare) and then run with PQexecPrepared; values travel as
// parameters, never inside the SQL text.
#include <map>
#include <string>

#include "backend/SqlConnection.h"

struct pg_conn;

namespace backend {

struct LibPq;

class PostgresConnection : public SqlConnection {
public:
    static PostgresConnection* Open(const std::string& dsn, std::string& error);
    ~PostgresConnection() override;

    SqlResult Run(const std::string& sql, const std::vector<SqlParam>& params) override;
    bool Exec(const std::string& sql, std::string& error) override;
    bool Begin(std::string& error) override;
    bool Commit(std::string& error) override;
    void Rollback() override;
    bool Healthy() const override;
    const char* Dialect() const override { return "postgres"; }

private:
    PostgresConnection(const LibPq& pq, pg_conn* conn) : pq_(pq), conn_(conn) {}
    bool Prepare(const std::string& sql, std::string& name, std::string& error);

    const LibPq& pq_;
    pg_conn* conn_ = nullptr;
    std::map<std::string, std::string> statements_;  // sql -> prepared name
    bool inTransaction_ = false;
};

}  // namespace backend
