#pragma once
// Resumable routines: C++20 coroutines run by a RoutineScheduler on the main loop.
//
//   Routine Blink(Light& l) {
//       while (true) { l.Toggle(); co_await Wait(0.5); }
//   }
//   RoutineHandle h = loop.Routines().Start(Blink(light), &light);
//
// A Routine is lazy: nothing runs until it is started or awaited. Starting runs
// its first step at once (up to its first wait). Awaiting another Routine runs
// that routine to its end before the awaiting one goes on. A started routine
// belongs to an owner pointer; it stops when its handle is stopped or when
// StopAllOf(owner) is called (objects do this when they are destroyed). Stopping
// destroys the coroutine frames, so locals are destroyed and nothing resumes.
//
// g++ 12 destroys a lambda temporary inside a co_await expression twice, so
// name the predicate first:
//   auto ready = [t] { return t->done; };
//   co_await WaitUntil(ready);
// Never write co_await WaitUntil([t] { ... }) with captures that own something.
//
// Waits resume on the first frame after they have elapsed: Wait in game time
// (scaled, frozen at time scale 0), WaitRealtime in real time, NextFrame on the
// next frame, WaitUntil on the first later frame where the predicate holds.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class RoutineScheduler;
struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;            // the started routine this frame runs in
        std::coroutine_handle<> continuation;     // the awaiting routine, if any

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    // co_await routine: runs the child inside the awaiting routine.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

// Identifies one started routine. Copyable; stale handles are harmless.
struct RoutineHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0 = no routine
    bool Empty() const { return generation == 0; }
};

// Awaitables. Each one registers the awaiting routine with its scheduler.
struct WaitAwaiter {
    double seconds;
    bool realtime;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntilAwaiter {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Reads the game time of the current frame without waiting:
//   double dt = co_await GameDeltaTime();
struct GameDeltaAwaiter {
    RoutineScheduler* scheduler = nullptr;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) noexcept;  // never suspends
    double await_resume() const noexcept;
};

// Reads the game time of the current frame (seconds, scaled) without waiting:
//   double now = co_await GameTimeNow();
struct GameTimeAwaiter {
    RoutineScheduler* scheduler = nullptr;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) noexcept;  // never suspends
    double await_resume() const noexcept;
};

// Game-time wait (scaled by the time scale).
inline WaitAwaiter Wait(double seconds) { return {seconds, false}; }
// Real-time wait (ignores the time scale).
inline WaitAwaiter WaitRealtime(double seconds) { return {seconds, true}; }
inline NextFrameAwaiter NextFrame() { return {}; }
inline GameDeltaAwaiter GameDeltaTime() { return {}; }
inline GameTimeAwaiter GameTimeNow() { return {}; }
inline WaitUntilAwaiter WaitUntil(std::function<bool()> predicate) { return {std::move(predicate)}; }

}  // namespace engine
