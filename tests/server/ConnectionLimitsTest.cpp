// Connections that hold the server's resources without playing: idle ones,
// half-sent frames, many from one address, and a peer repeating a request.
// Each is bounded by a setting, and a real player still gets in.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/Log.h"
#include "RawClient.h"
#include "ServerFixture.h"

namespace servertest {
namespace {

std::vector<uint8_t> JoinCommand(uint32_t objectId, const std::string& name) {
    std::vector<uint8_t> args{uint8_t(name.size()), 0};
    args.insert(args.end(), name.begin(), name.end());
    std::vector<uint8_t> rest(10, 0);  // character, user id, empty token
    args.insert(args.end(), rest.begin(), rest.end());
    return Command(objectId, 1, args);
}

class ConnectionLimitsTest : public RawClientTest {
protected:
    // Restarts the listener so limits read at start (the cap) take effect.
    void Restart() {
        manager->StopServer();
        Settle();
        std::string error;
        ASSERT_TRUE(manager->StartServer("127.0.0.1", 0, error)) << error;
        port = manager->ListenPort();
    }
    // Moves the manual clock in steps, pumping the network at each.
    void Step(double seconds, double step = 0.1) {
        for (double t = 0; t < seconds - 1e-9; t += step) {
            clock.Advance(step);
            for (int i = 0; i < 3; ++i) {
                loop.RunFrame();
                transport.WaitForTraffic(0.001);
            }
        }
    }
    static int OpenCount(std::vector<std::unique_ptr<RawClient>>& raws) {
        int open = 0;
        for (auto& r : raws) open += r->Drain() ? 1 : 0;
        return open;
    }
};

TEST_F(ConnectionLimitsTest, ConnectionsThatAskForNoPlayerAreClosedAfterTheIdleTime) {
    manager->idleSeconds = 5;
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 30; ++i) idle.push_back(std::make_unique<RawClient>(port));
    RawClient player(port);
    ASSERT_NE(SpawnedObjectId(player), 0u);
    Step(4.8);
    EXPECT_EQ(OpenCount(idle), 30);
    engine::LogCapture log;
    Step(0.4);
    EXPECT_EQ(OpenCount(idle), 0);
    EXPECT_TRUE(player.Drain()) << "a connection with a player is not idle";
    EXPECT_EQ(manager->ConnectionCount(), 1u);
    // One line for the whole sweep, not one per connection.
    EXPECT_EQ(log.Count("asked for no player"), 1) << log.Joined();
}

TEST_F(ConnectionLimitsTest, AFrameMustBeCompleteWithinTheDeadline) {
    manager->frameSeconds = 3;
    struct Case {
        const char* what;
        double secondsPerByte;  // the join command trickles in at this pace
        bool closed;
    } cases[] = {
        {"one byte a second never completes the frame in time", 1.0, true},
        {"a frame sent whole is never late", 0.0, false},
    };
    for (const Case& c : cases) {
        RawClient raw(port);
        uint32_t id = SpawnedObjectId(raw);
        ASSERT_NE(id, 0u) << c.what;
        std::string name = c.closed ? "Slow" : "Whole";
        std::vector<uint8_t> join = JoinCommand(id, name);
        if (c.secondsPerByte == 0) {
            raw.Send(join);
            Step(5);
        } else {
            for (size_t i = 0; i + 1 < join.size(); ++i) {
                raw.Send({join[i]});
                Step(c.secondsPerByte);
            }
        }
        bool open = raw.Drain();
        EXPECT_EQ(!open, c.closed) << c.what;
        EXPECT_EQ(ServerPlayerOf(name) != nullptr, !c.closed) << c.what;
    }
}

TEST_F(ConnectionLimitsTest, OneAddressCannotTakeEverySlot) {
    manager->maxConnections = 12;
    manager->maxConnectionsPerAddress = 4;
    manager->idleSeconds = 30;
    Restart();
    engine::LogCapture log;
    std::vector<std::unique_ptr<RawClient>> attacker;
    for (int i = 0; i < 20; ++i) attacker.push_back(std::make_unique<RawClient>(port, "127.0.0.1"));
    Step(0.5);
    EXPECT_EQ(OpenCount(attacker), 4);
    // The refusals are logged once, not once per connection.
    EXPECT_EQ(log.Count("refusing more from it"), 1) << log.Joined();

    // A newcomer from another address is let in and seated.
    RawClient newcomer(port, "127.0.0.2");
    uint32_t id = SpawnedObjectId(newcomer);
    ASSERT_NE(id, 0u);
    newcomer.Send(JoinCommand(id, "Newcomer"));
    Step(0.5);
    protocol::HokmPlayer* seated = ServerPlayerOf("Newcomer");
    ASSERT_NE(seated, nullptr);
    EXPECT_EQ(seated->PlayerIndex(), 0);
}

TEST_F(ConnectionLimitsTest, TheConnectionCapRefusesNewcomersWithOneLinePerInterval) {
    manager->maxConnections = 5;
    Restart();
    engine::LogCapture log;
    std::vector<std::unique_ptr<RawClient>> raws;
    for (int i = 0; i < 25; ++i) raws.push_back(std::make_unique<RawClient>(port));
    Step(0.5);
    EXPECT_EQ(OpenCount(raws), 5);
    EXPECT_EQ(log.Count("connection limit of 5 reached"), 1) << log.Joined();
    EXPECT_EQ(manager->refusedConnections, 20u);
}

TEST_F(ConnectionLimitsTest, APeerRepeatingTheAddPlayerRequestWritesAFewLinesNotOnePerRequest) {
    auto raw = std::make_unique<RawClient>(port);
    ASSERT_NE(SpawnedObjectId(*raw), 0u);
    engine::LogCapture log;
    std::vector<uint8_t> burst;
    for (int i = 0; i < 1000; ++i) burst.insert(burst.end(), AddPlayerFrame.begin(), AddPlayerFrame.end());
    const int seconds = 30;
    for (int s = 0; s < seconds; ++s) {
        raw->Send(burst);
        Step(1.0, 0.25);
        ASSERT_TRUE(raw->Drain());
    }
    const char* line = "Connection already has player. Skipping.";
    int lines = log.Count(line);
    // The first one, then one count per 10 s.
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 1 + seconds / 10);
    // Nothing is lost: the counts add up to every request once the peer leaves.
    raw.reset();
    Step(0.5);
    long total = 0;
    for (const auto& l : log.Lines()) {
        if (l.text.find(line) == std::string::npos) continue;
        size_t at = l.text.find("(repeated ");
        total += at == std::string::npos ? 1 : std::stol(l.text.substr(at + 10));
    }
    EXPECT_EQ(total, 1000L * seconds);
}

TEST_F(ConnectionLimitsTest, OutOfDescriptorsTheServerBacksOffAndAcceptsOnceTheyAreBack) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks need descriptors (a pipe per memory probe)
    // and report false faults once none are left; run it in a plain build.
    GTEST_SKIP() << "needs a build without sanitizers";
#endif
    // Clients whose connections wait in the listen queue.
    std::vector<int> clients;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 5; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        clients.push_back(fd);
    }
    // No descriptor left for the server to accept them with.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(highest + 1);
    engine::LogCapture log;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Fill every free number below the limit.
    std::vector<int> fillers;
    for (int fd; (fd = dup(0)) >= 0;) fillers.push_back(fd);
    // Were the accept retried at once, the first frame would never end.
    for (int i = 0; i < 300; ++i) {
        loop.RunFrame();
        transport.WaitForTraffic(0.001);
    }
    size_t acceptedWhileOut = manager->ConnectionCount();
    for (int fd : fillers) close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(acceptedWhileOut, 0u);
    EXPECT_EQ(log.Count("Accepting a connection failed"), 1) << log.Joined();
    EXPECT_TRUE(PumpUntil([&] { return manager->ConnectionCount() == clients.size(); }));
    for (int fd : clients) close(fd);
}

}  // namespace
}  // namespace servertest
