#pragma once
// The single main loop of a process. A frame: read the clock, update game and
// real time, run the handlers of each phase in order (Poll: network, HTTP and
// child processes; Update: per-frame work of objects; routines are resumed
// after Update; LateUpdate; EndOfFrame: destruction of marked objects; Render).
//
// Game time advances by real time times the time scale, so at scale 0 game-time
// waits freeze while real-time waits go on.
//
// A frame's game delta is bounded by maxDeltaTime, so a stall (a slow disk, a
// debugger, a window drag) never makes animations and waits jump. After
// RestartTimingAfterFrame (a scene switch calls it) the time spent up to the
// end of that frame is not counted: the next frame starts as if the previous
// one had just ended. Real time (realtime) always follows the clock.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Clock.h"
#include "engine/RoutineScheduler.h"

namespace engine {

enum class FramePhase { Poll = 0, Update = 1, LateUpdate = 2, EndOfFrame = 3, Render = 4 };

struct FrameTime {
    double time = 0;               // game time since the loop started
    double deltaTime = 0;          // game time of the last frame
    double realtime = 0;           // real time since the loop started
    double unscaledDeltaTime = 0;  // real time of the last frame
    uint64_t frameCount = 0;       // frames run so far, the current one included
};

class MainLoop {
public:
    using Handler = std::function<void()>;

    explicit MainLoop(Clock& clock);
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    void RunFrame();

    // Runs frames paced to the frame rate (0 = as fast as possible) until
    // RequestQuit. For programs on a real clock.
    void Run(double framesPerSecond);
    void RequestQuit() { quit_ = true; }
    bool QuitRequested() const { return quit_; }

    // Handlers run every frame in their phase, in the order they were added.
    // Adding or removing during a frame is safe; removal takes effect at once.
    int AddHandler(FramePhase phase, Handler handler);
    void RemoveHandler(int id);

    const FrameTime& Time() const { return time_; }
    // Upper bound of a frame's real delta before scaling (<= 0: none).
    void SetMaxDeltaTime(double seconds) { maxDelta_ = seconds; }
    double MaxDeltaTime() const { return maxDelta_; }
    // The next frame's delta counts from the end of this frame, not its start:
    // work done in this frame (building a scene, making its art) is not
    // passed on to animations as elapsed time.
    void RestartTimingAfterFrame() { restartTiming_ = true; }
    double TimeScale() const { return timeScale_; }
    void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }

    RoutineScheduler& Routines() { return routines_; }
    RoutineHandle StartRoutine(Routine routine, const void* owner = nullptr) {
        return routines_.Start(std::move(routine), owner);
    }

    // The clock reading (in the clock's own seconds) at which the next timed
    // wait falls due; +infinity when nothing waits. Routines waiting for a
    // frame or a predicate make it now + frameStep. Manual-clock drivers jump
    // straight there instead of stepping through empty frames.
    double NextWakeClockTime(double frameStep);

private:
    struct Entry {
        int id;
        FramePhase phase;
        Handler handler;
    };
    void RunPhase(FramePhase phase);

    Clock& clock_;
    double origin_;
    double lastNow_;
    double timeScale_ = 1.0;
    double maxDelta_ = 0;
    bool restartTiming_ = false;
    bool quit_ = false;
    FrameTime time_;
    RoutineScheduler routines_;
    std::vector<Entry> handlers_;
    int nextHandlerId_ = 1;
};

// Test helper: runs frames of `step` seconds on the manual clock until `seconds`
// have passed.
void RunFor(MainLoop& loop, ManualClock& clock, double seconds, double step);

}  // namespace engine
