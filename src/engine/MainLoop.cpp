/*
 * Turns clock readings into frame times and drives handlers and routines from them. RunFrame
 * settles the times first, then goes through the phases with the routines between Update and
 * LateUpdate. Run repeats it against the wall clock, while RunFor moves a manual clock forward
 * before each frame. NextWakeClockTime tells a manual driver how far it may jump.
 */
#include "engine/MainLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace engine {

MainLoop::MainLoop(Clock& clock) : clock_(clock), origin_(clock.Now()), lastNow_(origin_) {}

void MainLoop::RunFrame() {
    double now = clock_.Now();
    // A clock that steps back gives a delta of 0. With a cap of 0.1 and a scale of 0.5, a 2-second
    // stall gives an unscaled delta of 0.1 and a game delta of 0.05, while realtime still grows by
    // 2.
    double realDelta = std::max(0.0, now - lastNow_);
    if (maxDelta_ > 0) realDelta = std::min(realDelta, maxDelta_);
    lastNow_ = now;
    time_.unscaledDeltaTime = realDelta;
    time_.realtime = now - origin_;
    time_.deltaTime = realDelta * timeScale_;
    time_.time += time_.deltaTime;
    ++time_.frameCount;

    RunPhase(FramePhase::Poll);
    RunPhase(FramePhase::Update);
    routines_.RunFrame(time_.time, time_.realtime, time_.deltaTime);
    RunPhase(FramePhase::LateUpdate);
    RunPhase(FramePhase::EndOfFrame);
    RunPhase(FramePhase::Render);
    if (restartTiming_) {
        restartTiming_ = false;
        lastNow_ = clock_.Now();
    }
}

void MainLoop::RunPhase(FramePhase phase) {
    if (handlers_.empty()) return;
    // Index loop: handlers added during the phase run from the next frame on
    // only if they belong to an earlier phase; removed ones are skipped.
    size_t count = handlers_.size();
    for (size_t i = 0; i < count && i < handlers_.size(); ++i) {
        if (handlers_[i].phase != phase || !handlers_[i].handler) continue;
        // The copy keeps the callable alive if it removes itself or adds a handler that makes the
        // vector reallocate.
        Handler copy = handlers_[i].handler;
        copy();
    }
}

int MainLoop::AddHandler(FramePhase phase, Handler handler) {
    int id = nextHandlerId_++;
    handlers_.push_back({id, phase, std::move(handler)});
    return id;
}

void MainLoop::RemoveHandler(int id) {
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [id](const Entry& e) { return e.id == id; });
    if (it != handlers_.end()) handlers_.erase(it);
}

double MainLoop::NextWakeClockTime(double frameStep) {
    double now = clock_.Now();
    double best = std::numeric_limits<double>::infinity();
    if (routines_.HasFrameWaiters()) best = now + frameStep;
    double realWake = routines_.NextRealWake();
    if (std::isfinite(realWake)) best = std::min(best, origin_ + realWake);
    double gameWake = routines_.NextGameWake();
    if (std::isfinite(gameWake) && timeScale_ > 0) {
        // At game time 10 with a wake at 12 and a scale of 0.5, the wait takes 4 real seconds.
        double realNeeded = std::max(0.0, gameWake - time_.time) / timeScale_;
        best = std::min(best, now + realNeeded);
    }
    return best;
}

void MainLoop::Run(double framesPerSecond) {
    RealClock pacing;
    double frameLength = framesPerSecond > 0 ? 1.0 / framesPerSecond : 0.0;
    double next = pacing.Now();
    while (!quit_) {
        RunFrame();
        if (frameLength <= 0) continue;
        next += frameLength;
        double wait = next - pacing.Now();
        if (wait > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        } else {
            next = pacing.Now();  // fell behind: don't try to catch up
        }
    }
}

void RunFor(MainLoop& loop, ManualClock& clock, double seconds, double step) {
    double end = clock.Now() + seconds;
    // The tolerance keeps rounding from adding a tiny extra frame. One second in steps of 0.3
    // gives frames of 0.3, 0.3, 0.3 and 0.1; step must be above 0 for the loop to end.
    while (clock.Now() + 1e-9 < end) {
        clock.Advance(std::min(step, end - clock.Now()));
        loop.RunFrame();
    }
}

}  // namespace engine
