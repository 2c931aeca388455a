#include "loadtest/LoadTestOptions.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/Settings.h"

namespace loadtest {

void DefineLoadTestSettings(engine::Settings& s) {
    s.DefineString("server", "127.0.0.1", "game server host");
    s.DefineInt("port", 7777, "game server port");
    s.DefineInt("clients", 4, "headless clients");
    s.DefineInt("matches", 1, "matches each client plays, one connection each");
    s.DefineInt("think_ms", 500, "think time before each card and the trump choice");
    s.DefineInt("think_jitter_ms", 0, "each think time is shorter by a random part of this (desynchronizes rooms)");
    s.DefineInt("load_ms", 200, "time from match found to the loaded report");
    s.DefineDouble("timeout_share", 0.0, "share of clients that never play (the server plays for them)");
    s.DefineDouble("leave_share", 0.0, "share of clients that disconnect in the middle of their match");
    s.DefineInt("leave_after_tricks", 3, "tricks a leaving client stays for");
    s.DefineBool("check_tokens", false, "keep every client's traffic and look for session tokens in it");
    s.DefineBool("narrate", false, "print the first client's match as it goes");
    s.DefineDouble("measure_seconds", 0.0, "stop after this long with every client in a match and report figures");
    s.DefineDouble("warmup_seconds", 20.0, "with measure_seconds: wait this long after every client is in a match "
                   "(the deal and the trump choice) before measuring");
    s.DefineDouble("measure_share", 1.0, "with measure_seconds: the share of clients in a match that starts the "
                   "warm-up (below 1 when several server processes leave a few clients waiting for a room)");
    s.DefineDouble("time_limit", 600.0, "give up (and fail) after this many seconds");
    s.DefineInt("connect_per_frame", 50, "new connections opened per frame while ramping up");
    s.DefineInt("server_pid", 0, "the server's process id, for its CPU and memory figures");
    s.DefineInt("frame_rate", 200, "client main loop frames per second");
    s.DefineInt("threads", 1, "client threads, each with its own share of the clients and its own main loop");
    s.DefineInt("arrival_ms", 0, "one new client every this many ms (low traffic; 0 = connect_per_frame each frame)");
    s.DefineInt("source_addresses", 0, "spread the clients over this many loopback source addresses 127.0.0.1.. "
                "(more connections than one address has ports; 0 = the system's choice)");
    s.DefineString("tokens_file", "", "session tokens of real accounts, one per line, used by the clients in order "
                   "(the server then charges their entry fees)");
}

LoadTestOptions ReadLoadTestOptions(const engine::Settings& s) {
    LoadTestOptions o;
    o.host = s.GetString("server");
    o.port = static_cast<int>(s.GetInt("port"));
    o.clients = static_cast<int>(std::max<int64_t>(1, s.GetInt("clients")));
    o.matches = static_cast<int>(std::max<int64_t>(1, s.GetInt("matches")));
    o.thinkSeconds = static_cast<double>(s.GetInt("think_ms")) / 1000.0;
    o.loadSeconds = static_cast<double>(s.GetInt("load_ms")) / 1000.0;
    o.thinkJitterSeconds = static_cast<double>(s.GetInt("think_jitter_ms")) / 1000.0;
    o.timeoutShare = std::clamp(s.GetDouble("timeout_share"), 0.0, 1.0);
    o.leaveShare = std::clamp(s.GetDouble("leave_share"), 0.0, 1.0);
    o.leaveAfterTricks = static_cast<int>(s.GetInt("leave_after_tricks"));
    o.checkTokens = s.GetBool("check_tokens");
    o.narrate = s.GetBool("narrate");
    o.measureSeconds = s.GetDouble("measure_seconds");
    o.warmupSeconds = s.GetDouble("warmup_seconds");
    o.measureShare = std::clamp(s.GetDouble("measure_share"), 0.0, 1.0);
    o.timeLimit = s.GetDouble("time_limit");
    o.connectPerFrame = static_cast<int>(std::max<int64_t>(1, s.GetInt("connect_per_frame")));
    o.serverPid = static_cast<long>(s.GetInt("server_pid"));
    o.frameRate = static_cast<double>(s.GetInt("frame_rate"));
    o.threads = static_cast<int>(std::max<int64_t>(1, s.GetInt("threads")));
    o.arrivalSeconds = static_cast<double>(std::max<int64_t>(0, s.GetInt("arrival_ms"))) / 1000.0;
    o.sourceAddresses = static_cast<int>(std::clamp<int64_t>(s.GetInt("source_addresses"), 0, 250));
    return o;
}

bool ReadTokens(const std::string& path, std::vector<std::string>& tokens, std::string& error) {
    std::ifstream f(path);
    if (!f) {
        error = "cannot read tokens file '" + path + "'";
        return false;
    }
    std::string line;
    while (std::getline(f, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) tokens.push_back(line);
    }
    return true;
}

bool ChosenForShare(int index, double share) {
    return std::floor((index + 1) * share) > std::floor(index * share);
}

}  // namespace loadtest
