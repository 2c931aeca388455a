// The networking layer over loopback with a small networked object: one
// coalesced write per connection per frame (or per batch of routines or
// commands, when set), field changes copied to the owner before the next call,
// commands only on the sender's own object.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "net/Connection.h"
#include "net/NetworkManager.h"
#include "net/Transport.h"

namespace {

// A counter object: field `value` is synchronized; command 1 adds to it on
// the server; targeted call 2 carries a number to the client.
class Counter : public net::NetworkObject {
public:
    int value = 0;
    std::vector<int> received;     // client: targeted call arguments, in order
    std::vector<int> valueAtCall;  // client: the synchronized value when each call arrived
    int commands = 0;              // server
    bool echoCommands = false;     // server: answer each command with a targeted call of the new value

    void SetValue(int v) {
        value = v;
        MarkSyncDirty();
    }
    void Target(int n) {
        if (!CanSendTargets()) return;
        BeginTarget(2).I32(n);
        EndCall();
    }
    bool Add(int n) {
        if (!CanSendCommands()) return false;
        BeginCommand(1).I32(n);
        EndCall();
        return true;
    }
    bool HandleCommand(uint16_t callId, net::ByteReader& args) override {
        if (callId != 1) return false;
        int n = args.I32();
        if (!args.Complete()) return false;
        ++commands;
        if (echoCommands) Target(value + n);
        SetValue(value + n);
        return true;
    }
    void WriteSyncFields(net::ByteWriter& out) const override { out.I32(value); }
    bool HandleTargetCall(uint16_t callId, net::ByteReader& args) override {
        if (callId != 2) return false;
        received.push_back(args.I32());
        valueAtCall.push_back(value);
        return args.Ok();
    }
    bool ReadSyncFields(net::ByteReader& in) override {
        value = in.I32();
        return in.Ok();
    }
};

class CounterManager : public net::NetworkManager {
public:
    using net::NetworkManager::NetworkManager;
    // Pointers in join order, without ownership. Entries are removed on disconnect, so an index is
    // stable only while no client leaves.
    std::vector<Counter*> serverObjects;
    int disconnects = 0;
    int clientDisconnects = 0;

protected:
    void OnServerAddPlayer(net::Connection& c) override {
        auto obj = std::make_unique<Counter>();
        // The pointer is taken before the move below empties obj.
        serverObjects.push_back(obj.get());
        AddPlayerForConnection(c, std::move(obj));
    }
    void OnServerDisconnect(net::Connection& c) override {
        ++disconnects;
        // Done before the base handler gets the connection, while c.player still identifies the
        // object to drop from the list.
        serverObjects.erase(std::remove(serverObjects.begin(), serverObjects.end(), c.player), serverObjects.end());
        net::NetworkManager::OnServerDisconnect(c);
    }
    // Creates the client's half of the pair. The cast in Local relies on it being a Counter.
    std::unique_ptr<net::NetworkObject> CreateLocalPlayerObject() override { return std::make_unique<Counter>(); }
    void OnClientDisconnect() override {
        ++clientDisconnects;
        net::NetworkManager::OnClientDisconnect();
    }
};

// The server and all clients share one transport and one loop on the test's thread, so nothing
// moves between them unless a test runs frames.
class NetworkLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        transport.Attach(loop);
        std::string error;
        // Port 0 lets the system pick a free port; clients ask ListenPort for the number.
        ASSERT_TRUE(server.StartServer("127.0.0.1", 0, error)) << error;
    }
    // The wait after each frame gives loopback traffic time to arrive before the next one.
    void Pump(int frames = 30) {
        for (int i = 0; i < frames; ++i) {
            loop.RunFrame();
            transport.WaitForTraffic(0.001);
        }
    }
    // Checks before each frame and stops as soon as the condition holds. The bound of 3,000 frames
    // turns a condition that never comes true into a failed assertion instead of a hang.
    template <typename Pred>
    bool PumpUntil(Pred pred) {
        for (int i = 0; i < 3000 && !pred(); ++i) Pump(1);
        return pred();
    }
    // Returns after the player object exists, so clients created one after another appear in
    // serverObjects in that order. It uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::unique_ptr<CounterManager> NewClient() {
        auto c = std::make_unique<CounterManager>(transport);
        std::string error;
        EXPECT_TRUE(c->StartClient("127.0.0.1", server.ListenPort(), error)) << error;
        CounterManager* raw = c.get();
        EXPECT_TRUE(PumpUntil([raw] { return raw->LocalPlayer() != nullptr; }));
        return c;
    }
    Counter* Local(CounterManager& c) { return static_cast<Counter*>(c.LocalPlayer()); }

    // The order of these four members matters: each later one is built on an earlier one, and
    // destruction runs backwards, so the server goes before the transport and the loop before the
    // clock.
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    net::Transport transport;
    CounterManager server{transport};
};

TEST_F(NetworkLayerTest, CallsOfOneFrameLeaveInOneWriteAndArriveInOrder) {
    auto client = NewClient();
    ASSERT_EQ(server.serverObjects.size(), 1u);
    Counter* obj = server.serverObjects[0];
    net::Connection* conn = obj->OwnerConnection();
    // Lets the traffic of joining drain, so that it is not counted among the writes below.
    Pump();
    uint64_t writesBefore = conn->writes;
    for (int i = 0; i < 40; ++i) obj->Target(i);
    // Exactly one frame: forty calls have to raise the counter by one, not by forty.
    loop.RunFrame();
    EXPECT_EQ(conn->writes, writesBefore + 1);
    ASSERT_TRUE(PumpUntil([&] { return Local(*client)->received.size() == 40; }));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Local(*client)->received[i], i);
}

engine::Routine TargetAfter(Counter* obj, double seconds, int n) {
    co_await engine::Wait(seconds);
    obj->Target(n);
}

// Routines falling due in one frame: with a flush batch, what the first ones
// queued is written after every batch instead of at the frame's end; the
// peer receives the same calls in the same order either way.
TEST_F(NetworkLayerTest, RoutinesOfOneFrameAreWrittenAfterEveryBatch) {
    struct Case {
        size_t batch;
        int routines;
        uint64_t writes;
    };
    const Case cases[] = {{0, 5, 1}, {1, 5, 5}, {2, 5, 3}, {5, 5, 1}, {8, 5, 1}};
    for (const Case& c : cases) {
        transport.SetFlushBatch(c.batch);
        auto client = NewClient();
        Counter* obj = server.serverObjects.back();
        net::Connection* conn = obj->OwnerConnection();
        Pump();
        for (int i = 0; i < c.routines; ++i) loop.StartRoutine(TargetAfter(obj, 0.05, i));
        uint64_t writesBefore = conn->writes;
        clock.Advance(0.1);
        loop.RunFrame();
        EXPECT_EQ(conn->writes - writesBefore, c.writes) << "batch " << c.batch;
        ASSERT_TRUE(PumpUntil([&] { return Local(*client)->received.size() == size_t(c.routines); })) << c.batch;
        for (int i = 0; i < c.routines; ++i) EXPECT_EQ(Local(*client)->received[size_t(i)], i) << c.batch;
        client.reset();
        Pump();
    }
}

// Commands handled in one Poll: with a flush batch, each answer is written
// as soon as its sender's frames are handled; the field change still leaves
// at the frame's end, after the call, as without a batch.
TEST_F(NetworkLayerTest, AnswersToCommandsOfOnePollAreWrittenAfterEveryBatch) {
    for (size_t batch : {size_t(0), size_t(1)}) {
        transport.SetFlushBatch(batch);
        std::vector<std::unique_ptr<CounterManager>> clients;
        for (int i = 0; i < 3; ++i) clients.push_back(NewClient());
        Pump();
        std::vector<Counter*> objects(server.serverObjects.end() - 3, server.serverObjects.end());
        std::vector<uint64_t> writesBefore, received;
        for (Counter* obj : objects) {
            obj->echoCommands = true;
            writesBefore.push_back(obj->OwnerConnection()->writes);
            received.push_back(obj->OwnerConnection()->bytesReceived);
        }
        for (auto& client : clients) ASSERT_TRUE(Local(*client)->Add(4));
        loop.RunFrame();  // sends the commands
        // Every command read, none handled yet: they are all handled in one Poll.
        auto allRead = [&] {
            for (size_t i = 0; i < objects.size(); ++i)
                if (objects[i]->OwnerConnection()->bytesReceived == received[i]) return false;
            return true;
        };
        for (int i = 0; i < 3000 && !allRead(); ++i) transport.WaitForTraffic(0.001);
        ASSERT_TRUE(allRead());
        loop.RunFrame();
        for (size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(objects[i]->commands, 1);
            EXPECT_EQ(objects[i]->OwnerConnection()->writes - writesBefore[i], batch == 0 ? 1u : 2u) << batch;
        }
        for (auto& client : clients) {
            Counter* local = Local(*client);
            ASSERT_TRUE(PumpUntil([&] { return local->received.size() == 1 && local->value == 4; })) << batch;
            EXPECT_EQ(local->received[0], 4);
            EXPECT_EQ(local->valueAtCall[0], 0);  // the call came before the field change
        }
        clients.clear();
        Pump();
    }
}

TEST_F(NetworkLayerTest, FieldChangesReachTheOwnerBeforeTheNextCall) {
    auto client = NewClient();
    Counter* obj = server.serverObjects[0];
    // The 5 is still unsent when Target begins its call, so it has to go out first. The 9 has no
    // call behind it and leaves with the end of the frame.
    obj->SetValue(5);
    obj->Target(1);
    obj->SetValue(9);  // sent at the end of the frame
    // The 9 is sent last, so once it is visible the call has been delivered too.
    ASSERT_TRUE(PumpUntil([&] { return Local(*client)->value == 9; }));
    // A 0 here would mean the field came after the call, a 9 that the later change overtook it.
    EXPECT_EQ(Local(*client)->valueAtCall, std::vector<int>{5});
}

TEST_F(NetworkLayerTest, CommandsGoOnlyFromTheLocalPlayersOwnObject) {
    auto a = NewClient();
    auto b = NewClient();
    ASSERT_EQ(server.serverObjects.size(), 2u);
    EXPECT_TRUE(Local(*a)->Add(3));
    // Waits for the full round trip: the command reaches the server, 0 + 3 is stored there, and
    // the field comes back.
    ASSERT_TRUE(PumpUntil([&] { return Local(*a)->value == 3; }));
    EXPECT_EQ(server.serverObjects[0]->commands, 1);
    EXPECT_EQ(server.serverObjects[1]->commands, 0);
    EXPECT_EQ(Local(*b)->value, 0);
    // A server-side object cannot send commands; a client object cannot send targeted calls.
    EXPECT_FALSE(server.serverObjects[0]->Add(1));
    // Belongs to no connection at all, so it has nowhere to send a command.
    Counter standalone;
    EXPECT_FALSE(standalone.Add(1));
}

// Without this option TCP may hold back a small write until earlier data is acknowledged, which
// would delay calls. It is set per socket, so both ends are checked.
TEST_F(NetworkLayerTest, NodelayIsSetOnBothEnds) {
    auto client = NewClient();
    EXPECT_TRUE(client->ServerConnection()->NoDelayEnabled());
    EXPECT_TRUE(server.serverObjects[0]->OwnerConnection()->NoDelayEnabled());
}

TEST_F(NetworkLayerTest, ClientHearsOfTheLostServerOnce) {
    auto client = NewClient();
    server.StopServer();
    ASSERT_TRUE(PumpUntil([&] { return client->clientDisconnects == 1; }));
    // Gives a second notice time to show up; without these frames the next check would pass too
    // early.
    Pump();
    EXPECT_EQ(client->clientDisconnects, 1);
    EXPECT_EQ(client->LocalPlayer(), nullptr);
    EXPECT_EQ(server.disconnects, 1);
}

TEST_F(NetworkLayerTest, FailedConnectionAttemptEndsInADisconnectNotice) {
    CounterManager other(transport);
    std::string error;
    // A port nobody listens on: bind one, note it, close it.
    int deadPort;
    {
        // Binding to port 0 yields a port that was free a moment ago, and the acceptor closes at
        // the end of the block.
        asio::ip::tcp::acceptor a(transport.Context(), asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        deadPort = a.local_endpoint().port();
    }
    // Succeeds because the attempt has merely been started. The refusal arrives in a later frame,
    // through the disconnect hook.
    ASSERT_TRUE(other.StartClient("127.0.0.1", deadPort, error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return other.clientDisconnects == 1; }));
    EXPECT_FALSE(other.IsClientActive());
}

TEST_F(NetworkLayerTest, ConnectionLimitTurnsAwayTheExtraClient) {
    // Lowered on a running server, so the limit is applied when a connection arrives, not when
    // listening starts.
    server.maxConnections = 1;
    auto a = NewClient();
    engine::LogCapture log;
    CounterManager b(transport);
    std::string error;
    // The extra client starts normally and learns of the refusal as a disconnect.
    ASSERT_TRUE(b.StartClient("127.0.0.1", server.ListenPort(), error));
    ASSERT_TRUE(PumpUntil([&] { return b.clientDisconnects == 1; }));
    EXPECT_EQ(log.Count("connection limit of 1 reached"), 1);
    // The client that was already connected keeps its place.
    EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST_F(NetworkLayerTest, EverySocketIsClosedOnExec) {
    // The listener, the accepted connection and the client's own socket: a
    // child process started later must inherit none of them.
    auto client = NewClient();
    int sockets = 0;
    // On Linux this directory has one symbolic link per open descriptor, and the link of a socket
    // reads "socket:[number]".
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // Descriptors can vanish during the walk; the error code lets such an entry be skipped
        // instead of throwing.
        std::error_code ec;
        std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (ec || target.rfind("socket:", 0) != 0) continue;
        int fd = std::stoi(entry.path().filename().string());
        int flags = fcntl(fd, F_GETFD);
        if (flags < 0) continue;  // the directory's own descriptor, gone already
        ++sockets;
        EXPECT_TRUE(flags & FD_CLOEXEC) << "socket fd " << fd << " lacks close-on-exec";
    }
    // Guards against a loop that matched nothing and so checked nothing. More than three are
    // allowed, since the process may hold other sockets.
    EXPECT_GE(sockets, 3);
}

TEST_F(NetworkLayerTest, AClientConnectsFromTheSourceAddressItNames) {
    struct Case {
        std::string from;
        bool connects;
    } cases[] = {{"127.0.0.3", true}, {"127.0.0.77", true}, {"not-an-address", false}};
    for (const Case& c : cases) {
        CounterManager client(transport);
        client.clientSourceAddress = c.from;
        std::string error;
        // A source that cannot be parsed fails at once, unlike a refused connection, which is
        // reported later.
        ASSERT_EQ(client.StartClient("127.0.0.1", server.ListenPort(), error), c.connects) << c.from << ": " << error;
        if (!c.connects) continue;
        ASSERT_TRUE(PumpUntil([&] { return client.LocalPlayer() != nullptr; })) << c.from;
        // Seen from the client the peer is the server's address; the chosen source shows up on the
        // server's side.
        EXPECT_EQ(client.ServerConnection()->PeerAddress(), "127.0.0.1");
        EXPECT_TRUE(server.HasPeerFrom(c.from)) << c.from;
    }
}

TEST_F(NetworkLayerTest, BadListenSettingsAreReportedNotThrown) {
    CounterManager other(transport);
    std::string error;
    EXPECT_FALSE(other.StartServer("not-an-address", 0, error));
    EXPECT_NE(error.find("not an IP address"), std::string::npos);
    // Ports end at 65535. Cut to 16 bits, 70000 would silently become 4464.
    EXPECT_FALSE(other.StartServer("127.0.0.1", 70000, error));
    EXPECT_FALSE(other.StartServer("127.0.0.1", server.ListenPort(), error));  // taken
    // Port 0 means any free port when listening, but it is no destination to connect to.
    EXPECT_FALSE(other.StartClient("127.0.0.1", 0, error));
}

}  // namespace
