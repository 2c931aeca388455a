#pragma once
// Runs started Routines: keeps them alive, parks them on their waits and
// resumes them from RunFrame, which the main loop calls once per frame with
// the frame's game and real time. See Routine.h for the rules.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/Routine.h"

namespace engine {

struct RoutineState {
    RoutineScheduler* scheduler = nullptr;
    Routine::Handle root;
    std::coroutine_handle<> leaf;   // the frame to resume (the innermost awaiting routine)
    const void* owner = nullptr;
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool alive = false;
    bool running = false;
    bool finished = false;
    bool stopRequested = false;
    std::function<bool()> predicate;  // WaitUntil
};

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Starts the routine: runs it at once up to its first wait. An empty
    // handle comes back when the routine already ended in that first step.
    RoutineHandle Start(Routine routine, const void* owner = nullptr);
    // Stops one routine; a routine that stops itself ends at its next wait.
    void Stop(RoutineHandle handle);
    // Stops every routine started with this owner.
    void StopAllOf(const void* owner);
    void StopAll();
    bool IsRunning(RoutineHandle handle) const;
    size_t LiveCount() const { return liveCount_; }

    // Resumes everything due at this frame. Waits registered while this runs
    // are looked at from the next frame on.
    void RunFrame(double gameTime, double realTime, double gameDeltaTime);

    // After every `size` routines resumed by RunFrame, `hook` runs between two
    // of them (0 or an empty hook: never). A process writes what is ready
    // there, so when many routines fall due in one frame the output of the
    // first does not wait for the last.
    void SetBatchHook(size_t size, std::function<void()> hook);

    // Earliest wake-up of a timed wait, in each clock; +infinity when none.
    // Entries of stopped routines at the front are dropped first.
    double NextGameWake();
    double NextRealWake();
    // True when some routine waits for a frame or a predicate.
    bool HasFrameWaiters() const { return !frameWaiters_.empty() || !predicateWaiters_.empty(); }

    // Called by the awaitables.
    void ParkTimed(RoutineState* state, double seconds, bool realtime);
    void ParkNextFrame(RoutineState* state);
    void ParkUntil(RoutineState* state);
    double GameTime() const { return gameTime_; }
    double RealTime() const { return realTime_; }
    double GameDeltaTime() const { return gameDelta_; }

private:
    struct Timed {
        double wake;
        uint64_t seq;
        uint32_t slot;
        uint32_t generation;
    };
    struct Parked {
        uint32_t slot;
        uint32_t generation;
    };
    struct Later {
        bool operator()(const Timed& a, const Timed& b) const {
            return a.wake != b.wake ? a.wake > b.wake : a.seq > b.seq;
        }
    };

    RoutineState* Allocate();
    void Resume(RoutineState* state);
    void Destroy(RoutineState* state);
    RoutineState* Find(uint32_t slot, uint32_t generation) const;
    void ResumeDue(std::vector<Timed>& heap, double now);
    void ResumeInFrame(RoutineState* state);
    double NextWake(std::vector<Timed>& heap);

    std::vector<std::unique_ptr<RoutineState>> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<Timed> gameHeap_;
    std::vector<Timed> realHeap_;
    std::vector<Parked> frameWaiters_;
    std::vector<Parked> predicateWaiters_;
    std::vector<Timed> dueScratch_;
    uint64_t seq_ = 0;
    size_t batchSize_ = 0;
    size_t resumedInBatch_ = 0;
    std::function<void()> batchHook_;
    size_t liveCount_ = 0;
    double gameTime_ = 0;
    double realTime_ = 0;
    double gameDelta_ = 0;
};

}  // namespace engine
