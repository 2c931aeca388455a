#pragma once
// How a game server process stops without taking anyone's coins. The first
// SIGTERM or SIGINT begins the drain: no new search is taken and no match
// starts, while the matches in play run on for up to drainSeconds (a second
// signal, or the last match ending, ends that wait at once). Then every
// match still unfinished is stopped and its entry fees refunded, and the
// process waits up to settleSeconds for the rewards and refunds it owes;
// what is still unsettled then stays in the settlement journal for the next
// start (and, as a last resort, for the backend's deadline refund). Signals
// within a second of the first count as that first one.
//
// Lifetime: owned by hokm-server's main beside the manager and the economy
// it drives. Main loop only; Step is called once per frame.
#include <cstddef>

namespace server {

class HokmNetworkManager;
class SettlementQueue;

class ServerDrain {
public:
    enum class Phase { Running, Draining, Settling, Done };
    // Signals this soon after the first are the same stop, not a second one.
    static constexpr double kSameStopSeconds = 1.0;

    ServerDrain(HokmNetworkManager& manager, SettlementQueue* settlements, double drainSeconds, double settleSeconds)
        : manager_(manager), settlements_(settlements), drainSeconds_(drainSeconds), settleSeconds_(settleSeconds) {}

    // signals: stop signals received so far; now: real time in seconds.
    // False once the process may exit.
    bool Step(int signals, double now);
    Phase CurrentPhase() const { return phase_; }
    size_t RefundedAtStop() const { return refunded_; }

private:
    void BeginSettling(double now, const char* why);
    bool OwesNothing() const;

    HokmNetworkManager& manager_;
    SettlementQueue* settlements_;
    double drainSeconds_;
    double settleSeconds_;
    Phase phase_ = Phase::Running;
    double since_ = 0;
    int signalsAtDrain_ = 0;
    size_t refunded_ = 0;
};

}  // namespace server
