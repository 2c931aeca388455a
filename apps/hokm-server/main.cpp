// hokm-server: the headless game server. Listens for clients on the
// configured address and port, runs matchmaking and every match on one main
// loop, logs to stderr and stops cleanly on SIGINT or SIGTERM.
#include <csignal>
#include <memory>
#include <cstdio>
#include <string>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/Settings.h"
#include "net/DescriptorLimit.h"
#include "net/Transport.h"
#include "rules/BotPolicySettings.h"
#include "server/HokmNetworkManager.h"
#include "server/LogWriter.h"
#include "server/MatchEconomyService.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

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
    s.DefineInt("server.frame_rate", 1000, "main loop frames per second (the pace of flushes: higher is lower latency)");
    s.DefineDouble("time_scale", 1.0, "game time speed (the demo runs matches faster than real time)");
    s.DefineInt("bots", 0, "test bots seated in every new room (0 = none, 4 fills a room)");
    s.DefineString("bot_names", "Bot Ali,Bot Reza,Bot Sara,Bot Mina", "comma-separated names drawn for bots");
    s.DefineInt("bot_character_min", 1, "lowest character number for a bot");
    s.DefineInt("bot_character_max", 6, "highest character number for a bot");
    s.DefineString("log_level", "info", "lowest level logged: info, warning or error");
    s.DefineInt("status_interval", 10, "seconds between status lines (0 = none)");
    s.DefineBool("stamp_batches", false, "precede each write with a time stamp (for hokm-loadtest latency figures)");
    s.DefineInt("bots.count", -1, "test bots per room, for a [bots] table in a file (-1: the value of bots)");
    rules::BotPolicySettings::Define(s);
    server::MatchEconomyService::DefineSettings(s);
    s.Alias("server.port", "port");
    s.Alias("server.address", "address");
    s.Alias("server.frame_rate", "frame-rate");
}

// Log lines and operator lines go to stderr through a writer thread, so a
// slow reader of stderr cannot hold up the game.
server::LogWriter* g_log = nullptr;

// Operator lines (listening address, status, stop) are printed whatever the
// log level, so scripts can read the chosen port.
void Status(const std::string& line) {
    g_log->WriteLine("[Server] " + line);
    g_log->Flush();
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

    engine::RealClock clock;
    engine::MainLoop loop(clock);
    loop.SetTimeScale(settings.GetDouble("time_scale"));
    net::Transport transport;
    transport.Attach(loop);
    loop.AddHandler(engine::FramePhase::EndOfFrame, [&logWriter] { logWriter.Flush(); });
    transport.stampBatches = settings.GetBool("stamp_batches");

    rules::BotPolicySettings botPolicy;  // outlives the rooms that use it
    if (!rules::BotPolicySettings::Load(settings, botPolicy, error)) {
        std::fprintf(stderr, "hokm-server: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<server::MatchEconomyService> economy;  // outlives the rooms that use it
    server::HokmNetworkManager manager(loop, transport);
    manager.maxConnections = static_cast<size_t>(std::max<int64_t>(1, settings.GetInt("server.max_connections")));
    manager.maxConnectionsPerAddress =
        static_cast<size_t>(std::max<int64_t>(0, settings.GetInt("server.max_connections_per_address")));
    manager.idleSeconds = settings.GetDouble("server.idle_seconds");
    manager.frameSeconds = settings.GetDouble("server.frame_seconds");
    manager.rejoinSeconds = settings.GetDouble("server.rejoin_seconds");
    int bots = static_cast<int>(settings.GetInt(settings.GetInt("bots.count") >= 0 ? "bots.count" : "bots"));
    manager.botPolicy = &botPolicy;
    manager.enableTestBots = bots > 0;
    manager.testBots.assign(static_cast<size_t>(std::max(0, bots)), server::TestBotPlayerConfig{true});
    manager.randomBotUsernames = settings.GetList("bot_names");
    manager.minRandomBotCharacter = static_cast<int>(settings.GetInt("bot_character_min"));
    manager.maxRandomBotCharacter = static_cast<int>(settings.GetInt("bot_character_max"));

    // Entry fees and rewards go through the backend's match scripts, run by
    // the local CGI interpreter; without it every fee counts as paid.
    if (settings.GetBool("economy.enabled")) {
        economy = std::make_unique<server::MatchEconomyService>(loop.Routines());
        economy->LoadSettings(settings);
        manager.economy = economy.get();
        Status("Entry fee " + std::to_string(economy->entryFee) + " coins through " + economy->phpCgiPath);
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

    if (botPolicy.AnySearch()) {
        Status(std::string("Seats played by the server: test bots ") + rules::BotPolicyName(botPolicy.testBots) +
               ", left seats " + rules::BotPolicyName(botPolicy.leftSeats) + ", timed-out seats " +
               rules::BotPolicyName(botPolicy.timedOutSeats));
    }

    double statusInterval = static_cast<double>(settings.GetInt("status_interval"));
    double nextStatus = statusInterval;
    loop.AddHandler(engine::FramePhase::LateUpdate, [&] {
        if (statusInterval <= 0 || loop.Time().realtime < nextStatus) return;
        nextStatus += statusInterval;
        Status("connections " + std::to_string(manager.ConnectionCount()) + ", rooms " +
               std::to_string(manager.RoomCount()) + ", matches finished " + std::to_string(manager.FinishedMatches()));
    });

    transport.RunFrames(loop, static_cast<double>(settings.GetInt("server.frame_rate")), [] { return g_stop == 0; });

    Status("Stopping");
    manager.StopServer();
    loop.RunFrame();  // hands the closed connections to the manager
    return 0;
}
