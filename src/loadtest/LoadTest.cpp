/*
 * Runs the load test from start to exit code: it divides the clients among worker threads, polls
 * the shared counters until there is a reason to stop, then joins the workers, pools their samples
 * and prints the figures. While the workers run, this thread follows them through the atomics in
 * shared_; the groups' sample lists are plain vectors and are read only after the joins. With a
 * measurement time set, the run also ends when the window closes, and the result then depends on
 * that window having completed.
 */
#include "loadtest/LoadTest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/Clock.h"

namespace loadtest {

LoadTest::LoadTest(const LoadTestOptions& o, const volatile std::sig_atomic_t* externalStop) : o_(o) {
    shared_.externalStop = externalStop;
    // Taken before any client exists, so the memory per connection can later be figured as growth
    // from this point.
    baseline_ = SampleProcess(o.serverPid);
}

int LoadTest::Run() {
    int threads = std::max(1, std::min(o_.threads, o_.clients));
    // A private table's four clients share one thread: boundaries fall on groups of four.
    int unit = o_.privateTables ? 4 : 1;
    // Rounded up, so an incomplete last table still counts: 10 clients at private tables make 3
    // units. Threads are then limited to the units, so none is left without work.
    int units = (o_.clients + unit - 1) / unit;
    threads = std::max(1, std::min(threads, units));
    for (int t = 0; t < threads; ++t) {
        // The division comes before the multiplication by unit, which keeps the boundaries on
        // whole tables. With 10 clients, 3 units and 3 threads the ranges are 0 to 4, 4 to 8 and 8
        // to 10; the min cuts the last one from 12.
        int first = std::min(o_.clients, units * t / threads * unit);
        int last = std::min(o_.clients, units * (t + 1) / threads * unit);
        groups_.push_back(std::make_unique<ClientGroup>(o_, shared_, first, last - first));
    }
    std::vector<std::thread> workers;
    // Each thread holds a reference to an element of groups_, so the vector must be complete
    // before the first thread starts and must not grow while they run.
    for (auto& g : groups_) workers.emplace_back([&g] { g->Run(); });
    Coordinate();
    // Coordinate can return without a stop being set, for example at the time limit; without this
    // the joins could wait for workers that go on playing.
    shared_.stop = true;
    for (auto& w : workers) w.join();
    for (auto& g : groups_) {
        latency_.Merge(g->latency);
        matchWaits_.insert(matchWaits_.end(), g->matchWaits.begin(), g->matchWaits.end());
        for (auto [all, one] : {std::pair{&startToMatchFound_, &g->startToMatchFound},
                                std::pair{&startToGameStarted_, &g->startToGameStarted},
                                std::pair{&startToFirstCard_, &g->startToFirstCard}})
            all->insert(all->end(), one->begin(), one->end());
    }
    return Report();
}

void LoadTest::Coordinate() {
    engine::RealClock clock;
    double nextProgress = 2.0;
    while (!shared_.Stopping()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        double now = clock.Now();
        if (now >= nextProgress) {
            nextProgress = now + 2.0;
            Progress(now);
        }
        // Tested before the time limit, so a run whose clients are all done is not marked as timed
        // out.
        if (shared_.done.load() == o_.clients) return;
        if (o_.measureSeconds > 0 && Measure(now)) return;
        if (now > o_.timeLimit) {
            std::fprintf(stderr, "time limit of %.0f s reached\n", o_.timeLimit);
            timedOut_ = true;
            return;
        }
    }
}

// Figures mode: the window opens a warm-up after every client is in a match.
bool LoadTest::Measure(double now) {
    if (allInMatchAt_ < 0) {
        // With 200 clients and a share of 0.5, the warm-up starts once 100 are in matches.
        if (shared_.inMatch.load() < o_.clients * o_.measureShare) return false;
        allInMatchAt_ = now;
        std::printf("all %d clients in matches after %.1f s; measuring for %.0f s after %.0f s of warm-up\n",
                    o_.clients, now, o_.measureSeconds, o_.warmupSeconds);
    }
    if (measureStart_ < 0) {
        if (now - allInMatchAt_ < o_.warmupSeconds) return false;
        measureStart_ = now;
        // Tells the client threads that the window is open.
        ++shared_.measureGeneration;
        windowStart_ = SampleProcess(o_.serverPid);
        return false;
    }
    if (now - measureStart_ < o_.measureSeconds) return false;
    windowEnd_ = SampleProcess(o_.serverPid);
    // The real length, which polling can make a little longer than asked; the CPU share is divided
    // by this value.
    measuredFor_ = now - measureStart_;
    return true;
}

void LoadTest::Progress(double now) {
    std::printf("[%6.1fs] started %d, in match %d, matches finished %d, left %d, failed %d, violations %d\n", now,
                shared_.started.load(), shared_.inMatch.load(), shared_.finished.load(), shared_.left.load(),
                shared_.failed.load(), shared_.violations.load());
    // Makes the line appear at once even when the output goes to a pipe or file.
    std::fflush(stdout);
}

// Sorts the caller's vector in place and prints nothing for an empty one, which has no percentiles
// or mean.
void LoadTest::PrintSpread(const char* what, std::vector<double>& seconds, const char* unit) {
    if (seconds.empty()) return;
    std::sort(seconds.begin(), seconds.end());
    auto at = [&](double share) {
        // The position is cut to a whole number: of 10 samples, p50 takes index 5 and p99 index 9.
        // The min keeps a share of 1 inside the vector.
        return seconds[std::min(seconds.size() - 1, static_cast<size_t>(share * seconds.size()))];
    };
    double sum = 0;
    for (double w : seconds) sum += w;
    std::printf("%s: p50 %.3f s, p90 %.3f s, p99 %.3f s, max %.3f s, mean %.3f s, %zu %s\n", what, at(0.5),
                at(0.9), at(0.99), seconds.back(), sum / static_cast<double>(seconds.size()), seconds.size(), unit);
}

int LoadTest::Report() {
    int violations = shared_.violations.load();
    int failed = shared_.failed.load();
    std::printf("matches finished %d, left on purpose %d, failed clients %d, violations %d\n",
                shared_.finished.load(), shared_.left.load(), failed, violations);
    if (!matchWaits_.empty()) {
        std::sort(matchWaits_.begin(), matchWaits_.end());
        auto at = [&](double share) {
            return matchWaits_[std::min(matchWaits_.size() - 1, static_cast<size_t>(share * matchWaits_.size()))];
        };
        double sum = 0;
        for (double w : matchWaits_) sum += w;
        std::printf("match wait: p50 %.2f s, p90 %.2f s, p99 %.2f s, max %.2f s, mean %.2f s, %zu matches\n", at(0.5),
                    at(0.9), at(0.99), matchWaits_.back(), sum / static_cast<double>(matchWaits_.size()),
                    matchWaits_.size());
    }
    if (shared_.moves > 0 || shared_.searchesAgain > 0) {
        std::printf("moved to the process holding the room: %d; searched again after a lost server: %d\n",
                    shared_.moves.load(), shared_.searchesAgain.load());
    }
    PrintSpread("private table start to match found", startToMatchFound_, "tables");
    PrintSpread("private table start to game started (views loaded)", startToGameStarted_, "tables");
    PrintSpread("private table start to first dealt card", startToFirstCard_, "tables");
    if (latency_.Count() > 0) {
        std::printf("TargetTurnTimer latency: p50 %.3f ms, p99 %.3f ms, max %.3f ms, mean %.3f ms, %llu samples\n",
                    latency_.Percentile(0.5), latency_.Percentile(0.99), latency_.MaxMs(), latency_.MeanMs(),
                    static_cast<unsigned long long>(latency_.Count()));
    }
    if (o_.measureSeconds > 0) {
        // The run ended before the window closed, so there are no figures and the result is a
        // failure even without violations.
        if (measuredFor_ <= 0) {
            std::printf("figures: the measurement window never completed\n");
            return 1;
        }
        if (windowEnd_.ok && windowStart_.ok) {
            // Process time over real time: 30 CPU seconds in a 20 s window print as 150%, one and
            // a half cores.
            double cpu = (windowEnd_.cpuSeconds - windowStart_.cpuSeconds) / measuredFor_ * 100.0;
            // All growth since the baseline is divided among the clients, rooms included: 1000 KB
            // more with 100 clients gives 10240 bytes each.
            double perConnection = (windowEnd_.rssKb - baseline_.rssKb) * 1024.0 / o_.clients;
            std::printf("server: %d connections, %d rooms, CPU %.1f%% of one core, RSS %.1f MB "
                        "(%.1f MB at start), %.0f bytes per connection\n",
                        o_.clients, o_.clients / 4, cpu, windowEnd_.rssKb / 1024.0, baseline_.rssKb / 1024.0,
                        perConnection);
        }
        return violations == 0 && failed == 0 ? 0 : 1;
    }
    bool externallyStopped = shared_.externalStop && *shared_.externalStop != 0;
    // Without a window, the run passes only if it ended by itself; a time limit or an outside stop
    // fails it even with no violations.
    bool ok = !timedOut_ && !externallyStopped && violations == 0 && failed == 0;
    return ok ? 0 : 1;
}

}  // namespace loadtest
