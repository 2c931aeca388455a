#pragma once
// Counts failed attempts per key (a connection, an address) in a sliding
// window: at most `limit` failures within `windowSeconds`; beyond that every
// attempt of the key is refused until the oldest failure leaves the window.
// Guessing a private table's code is thus slowed to `limit` tries per window
// per connection and per address. Memory is bounded by the keys that failed
// within the window (Sweep drops the rest). Main thread only.
#include <deque>
#include <string>
#include <unordered_map>

namespace server {

class AttemptLimiter {
public:
    AttemptLimiter(int limit, double windowSeconds) : limit_(limit), window_(windowSeconds) {}

    // 0 when the key may try now; else the seconds until it may.
    double RetryAfter(const std::string& key, double now);
    void RecordFailure(const std::string& key, double now);
    void Forget(const std::string& key) { failures_.erase(key); }
    // Drops keys whose every failure has left the window.
    void Sweep(double now);
    size_t KeyCount() const { return failures_.size(); }

    void Configure(int limit, double windowSeconds) {
        limit_ = limit;
        window_ = windowSeconds;
    }

private:
    void Expire(std::deque<double>& times, double now) const;

    int limit_;
    double window_;
    std::unordered_map<std::string, std::deque<double>> failures_;
};

}  // namespace server
