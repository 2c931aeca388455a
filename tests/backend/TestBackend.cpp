/*
 * Sets up a whole backend for one test and reads its database behind its back. A TestDatabase
 * makes the empty place for the data and writes it into the configuration; a TestBackend then
 * opens the store, puts the service on it and the HTTP server on the service, and connects a
 * client. Client scripts travel over HTTP, while match scripts go to the service directly. The
 * column, ledger and scalar queries lease a connection from the same store, and the money audit is
 * built on them. Service and server both take their time from one manual clock, so time passes for
 * them only when a test advances it.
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
// suits commands such as CREATE and DROP; a query that returns rows would be reported as failed.
bool RunPg(const std::string& dsn, const std::string& sql, std::string& error) {
    PGconn* c = PQconnectdb(dsn.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        // Drops server notices, such as the list of objects that DROP SCHEMA ... CASCADE prints.
        PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(c, sql.c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        // The message belongs to the result, so it is copied before PQclear frees it.
        if (!ok) error = PQresultErrorMessage(r);
        PQclear(r);
    } else {
        error = PQerrorMessage(c);
    }
    // Needed after a failed connection too, since PQconnectdb still hands back an object to free.
    PQfinish(c);
    return ok;
}

// Without its hyphens the UUID can be part of an SQL name that needs no quotes.
std::string UniqueName() {
    std::string id = engine::NewUuid4();
    std::string out;
    for (char c : id)
        if (c != '-') out += c;
    return out;
}

}  // namespace

// Does not report a missing PostgreSQL here: baseDsn_ or schema_ stays empty, and Available turns
// that into a reason. Call Available before Apply.
TestDatabase::TestDatabase(const std::string& kind) : kind_(kind) {
    if (kind_ == "sqlite") {
        dir_ = (std::filesystem::temp_directory_path() / ("hokm-backend-test-" + UniqueName())).string();
        std::filesystem::create_directories(dir_);
        return;
    }
    const char* dsn = std::getenv("HOKM_TEST_PG_DSN");
    if (!dsn || !*dsn) return;
    baseDsn_ = dsn;
    std::string error;
    // The prefix keeps the name from starting with a digit, which an unquoted SQL name may not do.
    std::string name = "t_" + UniqueName();
    if (RunPg(baseDsn_, "CREATE SCHEMA " + name, error)) schema_ = name;
}

// Removes only what the constructor made: an empty dir_ or schema_ means there is nothing to
// delete. The error code overload keeps remove_all from throwing out of a destructor.
TestDatabase::~TestDatabase() {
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

// For PostgreSQL the search path makes unqualified table names resolve to this test's schema, so
// tests can share one database. The option is appended after a space, so the DSN must be in the
// keyword=value form, not a URI.
void TestDatabase::Apply(backend::BackendConfig& config) const {
    config.storeKind = kind_;
    if (kind_ == "sqlite") config.dataDir = dir_;
    else config.pgDsn = baseDsn_ + " options=-csearch_path=" + schema_;
}

backend::BackendConfig TestBackend::DefaultConfig() {
    backend::BackendConfig c;
    // Port 0 lets the system choose a free port, so test processes can run side by side; Port()
    // tells which one it was.
    c.port = 0;
    c.threads = 8;
    c.poolSize = 12;
    // The two keys differ, so a test can tell a client script's key from a match script's.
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

// Stops at the first step that fails, leaving error_ set and the later members null. A test must
// check Ok() before it posts anything.
TestBackend::TestBackend(const TestDatabase& db, backend::BackendConfig c) : config(std::move(c)) {
    db.Apply(config);
    clock.Set(1.0);
    backend::Outcome<std::unique_ptr<backend::Store>> opened = backend::Store::Open(config);
    if (!opened.Done()) {
        error_ = opened.message;
        return;
    }
    store_ = std::move(opened.value);
    service_ = std::make_unique<backend::BackendService>(config, *store_);
    // Unix time in whole seconds: the clock starts at 1.0, which gives 1700000001, and Advance(90)
    // makes it 1700000091. The fraction is cut off.
    service_->SetClock([this] { return static_cast<int64_t>(1700000000 + clock.Now()); });
    server_ = std::make_unique<backend::HttpServer>(config, *service_);
    server_->SetClock([this] { return clock.Now(); });
    // The port is known only after Bind, and the client below needs it.
    if (backend::Status bound = server_->Bind(); !bound.Done()) {
        error_ = bound.message;
        return;
    }
    server_->Start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_tcp_nodelay(true);
    // This limit runs on real time, not on the manual clock, so a server that does not answer
    // fails the request after 30 seconds.
    client_->set_read_timeout(30, 0);
}

// The client closes its connection first, then the server stops while the service and store it
// uses still exist. The members are then destroyed in reverse order of declaration: server,
// service, store. server_ is null when the store did not open.
TestBackend::~TestBackend() {
    client_.reset();
    if (server_) server_->Stop();
}

// Gives a JSON value in every case: the reply with http_status added, or an object with only
// transport_error when no answer came, or only not_json with the raw body when it cannot be
// parsed.
engine::Json PostForm(httplib::Client& client, const std::string& path, const Fields& fields) {
    auto res = client.Post(path.c_str(), backend::Form::Encode(fields), "application/x-www-form-urlencoded");
    if (!res) return engine::Json{{"transport_error", httplib::to_string(res.error())}};
    engine::Json j;
    std::string error;
    if (!engine::ParseJson(res->body, j, error)) return engine::Json{{"not_json", res->body}};
    j["http_status"] = res->status;
    return j;
}

engine::Json TestBackend::Post(const std::string& script, Fields fields) {
    // A key given by the caller is kept even when it is empty, so a test can send a wrong one.
    if (!fields.count("api_key")) fields["api_key"] = config.apiKey;
    return PostForm(*client_, config.basePath + "/" + script, fields);
}

engine::Json TestBackend::Match(const std::string& script, Fields fields) {
    if (!fields.count("api_key")) fields["api_key"] = config.matchApiKey;
    backend::Form form;
    // Encoding and parsing the fields again gives the service the values as they would arrive in a
    // posted body. No HTTP is involved, so the reply has no http_status added.
    form.Parse(backend::Form::Encode(fields));
    return service_->HandleMatch(script, form);
}

std::string TestBackend::NewGuest(const std::string& device) {
    engine::Json r = Post("account_access.php", {{"action", "create_guest"}, {"device_id", device}});
    return r.value("token", std::string());
}

engine::Json TestBackend::Action(const std::string& token, const std::string& action, Fields fields) {
    // Token and action overwrite entries of the same name in fields.
    fields["token"] = token;
    fields["action"] = action;
    return Post("player_actions.php", fields);
}

engine::Json TestBackend::Profile(const std::string& token) {
    // A reply without a player, such as an error, gives an empty object.
    return Post("get_player_data.php", {{"token", token}}).value("player", engine::Json::object());
}

// The column name is joined into the text because a placeholder can stand only for a value. A
// player that does not exist gives -1, which differs from a balance of 0.
int64_t TestBackend::Column(int64_t playerId, const std::string& column) {
    backend::Store::Lease c = store_->Acquire().value;
    backend::SqlResult r = c->Run("SELECT " + column + " FROM players WHERE id = $1", {playerId});
    return r.Empty() ? -1 : r.Int(0, 0);
}

int64_t TestBackend::LedgerSum(int64_t playerId, const std::string& currency) {
    backend::Store::Lease c = store_->Acquire().value;
    backend::SqlResult r = c->Run(
        "SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE player_id = $1 AND currency = $2", {playerId, currency});
    return r.Int(0, 0);
}

int64_t TestBackend::Scalar(const std::string& sql) {
    backend::Store::Lease c = store_->Acquire().value;
    backend::SqlResult r = c->Run(sql, {});
    return r.Empty() ? -1 : r.Int(0, 0);
}

void TestBackend::Sql(const std::string& sql) {
    std::string error;
    backend::Store::Lease c = store_->Acquire().value;
    c->Exec(sql, error);
}

}  // namespace backendtest

namespace backendtest {

std::string MoneyAudit::Describe() const {
    std::string text = std::to_string(charged) + " charged, " + std::to_string(rewarded) + " rewarded, " +
                       std::to_string(refunded) + " refunded, " + std::to_string(unsettled) + " unsettled";
    for (const std::string& f : faults) text += "\n  " + f;
    return text;
}

// Every query runs on its own lease, not in one snapshot, so call this when no match is being
// charged or settled.
MoneyAudit AuditMoney(TestBackend& backend) {
    MoneyAudit a;
    a.charged = backend.Scalar("SELECT COUNT(*) FROM match_charges");
    // A match settled both ways is counted in neither rewarded nor refunded, so the three kinds
    // then add up to less than charged; the first check below reports it.
    a.rewarded = backend.Scalar("SELECT COUNT(*) FROM match_charges WHERE rewarded = 1 AND refunded = 0");
    a.refunded = backend.Scalar("SELECT COUNT(*) FROM match_charges WHERE refunded = 1 AND rewarded = 0");
    a.unsettled = backend.Scalar("SELECT COUNT(*) FROM match_charges WHERE rewarded = 0 AND refunded = 0");
    struct Check {
        const char* fault;
        const char* sql;  // a count that must be 0
    } checks[] = {
        {"a match settled both ways", "SELECT COUNT(*) FROM match_charges WHERE rewarded = 1 AND refunded = 1"},
        {"coins of an account differ from its ledger",
         "SELECT COUNT(*) FROM players p WHERE p.coins <> (SELECT COALESCE(SUM(delta), 0) FROM ledger l"
         " WHERE l.player_id = p.id AND l.currency = 'coins')"},
        {"entry fees taken differ from the charged players (a fee taken twice, or without its record)",
         "SELECT ABS((SELECT COUNT(*) FROM ledger WHERE reason = 'entry_fee' AND delta < 0) -"
         " (SELECT COUNT(*) FROM match_charge_players WHERE amount > 0))"},
        {"refunds paid differ from the charged players of refunded matches",
         "SELECT ABS((SELECT COUNT(*) FROM ledger WHERE reason = 'entry_fee_refund') -"
         " (SELECT COUNT(*) FROM match_charge_players cp JOIN match_charges c ON c.match_id = cp.match_id"
         " WHERE c.refunded = 1 AND cp.amount > 0))"},
        {"coins refunded differ from the fees of refunded matches",
         "SELECT ABS((SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE reason = 'entry_fee_refund') -"
         " (SELECT COALESCE(SUM(cp.amount), 0) FROM match_charge_players cp JOIN match_charges c"
         " ON c.match_id = cp.match_id WHERE c.refunded = 1))"},
        {"a reward without its charge, or for a refunded match",
         "SELECT COUNT(*) FROM match_rewards r LEFT JOIN match_charges c ON c.match_id = r.match_id"
         " WHERE c.match_id IS NULL OR c.rewarded <> 1 OR c.refunded <> 0"},
        {"a rewarded match flagged without its reward record",
         "SELECT COUNT(*) FROM match_charges c WHERE c.rewarded = 1 AND NOT EXISTS"
         " (SELECT 1 FROM match_rewards r WHERE r.match_id = c.match_id)"},
        {"rewards paid to more players than their matches charged",
         "SELECT COUNT(*) FROM match_rewards r WHERE r.rewarded > (SELECT COUNT(*) FROM match_charge_players cp"
         " WHERE cp.match_id = r.match_id)"},
        {"win and loss payments differ from the rewarded players",
         "SELECT ABS((SELECT COUNT(*) FROM ledger WHERE reason IN ('match_win', 'match_loss')) -"
         " (SELECT COALESCE(SUM(rewarded), 0) FROM match_rewards))"},
    };
    // The number in a fault is how many rows are wrong, or by how much two totals differ. The -1
    // that Scalar gives for no row is a fault too, so a query without an answer does not pass as
    // clean books.
    for (const Check& c : checks) {
        int64_t n = backend.Scalar(c.sql);
        if (n != 0) a.faults.push_back(std::string(c.fault) + " (" + std::to_string(n) + ")");
    }
    return a;
}

}  // namespace backendtest
