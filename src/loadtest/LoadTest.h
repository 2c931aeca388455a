#pragma once
// A whole load test: the client groups on their threads, progress every two
// seconds, the optional measurement window with the server's CPU and memory,
// and the report. Run blocks until every client is done, the time limit
// passes, the window closes or the external stop flag is set.
#include <csignal>
#include <memory>
#include <vector>

#include "loadtest/ClientGroup.h"
#include "loadtest/LatencyHistogram.h"
#include "loadtest/LoadTestOptions.h"
#include "loadtest/ProcessSample.h"

namespace loadtest {

class LoadTest {
public:
    // externalStop: a flag a signal handler sets (optional).
    LoadTest(const LoadTestOptions& o, const volatile std::sig_atomic_t* externalStop);
    // The exit status: 0 only when every match a client joined finished (or
    // it left on purpose) and every check held.
    int Run();

private:
    void Coordinate();
    bool Measure(double now);
    void Progress(double now);
    int Report();
    static void PrintSpread(const char* what, std::vector<double>& seconds, const char* unit);

    LoadTestOptions o_;
    LoadTestShared shared_;
    std::vector<std::unique_ptr<ClientGroup>> groups_;
    LatencyHistogram latency_;
    std::vector<double> matchWaits_;  // every group's, after the run
    std::vector<double> startToMatchFound_, startToGameStarted_, startToFirstCard_;
    bool timedOut_ = false;
    double allInMatchAt_ = -1;
    double measureStart_ = -1;
    double measuredFor_ = 0;
    ProcessSample baseline_, windowStart_, windowEnd_;
};

}  // namespace loadtest
