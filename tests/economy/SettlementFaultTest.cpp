// The store failing while a reward is paid, on the real CGI program and the
// real store: each fault makes the first tries fail, the service tries
// again with growing delays, and once the fault is gone the reward is paid
// exactly once. After each case the books are audited.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "MoneyRig.h"
#include "ScriptClock.h"
#include "backend/SqliteConnection.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/Random.h"
#include "server/MatchEconomyService.h"

namespace economytest {
namespace {

namespace fs = std::filesystem;

class SettlementFaultTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string why;
        if (!rig.Open(GetParam(), "faults", why)) {
            if (backendtest::EveryStoreRequired()) FAIL() << why << " (every store is required here)";
            GTEST_SKIP() << why;
        }
        dir = fs::path(::testing::TempDir()) / ("faults_" + GetParam() + "_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The interpreter: the real CGI program, unless a fault file says otherwise.
        std::ofstream f(dir / "cgi");
        f << "#!/bin/bash\n"
          << "if [ \"${SCRIPT_FILENAME##*/}\" = match_finish_rewards.php ]; then\n"
          << "  [ -e " << (dir / "hang").string() << " ] && { " << HangLine(dir / "hanging") << "; }\n"
          // A file-size limit of 1 KiB: the store's next write is cut short, as on a full disk.
          << "  [ -e " << (dir / "full").string() << " ] && { trap '' XFSZ; ulimit -f 1; }\n"
          << "fi\nexec \"" << HOKM_BACKEND_CGI_BIN << "\"\n";
        f.close();
        fs::permissions(dir / "cgi", fs::perms::owner_all);
        setenv("HOKM_BACKEND_CONFIG", rig.configPath.c_str(), 1);
        service.phpCgiPath = (dir / "cgi").string();
        service.apiKey = rig.backend->config.matchApiKey;
        service.chargeEntryScriptPath = "/srv/api/match_charge_entry.php";
        service.finishRewardsScriptPath = "/srv/api/match_finish_rewards.php";
        service.timeoutSeconds = 5;
        service.Settlements().retrySeconds = 1;
        service.Settlements().maxRetrySeconds = 8;
    }
    void TearDown() override {
        unsetenv("HOKM_BACKEND_CONFIG");
        if (!dir.empty()) fs::remove_all(dir);
    }
    // Frames of 10 ms of the manual clock, each with a moment of real time
    // for the child processes, until done() or a minute of real time. The
    // clock waits while the CGI program runs (ScriptClock.h), unless a fault
    // is on: then every try fails, by its own error or at the time-out (a
    // held lock), whenever the time-out comes.
    bool RunUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (faultOn || ScriptClockMayRun(service, dir / "hanging")) clock.Advance(0.01);
            loop.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    MoneyRig rig;
    bool faultOn = false;
    fs::path dir;
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    server::MatchEconomyService service{loop.Routines()};
};

TEST_P(SettlementFaultTest, ARewardThatFailsWhileTheStoreIsDownIsPaidOnceItIsBack) {
    const std::string kind = GetParam();
    std::unique_ptr<backend::SqliteConnection> holder;
    struct Fault {
        const char* name;
        const char* store;  // "" = either
        std::function<void()> begin, end;
    } faults[] = {
        {"the interpreter times out", "",
         [&] { std::ofstream(dir / "hang").close(); }, [&] { fs::remove(dir / "hang"); }},
        {"the store cannot write (a file-size limit cuts its writes short, as a full disk does)", "sqlite",
         [&] { std::ofstream(dir / "full").close(); }, [&] { fs::remove(dir / "full"); }},
        {"another program holds the write lock", "sqlite",
         [&] {
             std::string error;
             holder.reset(backend::SqliteConnection::Open(rig.backend->config.dataDir + "/hokm.db", "normal",
                                                          1 << 24, error));
             ASSERT_TRUE(holder && holder->Begin(error)) << error;
         },
         [&] {
             holder->Rollback();
             holder.reset();
         }},
        {"PostgreSQL cannot be reached", "postgres",
         [&] { rig.Write("host=127.0.0.1 port=1 dbname=none connect_timeout=2", ""); }, [&] { rig.Restore(); }},
    };
    const backend::BackendConfig& cfg = rig.backend->config;
    for (const Fault& fault : faults) {
        if (std::string(fault.store) != "" && fault.store != kind) continue;
        std::string w = rig.backend->NewGuest(engine::NewUuid4().substr(0, 12));
        std::string l = rig.backend->NewGuest(engine::NewUuid4().substr(0, 12));
        std::string matchId = engine::NewUuid4();
        bool charged = false;
        loop.StartRoutine(service.ChargeEntryFee(matchId, {w, l}, [&](bool ok, const std::string&) { charged = ok; }),
                          this);
        ASSERT_TRUE(RunUntil([&] { return charged; })) << fault.name;

        engine::LogCapture log;
        fault.begin();
        faultOn = true;
        auto started = std::chrono::steady_clock::now();
        loop.StartRoutine(service.SendMatchRewards(matchId, {w}, {l}), this);
        ASSERT_TRUE(RunUntil([&] { return log.Count("[Settlement] reward of match " + matchId + " not settled") >= 2; }))
            << fault.name << "\n" << log.Joined();
        EXPECT_EQ(rig.backend->Profile(w)["coins"], cfg.startCoins - 50) << fault.name << ": nothing paid meanwhile";
        faultOn = false;
        fault.end();
        ASSERT_TRUE(RunUntil([&] { return service.Settlements().Pending() == 0; })) << fault.name << "\n" << log.Joined();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(log.Count("[Settlement] match " + matchId + " settled: rewards paid"), 1) << fault.name;
        EXPECT_EQ(rig.backend->Profile(w)["coins"], cfg.startCoins - 50 + cfg.winCoins) << fault.name;
        EXPECT_EQ(rig.backend->Profile(l)["coins"], cfg.startCoins - 50 + cfg.loseCoins) << fault.name;
        std::string joined = log.Joined();
        size_t at = joined.find("not settled (");
        std::string why = at == std::string::npos ? "" : joined.substr(at + 13, joined.find(')', at) - at - 13);
        std::printf("[ fault    ] %s on %s: %d failed tries (%s), settled %.2f s (real) after the fault began\n",
                    fault.name, kind.c_str(), log.Count("not settled"), why.substr(0, 120).c_str(), seconds);
    }
    backendtest::MoneyAudit audit = backendtest::AuditMoney(*rig.backend);
    EXPECT_TRUE(audit.faults.empty()) << audit.Describe();
    EXPECT_EQ(audit.unsettled, 0) << audit.Describe();
    EXPECT_EQ(audit.refunded, 0) << audit.Describe();
}

INSTANTIATE_TEST_SUITE_P(Stores, SettlementFaultTest, ::testing::ValuesIn(backendtest::Stores()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace economytest
