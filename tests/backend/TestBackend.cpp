/*
 * Runs a whole backend inside the test process: a throwaway database, the service over it, an HTTP
 * server on loopback and a client for that server. The database object only picks and later
 * deletes the storage place, and writes it into the configuration from which the backend opens its
 * store. It must therefore outlive the backend. Client scripts travel over HTTP, match scripts go
 * straight to the service, and the SQL helpers read the same store, so a test can compare replies
 * with stored rows.
 */
#include "TestBackend.h"

#include <cstdlib>
#include <filesystem>
#include <random>

#include <libpq-fe.h>

#include "backend/Form.h"
#include "engine/Random.h"

namespace backendtest {

namespace {

// Runs one statement on a connection of its own. Only PGRES_COMMAND_OK counts as success, so this
// suits statements without result rows; a SELECT would be reported as failed.
bool RunPg(const std::string& dsn, const std::string& sql, std::string& error) {
    PGconn* c = PQconnectdb(dsn.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        // Without this, libpq prints notices to stderr, such as the list of objects a cascading
        // drop removes.
        PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(c, sql.c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) error = PQresultErrorMessage(r);
        PQclear(r);
    } else {
        error = PQerrorMessage(c);
    }
    // libpq needs PQfinish even after a failed connection, to free the connection object.
    PQfinish(c);
    return ok;
}

// The dashes go because an unquoted SQL identifier cannot hold them. The caller's "t_" prefix
// covers names that would start with a digit.
std::string UniqueName() {
    std::string id = engine::NewUuid4();
    std::string out;
    for (char c : id)
        if (c != '-') out += c;
    return out;
}

}  // namespace

TestDatabase::TestDatabase(const std::string& kind) : kind_(kind) {
    if (kind_ == "sqlite") {
        dir_ = (std::filesystem::temp_directory_path() / ("hokm-backend-test-" + UniqueName())).string();
        std::filesystem::create_directories(dir_);
        return;
    }
    const char* dsn = std::getenv("HOKM_TEST_PG_DSN");
    // A missing DSN is not reported here: baseDsn_ stays empty, and Available() turns that into
    // the reason.
    if (!dsn || !*dsn) return;
    baseDsn_ = dsn;
    std::string error;
    std::string name = "t_" + UniqueName();
    // The name is kept only once the schema exists, so the destructor drops nothing it did not
    // create.
    if (RunPg(baseDsn_, "CREATE SCHEMA " + name, error)) schema_ = name;
}

TestDatabase::~TestDatabase() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    std::string error;
    if (!schema_.empty()) RunPg(baseDsn_, "DROP SCHEMA " + schema_ + " CASCADE", error);
}

bool TestDatabase::Available(std::string& why) const {
    if (kind_ == "sqlite") return true;
    if (baseDsn_.empty()) {
        why = "HOKM_TEST_PG_DSN is not set (scripts/test sets it through scripts/services)";
        return false;
    }
    if (schema_.empty()) {
        why = "cannot create a schema in HOKM_TEST_PG_DSN";
        return false;
    }
    return true;
}

void TestDatabase::Apply(backend::BackendConfig& config) const {
    config.storeKind = kind_;
    // For PostgreSQL the search path makes unqualified table names land in this test's schema. The
    // option is appended in keyword=value form, so the base DSN has to use that form too.
    if (kind_ == "sqlite") config.dataDir = dir_;
    else config.pgDsn = baseDsn_ + " options=-csearch_path=" + schema_;
}

backend::BackendConfig TestBackend::DefaultConfig() {
    backend::BackendConfig c;
    // Port 0 lets the system choose a free port, which Port() reports after Bind.
    c.port = 0;
    c.threads = 8;
    c.poolSize = 12;
    c.apiKey = "client-test-key";
    c.matchApiKey = "match-test-key";
    // Tests make many guests from one address and device; the limit tests set their own.
    c.guestsPerAddress = 1000000;
    c.guestsPerDevice = 1000000;
    c.tablePrices = {0, 100, 200, 300, 400};
    c.characterPrices = {0, 100, 200, 300, 400};
    c.cardPrices = {0, 100, 200, 300, 400};
    c.emotePrices = {0, 100, 200, 300, 400};
    return c;
}

// Each stage needs the one before it, and a failure returns early with error_ set and the later
// pointers null. Callers check Ok() before posting, since client_ is created last.
TestBackend::TestBackend(const TestDatabase& db, backend::BackendConfig c) : config(std::move(c)) {
    db.Apply(config);
    clock.Set(1.0);
    store_ = backend::Store::Open(config, error_);
    if (!store_) return;
    service_ = std::make_unique<backend::BackendService>(config, *store_);
    // Service time and server deadlines both follow the manual clock, so one Advance moves them
    // together.
    service_->SetClock([this] { return static_cast<int64_t>(1700000000 + clock.Now()); });
    server_ = std::make_unique<backend::HttpServer>(config, *service_);
    server_->SetClock([this] { return clock.Now(); });
    if (!server_->Bind(error_)) return;
    server_->Start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_tcp_nodelay(true);
    client_->set_read_timeout(30, 0);
}

TestBackend::~TestBackend() {
    // The client goes first, then the server stops while service and store still exist. The
    // remaining members are destroyed in reverse order of declaration, the clock and configuration
    // last.
    client_.reset();
    if (server_) server_->Stop();
}

engine::Json PostForm(httplib::Client& client, const std::string& path, const Fields& fields) {
    auto res = client.Post(path.c_str(), backend::Form::Encode(fields), "application/x-www-form-urlencoded");
    // Failures come back as JSON as well, so a test's lookup of "success" falls to its default and
    // the dump shows the cause.
    if (!res) return engine::Json{{"transport_error", httplib::to_string(res.error())}};
    engine::Json j;
    std::string error;
    if (!engine::ParseJson(res->body, j, error)) return engine::Json{{"not_json", res->body}};
    j["http_status"] = res->status;
    return j;
}

engine::Json TestBackend::Post(const std::string& script, Fields fields) {
    // Only an absent key is filled in; an empty or wrong one given by the test is sent as it is.
    if (!fields.count("api_key")) fields["api_key"] = config.apiKey;
    return PostForm(*client_, config.basePath + "/" + script, fields);
}

engine::Json TestBackend::Match(const std::string& script, Fields fields) {
    if (!fields.count("api_key")) fields["api_key"] = config.matchApiKey;
    backend::Form form;
    // Encoding and parsing again puts the fields through the same form codec as a posted body.
    form.Parse(backend::Form::Encode(fields));
    return service_->HandleMatch(script, form);
}

std::string TestBackend::NewGuest(const std::string& device) {
    engine::Json r = Post("account_access.php", {{"action", "create_guest"}, {"device_id", device}});
    return r.value("token", std::string());
}

engine::Json TestBackend::Action(const std::string& token, const std::string& action, Fields fields) {
    fields["token"] = token;
    fields["action"] = action;
    return Post("player_actions.php", fields);
}

engine::Json TestBackend::Profile(const std::string& token) {
    return Post("get_player_data.php", {{"token", token}}).value("player", engine::Json::object());
}

int64_t TestBackend::Column(int64_t playerId, const std::string& column) {
    std::string error;
    backend::Store::Lease c = store_->Acquire(error);
    // A column name cannot be a bound parameter, so it is joined into the text; the id is bound.
    backend::SqlResult r = c->Run("SELECT " + column + " FROM players WHERE id = $1", {playerId});
    return r.Empty() ? -1 : r.Int(0, 0);
}

int64_t TestBackend::LedgerSum(int64_t playerId, const std::string& currency) {
    std::string error;
    backend::Store::Lease c = store_->Acquire(error);
    backend::SqlResult r = c->Run(
        "SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE player_id = $1 AND currency = $2", {playerId, currency});
    return r.Int(0, 0);
}

int64_t TestBackend::Scalar(const std::string& sql) {
    std::string error;
    backend::Store::Lease c = store_->Acquire(error);
    backend::SqlResult r = c->Run(sql, {});
    return r.Empty() ? -1 : r.Int(0, 0);
}

void TestBackend::Sql(const std::string& sql) {
    std::string error;
    backend::Store::Lease c = store_->Acquire(error);
    c->Exec(sql, error);
}

}  // namespace backendtest
