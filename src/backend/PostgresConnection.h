#pragma once
// PostgreSQL connection through libpq. Every statement is prepared once per
// connection (PQprepare) and then run with PQexecPrepared; values travel as
// parameters, never inside the SQL text.
#include <map>
#include <string>

#include "backend/SqlConnection.h"

struct pg_conn;

namespace backend {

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
    explicit PostgresConnection(pg_conn* conn) : conn_(conn) {}
    bool Prepare(const std::string& sql, std::string& name, std::string& error);

    pg_conn* conn_ = nullptr;
    std::map<std::string, std::string> statements_;  // sql -> prepared name
    bool inTransaction_ = false;
};

}  // namespace backend
