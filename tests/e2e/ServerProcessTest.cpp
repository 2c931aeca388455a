// The real programs: hokm-server on loopback and hokm-loadtest against it.
#include <gtest/gtest.h>
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <string>
#include <vector>

#include "ProcessTestSupport.h"

namespace {

using e2etest::Child;
using e2etest::PortOf;

// Port 0 lets the system choose a free port, so tests running side by side do not collide. The
// number is then known from the server's log alone: WaitForText must come first, because it copies
// that log into stderrText, where PortOf searches.
TEST(ServerProcessTest, LoadtestClientsPlayWholeMatchesAgainstTheServer) {
    Child server({HOKM_SERVER_PATH, "--port", "0", "--bots", "1", "--time-scale", "40", "--frame-rate", "1000",
                  "--log-level", "warning"});
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitForText("Listening on", 20.0)) << server.stderrText;
    int port = PortOf(server.stderrText);
    // PortOf gives 0 when the line is missing, so this ends the test before a client is sent to a
    // useless port.
    ASSERT_GT(port, 0);
    // Six clients and one bot per room: two rooms; one client leaves mid-match,
    // one lets every turn run out.
    Child loadtest({HOKM_LOADTEST_PATH, "--port", std::to_string(port), "--clients", "6", "--think-ms", "40",
                    "--load-ms", "50", "--leave-share", "0.17", "--timeout-share", "0.2", "--check-tokens",
                    "--time-limit", "80"});
    ASSERT_TRUE(loadtest.Started());
    // Zero rules out a failed run, a crash (128 + the signal) and a hang (-1) in one check.
    int status = loadtest.Wait(100.0);
    EXPECT_EQ(status, 0) << loadtest.stderrText;
    server.Signal(SIGTERM);
    // A process that SIGTERM simply kills gives 128 + 15 = 143 here, so 0 shows that the server
    // caught the signal and exited by itself. Wait also refreshes stderrText, which the next check
    // reads.
    EXPECT_EQ(server.Wait(10.0), 0) << server.stderrText;
    EXPECT_NE(server.stderrText.find("[Server] Stopping"), std::string::npos);
}

TEST(ServerProcessTest, LoadtestClientsPlayWholeMatchesAtPrivateTables) {
    Child server({HOKM_SERVER_PATH, "--port", "0", "--time-scale", "40", "--log-level", "warning"});
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitForText("Listening on", 20.0)) << server.stderrText;
    int port = PortOf(server.stderrText);
    ASSERT_GT(port, 0);
    // Seven clients: a table of four friends and one of three with a test bot.
    Child loadtest({HOKM_LOADTEST_PATH, "--port", std::to_string(port), "--clients", "7", "--private-tables",
                    "--think-ms", "40", "--load-ms", "50", "--check-tokens", "--time-limit", "80"});
    ASSERT_TRUE(loadtest.Started());
    // Wait is what fills stdoutText, so the checks on the printed tables have to follow it.
    EXPECT_EQ(loadtest.Wait(100.0), 0) << loadtest.stderrText << loadtest.stdoutText;
    EXPECT_NE(loadtest.stdoutText.find("table of clients 0..3: code "), std::string::npos) << loadtest.stdoutText;
    EXPECT_NE(loadtest.stdoutText.find("table of clients 4..6: code "), std::string::npos) << loadtest.stdoutText;
    // The expected number is 7, as many as there are clients, although they sit at two tables. The
    // comma keeps a longer number such as 70 from matching.
    EXPECT_NE(loadtest.stdoutText.find("matches finished 7,"), std::string::npos) << loadtest.stdoutText;
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(10.0), 0) << server.stderrText;
}

TEST(ServerProcessTest, ServerStopsCleanlyOnSigint) {
    Child server({HOKM_SERVER_PATH, "--port", "0", "--log-level", "warning"});
    ASSERT_TRUE(server.WaitForText("Listening on", 20.0)) << server.stderrText;
    server.Signal(SIGINT);
    // An uncaught SIGINT would give 128 + 2 = 130.
    EXPECT_EQ(server.Wait(10.0), 0);
}

// Plain TCP connections that send nothing, opened from this process.
class IdleConnections {
public:
    // Stops at the first failure, so fds may hold fewer than count; a caller that needs the full
    // number has to check the size. The connections stay open until the object is destroyed, which
    // makes its scope the length of the load.
    IdleConnections(int port, int count) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) break;
            if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                close(fd);
                break;
            }
            fds.push_back(fd);
        }
    }
    ~IdleConnections() {
        for (int fd : fds) close(fd);
    }
    // Waits until the server has closed every one of them.
    bool AllClosedWithin(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::vector<bool> closed(fds.size(), false);
        size_t remaining = fds.size();
        while (remaining > 0 && std::chrono::steady_clock::now() < end) {
            for (size_t i = 0; i < fds.size(); ++i) {
                if (closed[i]) continue;
                pollfd p{fds[i], POLLIN, 0};
                char byte;
                // The poll without waiting filters out sockets with nothing to report. After it, 0
                // from recv is the server's orderly close and -1 an error such as a reset; a byte
                // of data leaves the connection counted as open.
                if (poll(&p, 1, 0) > 0 && recv(fds[i], &byte, 1, MSG_DONTWAIT) <= 0) {
                    closed[i] = true;
                    --remaining;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // With no connections at all the loop is skipped and the answer is true.
        return remaining == 0;
    }
    std::vector<int> fds;
};

// Room for this process's own end of every idle connection.
bool RaiseOwnDescriptorLimit(rlim_t wanted) {
    // Raises the soft limit to the hard one, which needs no privilege, and gives up when the hard
    // limit is below wanted. The change lasts for the rest of this process and is inherited by
    // children started later.
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_max < wanted) return false;
    r.rlim_cur = r.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &r) == 0;
}

// The server is started through a shell because a limit set there does not touch this process,
// which needs far more descriptors. The exec replaces the shell, so signals and the exit status
// belong to the server itself.
TEST(ServerProcessTest, UnderADescriptorLimitOf1024IdleConnectionsNeitherStopMatchesNorLockOutNewcomers) {
    if (!RaiseOwnDescriptorLimit(2600)) GTEST_SKIP() << "this process cannot open 2,600 descriptors";
    // The usual default limit, soft and hard, for the server alone.
    Child server({"/bin/sh", "-c", "ulimit -n 1024 && exec \"$0\" \"$@\"", HOKM_SERVER_PATH, "--port", "0", "--bots",
                  "3", "--time-scale", "100", "--log-level", "warning", "--server-idle-seconds", "2",
                  "--server-max-connections-per-address", "0", "--status-interval", "0"});
    // The port is read from the text gathered up to this line, so the listening line must have
    // been printed by then.
    ASSERT_TRUE(server.WaitForText("[Server] Connection cap", 20.0)) << server.stderrText;
    int port = PortOf(server.stderrText);
    ASSERT_GT(port, 0);
    EXPECT_TRUE(server.WaitForText("(descriptor limit 1024)", 5.0)) << server.stderrText;
    // The Child is returned as a temporary and built directly in the caller's variable, so it is
    // neither copied nor moved.
    auto play = [&] {
        return Child({HOKM_LOADTEST_PATH, "--port", std::to_string(port), "--clients", "1", "--think-ms", "50",
                      "--load-ms", "20", "--time-limit", "60"});
    };

    // A match is running when 1,100 idle connections arrive: it goes on.
    Child first = play();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // seated, its match under way
    {
        // The inner block ends the first load before the newcomer starts: leaving it closes this
        // side of the 1,100 connections.
        IdleConnections idle(port, 1100);
        ASSERT_EQ(idle.fds.size(), 1100u);
        EXPECT_EQ(first.Wait(60.0), 0) << first.stderrText;
        // The server closes every one of them (at the cap or after the idle time) ...
        EXPECT_TRUE(idle.AllClosedWithin(20.0));
    }
    // ... and a newcomer after them is seated and plays.
    Child second = play();
    EXPECT_EQ(second.Wait(60.0), 0) << second.stderrText;

    // SIGTERM is honoured under the same load.
    IdleConnections again(port, 1100);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(5.0), 0) << server.stderrText;
}

TEST(ServerProcessTest, SeveralProcessesShareOnePortAndStopTogether) {
    Child server({HOKM_SERVER_PATH, "--port", "0", "--server-processes", "2", "--bots", "3", "--time-scale", "100",
                  "--log-level", "warning", "--status-interval", "0"});
    ASSERT_TRUE(server.WaitForText("Started 2 processes", 20.0)) << server.stderrText;
    auto at = server.stderrText.find("processes on 127.0.0.1:");
    ASSERT_NE(at, std::string::npos);
    int port = std::atoi(server.stderrText.c_str() + at + 23);
    ASSERT_GT(port, 0);
    // Both listen on that port (each prints its own line).
    ASSERT_TRUE(server.WaitForText("[Server] Connection cap", 20.0));
    auto listeners = [&] {
        size_t n = 0;
        for (size_t at = server.stderrText.find("[Server] Connection cap"); at != std::string::npos;
             at = server.stderrText.find("[Server] Connection cap", at + 1))
            ++n;
        return n;
    };
    // Waiting for a text that is not expected serves as a 50 ms read that refreshes stderrText;
    // 400 rounds allow about 20 s for the second process to print its line.
    for (int i = 0; i < 400 && listeners() < 2; ++i) server.WaitForText("\x01never", 0.05);
    std::string listening = "Listening on 127.0.0.1:" + std::to_string(port);
    size_t first = server.stderrText.find(listening);
    ASSERT_NE(first, std::string::npos) << server.stderrText;
    // Searching again from first + 1 finds a second copy of the line, so one process listening
    // twice as loudly as none would not do: two lines with the same port are needed.
    EXPECT_NE(server.stderrText.find(listening, first + 1), std::string::npos) << server.stderrText;

    // Three bots fill the table of a lone client, so a match does not depend on which process
    // accepted the other clients.
    Child loadtest({HOKM_LOADTEST_PATH, "--port", std::to_string(port), "--clients", "8", "--think-ms", "20",
                    "--load-ms", "20", "--time-limit", "60"});
    EXPECT_EQ(loadtest.Wait(60.0), 0) << loadtest.stderrText;
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(10.0), 0) << server.stderrText;
    EXPECT_NE(server.stderrText.find("Every process stopped"), std::string::npos) << server.stderrText;
}

// The exit status tells the two refusals apart: 1 for a value that cannot be used, 2 for an
// unknown flag. A server that started anyway would give -1 after 20 s.
TEST(ServerProcessTest, BadSettingsAreRefused) {
    Child server({HOKM_SERVER_PATH, "--port", "0", "--address", "not-an-address"});
    EXPECT_EQ(server.Wait(20.0), 1);
    EXPECT_NE(server.stderrText.find("not an IP address"), std::string::npos);
    Child unknown({HOKM_SERVER_PATH, "--no-such-flag"});
    EXPECT_EQ(unknown.Wait(20.0), 2);
}

}  // namespace
