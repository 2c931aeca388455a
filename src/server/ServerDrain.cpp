/*
 * Walks a stopping server through its phases, one Step per frame, without ever blocking the loop.
 * Step moves from Running to Draining on the first signal, BeginSettling refunds what is
 * unfinished, and Settling lasts until nothing is owed or its time is up. since_ holds the start
 * of the current wait, so each change of phase resets it.
 */
#include "server/ServerDrain.h"

#include <cstdio>
#include <string>

#include "engine/Log.h"
#include "server/HokmNetworkManager.h"
#include "server/SettlementQueue.h"

namespace server {

using engine::Log;

namespace {

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", s);
    return text;
}

}  // namespace

bool ServerDrain::OwesNothing() const {
    // Without a settlement queue only the manager's pending charges count.
    return manager_.ChargesPending() == 0 && (!settlements_ || settlements_->Pending() == 0);
}

void ServerDrain::BeginSettling(double now, const char* why) {
    refunded_ = manager_.RefundUnfinishedMatches();
    if (settlements_) settlements_->Hurry();
    // The log needs the drain's start, so since_ is overwritten only after it.
    Log::Info("[Server] Drain ended (" + std::string(why) + ") after " + Seconds(now - since_) + " s: " +
              std::to_string(refunded_) + " unfinished matches refunded; settling what is owed");
    phase_ = Phase::Settling;
    since_ = now;
}

bool ServerDrain::Step(int signals, double now) {
    switch (phase_) {
        case Phase::Running:
            if (signals == 0) return true;
            manager_.BeginDrain();
            // Signals that arrived before this frame all count as the first stop. With a drain
            // begun at 100.0 on count 1, a count of 2 at 100.4 only raises this mark; a count of 3
            // at 105.0 exceeds it and ends the drain.
            signalsAtDrain_ = signals;
            since_ = now;
            phase_ = Phase::Draining;
            Log::Info("[Server] Stopping: no new matches; " + std::to_string(manager_.MatchesInPlay()) +
                      " matches in play may run on for up to " + Seconds(drainSeconds_) + " s");
            [[fallthrough]];
        case Phase::Draining:
            // One stop delivered twice at once (a terminal's Ctrl-C reaches
            // the whole process group, systemd signals every process of the
            // unit, and the launcher of a group passes it on) is one signal.
            if (signals > signalsAtDrain_ && now - since_ < kSameStopSeconds) signalsAtDrain_ = signals;
            // A pending charge keeps the drain open even with no match in play.
            if (manager_.MatchesInPlay() == 0 && manager_.ChargesPending() == 0) BeginSettling(now, "no match in play");
            else if (signals > signalsAtDrain_) BeginSettling(now, "a second signal");
            else if (now - since_ >= drainSeconds_) BeginSettling(now, "drain time over");
            return true;
        case Phase::Settling:
            // Here since_ is the start of settling, so the drain's length does not shorten this
            // wait.
            if (!OwesNothing() && now - since_ < settleSeconds_) return true;
            Log::Info("[Server] Stopped after settling for " + Seconds(now - since_) + " s; " +
                      std::to_string(settlements_ ? settlements_->Pending() : 0) +
                      " settlements left in the journal for the next start");
            phase_ = Phase::Done;
            return false;
        case Phase::Done: return false;
    }
    return false;
}

}  // namespace server
