#pragma once
// A few worker threads that make search decisions off the server's main loop.
// The main loop submits a decision (the seat's view, its legal cards, the
// search settings and clock) and gets a PendingChoice back; a worker runs the
// same SearchBot decision the main loop would have run and marks the choice
// ready. A decision depends only on its settings and the view (and, with a
// time budget, the clock), so it is the same on a worker as on the main loop.
// Jobs start in the order they were submitted.
//
// Lifetime: owned by the program; it must outlive every policy that submits
// to it. Its destructor lets the workers finish the decisions they are
// running and answers the queued ones with "no choice" (the fixed policy
// plays them), so nobody waits for ever. Submit from any thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "rules/SearchBot.h"
#include "rules/SeatPolicy.h"

namespace rules {

// Counters a policy keeps for the decisions its workers made; added to by
// the workers, read by the main loop.
struct SharedSearchStats {
    std::atomic<long long> decisions{0};
    std::atomic<long long> samples{0};
    std::atomic<long long> playouts{0};
    std::atomic<long long> fallbacks{0};

    void Add(const SearchStats& s);
    SearchStats Read() const;
};

class SearchPool {
public:
    explicit SearchPool(int threads);
    ~SearchPool();
    SearchPool(const SearchPool&) = delete;
    SearchPool& operator=(const SearchPool&) = delete;

    struct Job {
        bool trump = false;  // a trump choice; otherwise a card among legal
        SeatView view;
        std::vector<int> legal;
        SearchSettings settings;
        std::function<double()> now;             // the budget's clock; must be safe on any thread
        std::shared_ptr<SharedSearchStats> stats;  // may be null
        std::shared_ptr<PendingChoice> result;
    };
    // Queues the job; its result becomes ready when a worker has decided.
    std::shared_ptr<PendingChoice> Submit(Job job);

    int Threads() const { return static_cast<int>(workers_.size()); }

    // Blocks until every submitted job has been decided. For programs and
    // tests on a manual clock, whose game time must not run on while a
    // worker is still deciding.
    void WaitIdle();

private:
    void Work();
    static void Run(Job& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> queue_;
    int running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace rules
