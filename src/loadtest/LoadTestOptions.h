#pragma once
// The load test's settings: defined once (key, default, help), read into a
// plain struct, plus the session tokens of real accounts read from a file.
#include <string>
#include <vector>

namespace engine {
class Settings;
}  // namespace engine

namespace loadtest {

struct LoadTestOptions {
    std::string host;
    int port = 0;
    int clients = 0;
    int matches = 1;
    double thinkSeconds = 0.5;
    double loadSeconds = 0.2;
    double thinkJitterSeconds = 0;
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
    long serverPid = 0;
    double frameRate = 200;
    int threads = 1;
    double arrivalSeconds = 0;  // > 0: one new client every this long instead of the ramp
    int sourceAddresses = 0;    // > 0: client i connects from 127.0.0.(1 + i mod this)
    std::vector<std::string> tokens;  // real session tokens, one per client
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
