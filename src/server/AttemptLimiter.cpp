/*
 * Keeps a queue of failure times per key, oldest first as long as callers pass a clock that never
 * runs backwards, so expiry need only look at the front.
 */
#include "server/AttemptLimiter.h"

namespace server {

void AttemptLimiter::Expire(std::deque<double>& times, double now) const {
    while (!times.empty() && now - times.front() >= window_) times.pop_front();
}

double AttemptLimiter::RetryAfter(const std::string& key, double now) {
    if (limit_ <= 0) return 0;  // no limit configured
    auto it = failures_.find(key);
    if (it == failures_.end()) return 0;
    Expire(it->second, now);
    if (static_cast<int>(it->second.size()) < limit_) return 0;
    // With a limit of 3, a 60 second window and failures at 10, 20 and 30, a call at 40 returns 10
    // + 60 - 40 = 30.
    return it->second.front() + window_ - now;
}

void AttemptLimiter::RecordFailure(const std::string& key, double now) {
    if (limit_ <= 0) return;
    std::deque<double>& times = failures_[key];
    Expire(times, now);
    times.push_back(now);
    // Only the newest `limit` failures decide when the key may try again.
    while (static_cast<int>(times.size()) > limit_) times.pop_front();
}

void AttemptLimiter::Sweep(double now) {
    for (auto it = failures_.begin(); it != failures_.end();) {
        Expire(it->second, now);
        it = it->second.empty() ? failures_.erase(it) : std::next(it);
    }
}

}  // namespace server
