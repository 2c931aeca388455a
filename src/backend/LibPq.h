#pragma once
// The PostgreSQL client library, loaded at run time (dlopen) the first time
// a PostgreSQL store opens. Programs that use SQLite, the CGI program above
// all, then never map libpq and its dependencies (TLS, Kerberos, LDAP), whose
// loading and relocation would otherwise cost every run several
// milliseconds. Only the functions PostgresConnection calls are here.
//
// Lifetime: loaded once per process and never unloaded. Thread-safe.
#include <string>

#include <libpq-fe.h>

namespace backend {

struct LibPq {
    decltype(&::PQconnectdb) connectdb;
    decltype(&::PQstatus) status;
    decltype(&::PQfinish) finish;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&::PQprepare) prepare;
    decltype(&::PQexecPrepared) execPrepared;
    decltype(&::PQexec) exec;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQnfields) nfields;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQcmdTuples) cmdTuples;
    decltype(&::PQclear) clear;
    decltype(&::PQtransactionStatus) transactionStatus;

    // The loaded library, or nullptr with the reason (library or a function missing).
    static const LibPq* Get(std::string& error);
};

}  // namespace backend
