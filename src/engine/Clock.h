#pragma once
// The source of real time for a main loop. Programs use RealClock; tests use
// ManualClock and move time forward themselves, so timings are exact and a
// three-minute match runs in milliseconds.
#include <chrono>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary, fixed origin; never decreases.
    virtual double Now() const = 0;
};

class RealClock : public Clock {
public:
    RealClock() : origin_(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
    }

private:
    std::chrono::steady_clock::time_point origin_;
};

class ManualClock : public Clock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) {
        if (seconds > 0) now_ += seconds;
    }
    void Set(double seconds) {
        if (seconds > now_) now_ = seconds;
    }

private:
    double now_ = 0.0;
};

}  // namespace engine
