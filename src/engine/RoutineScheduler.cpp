/*
 * Keeps started routines in reusable slots and resumes them as their waits fall due. Start fills a
 * slot and runs the first step; a waiting routine is then held as a slot and generation pair in a
 * time heap or a waiter list, and RunFrame looks the pair up again before resuming it. Stopping
 * never searches those lists, since an entry whose routine is gone no longer resolves through
 * Find. The states are held by pointer, so growing slots_ leaves the addresses stored in promises
 * valid.
 */
#include "engine/RoutineScheduler.h"

#include <algorithm>

namespace engine {

namespace {
// Waits compare against accumulated floating-point time; this tolerance keeps
// a wait due on the frame whose time equals its wake-up up to rounding.
constexpr double kTimeTolerance = 1e-7;
}  // namespace

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineState* RoutineScheduler::Allocate() {
    RoutineState* state;
    if (!freeSlots_.empty()) {
        state = slots_[freeSlots_.back()].get();
        freeSlots_.pop_back();
    } else {
        slots_.push_back(std::make_unique<RoutineState>());
        state = slots_.back().get();
        state->slot = static_cast<uint32_t>(slots_.size() - 1);
    }
    // The new generation makes handles and parked entries from the slot's earlier use stale: once
    // slot 0 is reused, {0, 1} finds nothing because the slot now holds generation 2.
    ++state->generation;
    if (state->generation == 0) ++state->generation;  // 0 means "no routine"
    state->scheduler = this;
    state->alive = true;
    state->running = false;
    state->finished = false;
    state->stopRequested = false;
    ++liveCount_;
    return state;
}

RoutineHandle RoutineScheduler::Start(Routine routine, const void* owner) {
    if (!routine.Valid()) return {};
    RoutineState* state = Allocate();
    state->root = routine.Release();
    state->root.promise().state = state;
    state->leaf = state->root;
    state->owner = owner;
    // Copied before Resume, which may end the routine and free its slot for another one to take.
    RoutineHandle handle{state->slot, state->generation};
    Resume(state);
    return IsRunning(handle) ? handle : RoutineHandle{};
}

void RoutineScheduler::Resume(RoutineState* state) {
    state->running = true;
    state->leaf.resume();
    state->running = false;
    // Destruction waits until resume() has returned, because a frame must not be destroyed while
    // it runs; Stop only sets stopRequested in that case.
    if (state->finished || state->stopRequested) Destroy(state);
}

void RoutineScheduler::Destroy(RoutineState* state) {
    if (!state->alive) return;
    state->alive = false;
    state->predicate = nullptr;
    Routine::Handle root = std::exchange(state->root, {});
    state->leaf = {};
    --liveCount_;
    freeSlots_.push_back(state->slot);
    // Destroying the frames runs destructors of routine locals, which may call
    // back into the scheduler; the slot is already released by then.
    if (root) root.destroy();
}

RoutineState* RoutineScheduler::Find(uint32_t slot, uint32_t generation) const {
    if (generation == 0 || slot >= slots_.size()) return nullptr;
    RoutineState* state = slots_[slot].get();
    if (!state->alive || state->generation != generation) return nullptr;
    return state;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    RoutineState* state = Find(handle.slot, handle.generation);
    if (!state) return;
    if (state->running) {
        state->stopRequested = true;
        return;
    }
    Destroy(state);
}

void RoutineScheduler::StopAllOf(const void* owner) {
    // Walks by index and rereads the size, since a destructor run by Stop may start a routine and
    // grow slots_. A null owner matches the routines started without one.
    for (size_t i = 0; i < slots_.size(); ++i) {
        RoutineState* state = slots_[i].get();
        if (state->alive && state->owner == owner) Stop({state->slot, state->generation});
    }
}

void RoutineScheduler::StopAll() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        RoutineState* state = slots_[i].get();
        if (state->alive) Stop({state->slot, state->generation});
    }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    RoutineState* state = Find(handle.slot, handle.generation);
    // A routine asked to stop counts as ended even while its current step is still running.
    return state && !state->stopRequested;
}

void RoutineScheduler::ParkTimed(RoutineState* state, double seconds, bool realtime) {
    double base = realtime ? realTime_ : gameTime_;
    std::vector<Timed>& heap = realtime ? realHeap_ : gameHeap_;
    // The wait counts from the current frame's time, not from the moment of the call: Wait(0.5) in
    // a frame at 2.0 wakes at 2.5. Negative waits count as zero, and seq_ keeps waits with equal
    // wake times in the order they were made.
    heap.push_back({base + std::max(0.0, seconds), seq_++, state->slot, state->generation});
    std::push_heap(heap.begin(), heap.end(), Later{});
}

void RoutineScheduler::ParkNextFrame(RoutineState* state) {
    frameWaiters_.push_back({state->slot, state->generation});
}

void RoutineScheduler::ParkUntil(RoutineState* state) {
    predicateWaiters_.push_back({state->slot, state->generation});
}

void RoutineScheduler::ResumeDue(std::vector<Timed>& heap, double now) {
    // Take out everything due first, so a wait made while resuming (even of
    // zero seconds) is only looked at on a later frame. Nothing resumed here
    // can reach ResumeDue again, so the scratch list is safe to walk.
    dueScratch_.clear();
    while (!heap.empty() && heap.front().wake <= now + kTimeTolerance) {
        std::pop_heap(heap.begin(), heap.end(), Later{});
        dueScratch_.push_back(heap.back());
        heap.pop_back();
    }
    for (const Timed& t : dueScratch_) {
        RoutineState* state = Find(t.slot, t.generation);
        if (state && !state->running && !state->stopRequested) ResumeInFrame(state);
    }
}

void RoutineScheduler::SetBatchHook(size_t size, std::function<void()> hook) {
    batchSize_ = hook ? size : 0;
    batchHook_ = std::move(hook);
    resumedInBatch_ = 0;
}

void RoutineScheduler::ResumeInFrame(RoutineState* state) {
    Resume(state);
    // With a size of 3 and seven routines resumed, the hook runs after the third and the sixth.
    if (batchSize_ == 0 || ++resumedInBatch_ < batchSize_) return;
    resumedInBatch_ = 0;
    batchHook_();
}

void RoutineScheduler::RunFrame(double gameTime, double realTime, double gameDeltaTime) {
    // The clocks are set before anything resumes, because new waits and the game time awaitables
    // read them.
    gameTime_ = gameTime;
    gameDelta_ = gameDeltaTime;
    realTime_ = realTime;
    ResumeDue(gameHeap_, gameTime);
    ResumeDue(realHeap_, realTime);

    std::vector<Parked> frames;
    // Swapped into a local list so that routines parking themselves again cannot invalidate the
    // walk.
    frames.swap(frameWaiters_);
    for (const Parked& p : frames) {
        RoutineState* state = Find(p.slot, p.generation);
        if (state && !state->running && !state->stopRequested) ResumeInFrame(state);
    }

    std::vector<Parked> predicates;
    predicates.swap(predicateWaiters_);
    for (const Parked& p : predicates) {
        RoutineState* state = Find(p.slot, p.generation);
        if (!state || state->stopRequested) continue;
        if (state->predicate && !state->predicate()) {
            predicateWaiters_.push_back(p);
            continue;
        }
        // Cleared before resuming: the routine may reach another WaitUntil at once, and clearing
        // afterwards would drop its new predicate.
        state->predicate = nullptr;
        ResumeInFrame(state);
    }
    resumedInBatch_ = 0;  // a batch does not span frames: the frame's end writes everything
}

double RoutineScheduler::NextWake(std::vector<Timed>& heap) {
    // Clearing dead entries from the front is enough to find the earliest live wake-up; those
    // deeper in the heap stay until they surface.
    while (!heap.empty()) {
        RoutineState* state = Find(heap.front().slot, heap.front().generation);
        if (state && !state->stopRequested) return heap.front().wake;
        std::pop_heap(heap.begin(), heap.end(), Later{});
        heap.pop_back();
    }
    return std::numeric_limits<double>::infinity();
}

double RoutineScheduler::NextGameWake() { return NextWake(gameHeap_); }
double RoutineScheduler::NextRealWake() { return NextWake(realHeap_); }

}  // namespace engine
