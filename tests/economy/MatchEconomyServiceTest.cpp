/*
 * Checks how entry fees are charged and refunded and how rewards are paid through a CGI
 * interpreter, with small shell scripts standing in for PHP. The first two suites test request
 * encoding and header stripping as plain functions; the others share a fixture with a main loop on
 * a manual clock, a service and a folder of its own. A test writes a script, starts a routine, and
 * lets RunUntil advance the clock and the loop until a callback or the settlement state shows the
 * end. It then reads the files the script left and the captured log. The script must be in place
 * before the routine starts, and a later run overwrites the saved input and environment.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <signal.h>
#include <unistd.h>

#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "ScriptClock.h"
#include "net/NetworkManager.h"
#include "net/Transport.h"
#include "server/MatchEconomyService.h"

using server::FormData;
using server::MatchEconomyService;

namespace {

namespace fs = std::filesystem;

// A field with an empty value keeps its "b=", while an empty form gives an empty body. A space
// becomes %20, not "+", and a literal "+" becomes %2B, so the two stay distinct. Text outside
// ASCII is escaped byte by byte: the three letters of the name case are two UTF-8 bytes apiece and
// give six escapes.
TEST(MatchEconomyBody, PostBodyIsPercentEncodedInFieldOrder) {
    struct Case {
        FormData form;
        std::string body;
    } cases[] = {
        {{{"a", "x,y"}, {"b", ""}}, "a=x%2Cy&b="},
        {{{"tokens", "t1,t2,t3,t4"}}, "tokens=t1%2Ct2%2Ct3%2Ct4"},
        {{{"tokens", ""}}, "tokens="},
        {{{"k", "A-z_0.9~"}}, "k=A-z_0.9~"},
        {{{"k", "a b+c&d=e/f"}}, "k=a%20b%2Bc%26d%3De%2Ff"},
        {{{"name", "علی"}}, "name=%D8%B9%D9%84%DB%8C"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchEconomyService::BuildPostBody(c.form), c.body);
}

// The first blank line ends the headers, with CRLF or plain LF; output without one is taken whole
// as the body. White space is trimmed at both ends only: in the third case the two leading spaces
// and the last CRLF go, but the blank line between the two objects stays.
TEST(MatchEconomyBody, CgiHeadersAreStripped) {
    struct Case {
        std::string raw;
        std::string body;
    } cases[] = {
        {"Content-type: application/json\r\n\r\n{\"success\":true}\n", "{\"success\":true}"},
        {"Content-type: application/json\n\n{\"a\":1}", "{\"a\":1}"},
        {"X-Powered-By: PHP\r\nContent-type: text/html\r\n\r\n  {\"a\":1}\n\n{\"b\":2}\r\n", "{\"a\":1}\n\n{\"b\":2}"},
        {"{\"whole\":true}\n", "{\"whole\":true}"},
        {"", ""},
        {"Status: 500\r\n\r\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchEconomyService::ExtractBodyFromCgiOutput(c.raw), c.body) << c.raw;
}

// A main loop on a manual clock with small fake interpreters written per test.
struct EconomyFixture : ::testing::Test {
    // The order of these members matters. The loop is built on the clock and the service on the
    // loop's routines, and destruction runs the other way, so the service goes before what it was
    // built on.
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    MatchEconomyService service{loop.Routines()};
    fs::path dir;

    void SetUp() override {
        // The process id and the test name keep apart the folders of tests that run at the same
        // time.
        dir = fs::path(::testing::TempDir()) /
              ("economy_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        service.apiKey = "server-secret";
        service.entryFee = 50;
        // No PHP file is created at these paths. They reach the fake interpreter as
        // SCRIPT_FILENAME, which is how a script can tell a charge from a refund.
        service.chargeEntryScriptPath = (dir / "match_charge_entry.php").string();
        service.finishRewardsScriptPath = (dir / "match_finish_rewards.php").string();
    }
    void TearDown() override {
        // Interpreters still running (a refund after the last charge of a
        // test) are killed first: they would write into the folder while it
        // is removed.
        loop.Routines().StopAll();
        fs::remove_all(dir);
    }

    // Writes a fake interpreter: a shell script that saves what it was given
    // and then runs `behaviour`.
    void FakeInterpreter(const std::string& behaviour) {
        fs::path path = dir / "fake-cgi";
        std::ofstream f(path);
        // cat returns at the end of its input, so the behaviour starts after the whole body has
        // arrived and been saved. Each run overwrites both files, including the run of a refund
        // that follows a charge.
        f << "#!/bin/sh\n"
          << "cat > \"" << (dir / "stdin").string() << "\"\n"
          << "env > \"" << (dir / "env").string() << "\"\n"
          << behaviour << "\n";
        // Closing flushes the text and must come before the first run: Linux refuses to execute a
        // file that is still open for writing.
        f.close();
        fs::permissions(path, fs::perms::owner_all);
        service.phpCgiPath = path.string();
    }
    // The last line of an interpreter that never ends (see ScriptClock.h).
    std::string Hang() const { return economytest::HangLine(dir / "hanging"); }
    // A first line for FakeInterpreter: the refund script answers success.
    static std::string RefundAnswers() {
        // The charge and refund scripts go through the same interpreter, so the base name of
        // SCRIPT_FILENAME picks the answer. The exit keeps a refund from reaching the behaviour
        // appended after this line.
        return "if [ \"${SCRIPT_FILENAME##*/}\" = match_refund_entry.php ]; then "
               "printf '\\r\\n\\r\\n{\"success\":true,\"message\":\"entry_fee_refunded\"}'; exit 0; fi\n";
    }
    std::string Saved(const std::string& name) {
        // A file that does not exist yet reads as an empty string, which lets a test poll for it.
        std::ifstream f(dir / name);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Frames of `step` seconds of the manual clock until done() or a minute
    // of real time. The clock waits while an interpreter runs, unless it
    // hangs on purpose (ScriptClock.h): time-outs cut short only those,
    // however slowly a loaded machine runs the shells.
    void RunUntil(const std::function<bool()>& done, double step = 0.02) {
        // Real time bounds the wait, since the manual clock may be standing still. Nothing is
        // returned when the minute runs out, so callers must check for themselves that the
        // condition was met.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (economytest::ScriptClockMayRun(service, dir / "hanging")) clock.Advance(step);
            // Frames go on while the clock is held, because the routines need them to notice that
            // an interpreter has ended.
            loop.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    struct Outcome {
        bool called = false;
        // Counted besides the flag, so that a callback made twice can be noticed.
        int calls = 0;
        bool ok = false;
        std::string message;
    };
    Outcome Charge(std::vector<std::string> tokens, double step = 0.02, std::string matchId = "m-1") {
        // Shared with the callback, because RunUntil may give up while the routine is still alive;
        // a late call then writes to memory that still exists.
        auto outcome = std::make_shared<Outcome>();
        loop.StartRoutine(service.ChargeEntryFee(matchId, tokens,
                                                 [outcome](bool ok, const std::string& message) {
                                                     outcome->called = true;
                                                     outcome->calls++;
                                                     outcome->ok = ok;
                                                     outcome->message = message;
                                                 }),
                          this);
        // Stops at the callback. A refund may still be running after it, so tests that look at
        // refunds also wait for LiveCount() to reach 0.
        RunUntil([&] { return outcome->called; }, step);
        return *outcome;
    }
};

TEST_F(EconomyFixture, ChargePostsTheFieldsAndTheFiveVariables) {
    FakeInterpreter("printf 'Content-type: application/json\\r\\n\\r\\n{\"success\":true,\"message\":\"charged\"}\\n'");
    engine::LogCapture capture;
    Outcome o = Charge({"t1", "t2", "t3", "t4"});
    ASSERT_TRUE(o.called);
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.message, "charged");
    // The commas between tokens are escaped too, and the fields come in this fixed order. The body
    // is 72 bytes long, and CONTENT_LENGTH has to give that encoded length.
    std::string body = "api_key=server-secret&entry_fee=50&tokens=t1%2Ct2%2Ct3%2Ct4&match_id=m-1";
    EXPECT_EQ(Saved("stdin"), body);
    std::string env = Saved("env");
    // The line break added to each expected line makes the value match to its end: a length of 72
    // is not found in 720.
    for (std::string line : {std::string("REQUEST_METHOD=POST"), std::string("CONTENT_TYPE=application/x-www-form-urlencoded"),
                             "CONTENT_LENGTH=" + std::to_string(body.size()),
                             "SCRIPT_FILENAME=" + service.chargeEntryScriptPath, std::string("REDIRECT_STATUS=1")})
        EXPECT_NE(env.find(line + "\n"), std::string::npos) << line;
    EXPECT_EQ(capture.Count("ENTRY FEE RAW RESPONSE: {\"success\":true"), 1);
    EXPECT_FALSE(capture.Contains("server-secret")) << "the key is never logged";
}

TEST_F(EconomyFixture, ABotRoomPostsAnEmptyTokenList) {
    FakeInterpreter("printf '\\r\\n\\r\\n{\"success\":true,\"message\":\"\"}'");
    // A room without tokens still calls the script, with the field present but empty. The empty
    // message in the reply does not turn success into failure.
    Outcome o = Charge({});
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(Saved("stdin"), "api_key=server-secret&entry_fee=50&tokens=&match_id=m-1");
}

// The error is joined to the message with " | " only when it is not empty. Output on stderr
// outweighs a reply that says success. Valid JSON that is not an object, such as [1,2], counts as
// a parse error, while null and an empty body share one message. The last case writes 3,000,000
// bytes to pass the output limit.
TEST_F(EconomyFixture, FailedChargesCarryTheMessageOfEachSituation) {
    struct Case {
        const char* behaviour;
        std::string message;
    } cases[] = {
        {"printf 'X: y\\r\\n\\r\\n{\"success\":false,\"message\":\"not_enough_coins\",\"error\":\"t2\"}'",
         "not_enough_coins | t2"},
        {"printf 'X: y\\r\\n\\r\\n{\"success\":false,\"message\":\"not_enough_coins\",\"error\":\"\"}'", "not_enough_coins"},
        {"printf 'X: y\\r\\n\\r\\n{\"success\":true,\"message\":\"ok\"}'; echo 'PHP Warning: x' >&2",
         "PHP Warning: x\n"},
        {"printf 'X: y\\r\\n\\r\\n<html>Fatal error</html>'", "json_parse_error: <html>Fatal error</html>"},
        {"printf 'X: y\\r\\n\\r\\n[1,2]'", "json_parse_error: [1,2]"},
        {"printf 'X: y\\r\\n\\r\\nnull'", "null_response"},
        {"printf 'X: y\\r\\n\\r\\n'", "null_response"},
        {"head -c 3000000 /dev/zero | tr '\\0' x", "php_cgi_output_too_large"},
    };
    for (const Case& c : cases) {
        FakeInterpreter(c.behaviour);
        Outcome o = Charge({"t1"});
        // Checked first because a fresh Outcome already has ok == false, and a callback that never
        // came would satisfy the next line.
        ASSERT_TRUE(o.called) << c.behaviour;
        EXPECT_FALSE(o.ok) << c.behaviour;
        EXPECT_EQ(o.message, c.message) << c.behaviour;
    }
}

TEST_F(EconomyFixture, AnInterpreterThatCannotStartOrNeverEnds) {
    service.phpCgiPath = (dir / "missing-php-cgi").string();
    Outcome o = Charge({"t1"});
    EXPECT_FALSE(o.ok);
    // rfind with position 0 tests for a prefix; the text after it depends on the system.
    EXPECT_EQ(o.message.rfind("php_cgi_start_error: ", 0), 0u) << o.message;

    // The interpreter notes its process id, then never ends on its own (the
    // refund that follows the time-out answers at once).
    FakeInterpreter(RefundAnswers() + Hang());
    double startedAt = loop.Time().realtime;
    o = Charge({"t1"}, 0.5);  // frames of 0.5 s on the manual clock: the 10 s time-out comes after 20
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "php_cgi_timeout");
    // The time-out is noticed at a frame, so it can come up to one step of 0.5 s late; the extra
    // 0.01 covers rounding.
    EXPECT_NEAR(loop.Time().realtime - startedAt, 10.0, 0.51) << "ended at the time-out";
    int pid = std::atoi(Saved("hanging").c_str());
    // The check for a positive id protects the next line: kill with 0 addresses this process's own
    // group and would succeed.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and just asks whether the process exists. A killed child that
    // nobody has waited for still exists, so an error here shows that it was reaped too.
    EXPECT_NE(::kill(pid, 0), 0) << "the interpreter was killed and reaped, not left running";
}

TEST_F(EconomyFixture, TheTimeOutCountsRealTimeWhateverTheTimeScale) {
    // At time scale 4 ten seconds of game time pass in 2.5 s of real time.
    loop.SetTimeScale(4.0);
    FakeInterpreter(Hang());
    auto outcome = std::make_shared<Outcome>();
    // Started by hand, since Charge would run on to the callback and this test has to look just
    // before the limit.
    loop.StartRoutine(service.ChargeEntryFee("m-1", {"t1"},
                                             [outcome](bool ok, const std::string& message) {
                                                 outcome->called = true;
                                                 outcome->ok = ok;
                                                 outcome->message = message;
                                             }),
                      this);
    // 39 frames of 0.25 s are 9.75 s of real time but 39 s of game time. A time-out counted in
    // game time would have come at the tenth frame, after 2.5 s.
    for (int frame = 0; frame < 39; ++frame) {  // 9.75 s of real time
        clock.Advance(0.25);
        loop.RunFrame();
    }
    EXPECT_FALSE(outcome->called) << "killed after " << loop.Time().realtime << " s of real time";
    RunUntil([&] { return outcome->called; }, 0.25);
    EXPECT_EQ(outcome->message, "php_cgi_timeout");
    EXPECT_GE(loop.Time().realtime, 10.0);
}

TEST_F(EconomyFixture, AChargeRefusedAfterTheScriptMayHaveTakenTheFeesIsRefunded) {
    service.refundEntryScriptPath = (dir / "match_refund_entry.php").string();
    // The refund script records its body; the charge script behaves per case.
    auto interpreter = [&](const std::string& charge) {
        // By the time this line of the script runs, the refund's body is already in stdin, so
        // copying that file records it under a name that a charge does not write.
        FakeInterpreter("if [ \"${SCRIPT_FILENAME##*/}\" = match_refund_entry.php ]; then cp \"" + (dir / "stdin").string() +
                        "\" \"" + (dir / "refund").string() +
                        "\"; printf '\\r\\n\\r\\n{\"success\":true,\"message\":\"entry_fee_refunded\"}'; exit 0; fi\n" +
                        charge);
    };
    const std::string reply = "printf 'X: y\\r\\n\\r\\n{\"success\":true,\"message\":\"charged\"}'";
    struct Case {
        const char* what;
        std::string charge;
        double step;
        bool refunded;
    } cases[] = {
        {"a warning on stderr after a committed charge", reply + "; echo 'PHP Warning: x' >&2", 0.02, true},
        {"a warning printed before the JSON", "printf 'X: y\\r\\n\\r\\nWarning: x\\n{\"success\":true}'", 0.02, true},
        {"an empty reply", "printf 'X: y\\r\\n\\r\\n'", 0.02, true},
        {"a script killed at the time-out", Hang(), 0.5, true},
        {"a clear refusal takes nothing", "printf 'X: y\\r\\n\\r\\n{\"success\":false,\"message\":\"not_enough_coins\"}'", 0.02, false},
        {"a success needs no refund", reply, 0.02, false},
    };
    for (const Case& c : cases) {
        // Removed before each case, so that the file's presence afterwards speaks for this case
        // alone.
        fs::remove(dir / "refund");
        interpreter(c.charge);
        engine::LogCapture capture;
        Outcome o = Charge({"t1", "t2"}, c.step, "7f3c-match");
        ASSERT_TRUE(o.called) << c.what;
        // Charge returned at the callback; the refund, if there is one, ends when no routine is
        // left.
        RunUntil([&] { return loop.Routines().LiveCount() == 0; });
        EXPECT_EQ(fs::exists(dir / "refund"), c.refunded) << c.what;
        if (c.refunded) {
            // The match id alone names the charge: no token is sent again.
            EXPECT_EQ(Saved("refund"), "api_key=server-secret&match_id=7f3c-match") << c.what;
            EXPECT_EQ(capture.Count("ENTRY FEE REFUND RESPONSE: {\"success\":true"), 1) << c.what;
        }
        // A paid match is owed its settlement when it ends; any other is settled.
        EXPECT_EQ(service.Settlements().Open(), o.ok ? 1u : 0u) << c.what;
    }
    // Without a refund script setting the one beside the charge script runs.
    service.refundEntryScriptPath.clear();
    fs::remove(dir / "refund");
    interpreter(reply + "; echo 'PHP Warning: x' >&2");
    Outcome o = Charge({"t1"});
    EXPECT_FALSE(o.ok);
    RunUntil([&] { return loop.Routines().LiveCount() == 0; });
    EXPECT_TRUE(fs::exists(dir / "refund"));
    // env holds the latest run, which is the refund, so it shows the path chosen when the setting
    // is empty: the same folder as the charge script.
    EXPECT_NE(Saved("env").find("SCRIPT_FILENAME=" + (dir / "match_refund_entry.php").string() + "\n"), std::string::npos);
}

// The descriptors of a process that are sockets, as /proc shows them.
std::vector<std::string> SocketsOf(const std::string& pid) {
    std::vector<std::string> sockets;
    std::error_code ec;
    // With the error code a process that is gone gives an empty list instead of an exception. An
    // empty result therefore proves nothing unless the process is known to have been alive.
    for (const auto& entry : fs::directory_iterator("/proc/" + pid + "/fd", ec)) {
        std::string target = fs::read_symlink(entry.path(), ec).string();
        // A descriptor can be closed between listing and reading it; such an entry is skipped.
        // Links of sockets begin with "socket:".
        if (!ec && target.rfind("socket:", 0) == 0) sockets.push_back(entry.path().filename().string() + " " + target);
    }
    return sockets;
}

TEST_F(EconomyFixture, TheInterpreterAndAJobItLeavesBehindHoldNoSocketOfTheServer) {
    // A listening server with a client connected, on real loopback sockets.
    net::Transport transport;
    transport.Attach(loop);
    net::NetworkManager server(transport), client(transport);
    std::string error;
    ASSERT_TRUE(server.StartServer("127.0.0.1", 0, error)) << error;
    ASSERT_TRUE(client.StartClient("127.0.0.1", server.ListenPort(), error)) << error;
    // Server and client share one loop, so the frames drive both ends of the connection until it
    // is accepted.
    for (int i = 0; i < 200 && server.ConnectionCount() == 0; ++i) {
        loop.RunFrame();
        transport.WaitForTraffic(0.002);
    }
    ASSERT_EQ(server.ConnectionCount(), 1u);
    // At least three sockets exist here: the listener and the two ends of the connection. This
    // also shows that SocketsOf finds sockets, without which the empty lists below would mean
    // little.
    ASSERT_GE(SocketsOf("self").size(), 3u);

    // The script starts a background job, as exec('... &') in PHP does.
    FakeInterpreter("sleep 30 > /dev/null 2>&1 &\necho $! > \"" + (dir / "job").string() + "\"\n" +
                    "echo $$ > \"" + (dir / "self").string() + "\"\n" +
                    "printf 'X: y\\r\\n\\r\\n{\"success\":true}'; sleep 0.3");
    auto outcome = std::make_shared<Outcome>();
    loop.StartRoutine(service.ChargeEntryFee("m-1", {"t1"}, [outcome](bool ok, const std::string&) {
        outcome->called = true;
        outcome->ok = ok;
    }), this);
    std::vector<std::string> interpreterSockets;
    bool sawInterpreter = false;
    RunUntil([&] {
        std::string pid = Saved("self");
        if (!pid.empty() && !sawInterpreter) {
            // Drops the line break that echo wrote after the process id.
            pid.pop_back();
            interpreterSockets = SocketsOf(pid);
            // Asked after the sockets were read: if the folder is still there now, the list came
            // from a process that existed. The 0.3 s sleep at the end of the script leaves time
            // for this look.
            sawInterpreter = fs::exists("/proc/" + pid + "/fd");
        }
        return outcome->called;
    });
    ASSERT_TRUE(outcome->called);
    EXPECT_TRUE(outcome->ok);
    EXPECT_TRUE(sawInterpreter);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(interpreterSockets.empty()) << interpreterSockets.front();

    std::string job = Saved("job");
    ASSERT_FALSE(job.empty());
    job.pop_back();
    // The list has to be read before the kill, since /proc loses the entry with the process. The
    // kill comes before the check so that a failure does not leave the 30 s job behind.
    std::vector<std::string> jobSockets = SocketsOf(job);
    kill(std::stoi(job), SIGKILL);
    EXPECT_TRUE(jobSockets.empty()) << "the job would keep the port after the server stops: " << jobSockets.front();
    // The loop belongs to the fixture and outlives this local transport, so the two are separated
    // before the transport is destroyed.
    transport.Detach();
}

TEST_F(EconomyFixture, RewardsAreLoggedAsResponseOrError) {
    engine::LogCapture capture;
    FakeInterpreter("printf 'X: y\\r\\n\\r\\n{\"success\":true}'");
    // Rewards have no callback; the end shows in the number of live routines, and the result in
    // the log.
    loop.StartRoutine(service.SendMatchRewards("m-2", {"w1", "w2"}, {"l1"}), this);
    RunUntil([&] { return loop.Routines().LiveCount() == 0; });
    EXPECT_EQ(Saved("stdin"), "api_key=server-secret&winner_tokens=w1%2Cw2&loser_tokens=l1&match_id=m-2");
    EXPECT_EQ(capture.Count("MATCH REWARD RESPONSE: {\"success\":true}"), 1);
    EXPECT_EQ(capture.Count("[Settlement] match m-2 settled: rewards paid"), 1) << capture.Joined();

    // A failure is logged once per try and tried again later.
    FakeInterpreter("echo 'boom' >&2");
    // Five seconds keep the second try away while the log is checked: RunUntil stops at the first
    // error, so exactly one try has been made.
    service.Settlements().retrySeconds = 5;
    loop.StartRoutine(service.SendMatchRewards("m-3", {}, {"l1"}), this);
    RunUntil([&] { return capture.Count("MATCH REWARD ERROR: boom") == 1; });
    EXPECT_EQ(capture.Count("MATCH REWARD ERROR: boom (match m-3, try 1)"), 1);
    // The reward is still owed and its retry still waiting; TearDown stops that routine.
    EXPECT_EQ(service.Settlements().Pending(), 1u);
    EXPECT_FALSE(capture.Contains("server-secret"));
}

// Each case: what the reward script does on its first tries; the reward is
// tried again until the backend answers clearly, after 1, 2, 4, 4 ... s.
TEST_F(EconomyFixture, AFailedRewardIsTriedAgainWithGrowingDelaysUntilTheBackendAnswers) {
    struct Case {
        const char* what;
        std::string failure;
        std::string answer;  // the clear answer once the failures are over
        const char* settled;
    } cases[] = {
        {"the interpreter writes to stderr", "echo 'database or disk is full' >&2",
         "{\"success\":true,\"message\":\"rewards_given\"}", "rewards paid"},
        {"the backend reports its own failure", "printf 'X: y\\r\\n\\r\\n{\"success\":false,\"message\":\"server_error\"}'",
         "{\"success\":true,\"message\":\"rewards_given\"}", "rewards paid"},
        {"an answer that is not clean JSON", "printf 'X: y\\r\\n\\r\\nWarning: x {'",
         "{\"success\":false,\"message\":\"match_refunded\"}", "reward refused by the backend"},
        {"a time-out", Hang(), "{\"success\":true,\"message\":\"rewards_given\"}", "rewards paid"},
    };
    // With a first delay of 1 s and a cap of 4 s, four failures wait 1 + 2 + 4 + 4 = 11 s.
    service.Settlements().retrySeconds = 1;
    service.Settlements().maxRetrySeconds = 4;
    for (const Case& c : cases) {
        // A shorter time-out than the default 10 s, so that the case that hangs four times needs
        // 12 s of the manual clock instead of 40.
        service.timeoutSeconds = 3.0;
        // Four failing tries, counted in a file, then the clear answer.
        FakeInterpreter("n=$(cat \"" + (dir / "tries").string() + "\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"" +
                        (dir / "tries").string() + "\"; echo $n >> \"" + (dir / "times").string() +
                        "\"\nif [ $n -le 4 ]; then " + c.failure + "; exit 0; fi\nprintf 'X: y\\r\\n\\r\\n" + c.answer + "'");
        // The counter must start afresh for each case: the script takes a missing file as 0 and
        // writes 1 on its first try.
        fs::remove(dir / "tries");
        fs::remove(dir / "times");
        engine::LogCapture capture;
        double startedAt = loop.Time().realtime;
        loop.StartRoutine(service.SendMatchRewards("m-retry", {"w1"}, {"l1"}), this);
        // Pending falls to 0 at the first clear answer, and a refusal can be one: match_refunded
        // settles the match, while server_error, also sent with success false, is tried again.
        RunUntil([&] { return service.Settlements().Pending() == 0; }, 0.02);
        // Four failures and the clear answer make five tries; a sixth would mean that the retries
        // went on after it.
        EXPECT_EQ(Saved("tries"), "5\n") << c.what << "\n" << capture.Joined();
        for (const char* delay : {"next try in 1 s", "next try in 2 s", "next try in 4 s"})
            EXPECT_GE(capture.Count(delay), 1) << c.what << ": " << delay;
        EXPECT_EQ(capture.Count("next try in 4 s"), 2) << c.what << ": the delay stops at its cap";
        // The delays alone take 11 s of the manual clock (up to the rounding
        // of its steps).
        EXPECT_GE(loop.Time().realtime - startedAt, 11.0 - 1e-6) << c.what;
        EXPECT_EQ(capture.Count(std::string("[Settlement] match m-retry settled: ") + c.settled), 1) << c.what;
        // One line for each failed try, and none for the try that settles.
        EXPECT_EQ(capture.Count("[Settlement] reward of match m-retry not settled"), 4) << c.what;
    }
}

}  // namespace

// The bound on interpreters at once (economy.max_interpreters): one runs, the
// next starts when it ends, and its time-out counts from its own start.
TEST_F(EconomyFixture, AtMostMaxInterpretersRunAndTheNextTimesOutFromItsOwnStart) {
    service.maxInterpreters = 1;
    // The refund that follows a time-out answers at once, so the time measured below comes from
    // the two hanging charges.
    FakeInterpreter(RefundAnswers() + Hang());
    std::vector<std::shared_ptr<Outcome>> charges;
    for (int i = 0; i < 2; ++i) {
        auto outcome = std::make_shared<Outcome>();
        loop.StartRoutine(service.ChargeEntryFee("bound-" + std::to_string(i), {"t1"},
                                                 [outcome](bool ok, const std::string& m) {
                                                     outcome->called = true;
                                                     outcome->ok = ok;
                                                     outcome->message = m;
                                                 }),
                          this);
        charges.push_back(outcome);
    }
    // No frame has run yet: starting the routines is enough to launch the first script and to
    // queue the second.
    EXPECT_EQ(service.RunningScripts(), 1);
    EXPECT_EQ(service.WaitingScripts(), 1u);
    double start = loop.Time().realtime;
    RunUntil([&] { return charges[0]->called; }, 0.5);
    EXPECT_NEAR(loop.Time().realtime - start, 10.0, 0.51);
    // Counted from the moment it was queued, the second time-out would fall at 10 s together with
    // the first.
    EXPECT_FALSE(charges[1]->called) << "its time-out counts from its start, not from the wait";
    RunUntil([&] { return charges[1]->called; }, 0.5);
    EXPECT_EQ(charges[1]->message, "php_cgi_timeout");
    // Two time-outs in a row make 10 + 10 = 20 s. Each may be noticed up to one 0.5 s frame late,
    // and the wider margin allows for both.
    EXPECT_NEAR(loop.Time().realtime - start, 20.0, 1.1);
}
