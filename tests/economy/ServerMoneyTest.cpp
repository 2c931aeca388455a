// The money of real matches when the game server stops or dies: the real
// hokm-server charging and paying through hokm-backend-cgi on a real store,
// hokm-loadtest clients with real accounts, and one fault each: SIGTERM with
// and without a drain, kill -9 and a restart, kill -9 and a host that never
// comes back, kill -9 of one process of a group. Each ends with an audit of
// the backend's tables: every charged match settled once, the books whole.
#include <chrono>
#include <ctime>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <thread>

#include "MoneyRig.h"
#include "engine/ChildProcess.h"

namespace economytest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A real program; its standard error goes to a file the test reads.
class Program {
public:
    // The first argument is the program itself, so args must hold at least one. A failed start
    // does not throw: its error text goes to the log file, and a test whose WaitFor then times out
    // prints it as the reason.
    Program(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env, const fs::path& log)
        : log_(log) {
        engine::ChildProcess::Options o;
        o.program = args.front();
        o.arguments.assign(args.begin() + 1, args.end());
        o.environment = std::move(env);
        o.outputFile = log.string();
        std::string error;
        started = child_.Start(o, error);
        if (!started) std::ofstream(log) << error;
    }
    std::string Log() const {
        std::ifstream f(log_);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Polls until `what` shows `count` times in the log; false at the time-out.
    bool WaitFor(const std::string& what, int count, double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (Occurrences(Log(), what) >= count) return true;
            child_.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // One more look after the loop: text written during the last 20 ms sleep still counts, and
        // with zero seconds this is the only look.
        return Occurrences(Log(), what) >= count;
    }
    // The exit status, 128 + the signal that ended it, -1 when still running.
    int Wait(double seconds) {
        if (!child_.WaitForExit(seconds)) return -1;
        // A child ended by SIGKILL gives 128 + 9 = 137, as a shell reports it, and one that
        // SIGTERM ended by its default action gives 143, so neither passes for an exit status of
        // 0.
        return child_.TermSignal() ? 128 + child_.TermSignal() : child_.ExitCode();
    }
    void Signal(int sig) { child_.Signal(sig); }
    int Port() const {
        std::string log = Log();
        size_t at = log.find("127.0.0.1:");
        return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + 10);
    }
    bool started = false;

private:
    engine::ChildProcess child_;
    fs::path log_;
};

class ServerMoneyTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string why;
        // GTEST_SKIP and FAIL both return from SetUp. The test body is then not run, but TearDown
        // still is; dir is empty on that path, which is what TearDown checks before it removes
        // anything.
        if (!rig.Open(GetParam(), "server", why)) {
            if (backendtest::EveryStoreRequired()) FAIL() << why << " (every store is required here)";
            GTEST_SKIP() << why;
        }
        dir = fs::path(::testing::TempDir()) / ("money_run_" + GetParam() + "_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty() && !HasFailure()) fs::remove_all(dir);
    }
    // One token a line, in the file that Clients hands to the load test, so this must run before
    // Clients. Opening the file truncates it: the second case of a test replaces the tokens of the
    // first.
    void Guests(int n) {
        std::ofstream f(dir / "tokens");
        for (int i = 0; i < n; ++i) f << rig.backend->NewGuest("money-" + std::to_string(i)) << "\n";
    }
    std::unique_ptr<Program> Server(double drainSeconds, int processes = 1) {
        // Port 0 lets the system pick a free port, which Port() reads from the log, so the wait
        // for "Listening on" below must come first. The server-data folder is the same for each
        // start within a test, which is how a restarted server finds the journal of a killed one.
        // The log file is new for each start, so a count in it covers one run alone.
        std::vector<std::string> args{HOKM_SERVER_PATH,
                                      "--port", "0", "--bots", "2", "--time-scale", "80", "--status-interval", "0",
                                      "--economy-enabled=true", "--economy-php-cgi-path", HOKM_BACKEND_CGI_BIN,
                                      "--economy-charge-entry-script", "/srv/api/match_charge_entry.php",
                                      "--economy-finish-rewards-script", "/srv/api/match_finish_rewards.php",
                                      "--economy-api-key", rig.backend->config.matchApiKey,
                                      "--economy-retry-seconds", "0.2",
                                      "--server-data-dir", (dir / "server-data").string(),
                                      "--server-drain-seconds", std::to_string(drainSeconds),
                                      "--server-processes", std::to_string(processes)};
        auto p = std::make_unique<Program>(args, std::vector<std::pair<std::string, std::string>>{
                                                     {"HOKM_BACKEND_CONFIG", rig.configPath}},
                                           dir / ("server-" + std::to_string(++servers_) + ".log"));
        EXPECT_TRUE(p->WaitFor("Listening on", processes, 20)) << p->Log();
        return p;
    }
    std::unique_ptr<Program> Clients(int port, int count) {
        return std::make_unique<Program>(
            std::vector<std::string>{HOKM_LOADTEST_PATH, "--port", std::to_string(port), "--clients",
                                     std::to_string(count), "--tokens-file", (dir / "tokens").string(), "--think-ms",
                                     "10", "--load-ms", "20", "--time-limit", "60"},
            std::vector<std::pair<std::string, std::string>>{}, dir / "loadtest.log");
    }
    // Waits (real time) until the backend holds `charged` charges, each settled.
    backendtest::MoneyAudit WaitSettled(int64_t charged, double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        backendtest::MoneyAudit audit = backendtest::AuditMoney(*rig.backend);
        // Both conditions are needed: before a charge has reached the store nothing is unsettled
        // either, and that alone would end the wait too early. At the time-out the last audit is
        // returned as it is, and the caller's expectations judge it.
        while (Clock::now() < end && !(audit.charged >= charged && audit.unsettled == 0)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            audit = backendtest::AuditMoney(*rig.backend);
        }
        return audit;
    }
    void ExpectWhole(const backendtest::MoneyAudit& audit, const std::string& what) {
        EXPECT_TRUE(audit.faults.empty()) << what << ": " << audit.Describe();
        EXPECT_EQ(audit.unsettled, 0) << what << ": " << audit.Describe();
        // With nothing unsettled, this sum catches a match settled in both ways: 2 charged with 2
        // refunded and 1 rewarded gives 3, not 2.
        EXPECT_EQ(audit.rewarded + audit.refunded, audit.charged) << what << ": " << audit.Describe();
        std::printf("[ money    ] %s on %s: %s\n", what.c_str(), GetParam().c_str(), audit.Describe().c_str());
    }

    MoneyRig rig;
    fs::path dir;
    int servers_ = 0;
};

TEST_P(ServerMoneyTest, SigtermRefundsTheMatchesInPlayWithoutADrainAndLetsThemFinishWithOne) {
    struct Case {
        const char* name;
        double drainSeconds;
        bool rewarded;  // the matches in play end and pay out; else they are refunded
    } cases[] = {{"SIGTERM mid-match, no drain", 0, false}, {"SIGTERM mid-match, drain 120 s", 120, true}};
    int64_t before = 0;
    for (const Case& c : cases) {
        Guests(4);
        auto server = Server(c.drainSeconds);
        auto clients = Clients(server->Port(), 4);
        // Two answers to entry fees mean that the matches of the four clients are charged, so the
        // signal hits matches with money in them.
        ASSERT_TRUE(server->WaitFor("ENTRY FEE RAW RESPONSE", 2, 30)) << server->Log();
        auto signalled = Clock::now();
        server->Signal(SIGTERM);
        EXPECT_EQ(server->Wait(60), 0) << server->Log();
        double stopSeconds = std::chrono::duration<double>(Clock::now() - signalled).count();
        std::string log = server->Log();
        EXPECT_EQ(Occurrences(log, c.rewarded ? ": rewards paid" : "settled at stop: entry fees refunded"), 2)
            << c.name << "\n" << log;
        // Audited at once, without WaitSettled: the server has exited, so what it did not settle
        // before leaving shows here as unsettled.
        backendtest::MoneyAudit audit = backendtest::AuditMoney(*rig.backend);
        EXPECT_EQ(audit.charged - before, 2) << c.name;
        ExpectWhole(audit, c.name);
        std::printf("[ money    ] %s: the server exited %.2f s after SIGTERM\n", c.name, stopSeconds);
        before = audit.charged;
        // The clients are stopped only after the server has gone: in the drain case they must go
        // on playing for the matches to end and pay.
        clients->Signal(SIGKILL);
        clients->Wait(5);
    }
    backendtest::MoneyAudit audit = backendtest::AuditMoney(*rig.backend);
    EXPECT_EQ(audit.refunded, 2);
    EXPECT_EQ(audit.rewarded, 2);
}

TEST_P(ServerMoneyTest, AKilledServerSettlesWhenStartedAgainAndTheBackendWhenItNeverIs) {
    struct Case {
        const char* name;
        bool restart;  // else the host is gone for good, its journal with it
    } cases[] = {{"kill -9 mid-match, then a restart", true}, {"kill -9 mid-match, the host never back", false}};
    int64_t before = 0;
    for (const Case& c : cases) {
        Guests(4);
        auto server = Server(0);
        auto clients = Clients(server->Port(), 4);
        ASSERT_TRUE(server->WaitFor("ENTRY FEE RAW RESPONSE", 2, 30)) << server->Log();
        server->Signal(SIGKILL);
        // The killed process must be gone before the restart below, because a journal opens for
        // one process at a time.
        server->Wait(10);
        auto killed = Clock::now();
        clients->Signal(SIGKILL);
        clients->Wait(5);
        if (c.restart) {
            auto again = Server(0);
            EXPECT_TRUE(again->WaitFor("settled: entry fees refunded", 2, 30)) << again->Log();
            EXPECT_NE(again->Log().find("2 settlements left open by an earlier run"), std::string::npos) << again->Log();
            again->Signal(SIGTERM);
            EXPECT_EQ(again->Wait(20), 0) << again->Log();
        } else {
            fs::remove_all(dir / "server-data");
            EXPECT_EQ(rig.backend->RefundOverdue(), 0) << "not before the deadline";
            // The CGI program stamped the charges with the wall clock; the
            // service's manual clock jumps to the deadline after them.
            rig.backend->clock.Set(static_cast<double>(std::time(nullptr) - 1700000000 +
                                                       rig.backend->config.settleDeadlineSeconds + 5));
            EXPECT_EQ(rig.backend->RefundOverdue(), 2);
        }
        backendtest::MoneyAudit audit = WaitSettled(before + 2, 10);
        EXPECT_EQ(audit.charged - before, 2) << c.name;
        ExpectWhole(audit, c.name);
        if (c.restart)
            std::printf("[ money    ] %s: last settlement %.2f s after the kill\n", c.name,
                        std::chrono::duration<double>(Clock::now() - killed).count());
        else
            std::printf("[ money    ] %s: refunded by the backend's sweep once past economy.settle_deadline_seconds\n",
                        c.name);
        before = audit.charged;
    }
    EXPECT_EQ(backendtest::AuditMoney(*rig.backend).refunded, 4);
}

// The pid of the group member with this index, from /proc (its data folder
// is this test's own).
pid_t MemberPid(int index, const fs::path& dataDir) {
    // The cmdline file in /proc ends each argument with a NUL, so the NUL here closes the number:
    // index 1 does not match a process with index 10.
    std::string flag = std::string("--server-process-index=") + std::to_string(index) + '\0';
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(entry.path() / "cmdline");
        std::string cmdline(std::istreambuf_iterator<char>(f), {});
        // A process that ended after the listing gives an empty text and is passed over. The data
        // folder tells this group from servers that other tests run on the same machine.
        if (cmdline.find(flag) != std::string::npos && cmdline.find(dataDir.string() + '\0') != std::string::npos)
            return static_cast<pid_t>(std::stoi(name));
    }
    return -1;
}

TEST_P(ServerMoneyTest, OneProcessOfAGroupKilledSettlesWhenTheGroupStartsItAgain) {
    Guests(8);
    auto group = Server(600, 2);
    auto clients = Clients(group->Port(), 8);
    ASSERT_TRUE(group->WaitFor("ENTRY FEE RAW RESPONSE", 2, 30)) << group->Log();
    // The member whose journal holds a charge of a match in play.
    int victim = -1;
    // Each member keeps a journal of its own, settlements-0 and settlements-1. The two charges
    // awaited may both lie with one member, so the first journal that holds a charge line decides.
    for (int i = 0; i < 2 && victim < 0; ++i) {
        std::ifstream f(dir / "server-data" / ("settlements-" + std::to_string(i) + ".journal"));
        std::string text(std::istreambuf_iterator<char>(f), {});
        if (text.find("\"charge\"") != std::string::npos) victim = i;
    }
    ASSERT_GE(victim, 0);
    pid_t pid = MemberPid(victim, dir / "server-data");
    // This check guards the kill below: MemberPid returns -1 when it finds no process, and kill
    // with -1 signals every process the user may signal.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    auto killed = Clock::now();
    // The three waits follow the order of recovery: the group restarts its member, the member
    // opens its journal, then it refunds. No number is put before "settlements left open", as the
    // victim may have held one match or more.
    ASSERT_TRUE(group->WaitFor("starting it again", 1, 10)) << group->Log();
    ASSERT_TRUE(group->WaitFor("settlements left open by an earlier run", 1, 20)) << group->Log();
    ASSERT_TRUE(group->WaitFor("settled: entry fees refunded", 1, 20)) << group->Log();
    double settledAfter = std::chrono::duration<double>(Clock::now() - killed).count();
    // The group passes a stop on, and a second one (past the second in which
    // repeats count as the first) ends its processes' drains.
    group->Signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto second = Clock::now();
    group->Signal(SIGTERM);
    EXPECT_EQ(group->Wait(30), 0) << group->Log();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - second).count(), 20.0) << "not the 600 s drain";
    // A process that had matches in play waited for them until the second stop.
    std::string log = group->Log();
    // Compares the lines that report 0 matches with all lines of that kind. With two processes,
    // one at 0 and one at 3 matches, 1 < 2 holds and a drain had to be cut short; with both at 0,
    // 2 < 2 fails and none is expected.
    bool playing = log.find("no new matches; 0 matches") == std::string::npos ||
                   Occurrences(log, "no new matches; 0 matches") < Occurrences(log, "no new matches;");
    if (playing) {
        EXPECT_GE(Occurrences(log, "Drain ended (a second signal)"), 1) << log;
    }
    clients->Signal(SIGKILL);
    clients->Wait(5);
    // At least 2 charges, not an exact number: the group may have charged more matches since the
    // two awaited at the start.
    backendtest::MoneyAudit audit = WaitSettled(2, 10);
    ExpectWhole(audit, "kill -9 of one of two processes");
    std::printf("[ money    ] the killed process's matches settled %.2f s after the kill; %d drains ended by the "
                "second stop\n", settledAfter, Occurrences(log, "Drain ended (a second signal)"));
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerMoneyTest, ::testing::ValuesIn(backendtest::Stores()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace economytest
