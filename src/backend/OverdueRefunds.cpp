#include "backend/OverdueRefunds.h"

#include <chrono>

#include "backend/BackendService.h"

namespace backend {

void OverdueRefunds::Start() {
    if (sweepSeconds_ <= 0 || thread_.joinable()) return;
    thread_ = std::thread([this] { Run(); });
}

void OverdueRefunds::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void OverdueRefunds::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        // A full batch means more may be waiting: go on at once. A failed
        // sweep (logged where it failed) waits for the next round.
        while (service_.RefundOverdueCharges().value == BackendService::kOverdueBatch) {
            std::lock_guard<std::mutex> check(mutex_);
            if (stopping_) return;
        }
        lock.lock();
        wake_.wait_for(lock, std::chrono::duration<double>(sweepSeconds_), [this] { return stopping_; });
    }
}

}  // namespace backend
