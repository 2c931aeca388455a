// The real programs as their users meet them: hokm-backend-cgi run the way
// the game server runs it (environment, body on standard input), and a
// hokm-backend process killed with SIGKILL under load and restarted on the
// same database, which must keep every change it answered as a success.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "BackendTestBase.h"
#include "backend/Form.h"
#include "support/ProcessRunner.h"
#include "engine/Random.h"

namespace backendtest {
namespace {

using engine::Json;
using testsupport::ProgramResult;
using testsupport::ReadFile;

// Puts a value in double quotes for the configuration file, with a backslash before each quote and
// backslash: a"b becomes "a\"b". Other characters pass unchanged, so a value must not contain a
// line break.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The configuration file both programs read, for this test's database.
std::string WriteConfig(const std::string& dir, const backend::BackendConfig& c) {
    std::string path = dir + "/backend.toml";
    std::ofstream f(path);
    // Port 0 lets the system pick a free port, and the service reports its choice in port_file,
    // where WaitForPort looks for it. Store and keys are copied from the test's own backend, so
    // the separate programs open the same data and accept the same keys.
    f << "[http]\naddress = \"127.0.0.1\"\nport = 0\nthreads = 8\nport_file = " << Quoted(dir + "/port") << "\n"
      << "[store]\nkind = " << Quoted(c.storeKind) << "\ndata_dir = " << Quoted(c.dataDir)
      << "\npg_dsn = " << Quoted(c.pgDsn) << "\n"
      << "[keys]\napi_key = " << Quoted(c.apiKey) << "\nmatch_api_key = " << Quoted(c.matchApiKey) << "\n";
    return path;
}

// Pairs the in-process backend with programs run from outside on the same database. The tests make
// guests and read balances through the backend, while the program under test makes the changes, so
// a result is checked by something other than the process that produced it. The configuration file
// in dir is what ties the two together.
class ProcessTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here.
        // dir then stays empty, which TearDown relies on.
        if (IsSkipped()) return;
        dir = (std::filesystem::temp_directory_path() / ("hokm-proc-" + engine::NewUuid4())).string();
        std::filesystem::create_directories(dir);
        configPath = WriteConfig(dir, backend->config);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    // Runs one script as a CGI request and returns its exit code and both output streams.
    // REDIRECT_STATUS isn't among the standard variables, so a caller that wants a normal answer
    // must pass it; the cgi_required case depends on its absence.
    ProgramResult RunCgi(const std::string& script, const Fields& fields, testsupport::Environment env = {}) {
        std::string body = backend::Form::Encode(fields);
        // Given variables come first: the first of two equal names is the one read.
        testsupport::Environment full = env;
        // CONTENT_LENGTH is the size of the encoded body, the same bytes that go to standard
        // input, unless the caller's env names another length first.
        testsupport::Environment standard = {{"HOKM_BACKEND_CONFIG", configPath}, {"REQUEST_METHOD", "POST"},
                                             {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                                             {"CONTENT_LENGTH", std::to_string(body.size())},
                                             {"SCRIPT_FILENAME", "/srv/hokm/pelorin/api/" + script}};
        full.insert(full.end(), standard.begin(), standard.end());
        return testsupport::RunProgram(HOKM_BACKEND_CGI_BIN, {}, full, body);
    }
    static Json BodyOf(const std::string& out) {
        // The first blank line ends the CGI headers, and the 4 skips its two line ends. Output
        // without one, or with a body that isn't JSON, gives a JSON null.
        size_t blank = out.find("\r\n\r\n");
        Json j;
        std::string error;
        if (blank == std::string::npos || !engine::ParseJson(out.substr(blank + 4), j, error)) return nullptr;
        return j;
    }

    std::string dir;
    std::string configPath;
};

TEST_P(ProcessTest, CgiChargesTheEntryFeeLikeTheGameServerAsks) {
    std::string a = backend->NewGuest("cgi-a"), b = backend->NewGuest("cgi-b");
    ProgramResult r = RunCgi("match_charge_entry.php",
                           {{"api_key", backend->config.matchApiKey}, {"entry_fee", "50"}, {"tokens", a + "," + b},
                            {"match_id", "cgi-match-1"}},
                           {{"REDIRECT_STATUS", "1"}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // rfind with position 0 only matches at the start, so this is a prefix test and the content
    // type may go on, for instance with a charset.
    EXPECT_EQ(r.out.rfind("Status: 200 OK\r\nContent-Type: application/json", 0), 0u) << r.out;
    Json body = BodyOf(r.out);
    ASSERT_FALSE(body.is_null()) << r.out;
    EXPECT_TRUE(body.value("success", false)) << r.out;
    EXPECT_EQ(backend->Profile(a)["coins"], backend->config.startCoins - 50);

    ProgramResult rewards = RunCgi("match_finish_rewards.php",
                                 {{"api_key", backend->config.matchApiKey}, {"winner_tokens", a}, {"loser_tokens", b},
                                  {"match_id", "cgi-match-1"}},
                                 {{"REDIRECT_STATUS", "1"}});
    EXPECT_EQ(rewards.err, "");
    EXPECT_TRUE(BodyOf(rewards.out).value("success", false)) << rewards.out;
    // The winner's balance over both scripts: the start, less the fee of 50, plus the configured
    // win coins.
    EXPECT_EQ(backend->Profile(a)["coins"], backend->config.startCoins - 50 + backend->config.winCoins);

    // A refusal is an answer, not a failure: standard error stays empty.
    ProgramResult wrongKey = RunCgi("match_charge_entry.php", {{"api_key", "nope"}, {"entry_fee", "1"}, {"tokens", a}},
                                  {{"REDIRECT_STATUS", "1"}});
    EXPECT_EQ(wrongKey.err, "");
    EXPECT_EQ(BodyOf(wrongKey.out).value("message", std::string()), "unauthorized");
}

// The libraries the dynamic loader starts for one charge: the PostgreSQL
// client only for a PostgreSQL store, and no TLS stack for a SQLite one.
TEST_P(ProcessTest, CgiChargeLoadsOnlyTheLibrariesItsStoreUses) {
    std::string a = backend->NewGuest("cgi-libs");
    // LD_DEBUG=libs makes the dynamic loader write its trace to standard error, so this test reads
    // r.err as data and can't expect it to be empty.
    ProgramResult r = RunCgi("match_charge_entry.php",
                           {{"api_key", backend->config.matchApiKey}, {"entry_fee", "5"}, {"tokens", a}},
                           {{"REDIRECT_STATUS", "1"}, {"LD_DEBUG", "libs"}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(BodyOf(r.out).value("success", false)) << r.out;
    std::vector<std::string> started;  // "calling init: /lib/.../libX.so.N" lines of the loader's trace
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find("calling init: ");
        // Keeps only the file name after the last slash: a line ending in /lib/libpq.so.5 is
        // stored as libpq.so.5.
        if (at != std::string::npos) started.push_back(line.substr(line.find_last_of('/') + 1));
    }
    // Matches by prefix, so "libpq.so" finds libpq.so.5 whatever the version number.
    auto loaded = [&started](const std::string& lib) {
        for (const std::string& name : started)
            if (name.rfind(lib, 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(loaded("libsqlite3.so")) << r.err;  // the trace is there
    // The equality checks both directions: the client library must be there for PostgreSQL and
    // must be absent for any other store.
    EXPECT_EQ(loaded("libpq.so"), GetParam() == "postgres");
    // TLS libraries are ruled out for SQLite alone, since the PostgreSQL client can bring them in
    // as its own dependencies.
    if (GetParam() == "sqlite") {
        for (const char* tls : {"libssl.so", "libcrypto.so", "libgnutls.so", "libkrb5.so"}) EXPECT_FALSE(loaded(tls)) << tls;
    }
}

TEST_P(ProcessTest, CgiRefundsAChargeByMatchIdOnce) {
    std::string a = backend->NewGuest("cgi-ra"), b = backend->NewGuest("cgi-rb");
    // Both attempts send the same match_id, which is how the second can be known as a repeat. It
    // is answered like the first, so only the balance shows that 70 was taken and not 140.
    Fields charge{{"api_key", backend->config.matchApiKey}, {"entry_fee", "70"}, {"tokens", a + "," + b},
                  {"match_id", "room-7-1"}};
    for (int i = 0; i < 2; ++i) {  // the second is a retry after a lost reply
        ProgramResult r = RunCgi("match_charge_entry.php", charge, {{"REDIRECT_STATUS", "1"}});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(BodyOf(r.out).value("message", std::string()), "entry_fee_charged") << r.out;
    }
    EXPECT_EQ(backend->Profile(b)["coins"], backend->config.startCoins - 70);
    // The repeated refund also reports 2 players refunded. The balances below tell the difference:
    // paid once they return to the start, paid twice they would be 70 above it.
    for (int i = 0; i < 2; ++i) {
        ProgramResult r = RunCgi("match_refund_entry.php",
                                 {{"api_key", backend->config.matchApiKey}, {"match_id", "room-7-1"}},
                                 {{"REDIRECT_STATUS", "1"}});
        EXPECT_EQ(r.err, "");
        Json body = BodyOf(r.out);
        EXPECT_EQ(body.value("message", std::string()), "entry_fee_refunded") << r.out;
        EXPECT_EQ(body.value("refunded", 0), 2) << r.out;
    }
    EXPECT_EQ(backend->Profile(a)["coins"], backend->config.startCoins);
    EXPECT_EQ(backend->Profile(b)["coins"], backend->config.startCoins);
}

// Each case spoils one thing in the request and expects three signs together: a nonzero exit code,
// text on standard error, and still a JSON body with the code. The last two cases work because
// RunCgi puts the given variables ahead of its own.
TEST_P(ProcessTest, CgiFailuresSpeakOnStandardError) {
    struct Case {
        const char* script;
        testsupport::Environment env;
        const char* message;
    } cases[] = {
        {"match_charge_entry.php", {}, "cgi_required"},                             // no REDIRECT_STATUS
        {"player_start.php", {{"REDIRECT_STATUS", "1"}}, "not_found"},                   // not a match script
        {"match_charge_entry.php", {{"REDIRECT_STATUS", "1"}, {"CONTENT_LENGTH", "99999999"}}, "request_too_large"},
        {"match_charge_entry.php", {{"REDIRECT_STATUS", "1"}, {"HOKM_BACKEND_CONFIG", "/nonexistent.toml"}}, "server_error"},
    };
    for (const Case& c : cases) {
        ProgramResult r = RunCgi(c.script, {{"api_key", backend->config.matchApiKey}}, c.env);
        EXPECT_NE(r.exitCode, 0) << c.message;
        EXPECT_NE(r.err, "") << c.message;
        EXPECT_EQ(BodyOf(r.out).value("message", std::string()), c.message) << r.out;
    }
}

// Waits for the service to write its port; 0 when it does not come up.
int WaitForPort(const std::string& file) {
    // Up to 400 tries 50 ms apart, so about 20 seconds before giving up. An empty text counts as
    // not ready yet.
    for (int i = 0; i < 400; ++i) {
        std::string text = ReadFile(file);
        if (!text.empty()) return std::atoi(text.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// Every request removes exactly one coin, so the coins missing from a player after the restart are
// the number of requests the database kept. That number is compared with the successes the clients
// counted before the kill.
TEST_P(ProcessTest, KilledServiceKeepsEveryAnsweredChange) {
    const int kPlayers = 4;
    std::vector<std::string> tokens;
    std::vector<int64_t> ids;
    for (int i = 0; i < kPlayers; ++i) {
        tokens.push_back(backend->NewGuest("crash-" + std::to_string(i)));
        ids.push_back(IdOf(tokens.back()));
    }
    std::string base = backend->config.basePath;
    std::string apiKey = backend->config.apiKey;

    testsupport::Service service;
    ASSERT_TRUE(service.Start(HOKM_BACKEND_BIN, {"--config", configPath}, dir + "/service.log"));
    int port = WaitForPort(dir + "/port");
    ASSERT_GT(port, 0) << ReadFile(dir + "/service.log");

    std::vector<std::atomic<int>> answered(kPlayers);
    std::atomic<int> total{0};
    std::vector<std::thread> load;
    for (int p = 0; p < kPlayers; ++p) {
        // p is captured by value because the loop variable moves on while the thread runs. The
        // rest is captured by reference and stays alive until the joins below.
        load.emplace_back([&, p] {
            httplib::Client client("127.0.0.1", port);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(10, 0);
            // Each player has one thread that waits for a reply before sending again, so at most
            // one request per player is unanswered at the kill. The upper bound of one extra coin
            // below rests on this; a second thread per player would break it.
            for (;;) {
                Json r = PostForm(client, base + "/player_actions.php",
                                  {{"api_key", apiKey}, {"token", tokens[p]}, {"action", "remove_coins"},
                                   {"amount", "1"}});
                if (!r.value("success", false)) return;  // the service is gone
                ++answered[p];
                ++total;
            }
        });
    }
    // Waits for 300 answers in total, but no longer than about 10 seconds (1000 times 10 ms). A
    // slow machine goes on with fewer, and the check below asks only for more than none.
    for (int i = 0; i < 1000 && total.load() < 300; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    service.Signal(SIGKILL);
    // Wait gives a death by signal as the negative signal number, so this also shows that the
    // service was still running when the kill came.
    EXPECT_EQ(service.Wait(), -SIGKILL);
    // The counters are final only after the joins; until then a thread may still be counting a
    // reply it has received.
    for (std::thread& t : load) t.join();
    ASSERT_GT(total.load(), 0);
    RecordProperty("answered_before_kill", total.load());

    // The same database under a new process.
    std::filesystem::remove(dir + "/port");
    testsupport::Service again;
    ASSERT_TRUE(again.Start(HOKM_BACKEND_BIN, {"--config", configPath}, dir + "/service.log"));
    int port2 = WaitForPort(dir + "/port");
    ASSERT_GT(port2, 0) << ReadFile(dir + "/service.log");
    httplib::Client client("127.0.0.1", port2);
    client.set_tcp_nodelay(true);
    for (int p = 0; p < kPlayers; ++p) {
        Json r = PostForm(client, base + "/get_player_data.php", {{"api_key", apiKey}, {"token", tokens[p]}});
        ASSERT_TRUE(r.value("success", false)) << r.dump();
        // Had a player started with 1000 coins and now held 925, applied would be 75. With 75 or
        // 74 answers counted that passes; with 76 an answered change was lost, and with 73 more
        // was applied than one open request explains.
        int64_t applied = backend->config.startCoins - r["player"]["coins"].get<int64_t>();
        // Every answered success is there; at most the one request in flight
        // at the kill may have been applied without its answer.
        EXPECT_GE(applied, answered[p].load()) << p;
        EXPECT_LE(applied, answered[p].load() + 1) << p;
        // The ledger must add up to the balance, so a kill that kept one half of a change without
        // the other would show here.
        EXPECT_EQ(backend->LedgerSum(ids[p], "coins"), r["player"]["coins"].get<int64_t>()) << p;
    }
    // SIGTERM, unlike the kill above, must end in an orderly exit with code 0.
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Wait(), 0);
}

TEST_P(ProcessTest, ServesHttpsWhenACertificateIsConfigured) {
    if (!std::filesystem::exists("/usr/bin/openssl")) GTEST_SKIP() << "needs /usr/bin/openssl to make a certificate";
    std::string key = dir + "/tls.key", cert = dir + "/tls.crt";
    ProgramResult made = testsupport::RunProgram(
        "/usr/bin/openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out",
         cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    backend::BackendConfig tls = backend->config;
    tls.tlsCert = cert;
    tls.tlsKey = key;
    // This restarts the test's in-process backend, not the separate program. The port is asked for
    // after the restart, so that it belongs to the TLS listener.
    Restart(tls);
    httplib::SSLClient client("127.0.0.1", backend->Port());
    // The certificate is self-signed, so it serves as its own authority: naming it here lets
    // verification stay on without the system's certificate store.
    client.set_ca_cert_path(cert.c_str());
    client.enable_server_certificate_verification(true);
    client.set_tcp_nodelay(true);
    auto res = client.Post((tls.basePath + "/account_access.php").c_str(),
                           "api_key=" + tls.apiKey + "&action=create_guest&device_id=tls-device",
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    Json j;
    std::string error;
    ASSERT_TRUE(engine::ParseJson(res->body, j, error)) << res->body;
    EXPECT_TRUE(j.value("success", false));
    // Plain HTTP gets no answer from the TLS port.
    httplib::Client plain("127.0.0.1", backend->Port());
    // Bounds the wait in case the TLS side keeps the connection open while it waits for a
    // handshake.
    plain.set_read_timeout(2, 0);
    EXPECT_FALSE(plain.Post((tls.basePath + "/check_session.php").c_str(), "api_key=x",
                            "application/x-www-form-urlencoded"));
}

INSTANTIATE_TEST_SUITE_P(Stores, ProcessTest, ::testing::ValuesIn(Stores()), StoreName);

}  // namespace
}  // namespace backendtest
