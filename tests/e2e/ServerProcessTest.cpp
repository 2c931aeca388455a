// The real programs: hokm-server on loopback and hokm-loadtest against it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// A child process with its stderr read through a pipe.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        err_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) close(err_);
    }
    // Reads stderr until the text shows up or the time is up.
    bool WaitForText(const std::string& text, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (stderrText.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(err_, &set);
            timeval tv{0, 50000};
            if (select(err_ + 1, &set, nullptr, nullptr, &tv) > 0) {
                char buffer[4096];
                ssize_t n = read(err_, buffer, sizeof buffer);
                if (n <= 0) break;
                stderrText.append(buffer, static_cast<size_t>(n));
            }
        }
        return stderrText.find(text) != std::string::npos;
    }
    // Waits for the exit; -1 on time-out (then kills), else the exit status.
    int Wait(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            WaitForText("\x01never", 0.05);  // keeps the pipe drained
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
    void Signal(int sig) {
        if (pid_ > 0) kill(pid_, sig);
    }
    bool Started() const { return pid_ > 0; }
    std::string stderrText;

private:
    pid_t pid_ = -1;
    int err_ = -1;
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
