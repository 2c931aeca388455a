// The economy service against the real backend on a real store, so fees and
// rewards move real balances: through hokm-backend-cgi as the CGI
// interpreter, and through hokm-backend's match scripts over HTTP, with the
// same cases.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "ScriptClock.h"
#include "TestBackend.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/Random.h"
#include "server/MatchEconomyService.h"

using backendtest::TestBackend;
using backendtest::TestDatabase;
using server::MatchEconomyService;

namespace {

// Quotes the value as a TOML basic string, putting a backslash before each quote and backslash, so
// a"b\c becomes "a\"b\\c". Without it a quote inside a DSN would end the string early.
std::string TomlString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A store and a transport ("cgi" or "http").
using StoreAndTransport = std::tuple<std::string, std::string>;

class RealCgiTest : public ::testing::TestWithParam<StoreAndTransport> {
protected:
    std::string Store() const { return std::get<0>(GetParam()); }
    std::string Transport() const { return std::get<1>(GetParam()); }

    // Both transports' settings are filled in on every run and service.transport picks between
    // them, so the test bodies stay the same. The order matters: the store has to be available
    // before a backend is built on it, and the backend has to be up before its config and port are
    // read.
    void SetUp() override {
        db = std::make_unique<TestDatabase>(Store());
        std::string why;
        if (!db->Available(why)) {
            // FAIL and GTEST_SKIP both return from SetUp here, leaving backend null and configPath
            // empty. GoogleTest then skips the test body but still runs TearDown.
            if (backendtest::EveryStoreRequired()) FAIL() << why << " (every store is required here)";
            GTEST_SKIP() << why;
        }
        backend::BackendConfig config = TestBackend::DefaultConfig();
        config.matchScriptsOverHttp = Transport() == "http";
        backend = std::make_unique<TestBackend>(*db, config);
        ASSERT_TRUE(backend->Ok()) << backend->Error();

        // The CGI program reads the same store and key from its own file.
        configPath = ::testing::TempDir() + "economy_cgi_" + Store() + "_" + std::to_string(::getpid()) + ".toml";
        const backend::BackendConfig& c = backend->config;
        std::ofstream f(configPath);
        f << "[store]\nkind = " << TomlString(c.storeKind) << "\ndata_dir = " << TomlString(c.dataDir)
          << "\npg_dsn = " << TomlString(c.pgDsn) << "\n[keys]\napi_key = " << TomlString(c.apiKey)
          << "\nmatch_api_key = " << TomlString(c.matchApiKey) << "\n";
        // Closing flushes the file, so it is complete before the environment points to it.
        f.close();
        // The variable belongs to the whole test process and child processes inherit it, which is
        // how the path gets to the CGI program. TearDown has to unset it so that it does not leak
        // into later tests.
        setenv("HOKM_BACKEND_CONFIG", configPath.c_str(), 1);

        service.phpCgiPath = HOKM_BACKEND_CGI_BIN;
        service.apiKey = c.matchApiKey;
        // The balance checks below spell this fee out as 50, so change them together.
        service.entryFee = 50;
        service.chargeEntryScriptPath = "/srv/pelorin/api/match_charge_entry.php";
        service.finishRewardsScriptPath = "/srv/pelorin/api/match_finish_rewards.php";
        service.transport = Transport();
        service.httpAddress = "127.0.0.1:" + std::to_string(backend->Port());
        service.httpBasePath = c.basePath;
    }
    void TearDown() override {
        unsetenv("HOKM_BACKEND_CONFIG");
        // The path is still empty when SetUp stopped at an unavailable store, and then there is no
        // file to remove.
        if (!configPath.empty()) std::remove(configPath.c_str());
    }

    // Runs frames until the routine is gone (bounded in real time). The
    // manual clock waits while the CGI program or the HTTP call runs
    // (ScriptClock.h): no time-out on a loaded machine.
    void RunToEnd() {
        // Waits for every live routine on the loop, not just the one last started. When the minute
        // runs out it returns without failing, so the caller's own checks have to notice
        // unfinished work.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (loop.Routines().LiveCount() > 0 && std::chrono::steady_clock::now() < end) {
            if (economytest::ScriptClockMayRun(service)) clock.Advance(0.01);
            loop.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::pair<bool, std::string> Charge(std::vector<std::string> tokens, std::string matchId = engine::NewUuid4()) {
        // The starting value makes a routine that ends without calling back show up as a failed
        // charge reading "no callback". The callback writes through a reference to this local, so
        // it has to run while RunToEnd is driving the loop.
        std::pair<bool, std::string> result{false, "no callback"};
        loop.StartRoutine(service.ChargeEntryFee(matchId, tokens,
                                                 [&result](bool ok, const std::string& m) { result = {ok, m}; }),
                          this);
        RunToEnd();
        return result;
    }
    int64_t Coins(const std::string& token) { return backend->Profile(token)["coins"].get<int64_t>(); }

    // Members are destroyed in reverse order, so the backend goes before the database it was built
    // on. Likewise the service goes before the loop, and the loop before its clock.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TestBackend> backend;
    std::string configPath;
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    MatchEconomyService service{loop.Routines()};
};

TEST_P(RealCgiTest, FourHumansPayTheFeeAndTheResultPaysOut) {
    std::vector<std::string> t;
    for (int i = 0; i < 4; ++i) t.push_back(backend->NewGuest("economy-seat-" + std::to_string(i)));
    // One balance stands for all four seats, which relies on new guests starting with equal coins.
    int64_t start = Coins(t[0]);
    std::string matchId = engine::NewUuid4();
    auto [ok, message] = Charge(t, matchId);
    ASSERT_TRUE(ok) << message;
    for (const std::string& token : t) EXPECT_EQ(Coins(token), start - 50);

    // The first list holds the winners and the second the losers, as the balances below check.
    loop.StartRoutine(service.SendMatchRewards(matchId, {t[0], t[2]}, {t[1], t[3]}), this);
    RunToEnd();
    const backend::BackendConfig& c = backend->config;
    EXPECT_EQ(Coins(t[0]), start - 50 + c.winCoins);
    EXPECT_EQ(Coins(t[2]), start - 50 + c.winCoins);
    EXPECT_EQ(Coins(t[1]), start - 50 + c.loseCoins);
    EXPECT_EQ(Coins(t[3]), start - 50 + c.loseCoins);
}

TEST_P(RealCgiTest, ABotRoomPaysNothingAndAShortPlayerFailsTheWholeCharge) {
    auto [botsOk, botsMessage] = Charge({});
    EXPECT_TRUE(botsOk) << botsMessage;

    std::vector<std::string> t;
    for (int i = 0; i < 4; ++i) t.push_back(backend->NewGuest("economy-short-" + std::to_string(i)));
    int64_t start = Coins(t[0]);
    // Taking start - 40 leaves exactly 40 coins, ten short of the fee. The short player sits last,
    // so a charge that took fees seat by seat would show up on the three before.
    ASSERT_TRUE(backend->Action(t[3], "remove_coins", {{"amount", std::to_string(start - 40)}}).value("success", false));
    auto [ok, message] = Charge(t);
    EXPECT_FALSE(ok);
    // rfind with position 0 matches only at the start, so the message may carry further detail
    // after the code.
    EXPECT_EQ(message.rfind("not_enough_coins", 0), 0u) << message;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Coins(t[i]), start) << "a failed charge takes nothing";
    EXPECT_EQ(Coins(t[3]), 40);

    // Only the service's key changes; the backend and the CGI program's file keep the right one.
    service.apiKey = "wrong-key";
    auto [keyOk, keyMessage] = Charge({t[0]});
    EXPECT_FALSE(keyOk);
    EXPECT_EQ(Coins(t[0]), start) << keyMessage;
}

// Standard error is the interpreter's alone: this case runs on the CGI
// transport (a reply lost over HTTP is a time-out, see MatchScriptHttpTest).
class RealCgiOnlyTest : public RealCgiTest {};

TEST_P(RealCgiOnlyTest, AChargeTheServerRefusesAfterTheScriptCommittedItIsGivenBack) {
    // The script takes the fees, then a warning lands on stderr (as Debian's
    // stock php.ini logs it), so the server must refuse the charge.
    std::string wrapper = ::testing::TempDir() + "warning_cgi_" + Store() + "_" + std::to_string(::getpid());
    {
        // The inner scope closes the script before it is run, since Linux refuses to execute a
        // file that is still open for writing.
        std::ofstream f(wrapper);
        // The shell expansion strips everything up to the last slash, so only the charge script
        // gets the warning and the refund runs with nothing added to its stderr. The final exit 0
        // is needed because the name test would otherwise leave status 1 for every other script.
        f << "#!/bin/sh\n\"" << HOKM_BACKEND_CGI_BIN << "\"\n"
          << "[ \"${SCRIPT_FILENAME##*/}\" = match_charge_entry.php ] && echo 'PHP Warning: Undefined index' >&2\n"
          << "exit 0\n";
    }
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    service.phpCgiPath = wrapper;
    service.refundEntryScriptPath = "/srv/pelorin/api/match_refund_entry.php";
    std::vector<std::string> t;
    for (int i = 0; i < 2; ++i) t.push_back(backend->NewGuest("economy-refund-" + std::to_string(i)));
    int64_t start = Coins(t[0]);
    // Has to exist before the charge so that the refund's log line is captured.
    engine::LogCapture capture;
    auto [ok, message] = Charge(t);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message.rfind("PHP Warning", 0), 0u) << message;
    for (const std::string& token : t) EXPECT_EQ(Coins(token), start) << "the fee came back\n" << capture.Joined();
    EXPECT_EQ(capture.Count("ENTRY FEE REFUND RESPONSE: "), 1) << capture.Joined();
    std::remove(wrapper.c_str());
}

TEST_P(RealCgiTest, ARepeatedChargeAndItsRefundCountOnceOverOneKeptConnection) {
    std::vector<std::string> t;
    for (int i = 0; i < 2; ++i) t.push_back(backend->NewGuest("economy-again-" + std::to_string(i)));
    int64_t start = Coins(t[0]);
    std::string matchId = engine::NewUuid4();
    for (int i = 0; i < 2; ++i) {  // the second is a retry after a lost reply
        auto [ok, message] = Charge(t, matchId);
        EXPECT_TRUE(ok) << message;
    }
    // Two successful charges under one match id cost 50, not 100.
    EXPECT_EQ(Coins(t[1]), start - 50);
    service.RefundEntryFee(matchId);
    // RefundEntryFee is called directly rather than through StartRoutine, so this loop waits for
    // the pending settlements to reach zero instead of using RunToEnd.
    auto refunded = [&] { return service.Settlements().Pending() == 0; };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!refunded() && std::chrono::steady_clock::now() < end) {
        if (economytest::ScriptClockMayRun(service)) clock.Advance(0.01);
        loop.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Coins(t[0]), start);
    EXPECT_EQ(Coins(t[1]), start);
    // The three calls are two charges and one refund; over CGI the counter stays at 0.
    EXPECT_EQ(service.HttpConnectionsOpened(), Transport() == "http" ? 1 : 0) << "three calls, one connection";
}

INSTANTIATE_TEST_SUITE_P(Stores, RealCgiOnlyTest,
                         ::testing::Combine(::testing::ValuesIn(backendtest::Stores()), ::testing::Values("cgi")),
                         [](const auto& info) { return std::get<0>(info.param); });
// Every store is paired with both transports, so two stores would run each test four times. The
// suffix keeps the names unique.
INSTANTIATE_TEST_SUITE_P(StoresAndTransports, RealCgiTest,
                         ::testing::Combine(::testing::ValuesIn(backendtest::Stores()), ::testing::Values("cgi", "http")),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param); });

}  // namespace
