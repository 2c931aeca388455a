// The service tried as an attacker would, against the running service:
// idle and trickling connections, connection caps, bodies that grow
// (chunked, compressed, declared huge), the SQLite log under overlapping
// writers, parallel and flooding logins, and mass guest creation.
#include <sys/stat.h>
#include <zlib.h>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include "BackendTestBase.h"
#include "RawHttp.h"
#include "backend/Crypto.h"
#include "backend/Form.h"

namespace backendtest {
namespace {

using engine::Json;

// Resident memory of this process, which hosts the service.
int64_t ResidentBytes() {
    // The value follows the six-character label in kB: from "VmRSS:  2048 kB", stoll skips the
    // blanks, stops at the unit and yields 2048, which becomes 2097152 bytes. Without the file or
    // the line the result is 0.
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// Window bits of 31 are 15, the largest window, plus 16, which makes zlib write a gzip header and
// trailer instead of its own format.
std::string Gzip(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. With that
    // much room, one deflate call with Z_FINISH takes all the input.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case; only total_out bytes of it were written.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Writes a body in HTTP chunked form: "abcde" in pieces of 2 gives chunks of sizes 2, 2 and 1,
// then the zero-size chunk that ends the body. An empty body gives just that last chunk. The piece
// must be above zero, or the loop would not advance.
std::string Chunked(const std::string& body, size_t piece) {
    std::string out;
    char size[32];
    for (size_t at = 0; at < body.size(); at += piece) {
        size_t n = std::min(piece, body.size() - at);
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size + body.substr(at, n) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// CheckSessions tells whether ordinary requests still get through while a test loads the service;
// ConnectionsFallTo lets a test wait for closed connections to leave the server's count.
class AttackTest : public BackendTest {
protected:
    // Session checks from a well-behaved client; returns how many succeeded.
    int CheckSessions(const std::string& token, int n) {
        // The five-second timeouts turn a starved request into a failed check instead of a test
        // that hangs. A reply without "success" adds nothing to the count.
        httplib::Client client("127.0.0.1", backend->Port());
        client.set_read_timeout(5, 0);
        client.set_connection_timeout(5, 0);
        int ok = 0;
        for (int i = 0; i < n; ++i)
            ok += PostForm(client, Path("check_session.php"), {{"api_key", backend->config.apiKey}, {"token", token}})
                      .value("success", false);
        return ok;
    }
    // Waits (bounded) until the server has at most n connections open.
    bool ConnectionsFallTo(int n) {
        // The server notices a closed socket a little later, so the count is polled every 10 ms
        // for about ten seconds. The last reading decides the result, so running out of time is
        // reported as false.
        for (int i = 0; i < 1000 && backend->Connections() > n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return backend->Connections() <= n;
    }
};

TEST_P(AttackTest, IdleAndTricklingConnectionsCostNoWorker) {
    backend::BackendConfig c = backend->config;
    c.maxConnectionsPerAddress = 1000;
    Restart(c);
    std::string t = backend->NewGuest("dev-patient");
    std::vector<std::unique_ptr<RawHttp>> idle, trickle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<RawHttp>(backend->Port()));
        trickle.push_back(std::make_unique<RawHttp>(backend->Port()));
        ASSERT_TRUE(idle.back()->Ok() && trickle.back()->Ok());
        // Only the request line goes out. No blank line follows, here or in the later rounds, so
        // the server keeps waiting for the end of the headers.
        ASSERT_TRUE(trickle.back()->Send("POST " + Path("check_session.php") + " HTTP/1.1\r\n"));
    }
    // Many more slow clients than workers: a well-behaved client is still served.
    for (int round = 0; round < 4; ++round) {
        for (auto& r : trickle) ASSERT_TRUE(r->Send("X-Slow: " + std::to_string(round) + "\r\n"));
        // These 25 checks run while 300 requests are half sent and 300 connections are silent, so
        // a worker tied to each of those would leave none for them.
        EXPECT_EQ(CheckSessions(t, 25), 25) << "round " << round;
    }
    // The whole request must arrive within its deadline, however it trickles.
    backend->clock.Advance(backend->config.requestSeconds + 1);
    // The service's test clock was moved, not the real one, so the deadline passes at once. The
    // headers sent in each round must not have extended it.
    for (auto& r : trickle) EXPECT_TRUE(r->ClosedByServer(10));
    // Idle ones go after the keep-alive time.
    backend->clock.Advance(backend->config.keepAliveSeconds + 1);
    for (auto& r : idle) EXPECT_TRUE(r->ClosedByServer(10));
    // Seeing the sockets closed from the client side is not enough; the server's own count must
    // also return to zero, or slots would leak.
    EXPECT_TRUE(ConnectionsFallTo(0)) << backend->Connections();
}

TEST_P(AttackTest, ConnectionsAreCappedPerAddress) {
    backend::BackendConfig c = backend->config;
    c.maxConnectionsPerAddress = 10;
    Restart(c);
    std::vector<std::unique_ptr<RawHttp>> held;
    for (int i = 0; i < 10; ++i) held.push_back(std::make_unique<RawHttp>(backend->Port()));
    // A client can be connected before the server has counted it, so this waits up to about 2.5
    // seconds for all ten to show.
    for (int i = 0; i < 500 && backend->Connections() < 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Stops the test here if the cap is not exactly filled, since the eleventh connection would
    // then prove nothing.
    ASSERT_EQ(backend->Connections(), 10);
    RawHttp over(backend->Port());
    EXPECT_TRUE(over.ClosedByServer(10));
    // Destroying the clients must give their slots back, which the session checks below confirm
    // with new connections from the same address.
    held.clear();
    ASSERT_TRUE(ConnectionsFallTo(0));
    std::string t = backend->NewGuest("dev-after-cap");
    EXPECT_EQ(CheckSessions(t, 3), 3);
}

TEST_P(AttackTest, GrowingBodiesAreRefusedWithinBoundedMemory) {
    std::string plain10mb(10 * 1024 * 1024, 'a');
    std::string bomb = Gzip(std::string(50 * 1024 * 1024, 'a'));  // about 49 KB
    // Body({}) adds just the api key, so this request is tiny both packed and unpacked, and size
    // cannot be the reason for refusing it.
    std::string smallGzip = Gzip(Body({}));
    // Each case pairs a raw request with the one answer it must get. The two gzip cases differ on
    // purpose: the large one is refused for its size with 413, the small one for its encoding with
    // 415.
    struct Case {
        const char* name;
        std::string request;
        int status;
        const char* message;
    } cases[] = {
        {"10 MB chunked", "POST " + Path("check_session.php") +
                              " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(plain10mb, 65536),
         413, "request_too_large"},
        {"gzip bomb, chunked", "POST " + Path("check_session.php") +
                                   " HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                   Chunked(bomb, 4096),
         413, "request_too_large"},
        {"small gzip", RawHttp::Post(Path("check_session.php"), smallGzip, "Content-Encoding: gzip\r\n"), 415,
         "unsupported_encoding"},
        {"declared 10 MB", RawHttp::Post(Path("check_session.php"), plain10mb), 413, "request_too_large"},
    };
    // Read after the large strings above are built, so their memory is in the baseline and only
    // later growth counts.
    int64_t before = ResidentBytes();
    for (const Case& c : cases) {
        // Three rounds for each case let memory that is kept per request add up and show.
        for (int i = 0; i < 3; ++i) {
            RawHttp raw(backend->Port());
            ASSERT_TRUE(raw.Ok());
            raw.Send(c.request);  // the server may stop reading once it has refused
            std::vector<std::string> replies = raw.Replies(1);
            // The refusal must arrive as a complete reply with a JSON message, not as a dropped
            // connection.
            ASSERT_EQ(replies.size(), 1u) << c.name;
            EXPECT_EQ(RawHttp::Status(replies[0]), c.status) << c.name;
            Json j;
            std::string error;
            ASSERT_TRUE(engine::ParseJson(RawHttp::Body(replies[0]), j, error)) << c.name;
            EXPECT_EQ(Message(j), c.message) << c.name;
        }
        // The limit equals the unpacked size of the bomb, 50 MB, so keeping even one of them
        // inflated would reach it. Growth is measured from the single baseline, so it accumulates
        // over the cases.
        EXPECT_LT(ResidentBytes() - before, 50 * 1024 * 1024) << c.name;
    }
}

TEST_P(AttackTest, SqliteLogStaysBoundedUnderOverlappingWriters) {
    if (db->Kind() != "sqlite") GTEST_SKIP() << "the write-ahead log is SQLite's";
    backend::BackendConfig c = backend->config;
    // A limit of 512 KB makes the check at the end 2 MB, low enough for the 1200 inserts to show a
    // log that is not cut back.
    c.walLimitBytes = 512 * 1024;
    Restart(c);
    std::string wal = backend->config.dataDir + "/hokm.db-wal";
    std::atomic<bool> done{false};
    std::atomic<int64_t> largest{0};
    // Samples the log's size every millisecond, because its final size would not show an earlier
    // peak. A stat that fails, as before the log exists, is skipped. No other thread writes the
    // maximum, so comparing and then storing it loses nothing.
    std::thread watcher([&] {
        while (!done) {
            struct stat st {};
            if (stat(wal.c_str(), &st) == 0 && st.st_size > largest) largest = st.st_size;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::thread> writers;
    std::atomic<int> created{0};
    // Each writer has its own client, so requests overlap. The number w is captured by value
    // because the loop goes on changing it; it makes device ids such as "wal-3-17" distinct across
    // threads.
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&, w] {
            httplib::Client client("127.0.0.1", backend->Port());
            for (int i = 0; i < 150; ++i) {
                Json r = PostForm(client, Path("account_access.php"),
                                  {{"api_key", backend->config.apiKey},
                                   {"action", "create_guest"},
                                   {"device_id", "wal-" + std::to_string(w) + "-" + std::to_string(i)}});
                created += r.value("success", false);
            }
        });
    for (std::thread& t : writers) t.join();
    // Set after the writers have finished, so the watcher covers the whole run. It must be joined
    // before the locals it refers to go away.
    done = true;
    watcher.join();
    // No write may be lost to a locked database: 8 writers with 150 guests each must give 1200
    // successes.
    EXPECT_EQ(created.load(), 8 * 150);
    // Truncated when it passes the limit: never far beyond it.
    EXPECT_LT(largest.load(), 4 * c.walLimitBytes) << largest.load();
}

TEST_P(AttackTest, ParallelWrongGuessesGetOnlyTheFreeChecks) {
    backend::BackendConfig c = backend->config;
    // The 48 guesses and the warm-up login stay far below 1000, so the limit on the phone number
    // alone decides who is held.
    c.addressMaxFailures = 1000;  // one address here; the owner's is another
    Restart(c);
    std::string t = backend->NewGuest("owner-phone");
    ASSERT_TRUE(backend->Action(t, "save_account",
                                {{"username", "Owner"}, {"phone_number", "09121112222"}, {"password", "right one"}})
                    .value("success", false));
    // The first login also makes the hash that unknown numbers are checked against.
    backend->Post("account_access.php", {{"action", "login_account"}, {"phone_number", "09120000000"},
                                         {"password", "warm"}, {"device_id", "warm"}});
    // Read after the warm-up, so making that extra hash is not charged to the guesses. The warm-up
    // used another number and so took none of this number's free checks.
    int64_t checksBefore = backend::Crypto::PasswordWork();
    std::vector<std::thread> guessers;
    std::atomic<int> wrong{0}, held{0};
    // All guesses go for one number at once. If failures were counted only after the slow password
    // check, many could start before the first was recorded.
    for (int i = 0; i < 48; ++i)
        guessers.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", backend->Port());
            Json r = PostForm(client, Path("account_access.php"),
                              {{"api_key", backend->config.apiKey},
                               {"action", "login_account"},
                               {"phone_number", "09121112222"},
                               {"password", "guess " + std::to_string(i)},
                               {"device_id", "attacker"}});
            std::string m = r.value("message", std::string());
            wrong += m == "wrong_login";
            held += m == "too_many_attempts";
        });
    for (std::thread& g : guessers) g.join();
    // With a limit of 5, for example, 5 guesses would be answered as wrong and the other 43 held,
    // whatever order the threads ran in.
    EXPECT_EQ(wrong.load(), backend->config.loginMaxFailures);
    EXPECT_EQ(held.load(), 48 - backend->config.loginMaxFailures);
    // A held guess must cost no password hashing, so the work done equals the number of wrong
    // answers.
    EXPECT_EQ(backend::Crypto::PasswordWork() - checksBefore, backend->config.loginMaxFailures);
    // The owner, on the phone the account was used on, is not kept out.
    Json owner = backend->Post("account_access.php", {{"action", "login_account"},
                                                      {"phone_number", "09121112222"},
                                                      {"password", "right one"},
                                                      {"device_id", "owner-phone"}});
    EXPECT_EQ(Message(owner), "login_ok") << owner.dump();
}

TEST_P(AttackTest, UnknownNumbersAnswerLikeRegisteredOnesAndDelaysGrow) {
    backend::BackendConfig c = backend->config;
    c.addressMaxFailures = 1000;  // the numbers' own delays only
    Restart(c);
    std::string t = backend->NewGuest("dev-real");
    ASSERT_TRUE(backend->Action(t, "save_account",
                                {{"username", "Real"}, {"phone_number", "09123334444"}, {"password", "pw"}})
                    .value("success", false));
    // Records every reply of a fixed run of failed logins, with its delay. The loop goes four
    // attempts past the limit, so several delays in a row are met, waited out on the test clock
    // and followed by another failure.
    auto attempts = [&](const std::string& phone) {
        std::vector<std::string> seen;
        for (int i = 0; i < backend->config.loginMaxFailures + 4; ++i) {
            Json r = backend->Post("account_access.php", {{"action", "login_account"},
                                                          {"phone_number", phone},
                                                          {"password", "nope"},
                                                          {"device_id", "probe"}});
            // Replies without a delay count as 0 and do not move the clock.
            int64_t wait = r.value("retry_after", int64_t(0));
            seen.push_back(Message(r) + " " + std::to_string(wait));
            // Wait out each delay; the next one is longer.
            if (wait > 0) {
                backend->clock.Advance(static_cast<double>(wait));
                r = backend->Post("account_access.php", {{"action", "login_account"},
                                                         {"phone_number", phone},
                                                         {"password", "nope"},
                                                         {"device_id", "probe"}});
                seen.push_back(Message(r));
            }
        }
        return seen;
    };
    // Both runs make the same moves, so any difference in messages or delays would reveal which
    // number has an account.
    std::vector<std::string> registered = attempts("09123334444");
    std::vector<std::string> unknown = attempts("09129999999");
    EXPECT_EQ(registered, unknown);
    // The delays that were met double each time.
    std::vector<int64_t> waits;
    // The prefix with its blank is 18 characters long. Replies recorded after a wait have no blank
    // and number, so they are left out here.
    for (const std::string& s : registered)
        if (s.rfind("too_many_attempts ", 0) == 0) waits.push_back(std::stoll(s.substr(18)));
    // Three delays give at least two pairs to compare; 30, 60 and 120 would pass, while 30, 60 and
    // 90 would not.
    ASSERT_GE(waits.size(), 3u);
    for (size_t i = 1; i < waits.size(); ++i) EXPECT_EQ(waits[i], 2 * waits[i - 1]) << i;
}

TEST_P(AttackTest, LoginFloodLeavesSessionChecksTheirWorkers) {
    backend::BackendConfig c = backend->config;
    // High enough that the address is not slowed down, so the flood keeps reaching the password
    // checks.
    c.addressMaxFailures = 1000000;
    c.passwordChecks = 2;
    c.passwordQueue = 16;
    c.maxConnectionsPerAddress = 1000;
    Restart(c);
    std::string t = backend->NewGuest("dev-steady");
    // The figure belongs to the whole process, so it is cleared before the flood to leave out
    // logins from earlier tests.
    backend::Crypto::ResetPasswordWorkAtOnce();
    std::atomic<bool> stop{false};
    std::atomic<int> logins{0}, busy{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 64; ++i)
        flood.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", backend->Port());
            // Seeding with the thread's index gives each thread its own repeatable sequence.
            // Numbers run from 1000000 to 9999998, so "0912" is always followed by seven digits,
            // and a number's own limit is seldom met.
            std::mt19937 rng(static_cast<unsigned>(i));
            while (!stop) {
                Json r = PostForm(client, Path("account_access.php"),
                                  {{"api_key", backend->config.apiKey},
                                   {"action", "login_account"},
                                   {"phone_number", "0912" + std::to_string(1000000 + rng() % 8999999)},
                                   {"password", "x"},
                                   {"device_id", "flood"}});
                std::string m = r.value("message", std::string());
                logins += m == "wrong_login";
                busy += m == "server_busy";
            }
        });
    // Measured while the flood is running; the threads are told to stop only once all 60 checks
    // are done.
    int ok = CheckSessions(t, 60);
    stop = true;
    for (std::thread& f : flood) f.join();
    EXPECT_EQ(ok, 60);
    // Shows that logins really were being checked, so the session checks did not pass on an idle
    // service.
    EXPECT_GT(logins.load(), 0);
    EXPECT_LE(backend::Crypto::PasswordWorkAtOnce(), 2);
}

TEST_P(AttackTest, FailuresFromOneAddressSlowItDownAcrossNumbers) {
    backend::BackendConfig c = backend->config;
    c.addressMaxFailures = 6;
    Restart(c);
    std::vector<std::string> seen;
    // Each attempt uses a new number, 09120000010 to 09120000018, so no number has more than one
    // failure and only the address's count can grow.
    for (int i = 0; i < 9; ++i)
        seen.push_back(Message(backend->Post("account_access.php", {{"action", "login_account"},
                                                                    {"phone_number", "091200000" + std::to_string(10 + i)},
                                                                    {"password", "x"},
                                                                    {"device_id", "spray"}})));
    // Order matters: the first six attempts are answered as wrong and the next three are held.
    std::vector<std::string> expected(6, "wrong_login");
    expected.insert(expected.end(), 3, "too_many_attempts");
    EXPECT_EQ(seen, expected);
    // One basic delay is enough, so the three held attempts must not have lengthened the wait.
    backend->clock.Advance(static_cast<double>(c.loginDelaySeconds));
    EXPECT_EQ(Message(backend->Post("account_access.php", {{"action", "login_account"},
                                                           {"phone_number", "09120000099"},
                                                           {"password", "x"},
                                                           {"device_id", "spray"}})),
              "wrong_login");
}

TEST_P(AttackTest, GuestCreationIsLimitedPerDeviceAndAddress) {
    backend::BackendConfig c = backend->config;
    c.guestsPerDevice = 2;
    c.guestsPerAddress = 5;
    c.guestWindowSeconds = 3600;
    Restart(c);
    // The refused third request of d1 must not use up the address's allowance: d1 twice, d2, d3
    // and d4 make five, and d5 is then refused although that device has created nothing.
    struct Case {
        const char* device;
        const char* message;
    } cases[] = {
        {"d1", "guest_created"}, {"d1", "guest_created"}, {"d1", "guest_limit_reached"},
        {"d2", "guest_created"}, {"d3", "guest_created"}, {"d4", "guest_created"},
        {"d5", "guest_limit_reached"},  // the address's sixth
    };
    for (const Case& k : cases)
        EXPECT_EQ(Message(backend->Post("account_access.php", {{"action", "create_guest"}, {"device_id", k.device}})),
                  k.message)
            << k.device;
    // Seven requests must leave five rows, so refusals store nothing. The whole table is counted,
    // which relies on the test starting without players.
    int64_t accounts = backend->Scalar("SELECT COUNT(*) FROM players");
    EXPECT_EQ(accounts, 5);
    // One second past the window, the earlier guests no longer count against the device or the
    // address.
    backend->clock.Advance(3601);
    EXPECT_EQ(Message(backend->Post("account_access.php", {{"action", "create_guest"}, {"device_id", "d1"}})),
              "guest_created");
}

// Runs each test above once for every store kind that Stores() returns, with the kind in the
// test's name.
INSTANTIATE_TEST_SUITE_P(Stores, AttackTest, ::testing::ValuesIn(Stores()), StoreName);

}  // namespace
}  // namespace backendtest
