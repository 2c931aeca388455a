// The match scripts over HTTP against a scripted backend (a loopback server
// that gives each script a canned reply, or none): the same messages,
// time-outs and refunds as through the interpreter, one kept connection for
// calls in a row; and the bound on script runs at once (both transports),
// whose waiting runs start in order and count their time-out from their start.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "server/MatchEconomyService.h"

namespace {

namespace fs = std::filesystem;
using server::MatchEconomyService;

// Answers each request with the canned reply of its script (by file name);
// a script without one gets no answer at all. Counts connections and keeps
// the bodies of the refunds.
class ScriptedBackend {
public:
    ScriptedBackend() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 16);
        socklen_t n = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedBackend() {
        stop_ = true;
        thread_.join();
        for (auto& [fd, in] : clients_) ::close(fd);
        ::close(listen_);
    }
    void Reply(const std::string& script, const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[script] = body;
    }
    void Forget(const std::string& script) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_.erase(script);
    }
    int Connections() const { return connections_; }
    // Requests read and left unanswered, on connections not yet seen closed.
    int Held() const { return held_; }
    std::vector<std::string> Refunds() {
        std::lock_guard<std::mutex> lock(mutex_);
        return refunds_;
    }
    int port = 0;

private:
    void Serve() {
        while (!stop_) {
            std::vector<pollfd> fds{{listen_, POLLIN, 0}};
            for (auto& [fd, in] : clients_) fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int c = ::accept(listen_, nullptr, nullptr);
                if (c >= 0) {
                    clients_[c] = "";
                    ++connections_;
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buf[4096];
                ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    clients_.erase(fds[i].fd);
                    held_ -= heldOn_[fds[i].fd];
                    heldOn_.erase(fds[i].fd);
                    continue;
                }
                clients_[fds[i].fd].append(buf, static_cast<size_t>(n));
                Answer(fds[i].fd);
            }
        }
    }
    void Answer(int fd) {
        std::string& in = clients_[fd];
        size_t end = in.find("\r\n\r\n");
        if (end == std::string::npos) return;
        size_t at = in.find("Content-Length: ");
        size_t length = at == std::string::npos ? 0 : std::stoul(in.substr(at + 16));
        if (in.size() < end + 4 + length) return;
        std::string line = in.substr(0, in.find("\r\n"));
        std::string body = in.substr(end + 4, length);
        in.erase(0, end + 4 + length);
        std::string path = line.substr(line.find(' ') + 1);
        path = path.substr(0, path.find(' '));
        std::string script = path.substr(path.find_last_of('/') + 1);
        std::lock_guard<std::mutex> lock(mutex_);
        if (script == "match_refund_entry.php") refunds_.push_back(path + "?" + body);
        auto reply = replies_.find(script);
        if (reply == replies_.end()) {  // never answered
            ++heldOn_[fd];
            ++held_;
            return;
        }
        std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(reply->second.size()) + "\r\n\r\n" + reply->second;
        ssize_t ignored = ::write(fd, out.data(), out.size());
        (void)ignored;
    }

    int listen_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> held_{0};
    std::map<int, std::string> clients_;  // the server thread's own
    std::map<int, int> heldOn_;           // the server thread's own: held requests per connection
    std::mutex mutex_;
    std::map<std::string, std::string> replies_;
    std::vector<std::string> refunds_;
};

struct HttpEconomyTest : ::testing::Test {
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    MatchEconomyService service{loop.Routines()};
    ScriptedBackend backend;

    void SetUp() override {
        service.apiKey = "server-secret";
        service.chargeEntryScriptPath = "/srv/pelorin/api/match_charge_entry.php";
        service.finishRewardsScriptPath = "/srv/pelorin/api/match_finish_rewards.php";
        service.transport = "http";
        service.httpAddress = "127.0.0.1:" + std::to_string(backend.port);
        service.httpBasePath = "/pelorin/api/";
        backend.Reply("match_refund_entry.php", R"({"success":true,"message":"entry_fee_refunded"})");
    }
    // Frames of `step` seconds (real time on the manual clock) until done()
    // or a minute of real time. The clock waits while a call runs that the
    // backend has not yet read and held unanswered: the backend's thread
    // answers in real time, and a clock moved on every frame would pass the
    // 10 s time-out before a loaded machine ran that thread.
    void RunUntil(const std::function<bool()>& done, double step = 0.02) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (service.RunningScripts() <= backend.Held()) clock.Advance(step);
            loop.RunFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    struct Outcome {
        bool called = false;
        bool ok = false;
        std::string message;
    };
    std::shared_ptr<Outcome> StartCharge(const std::string& matchId) {
        auto outcome = std::make_shared<Outcome>();
        loop.StartRoutine(service.ChargeEntryFee(matchId, {"t1", "t2"},
                                                 [outcome](bool ok, const std::string& m) {
                                                     outcome->called = true;
                                                     outcome->ok = ok;
                                                     outcome->message = m;
                                                 }),
                          this);
        return outcome;
    }
};

TEST_F(HttpEconomyTest, EachReplyGivesTheMessageTheInterpreterWouldAndDoubtfulChargesAreRefunded) {
    struct Case {
        const char* name;
        const char* reply;  // nullptr: the backend never answers
        bool ok;
        const char* message;
        bool refunded;  // the charge may have taken the fees
        double step;    // frame length: the time-out case runs 10 s of frames
    };
    const Case cases[] = {
        {"success", R"({"success":true,"message":"entry_fee_charged"})", true, "entry_fee_charged", false, 0.02},
        {"a clear refusal", R"({"success":false,"message":"not_enough_coins","error":"user 7"})", false,
         "not_enough_coins | user 7", false, 0.02},
        {"not JSON", "Fatal error", false, "json_parse_error: Fatal error", true, 0.02},
        {"empty", "", false, "null_response", true, 0.02},
        {"the backend's own failure", R"({"success":false,"message":"server_error"})", false, "server_error", true, 0.02},
        {"no answer within the time-out", nullptr, false, "php_cgi_timeout", true, 0.5},
    };
    int match = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string matchId = "m-" + std::to_string(++match);
        if (c.reply) backend.Reply("match_charge_entry.php", c.reply);
        else backend.Forget("match_charge_entry.php");  // read and left unanswered
        double started = loop.Time().realtime;
        auto outcome = StartCharge(matchId);
        RunUntil([&] { return outcome->called; }, c.step);
        EXPECT_EQ(outcome->ok, c.ok);
        EXPECT_EQ(outcome->message, c.message);
        if (!c.reply) {
            EXPECT_NEAR(loop.Time().realtime - started, service.timeoutSeconds, 0.51);
            // The abandoned call counts as held until the backend sees its
            // connection close; the refund that follows is timed after that.
            RunUntil([&] { return backend.Held() == 0; }, 0.0);
        }
        auto refunds = [&] {
            int n = 0;
            for (const std::string& r : backend.Refunds()) n += r.find("match_id=" + matchId) != std::string::npos;
            return n;
        };
        RunUntil([&] { return service.Settlements().Pending() == 0; });
        EXPECT_EQ(refunds(), c.refunded ? 1 : 0);
    }
}

}  // namespace

TEST_F(HttpEconomyTest, CallsInARowShareOneConnection) {
    backend.Reply("match_charge_entry.php", R"({"success":true,"message":"entry_fee_charged"})");
    for (int i = 0; i < 3; ++i) {
        auto outcome = StartCharge("row-" + std::to_string(i));
        RunUntil([&] { return outcome->called; });
        EXPECT_TRUE(outcome->ok) << outcome->message;
    }
    EXPECT_EQ(backend.Connections(), 1);
    EXPECT_EQ(service.HttpConnectionsOpened(), 1);
}

TEST_F(HttpEconomyTest, ABackendThatIsNotThereIsAStartError) {
    service.httpAddress = "127.0.0.1:1";
    auto outcome = StartCharge("gone");
    RunUntil([&] { return outcome->called; });
    EXPECT_FALSE(outcome->ok);
    EXPECT_EQ(outcome->message.rfind("php_cgi_start_error: ", 0), 0u) << outcome->message;
}

// At most two runs at once, the others in order, each time-out from its own
// start: with nobody answering, charges 1 and 2 time out at 10 s, 3 and 4
// start then and time out at 20 s.
TEST_F(HttpEconomyTest, ABoundedNumberRunAtOnceAndTheOthersWaitInOrder) {
    service.maxInterpreters = 2;
    backend.Forget("match_charge_entry.php");
    backend.Forget("match_refund_entry.php");  // refunds wait too, and never end here
    std::vector<std::shared_ptr<Outcome>> charges;
    std::vector<double> endedAt(4, -1);
    for (int i = 0; i < 4; ++i) charges.push_back(StartCharge("bound-" + std::to_string(i)));
    loop.RunFrame();
    EXPECT_EQ(service.RunningScripts(), 2);
    EXPECT_EQ(service.WaitingScripts(), 2u);
    double start = loop.Time().realtime;
    RunUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (charges[i]->called && endedAt[i] < 0) endedAt[i] = loop.Time().realtime - start;
        return charges[3]->called;
    }, 0.25);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(charges[i]->message, "php_cgi_timeout") << i;
        EXPECT_NEAR(endedAt[i], i < 2 ? 10.0 : 20.0, 0.3) << i;
    }
}
