// The HTTP client against a real server on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "engine/Clock.h"
#include "engine/HttpClient.h"
#include "engine/MainLoop.h"
#include "engine/Routine.h"

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Atomic because the test thread sets it while a handler thread is polling it.
    std::atomic<bool> releaseSlow{false};
    // Filled by the form handler before it answers; tests read them only after the transfer has
    // ended.
    std::string lastBody, lastContentType;

    void SetUp() override {
        // Sends small replies without waiting to gather more data, which keeps these loopback
        // round trips short.
        server.set_tcp_nodelay(true);
        server.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            lastBody = req.body;
            lastContentType = req.get_header_value("Content-Type");
            res.set_content(R"({"status":"ok"})", "application/json");
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no", "text/plain");
        });
        server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'x'), "text/plain");
        });
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Stalls for up to 500 * 10 ms = 5 s, far beyond the short timeout used against it,
            // yet gives up early once released so that teardown need not wait.
            for (int i = 0; i < 500 && !releaseSlow; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        // The system picks a free port, so parallel runs do not collide. Binding happens here and
        // not on the thread because the tests need the number before they build an address; a
        // failed bind does not give a positive port.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        // Holds the test back until the server thread is running, with a bound of 1000 sleeps so
        // that a failed start cannot hang the run.
        for (int i = 0; i < 1000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        // The order matters: releasing the slow handler lets it return, stop() ends the blocking
        // listen call, and only then can join() finish.
        releaseSlow = true;
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Polls until the transfer ends (bounded: 10 s of real time).
    static void Wait(engine::HttpClient& client, const std::shared_ptr<engine::HttpTransfer>& t) {
        // The client has no loop attached in the tests that use this, so the polling here moves
        // the transfers along. Running out of tries is not reported; the caller's own checks on
        // the transfer show it.
        for (int i = 0; i < 2000 && !t->done; ++i) {
            client.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(HttpClientTest, FormPostReturnsStatusAndBody) {
    engine::HttpClient client;
    auto t = client.PostForm(Url("/form"), {{"username", "علی رضا"}, {"api_key", "k&1"}}, 5);
    int called = 0;
    // Attached after the request was made and still called, exactly once, because completion is
    // delivered while polling.
    t->onDone = [&called](const engine::HttpTransfer&) { ++called; };
    Wait(client, t);
    ASSERT_TRUE(t->Succeeded()) << t->error;
    EXPECT_EQ(t->status, 200);
    EXPECT_EQ(t->body, R"({"status":"ok"})");
    // The name is escaped byte by byte as UTF-8, a space becomes %20 and not a plus sign, and the
    // & inside the value becomes %26 so that it does not start a new field.
    EXPECT_EQ(lastBody, "username=%D8%B9%D9%84%DB%8C%20%D8%B1%D8%B6%D8%A7&api_key=k%261");
    EXPECT_EQ(lastContentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(called, 1);
    EXPECT_EQ(client.ActiveCount(), 0u);
}

TEST_F(HttpClientTest, HttpErrorStatusIsNoTransportError) {
    engine::HttpClient client;
    auto t = client.Get(Url("/missing"), 5);
    Wait(client, t);
    // A 404 is a complete answer, so the transfer counts as succeeded; callers must look at status
    // for the server's verdict.
    EXPECT_TRUE(t->Succeeded());
    EXPECT_EQ(t->status, 404);
}

TEST_F(HttpClientTest, TransportFailuresComeBackAsText) {
    engine::HttpClient client;
    client.maxResponseBytes = 1000;
    // Four different failures share one client, so waiting for the first also polls the others. In
    // turn: a body of 100000 bytes against a limit of 1000, a 0.2 s timeout, a port where no
    // listener is expected, and a scheme that is not HTTP.
    auto big = client.Get(Url("/big"), 5);
    auto slow = client.Get(Url("/slow"), 0.2);
    auto refused = client.Get("http://127.0.0.1:1/x", 5);
    auto wrongScheme = client.Get("file:///etc/passwd", 5);
    for (auto& t : {big, slow, refused, wrongScheme}) Wait(client, t);
    EXPECT_NE(big->error.find("larger than 1000"), std::string::npos) << big->error;
    // An oversized reply leaves no partial body behind.
    EXPECT_TRUE(big->body.empty());
    EXPECT_FALSE(slow->error.empty());
    EXPECT_NE(slow->error.find("timed out"), std::string::npos) << slow->error;
    EXPECT_FALSE(refused->error.empty());
    EXPECT_FALSE(wrongScheme->error.empty());
    EXPECT_EQ(wrongScheme->status, 0);
}

// url is taken by value so that the coroutine keeps its own copy after the caller's temporary is
// gone. client and result are not copied and must outlive the routine.
engine::Routine Fetch(engine::HttpClient& client, std::string url, std::string* result) {
    auto t = client.PostForm(url, {{"a", "1"}}, 5);
    // A named predicate: g++ 12 destroys a lambda temporary inside co_await twice.
    std::function<bool()> done = [t] { return t->done; };
    co_await engine::WaitUntil(done);
    *result = t->Succeeded() ? t->body : "error: " + t->error;
}

TEST_F(HttpClientTest, RoutineWaitsOnTheMainLoop) {
    engine::RealClock clock;
    engine::MainLoop loop(clock);
    engine::HttpClient client;
    // From here the loop's frames drive the client; the test never calls Poll() itself.
    client.AttachTo(loop);
    std::string result;
    loop.StartRoutine(Fetch(client, Url("/form"), &result));
    // The non-empty result is the finish signal, which works because both the expected body and an
    // error text are non-empty.
    for (int i = 0; i < 2000 && result.empty(); ++i) {
        loop.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(result, R"({"status":"ok"})");
}

TEST_F(HttpClientTest, CancelEndsATransferAtOnce) {
    engine::HttpClient client;
    auto t = client.Get(Url("/slow"), 5);
    // One poll lets the transfer get under way first, so the cancel hits a request in progress.
    // Cancel() then has to finish it without another poll.
    client.Poll();
    client.Cancel(t);
    EXPECT_TRUE(t->done);
    EXPECT_EQ(t->error, "canceled");
    EXPECT_EQ(client.ActiveCount(), 0u);
}

}  // namespace
