// The real programs: hokm-server on loopback and hokm-loadtest against it.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "engine/ChildProcess.h"

namespace {

// A real program with its standard error kept for the test to read.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        engine::ChildProcess::Options o;
        o.program = args.front();
        o.arguments.assign(args.begin() + 1, args.end());
        std::string error;
        started_ = child_.Start(o, error);
        if (!started_) stderrText = error;
    }
    // Reads standard error until the text shows up or the time is up.
    bool WaitForText(const std::string& text, double seconds) {
        bool found = child_.WaitForOutput(text, seconds);
        stderrText = child_.ErrorOutput();
        return found && stderrText.find(text) != std::string::npos;
    }
    // Waits for the exit: the exit status, 128 + the signal that ended it,
    // or -1 when it did not end in time.
    int Wait(double seconds) {
        bool exited = child_.WaitForExit(seconds);
        stderrText = child_.ErrorOutput();
        if (!exited) return -1;
        return child_.TermSignal() ? 128 + child_.TermSignal() : child_.ExitCode();
    }
    void Signal(int sig) { child_.Signal(sig); }
    bool Started() const { return started_; }
    std::string stderrText;

private:
    engine::ChildProcess child_;
    bool started_ = false;
};

int PortOf(const std::string& log) {
    auto at = log.find("Listening on 127.0.0.1:");
    if (at == std::string::npos) return 0;
    return std::atoi(log.c_str() + at + 23);
}

TEST(ServerProcessTest, LoadtestClientsPlayWholeMatchesAgainstTheServer) {
    Child server({HOKM_SERVER_PATH, "--port", "0", "--bots", "1", "--time-scale", "40", "--frame-rate", "1000",
                  "--log-level", "warning"});
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitForText("Listening on", 20.0)) << server.stderrText;
    int port = PortOf(server.stderrText);
    ASSERT_GT(port, 0);
    // Six clients and one bot per room: two rooms; one client leaves mid-match,
    // one lets every turn run out.
    Child loadtest({HOKM_LOADTEST_PATH, "--port", std::to_string(port), "--clients", "6", "--think-ms", "40",
                    "--load-ms", "50", "--leave-share", "0.17", "--timeout-share", "0.2", "--check-tokens",
                    "--time-limit", "80"});
    ASSERT_TRUE(loadtest.Started());
    int status = loadtest.Wait(100.0);
    EXPECT_EQ(status, 0) << loadtest.stderrText;
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(10.0), 0) << server.stderrText;
    EXPECT_NE(server.stderrText.find("[Server] Stopping"), std::string::npos);
}

TEST(ServerProcessTest, ServerStopsCleanlyOnSigint) {
    Child server({HOKM_SERVER_PATH, "--port", "0", "--log-level", "warning"});
    ASSERT_TRUE(server.WaitForText("Listening on", 20.0)) << server.stderrText;
    server.Signal(SIGINT);
    EXPECT_EQ(server.Wait(10.0), 0);
}

TEST(ServerProcessTest, BadSettingsAreRefused) {
    Child server({HOKM_SERVER_PATH, "--port", "0", "--address", "not-an-address"});
    EXPECT_EQ(server.Wait(20.0), 1);
    EXPECT_NE(server.stderrText.find("not an IP address"), std::string::npos);
    Child unknown({HOKM_SERVER_PATH, "--no-such-flag"});
    EXPECT_EQ(unknown.Wait(20.0), 2);
}

}  // namespace
