// hokm-server: the headless game server. Listens for clients on the
// configured address and port, runs matchmaking and every match on one main
// loop, logs to stderr. SIGINT or SIGTERM drains it (see server/ServerDrain.h):
// no new matches, matches in play run on for up to server.drain_seconds, the
// rest are refunded, owed settlements are waited for, and it exits 0.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cluster/ClusterMatchmaker.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/Settings.h"
#include "engine/Sodium.h"
#include "net/DescriptorLimit.h"
#include "net/Transport.h"
#include "rules/BotPolicySettings.h"
#include "rules/SearchPool.h"
#include "server/HokmNetworkManager.h"
#include "server/LogWriter.h"
#include "server/MatchEconomyService.h"
#include "server/PrivateTableSettings.h"
#include "server/ProcessGroup.h"
#include "server/ServerDrain.h"

namespace {

// Stop signals received: the first drains, the second ends the drain's wait.
volatile std::sig_atomic_t g_signals = 0;
void OnSignal(int) { g_signals = g_signals + 1; }

void DefineSettings(engine::Settings& s) {
    s.DefineString("server.address", "127.0.0.1", "address to listen on");
    s.DefineInt("server.port", 7777, "TCP port to listen on (0 picks a free one)");
    s.DefineInt("server.max_connections", 20000,
                "client connections accepted at once (lowered to stay under the descriptor limit)");
    s.DefineInt("server.max_connections_per_address", 100, "connections from one client address at once (0 = no cap)");
    s.DefineDouble("server.idle_seconds", 10.0, "a connection that asks for no player this long is closed (0 = never)");
    s.DefineDouble("server.frame_seconds", 10.0, "a message must arrive whole within this long of its first byte (0 = no deadline)");
    s.DefineDouble("server.rejoin_seconds", 0.0,
                   "a player who dropped out of a match and joins again with the same token within this long "
                   "takes its seat back (0 = never)");
    s.DefineString("server.records_dir", "",
                   "folder where each finished match is written as one JSON record (empty = no records)");
    s.DefineString("server.records_signing_seed", "",
                   "64 hexadecimal digits: the seed of the Ed25519 key that signs every record (empty = unsigned; "
                   "hokm-verify --new-signing-key makes one)",
                   true);
    s.DefineBool("server.reuse_port", false, "listen with SO_REUSEPORT, so several processes share the port");
    s.DefineInt("server.processes", 1,
                "server processes started on the port, each pinned to a processor and with its own matchmaking");
    s.DefineInt("server.cpu", -1, "processor this process is pinned to (-1 = none; set by --server-processes)");
    s.DefineInt("server.process_index", -1,
                "place of this process in its --server-processes group (-1 = alone; names its settlement journal)");
    s.DefineDouble("server.drain_seconds", 60.0,
                   "on SIGTERM/SIGINT, matches in play may run on this long before the rest are refunded "
                   "(a second signal ends the wait)");
    s.DefineString("server.data_dir", "hokm-server-data",
                   "the server's data folder: its settlement journal (what it owes the backend, kept across restarts)");
    s.DefineInt("server.frame_rate", 1000, "main loop frames per second (the pace of flushes: higher is lower latency)");
    s.DefineInt("server.flush_batch", static_cast<int64_t>(net::Transport::ServerFlushBatch),
                "write what is ready after every this many rooms' routines or connections' messages handled in a "
                "frame, not only at its end (0: only at the end)");
    s.DefineDouble("time_scale", 1.0, "game time speed (the demo runs matches faster than real time)");
    s.DefineInt("bots", 0, "test bots seated in every new room (0 = none, 4 fills a room)");
    s.DefineString("bot_names", "Bot Ali,Bot Reza,Bot Sara,Bot Mina", "comma-separated names drawn for bots");
    s.DefineInt("bot_character_min", 1, "lowest character number for a bot");
    s.DefineInt("bot_character_max", 6, "highest character number for a bot");
    s.DefineDouble("bot_join_seconds", 0,
                   "seconds before each test bot takes its seat in a new room, one after another (0: at once)");
    s.DefineString("log_level", "info", "lowest level logged: info, warning or error");
    s.DefineInt("status_interval", 10, "seconds between status lines (0 = none)");
    s.DefineBool("stamp_batches", false, "precede each write with a time stamp (for hokm-loadtest latency figures)");
    s.DefineInt("bots.count", -1, "test bots per room, for a [bots] table in a file (-1: the value of bots)");
    rules::BotPolicySettings::Define(s);
    server::MatchEconomyService::DefineSettings(s);
    server::PrivateTableSettings::Define(s);
    cluster::ClusterSettings::Define(s);
    s.Alias("server.port", "port");
    s.Alias("server.address", "address");
    s.Alias("server.frame_rate", "frame-rate");
    s.Alias("server.flush_batch", "flush-batch");
}

// Log lines and operator lines go to stderr through a writer thread, so a
// slow reader of stderr cannot hold up the game.
server::LogWriter* g_log = nullptr;

// Operator lines (listening address, status, stop) are printed whatever the
// log level, so scripts can read the chosen port.
void Status(const std::string& line) {
    // g_log is null until main has installed the log writer, so nothing may call this earlier. It
    // flushes at once, because the process group has no frame loop to do it and a script may be
    // waiting for the line.
    g_log->WriteLine("[Server] " + line);
    g_log->Flush();
}

// The processors this process may run on, in order.
std::vector<int> AllowedProcessors() {
    // Never returns an empty list: when the mask cannot be read or holds nothing, processor 0
    // stands in. RunProcessGroup relies on this, since it takes a remainder by the list's size.
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return {0};
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set)) cpus.push_back(i);
    return cpus.empty() ? std::vector<int>{0} : cpus;
}

// A failure is only a warning; the process then runs on wherever the system places it. The 0
// passed to sched_setaffinity means the calling thread, and threads it starts afterwards inherit
// the mask.
void PinToProcessor(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) engine::Log::Warning("[Server] Cannot pin to processor " + std::to_string(cpu));
}

// --server-processes N: reserves the port (a free one when it is 0), starts N
// copies of this program on it with SO_REUSEPORT, each pinned to its own
// processor, restarts one that ends on its own, and passes SIGTERM and SIGINT
// on to all of them. Exits 0 when every process stopped cleanly.
int RunProcessGroup(const engine::Settings& settings, int argc, char** argv, int count) {
    std::string address = settings.GetString("server.address");
    int port = static_cast<int>(settings.GetInt("server.port"));
    asio::io_context context;
    asio::ip::tcp::acceptor reserve(context);
    std::error_code ec;
    asio::ip::address ip = asio::ip::make_address(address, ec);
    asio::ip::tcp::endpoint endpoint(ip, static_cast<uint16_t>(port));
    if (!ec) reserve.open(endpoint.protocol(), ec);
    if (!ec) reserve.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>(true), ec);
    if (!ec) reserve.bind(endpoint, ec);  // bound, never listening: it only holds the port number
    if (ec) {
        engine::Log::Error("hokm-server: cannot reserve " + address + ":" + std::to_string(port) + ": " + ec.message());
        return 1;
    }
    port = reserve.local_endpoint().port();
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        engine::Log::Error("hokm-server: cannot find its own program file");
        return 1;
    }
    exe[n] = '\0';
    std::vector<int> cpus = AllowedProcessors();
    int publicPort = static_cast<int>(settings.GetInt("server.public_port"));
    std::vector<std::vector<std::string>> arguments;
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> args{exe};
        for (int a = 1; a < argc; ++a) args.push_back(argv[a]);
        // Each process its own port from the base (0: each a free one).
        if (publicPort > 0) args.push_back("--server-public-port=" + std::to_string(publicPort + i));
        // Later flags win over the earlier ones.
        for (std::string extra : {std::string("--server-processes=1"), std::string("--server-reuse-port=true"),
                                  "--server-port=" + std::to_string(port),
                                  "--server-process-index=" + std::to_string(i),
                                  "--server-cpu=" + std::to_string(cpus[static_cast<size_t>(i) % cpus.size()])})
            args.push_back(extra);
        arguments.push_back(std::move(args));
    }
    server::ProcessGroup group(std::move(arguments));
    std::string error;
    if (!group.Start(error)) {
        engine::Log::Error("hokm-server: cannot start the server processes: " + error);
        return 1;
    }
    Status("Started " + std::to_string(count) + " processes on " + address + ":" + std::to_string(port));
    engine::RealClock clock;
    while (g_signals == 0) {
        group.Supervise(clock.Now());
        g_log->Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Each process drains on its own; a further signal here is passed on and
    // ends their drain wait. Past the longest drain they are killed.
    Status("Stopping " + std::to_string(group.Running()) + " processes");
    group.Signal(SIGTERM);
    int passed = g_signals;
    double longest = settings.GetDouble("server.drain_seconds") + 2 * settings.GetDouble("economy.timeout_seconds") + 5.0;
    int status = group.Wait(longest, [&] {
        if (g_signals > passed) {
            passed = g_signals;
            group.Signal(SIGTERM);
        }
        g_log->Flush();
    });
    Status(status == 0 ? "Every process stopped" : "A process did not stop cleanly");
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Settings settings;
    DefineSettings(settings);
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "hokm-server"); status >= 0) return status;
    std::string error;
    engine::LogLevel level;
    if (!engine::ParseLogLevel(settings.GetString("log_level"), level)) {
        std::fprintf(stderr, "hokm-server: --log-level must be info, warning or error\n");
        return 2;
    }
    engine::Log::SetMinimumLevel(level);
    server::LogWriter logWriter(2);
    logWriter.Install();
    g_log = &logWriter;
    size_t descriptors = net::RaiseDescriptorLimit();

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    if (int processes = static_cast<int>(settings.GetInt("server.processes")); processes > 1) {
        return RunProcessGroup(settings, argc, argv, processes);
    }
    engine::RealClock clock;
    engine::MainLoop loop(clock);
    loop.SetTimeScale(settings.GetDouble("time_scale"));
    net::Transport transport;
    transport.Attach(loop);
    loop.AddHandler(engine::FramePhase::EndOfFrame, [&logWriter] { logWriter.Flush(); });
    transport.stampBatches = settings.GetBool("stamp_batches");
    transport.SetFlushBatch(static_cast<size_t>(std::max<int64_t>(0, settings.GetInt("server.flush_batch"))));

    rules::BotPolicySettings botPolicy;  // outlives the rooms that use it
    if (!rules::BotPolicySettings::Load(settings, botPolicy, error)) {
        std::fprintf(stderr, "hokm-server: %s\n", error.c_str());
        return 2;
    }
    // Search decisions run on these workers; declared before the rooms' manager, so it outlives them.
    std::unique_ptr<rules::SearchPool> searchPool;
    if (botPolicy.AnySearch() && botPolicy.searchThreads > 0) {
        searchPool = std::make_unique<rules::SearchPool>(botPolicy.searchThreads);
        botPolicy.searchPool = searchPool.get();
    }
    // Pins the main loop's thread only: the search workers (and the log
    // writer), started before, keep the processors the process was given.
    if (int cpu = static_cast<int>(settings.GetInt("server.cpu")); cpu >= 0) PinToProcessor(cpu);
    std::unique_ptr<server::MatchEconomyService> economy;  // outlives the rooms that use it
    server::HokmNetworkManager manager(loop, transport);
    manager.maxConnections = static_cast<size_t>(std::max<int64_t>(1, settings.GetInt("server.max_connections")));
    manager.maxConnectionsPerAddress =
        static_cast<size_t>(std::max<int64_t>(0, settings.GetInt("server.max_connections_per_address")));
    manager.idleSeconds = settings.GetDouble("server.idle_seconds");
    manager.frameSeconds = settings.GetDouble("server.frame_seconds");
    manager.rejoinSeconds = settings.GetDouble("server.rejoin_seconds");
    manager.reusePort = settings.GetBool("server.reuse_port");
    manager.recordsDir = settings.GetString("server.records_dir");
    if (!manager.recordsDir.empty()) {
        std::error_code made;
        std::filesystem::create_directories(manager.recordsDir, made);
        if (made) {
            std::fprintf(stderr, "hokm-server: cannot create records folder %s: %s\n", manager.recordsDir.c_str(),
                         made.message().c_str());
            return 2;
        }
        Status("Match records in " + manager.recordsDir);
    }
    if (std::string seedHex = settings.GetString("server.records_signing_seed"); !seedHex.empty()) {
        engine::Bytes32 seed{};
        if (!engine::Bytes32FromHex(seedHex, seed)) {
            std::fprintf(stderr, "hokm-server: server.records_signing_seed must be 64 hexadecimal digits\n");
            return 2;
        }
        manager.recordsSigningSeed = seed;
        // The public half, for hokm-verify --public-key; the seed itself is never printed.
        Status("Match records signed; public key " + engine::HexOf(engine::Ed25519PublicKey(seed)));
    }
    int bots = static_cast<int>(settings.GetInt(settings.GetInt("bots.count") >= 0 ? "bots.count" : "bots"));
    manager.botPolicy = &botPolicy;
    manager.enableTestBots = bots > 0;
    manager.testBots.assign(static_cast<size_t>(std::max(0, bots)), server::TestBotPlayerConfig{true});
    manager.randomBotUsernames = settings.GetList("bot_names");
    manager.minRandomBotCharacter = static_cast<int>(settings.GetInt("bot_character_min"));
    manager.maxRandomBotCharacter = static_cast<int>(settings.GetInt("bot_character_max"));
    manager.ConfigurePrivateTables(server::PrivateTableSettings::Load(settings));
    manager.botJoinSeconds = std::max(0.0, settings.GetDouble("bot_join_seconds"));

    // Entry fees and rewards go through the backend's match scripts, run by
    // the local CGI interpreter; without it every fee counts as paid.
    if (settings.GetBool("economy.enabled")) {
        economy = std::make_unique<server::MatchEconomyService>(loop.Routines());
        economy->LoadSettings(settings);
        manager.economy = economy.get();
        Status("Entry fee " + std::to_string(economy->entryFee) + " coins through " +
               (economy->transport == "http" ? "HTTP to " + economy->httpAddress : economy->phpCgiPath) +
               ", at most " + std::to_string(economy->maxInterpreters) + " scripts at once");
        // What an earlier run of this process owed is settled from here on.
        int index = static_cast<int>(settings.GetInt("server.process_index"));
        std::string journal = settings.GetString("server.data_dir") + "/" +
                              (index < 0 ? std::string("settlements.journal")
                                         : "settlements-" + std::to_string(index) + ".journal");
        if (!economy->Settlements().OpenJournal(journal, error)) {
            engine::Log::Error("hokm-server: settlement journal: " + error);
            return 1;
        }
        Status("Settlement journal " + journal + " (" + std::to_string(economy->Settlements().Pending()) +
               " settlements owed from an earlier run)");
    }

    if (!manager.StartServer(settings.GetString("server.address"), static_cast<int>(settings.GetInt("server.port")),
                             error)) {
        engine::Log::Error("hokm-server: " + error);
        return 1;
    }
    // The chosen port on one line of its own, for scripts that asked for port 0.
    Status("Listening on " + settings.GetString("server.address") + ":" + std::to_string(manager.ListenPort()) +
           " with " + std::to_string(bots) + " test bots per room");
    Status("Connection cap " + std::to_string(manager.ConnectionCap()) + " (descriptor limit " +
           std::to_string(descriptors) + ")");

    std::unique_ptr<cluster::ClusterMatchmaker> cluster;  // destroyed before the manager
    std::string clusterStatus;
    if (!cluster::ClusterMatchmaker::FromSettings(settings, loop, manager, cluster, clusterStatus, error)) {
        engine::Log::Error("hokm-server: " + error);
        return 1;
    }
    if (cluster) Status(clusterStatus);

    if (botPolicy.AnySearch()) {
        Status(std::string("Seats played by the server: test bots ") + rules::BotPolicyName(botPolicy.testBots) +
               ", left seats " + rules::BotPolicyName(botPolicy.leftSeats) + ", timed-out seats " +
               rules::BotPolicyName(botPolicy.timedOutSeats) + ", search threads " +
               std::to_string(botPolicy.searchThreads));
    }

    double statusInterval = static_cast<double>(settings.GetInt("status_interval"));
    double nextStatus = statusInterval;
    loop.AddHandler(engine::FramePhase::LateUpdate, [&] {
        if (statusInterval <= 0 || loop.Time().realtime < nextStatus) return;
        nextStatus += statusInterval;
        Status("connections " + std::to_string(manager.ConnectionCount()) + ", rooms " +
               std::to_string(manager.RoomCount()) + ", matches finished " + std::to_string(manager.FinishedMatches()));
    });

    // The settlement wait is bounded by the interpreter time-out (and a second).
    server::ServerDrain drain(manager, economy ? &economy->Settlements() : nullptr,
                              std::max(0.0, settings.GetDouble("server.drain_seconds")),
                              economy ? economy->timeoutSeconds + 1.0 : 0.0);
    transport.RunFrames(loop, static_cast<double>(settings.GetInt("server.frame_rate")),
                        [&] { return drain.Step(g_signals, loop.Time().realtime); });

    Status("Stopping");
    if (cluster) Status(cluster->Summary());
    manager.StopServer();
    loop.RunFrame();  // hands the closed connections to the manager
    return 0;
}
