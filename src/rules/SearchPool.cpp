/*
 * Runs search decisions on worker threads and returns each through a shared PendingChoice. Submit
 * queues a job, Work takes it from the front, and Run decides it and finishes the result. One
 * mutex guards the queue, the running count and the stop flag, while the search runs with it
 * released.
 */
#include "rules/SearchPool.h"

#include <algorithm>

namespace rules {

void SharedSearchStats::Add(const SearchStats& s) {
    decisions += s.decisions;
    samples += s.samples;
    playouts += s.playouts;
    fallbacks += s.fallbacks;
}

SearchStats SharedSearchStats::Read() const {
    SearchStats s;
    s.decisions = decisions.load();
    s.samples = samples.load();
    s.playouts = playouts.load();
    s.fallbacks = fallbacks.load();
    return s;
}

SearchPool::SearchPool(int threads) {
    // Zero or a negative count still starts one worker, so queued jobs get decided.
    for (int i = 0; i < std::max(1, threads); ++i) workers_.emplace_back([this] { Work(); });
}

SearchPool::~SearchPool() {
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Emptying the queue under the lock makes woken workers return instead of starting another
        // job.
        left.swap(queue_);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    for (Job& job : left) job.result->Finish(NoCard);
}

std::shared_ptr<PendingChoice> SearchPool::Submit(Job job) {
    job.result = std::make_shared<PendingChoice>();
    std::shared_ptr<PendingChoice> result = job.result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            result->Finish(NoCard);
            return result;
        }
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return result;
}

void SearchPool::Work() {
    while (true) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping
            job = std::move(queue_.front());
            queue_.pop_front();
            // Raised under the same lock as the pop, so WaitIdle cannot see an empty queue and
            // zero running while this job is undecided.
            ++running_;
        }
        Run(job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

void SearchPool::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void SearchPool::Run(Job& job) {
    SearchBot bot(job.settings, job.now);
    int choice = job.trump ? bot.ChooseTrump(job.view) : bot.ChooseCard(job.view, job.legal);
    // Counted before Finish, so whoever sees the choice ready finds its counts already added.
    if (job.stats) job.stats->Add(bot.Stats());
    job.result->Finish(choice);
}

}  // namespace rules
