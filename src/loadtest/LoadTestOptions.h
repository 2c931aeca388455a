#pragma once
// The load test's settings, read into a plain struct, plus the session tokens
// of real accounts read from a file. Fields() lists each setting once (key,
// member, help, how the value is bounded); defining and reading both walk it,
// and the members' initial values are the settings' defaults.
#include <string>
#include <vector>

namespace engine {
class Settings;
}  // namespace engine

namespace loadtest {

struct LoadTestOptions {
    std::string host = "127.0.0.1";
    int port = 7777;
    int clients = 4;
    int matches = 1;
    double thinkSeconds = 0.5;
    double thinkJitterSeconds = 0;
    double loadSeconds = 0.2;
    double timeoutShare = 0;
    double leaveShare = 0;
    int leaveAfterTricks = 3;
    bool checkTokens = false;
    bool narrate = false;
    double measureSeconds = 0;
    double warmupSeconds = 20;
    double measureShare = 1.0;  // share of the clients in a match that opens the warm-up
    double timeLimit = 600;
    int connectPerFrame = 50;
    int serverPid = 0;
    int frameRate = 200;
    int threads = 1;
    double arrivalSeconds = 0;  // > 0: one new client every this long instead of the ramp
    int sourceAddresses = 0;    // > 0: client i connects from 127.0.0.(1 + i mod this)
    std::string spreadTo;       // "host:port,host:port": client i connects to entry i mod n
    bool privateTables = false;  // groups of four at private tables instead of matchmaking
    std::string privateCode;     // every client joins this private table (made elsewhere)
    std::string tokensFile;
    std::vector<std::string> tokens;  // real session tokens, one per client, read from tokensFile

    // How a setting's value is kept in bounds, or, for Milliseconds, that the
    // setting is a whole number of ms held in a member in seconds.
    enum Bound { Any, AtLeastOne, Share, Milliseconds, SourceAddresses };

    // Calls field(key, member, help, bound) for every setting.
    template <class F>
    void Fields(F&& field) {
        field("server", host, "game server host", Any);
        field("port", port, "game server port", Any);
        field("clients", clients, "headless clients", AtLeastOne);
        field("matches", matches, "matches each client plays, one connection each", AtLeastOne);
        field("think_ms", thinkSeconds, "think time before each card and the trump choice", Milliseconds);
        field("think_jitter_ms", thinkJitterSeconds,
              "each think time is shorter by a random part of this (desynchronizes rooms)", Milliseconds);
        field("load_ms", loadSeconds, "time from match found to the loaded report", Milliseconds);
        field("timeout_share", timeoutShare, "share of clients that never play (the server plays for them)", Share);
        field("leave_share", leaveShare, "share of clients that disconnect in the middle of their match", Share);
        field("leave_after_tricks", leaveAfterTricks, "tricks a leaving client stays for", Any);
        field("check_tokens", checkTokens, "keep every client's traffic and look for session tokens in it", Any);
        field("narrate", narrate, "print the first client's match as it goes", Any);
        field("measure_seconds", measureSeconds,
              "stop after this long with every client in a match and report figures", Any);
        field("warmup_seconds", warmupSeconds,
              "with measure_seconds: wait this long after every client is in a match (the deal and the trump "
              "choice) before measuring", Any);
        field("measure_share", measureShare,
              "with measure_seconds: the share of clients in a match that starts the warm-up (below 1 when "
              "several server processes leave a few clients waiting for a room)", Share);
        field("time_limit", timeLimit, "give up (and fail) after this many seconds", Any);
        field("connect_per_frame", connectPerFrame, "new connections opened per frame while ramping up", AtLeastOne);
        field("server_pid", serverPid, "the server's process id, for its CPU and memory figures", Any);
        field("frame_rate", frameRate, "client main loop frames per second (0 = unpaced)", Any);
        field("threads", threads, "client threads, each with its own share of the clients and its own main loop",
              AtLeastOne);
        field("arrival_ms", arrivalSeconds,
              "one new client every this many ms (low traffic; 0 = connect_per_frame each frame)", Milliseconds);
        field("source_addresses", sourceAddresses,
              "spread the clients over this many loopback source addresses 127.0.0.1.. (more connections than "
              "one address has ports; 0 = the system's choice)", SourceAddresses);
        field("spread_to", spreadTo,
              "servers as host:port,host:port: client i connects to entry i mod n instead of server:port "
              "(a round-robin balancer over several hosts)", Any);
        field("private_tables", privateTables,
              "clients in groups of four at private tables: the first of each group creates one and prints its "
              "code, the other three join by it (a last smaller group starts with test bots)", Any);
        field("private_code", privateCode,
              "every client joins the private table with this code (one made by the app) instead of searching",
              Any);
        field("tokens_file", tokensFile,
              "session tokens of real accounts, one per line, used by the clients in order (the server then "
              "charges their entry fees)", Any);
    }
};

void DefineLoadTestSettings(engine::Settings& s);
LoadTestOptions ReadLoadTestOptions(const engine::Settings& s);

// Session tokens of real accounts, one per line (a file, not the command
// line, so they never show in the process list). Blank lines are skipped.
bool ReadTokens(const std::string& path, std::vector<std::string>& tokens, std::string& error);

// Slot i gets a property when the running share crosses a whole number, so
// the chosen slots spread evenly over the clients.
bool ChosenForShare(int index, double share);

}  // namespace loadtest
