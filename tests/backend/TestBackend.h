#pragma once
// A running backend for tests: a fresh database (an SQLite file in a temp
// folder, or a schema of its own in the PostgreSQL of HOKM_TEST_PG_DSN), the
// service with a manual wall clock, and the HTTP server on a free port whose
// deadlines run on the same manual clock.
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include "backend/BackendConfig.h"
#include "backend/BackendService.h"
#include "backend/HttpServer.h"
#include "backend/Store.h"
#include "engine/Clock.h"
#include "engine/Json.h"

namespace backendtest {

using Fields = std::map<std::string, std::string>;

// The two stores every backend test runs on.
inline std::vector<std::string> Stores() { return {"sqlite", "postgres"}; }

// scripts/test sets HOKM_TEST_REQUIRE_ALL_STORES=1: there a store that is not
// available fails its tests instead of skipping them, so a broken PostgreSQL
// set-up can never pass unnoticed.
inline bool EveryStoreRequired() {
    const char* v = std::getenv("HOKM_TEST_REQUIRE_ALL_STORES");
    return v && std::string(v) == "1";
}

// A new, empty place for one test's data.
class TestDatabase {
public:
    explicit TestDatabase(const std::string& kind);
    ~TestDatabase();
    // False (with the reason) when the store is not available here.
    bool Available(std::string& why) const;
    // Points the configuration at this database.
    void Apply(backend::BackendConfig& config) const;
    const std::string& Kind() const { return kind_; }

private:
    std::string kind_;
    std::string dir_;
    std::string schema_;
    std::string baseDsn_;
};

class TestBackend {
public:
    static backend::BackendConfig DefaultConfig();

    TestBackend(const TestDatabase& db, backend::BackendConfig config = DefaultConfig());
    ~TestBackend();

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // A form post to a client script over HTTP; the api key is added unless given.
    engine::Json Post(const std::string& script, Fields fields);
    // A match script, as the CGI program runs it (same service, in process).
    engine::Json Match(const std::string& script, Fields fields);

    // New guest on a device; returns its token (empty on failure).
    std::string NewGuest(const std::string& device);
    // A player action; returns the reply.
    engine::Json Action(const std::string& token, const std::string& action, Fields fields = {});
    engine::Json Profile(const std::string& token);

    // Straight from the database.
    int64_t Column(int64_t playerId, const std::string& column);
    int64_t LedgerSum(int64_t playerId, const std::string& currency);
    void Sql(const std::string& sql);
    // The first column of the first row of a query, -1 when there is none.
    int64_t Scalar(const std::string& sql);

    // The web service's overdue-refund sweep, once (its clock is `clock`):
    // how many it refunded, -1 when the store failed.
    int RefundOverdue() {
        backend::Outcome<int> swept = service_->RefundOverdueCharges();
        return swept.Done() ? swept.value : -1;
    }

    // Connections the HTTP server has open.
    int Connections() const { return server_ ? server_->Connections() : 0; }

    int Port() const { return server_ ? server_->Port() : 0; }
    engine::ManualClock clock;
    backend::BackendConfig config;

private:
    std::unique_ptr<backend::Store> store_;
    std::unique_ptr<backend::BackendService> service_;
    std::unique_ptr<backend::HttpServer> server_;
    std::unique_ptr<httplib::Client> client_;
    std::string error_;
};

// The money of every match, read from the backend's own tables: how many
// were charged and how each was settled, and every way the books disagree.
struct MoneyAudit {
    int64_t charged = 0;     // matches whose fee was taken (match_charges)
    int64_t rewarded = 0;    // settled by their rewards
    int64_t refunded = 0;    // settled by their refund
    int64_t unsettled = 0;   // neither
    std::vector<std::string> faults;  // empty when the books hold
    std::string Describe() const;
};
// Checks: no match settled both ways; coins of every account = its ledger;
// one fee per player and match; one refund per charged player of a refunded
// match; a reward only for a charged, unrefunded match, paid to its charged
// players alone.
MoneyAudit AuditMoney(TestBackend& backend);

// Encodes and posts a form with a client of the caller's own (threads).
engine::Json PostForm(httplib::Client& client, const std::string& path, const Fields& fields);

}  // namespace backendtest
