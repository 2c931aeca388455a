#pragma once
// Pieces of the shared-matchmaking tests: a schema of its own per test in the
// PostgreSQL of scripts/services (tests run at the same time must not match
// each other's players), a TCP relay that can cut the database away and bring
// it back on the same port, and a table of headless players on a real clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cluster/PgLink.h"
#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "loadtest/HeadlessBot.h"
#include "net/Transport.h"

namespace e2etest {

// scripts/test sets HOKM_TEST_REQUIRE_ALL_STORES=1: there a missing
// PostgreSQL fails these tests instead of skipping them.
inline bool EveryStoreRequired() {
    const char* v = std::getenv("HOKM_TEST_REQUIRE_ALL_STORES");
    return v && std::string(v) == "1";
}

inline std::string BaseDsn() {
    const char* v = std::getenv("HOKM_TEST_PG_DSN");
    return v ? v : "";
}

// Skips, or fails where every store is required, when no PostgreSQL runs.
#define REQUIRE_POSTGRES()                                                                  \
    do {                                                                                    \
        if (e2etest::BaseDsn().empty()) {                                                   \
            if (e2etest::EveryStoreRequired()) FAIL() << "HOKM_TEST_PG_DSN is not set";     \
            GTEST_SKIP() << "no PostgreSQL (run under scripts/services)";                   \
        }                                                                                   \
    } while (0)

// A schema made for one test and dropped after it; Dsn() points at it.
class TestSchema {
public:
    explicit TestSchema(const std::string& base) {
        static std::atomic<int> serial{0};
        name_ = "hokm_t" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        std::string error;
        if (!admin_.Connect(base, 5, error)) return;
        ok_ = admin_.Exec("CREATE SCHEMA " + name_, error);
        dsn_ = base + " options='-csearch_path=" + name_ + "'";
    }
    ~TestSchema() {
        std::string error;
        if (ok_) admin_.Exec("DROP SCHEMA " + name_ + " CASCADE", error);
    }
    bool Ok() const { return ok_; }
    const std::string& Dsn() const { return dsn_; }
    // Runs a query in the schema (a connection of its own).
    cluster::PgRows Query(const std::string& sql, const std::vector<std::string>& params = {}) {
        std::string error;
        if (!link_.Connected() && !link_.Connect(dsn_, 5, error)) return cluster::PgRows{false, error, {}, 0};
        return link_.Run(sql, params);
    }

private:
    cluster::PgLink admin_;
    cluster::PgLink link_;
    std::string name_;
    std::string dsn_;
    bool ok_ = false;
};

// The host:port of a DSN of the form scripts/services exports.
inline int DsnPort(const std::string& dsn) {
    auto at = dsn.find("port=");
    return at == std::string::npos ? 0 : std::atoi(dsn.c_str() + at + 5);
}
inline std::string WithPort(const std::string& dsn, int port) {
    auto at = dsn.find("port=");
    auto end = dsn.find(' ', at);
    return dsn.substr(0, at) + "port=" + std::to_string(port) + (end == std::string::npos ? "" : dsn.substr(end));
}

// Relays loopback TCP connections to a target port on a thread of its own.
// Cut() closes the listener and every relayed connection (the database is
// unreachable); Restore() listens again on the same port.
class TcpRelay {
public:
    explicit TcpRelay(int targetPort) : target_(targetPort) {
        Listen(0);
        thread_ = std::thread([this] { Run(); });
    }
    ~TcpRelay() {
        stop_ = true;
        thread_.join();
        CloseAll();
    }
    int Port() const { return port_; }
    void Cut() {
        std::lock_guard<std::mutex> lock(mutex_);
        CloseAll();
    }
    bool Restore() {
        std::lock_guard<std::mutex> lock(mutex_);
        return Listen(port_);
    }

private:
    bool Listen(int port) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 64) != 0) {
            close(listener_);
            listener_ = -1;
            return false;
        }
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        return true;
    }
    void CloseAll() {
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
        for (auto& [a, b] : pairs_) {
            close(a);
            close(b);
        }
        pairs_.clear();
    }
    int ConnectTarget() {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(target_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    void Run() {
        while (!stop_) {
            std::vector<pollfd> fds;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (listener_ >= 0) fds.push_back({listener_, POLLIN, 0});
                for (auto& [a, b] : pairs_) {
                    fds.push_back({a, POLLIN, 0});
                    fds.push_back({b, POLLIN, 0});
                }
            }
            poll(fds.data(), fds.size(), 20);
            std::lock_guard<std::mutex> lock(mutex_);
            if (listener_ >= 0) {
                pollfd p{listener_, POLLIN, 0};
                if (poll(&p, 1, 0) > 0) {
                    int in = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                    int out = in >= 0 ? ConnectTarget() : -1;
                    if (out >= 0) pairs_.push_back({in, out});
                    else if (in >= 0) close(in);
                }
            }
            for (size_t i = 0; i < pairs_.size();) {
                if (Pump(pairs_[i].first, pairs_[i].second) && Pump(pairs_[i].second, pairs_[i].first)) {
                    ++i;
                    continue;
                }
                close(pairs_[i].first);
                close(pairs_[i].second);
                pairs_.erase(pairs_.begin() + static_cast<long>(i));
            }
        }
    }
    // Moves what is readable from one side to the other; false when a side closed.
    static bool Pump(int from, int to) {
        char buffer[65536];
        while (true) {
            ssize_t n = recv(from, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) return false;
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            for (ssize_t sent = 0; sent < n;) {
                ssize_t m = send(to, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
                if (m <= 0) return false;
                sent += m;
            }
        }
    }

    int target_;
    int port_ = 0;
    int listener_ = -1;
    std::vector<std::pair<int, int>> pairs_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Headless players in this process on one loop with a real clock: they
// think and load quickly, so a match at the servers' time scale takes seconds.
class PlayerTable {
public:
    PlayerTable() : loop_(clock_) { transport_.Attach(loop_); }
    ~PlayerTable() {
        bots.clear();
        transport_.Detach();
    }
    loadtest::HeadlessBot& Add(const std::string& name, int port, loadtest::HeadlessBotOptions o = {}) {
        o.username = name;
        o.token = "cluster-test-token-" + name;
        o.tokenMarker = "cluster-test-token-";
        o.thinkSeconds = thinkSeconds;
        o.loadSeconds = 0.02;
        o.captureTraffic = true;
        bots.push_back(std::make_unique<loadtest::HeadlessBot>(loop_, transport_, o));
        std::string error;
        EXPECT_TRUE(bots.back()->Start("127.0.0.1", port, error)) << error;
        return *bots.back();
    }
    // Runs frames until the condition holds or the time is up; also calls
    // `each` (draining the servers' output) a few times a second.
    bool RunUntil(const std::function<bool()>& done, double seconds, const std::function<void()>& each = {}) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int frame = 0;
        while (std::chrono::steady_clock::now() < end) {
            loop_.RunFrame();
            if (done()) return true;
            if (each && ++frame % 50 == 0) each();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::vector<std::unique_ptr<loadtest::HeadlessBot>> bots;
    double thinkSeconds = 0.02;
    net::Transport& Transport() { return transport_; }

private:
    engine::RealClock clock_;
    engine::MainLoop loop_;
    net::Transport transport_;
};

}  // namespace e2etest
