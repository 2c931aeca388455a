/*
 * Passes control between nested coroutine frames and hands waiting ones to the scheduler. The
 * frames of one started routine share a RoutineState whose leaf is the frame to resume next:
 * awaiting a child moves leaf down to it, and the child's normal end moves it back up. Each wait
 * records the leaf and then parks the state, so the innermost frame is later resumed directly.
 */
#include "engine/Routine.h"

#include "engine/Log.h"
#include "engine/RoutineScheduler.h"

namespace engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    // The finished test matters after an exception: a failed child must not transfer to the
    // routine awaiting it, so control returns to the scheduler's Resume, which destroys the root.
    if (p.continuation && p.state && !p.state->finished) {
        p.state->leaf = p.continuation;
        return p.continuation;
    }
    if (p.state) p.state->finished = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    // A failing routine ends as a whole: its awaiting routines do not go on.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Error("Routine failed with an unknown exception");
    }
    if (state) state->finished = true;
}

Routine& Routine::operator=(Routine&& other) noexcept {
    // Without this test a self-move would destroy the frame and keep a handle to it.
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle awaiting) noexcept {
    RoutineState* state = awaiting.promise().state;
    handle_.promise().state = state;
    handle_.promise().continuation = awaiting;
    if (state) state->leaf = handle_;
    return handle_;
}

void WaitAwaiter::await_suspend(Routine::Handle h) const {
    RoutineState* state = h.promise().state;
    state->leaf = h;
    state->scheduler->ParkTimed(state, seconds, realtime);
}

void NextFrameAwaiter::await_suspend(Routine::Handle h) const {
    RoutineState* state = h.promise().state;
    state->leaf = h;
    state->scheduler->ParkNextFrame(state);
}

bool GameDeltaAwaiter::await_suspend(Routine::Handle h) noexcept {
    scheduler = h.promise().state ? h.promise().state->scheduler : nullptr;
    // Returning false goes straight on to await_resume, which reads from the scheduler noted
    // above.
    return false;
}

double GameDeltaAwaiter::await_resume() const noexcept { return scheduler ? scheduler->GameDeltaTime() : 0.0; }

bool GameTimeAwaiter::await_suspend(Routine::Handle h) noexcept {
    scheduler = h.promise().state ? h.promise().state->scheduler : nullptr;
    return false;
}

double GameTimeAwaiter::await_resume() const noexcept { return scheduler ? scheduler->GameTime() : 0.0; }

void WaitUntilAwaiter::await_suspend(Routine::Handle h) {
    RoutineState* state = h.promise().state;
    state->leaf = h;
    // The scheduler tests the predicate from the state, without resuming the frame.
    state->predicate = std::move(predicate);
    state->scheduler->ParkUntil(state);
}

}  // namespace engine
