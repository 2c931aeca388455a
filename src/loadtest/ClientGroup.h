#pragma once
// One thread's share of the load test's clients: headless bots on its own
// main loop and transport, restarted for their next match, their results
// counted into the state shared with the coordinating thread. Made on the
// coordinating thread; Run is the whole life of the worker thread.
#include <atomic>
#include <csignal>
#include <memory>
#include <vector>

#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "loadtest/HeadlessBot.h"
#include "loadtest/LatencyHistogram.h"
#include "loadtest/LoadTestOptions.h"
#include "net/Transport.h"

namespace loadtest {

// What the client threads share with the coordinating main thread.
struct LoadTestShared {
    std::atomic<bool> stop{false};
    std::atomic<int> measureGeneration{0};  // bumped when the measurement window opens
    std::atomic<int> started{0}, inMatch{0}, finished{0}, left{0}, failed{0}, violations{0}, done{0};
    // Seat tickets followed to another server process, searches started again after a lost server.
    std::atomic<int> moves{0}, searchesAgain{0};
    // Set by a signal handler of the program; read by every thread.
    const volatile std::sig_atomic_t* externalStop = nullptr;
    bool Stopping() const { return stop.load() || (externalStop && *externalStop != 0); }
};

class ClientGroup {
public:
    ClientGroup(const LoadTestOptions& o, LoadTestShared& shared, int first, int count);
    void Run();

    LatencyHistogram latency;
    std::vector<double> matchWaits;  // seconds from join to match found, per match
    // Private tables, seconds from the host's start to its match found, to
    // the game started and to the first card dealt at the table, per table.
    std::vector<double> startToMatchFound, startToGameStarted, startToFirstCard;

private:
    struct Slot {
        std::unique_ptr<HeadlessBot> bot;
        int matchesDone = 0;
        bool done = false;
        bool leaver = false;
        bool timeouter = false;
    };

    void StartBot(int k);
    static void PickServer(const std::string& list, int i, std::string& host, int& port);
    void SetPrivateRole(int k, HeadlessBotOptions& b);
    void TellGuests(int host, const std::string& code);
    void RecordStart(const HeadlessBot& bot);
    void Harvest(int k);
    void Step();
    void Scan();

    const LoadTestOptions& o_;
    LoadTestShared& shared_;
    int first_;
    engine::RealClock clock_;
    engine::MainLoop loop_;
    net::Transport transport_;
    std::vector<Slot> slots_;
    std::vector<int> pendingRestarts_;
    // Private tables: the codes each group's host made, one per match of the group.
    std::vector<std::vector<std::string>> groupCodes_;
    int nextToStart_ = 0;
    int reportedInMatch_ = 0;
    int seenGeneration_ = 0;
    double nextArrival_ = 0;
};

}  // namespace loadtest
