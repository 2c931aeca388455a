/*
 * Drives coroutines on a main loop whose clock is moved by hand, so the tests decide how much time
 * each frame sees. A started routine runs to its first wait inside StartRoutine; later steps
 * happen in RunFrame once the awaited time, frame or predicate is met. Routines append to lists
 * owned by the test, and the order of the entries shows when each step ran. The later tests build
 * their own clock and loop per case, so that no time or live routine carries over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/MainLoop.h"

using namespace engine;

namespace {

// The clock must be declared before the loop, which is constructed from it.
struct Fixture : ::testing::Test {
    ManualClock clock;
    MainLoop loop{clock};
    std::vector<std::string> events;

    // The clock moves first, so the frame already sees the new time and can resume waits that fall
    // due within this step.
    void Step(double seconds) {
        clock.Advance(seconds);
        loop.RunFrame();
    }
};

// The name is taken by value because it is read after the wait, when the caller's temporary is
// gone. The event list is a reference and must outlive the routine.
Routine WaitThenMark(std::vector<std::string>& events, double s, std::string name) {
    co_await Wait(s);
    events.push_back(name);
}

Routine Child(std::vector<std::string>& events) {
    events.push_back("child start");
    co_await Wait(1.0);
    events.push_back("child end");
}

Routine Parent(std::vector<std::string>& events) {
    events.push_back("parent start");
    // Awaiting starts the child within the parent's own step and suspends the parent until the
    // child has finished.
    co_await Child(events);
    events.push_back("parent end");
}

// Lives inside a coroutine frame and records the moment that frame is destroyed, which a suspended
// routine could not report itself. The list must still exist then.
struct Guard {
    std::vector<std::string>* events;
    ~Guard() { events->push_back("destroyed"); }
};

// Has no end of its own, so it leaves the loop only by being stopped.
Routine Forever(std::vector<std::string>& events) {
    Guard guard{&events};
    while (true) {
        co_await NextFrame();
        events.push_back("tick");
    }
}

}  // namespace

TEST_F(Fixture, StartRunsFirstStepAtOnceAndWaitResumesOnFirstFrameAfter) {
    auto h = loop.StartRoutine(WaitThenMark(events, 0.5, "done"));
    EXPECT_TRUE(loop.Routines().IsRunning(h));
    Step(0.25);
    EXPECT_TRUE(events.empty());
    // Game time is now 0.45, still short of 0.5.
    Step(0.2);
    EXPECT_TRUE(events.empty());
    Step(0.1);  // 0.55 >= 0.5
    EXPECT_EQ(events, std::vector<std::string>{"done"});
    EXPECT_FALSE(loop.Routines().IsRunning(h));
    EXPECT_EQ(loop.Routines().LiveCount(), 0u);
}

TEST_F(Fixture, AwaitingARoutineRunsItToItsEnd) {
    loop.StartRoutine(Parent(events));
    EXPECT_EQ(events, (std::vector<std::string>{"parent start", "child start"}));
    // The wait is due at exactly 1.0, and reaching the deadline is enough. The child's end and the
    // parent's continuation both run in this one frame.
    Step(1.0);
    EXPECT_EQ(events, (std::vector<std::string>{"parent start", "child start", "child end", "parent end"}));
}

TEST_F(Fixture, StoppingByHandleOrOwnerDestroysTheFramesAndNothingResumes) {
    // Only the address serves as the owner's identity; the value is not used.
    int owner = 0;
    auto h = loop.StartRoutine(Forever(events), &owner);
    Step(0.1);
    EXPECT_EQ(events, std::vector<std::string>{"tick"});
    loop.Routines().StopAllOf(&owner);
    // No frame has run since the stop, so the coroutine frame was destroyed inside StopAllOf.
    EXPECT_EQ(events, (std::vector<std::string>{"tick", "destroyed"}));
    EXPECT_FALSE(loop.Routines().IsRunning(h));
    Step(0.1);
    EXPECT_EQ(events.size(), 2u);

    events.clear();
    auto h2 = loop.StartRoutine(Forever(events));
    // The routine is suspended at its first NextFrame with the guard already built, so stopping it
    // gives "destroyed" without a "tick".
    loop.Routines().Stop(h2);
    loop.Routines().Stop(h2);  // stale handle is harmless
    EXPECT_EQ(events, std::vector<std::string>{"destroyed"});
}

TEST_F(Fixture, StoppingAParentStopsTheChildItAwaits) {
    auto h = loop.StartRoutine(Parent(events));
    loop.Routines().Stop(h);
    // Two seconds is past the child's wait of one, so a child left alive would have added its end
    // here.
    Step(2.0);
    EXPECT_EQ(events, (std::vector<std::string>{"parent start", "child start"}));
}

TEST_F(Fixture, TimeScaleZeroFreezesGameWaitsButNotRealtimeWaits) {
    loop.StartRoutine(WaitThenMark(events, 1.0, "game"));
    // The lambda takes its list as a parameter instead of capturing it: a coroutine frame keeps
    // parameters but not the closure, which dies at the end of this statement.
    loop.StartRoutine([](std::vector<std::string>& ev) -> Routine {
        co_await WaitRealtime(1.0);
        ev.push_back("real");
    }(events));
    loop.SetTimeScale(0);
    // Twenty frames make 2 s of real time and none of game time, so only the realtime wait falls
    // due.
    for (int i = 0; i < 20; ++i) Step(0.1);
    EXPECT_EQ(events, std::vector<std::string>{"real"});
    EXPECT_DOUBLE_EQ(loop.Time().deltaTime, 0.0);
    EXPECT_NEAR(loop.Time().unscaledDeltaTime, 0.1, 1e-12);
    loop.SetTimeScale(1);
    Step(0.5);
    EXPECT_EQ(events.size(), 1u);
    Step(0.5);
    EXPECT_EQ(events, (std::vector<std::string>{"real", "game"}));
}

TEST_F(Fixture, ZeroWaitAndNextFrameResumeOnALaterFrameNotTheSameOne) {
    int frames = 0;
    loop.StartRoutine([](int& n) -> Routine {
        for (int i = 0; i < 3; ++i) {
            // Each zero wait costs one frame. If it could be met in the frame that issued it, the
            // count would jump to 3 on the first step.
            co_await Wait(0);
            ++n;
        }
    }(frames));
    Step(0.01);
    EXPECT_EQ(frames, 1);
    Step(0.01);
    EXPECT_EQ(frames, 2);
}

TEST_F(Fixture, WaitUntilResumesOnTheFirstFrameThePredicateHolds) {
    bool open = false;
    loop.StartRoutine([](bool& flag, std::vector<std::string>& ev) -> Routine {
        // The predicate is a local of the coroutine, so it stays alive across the suspension while
        // it is polled.
        auto isOpen = [&flag] { return flag; };
        co_await WaitUntil(isOpen);
        ev.push_back("open");
    }(open, events));
    Step(0.1);
    Step(0.1);
    EXPECT_TRUE(events.empty());
    open = true;
    Step(0.1);
    EXPECT_EQ(events, std::vector<std::string>{"open"});
}

TEST_F(Fixture, ARoutineThatStopsItselfEndsAtItsNextWait) {
    RoutineHandle self;
    // The routine reads its handle only after its first wait, once Start has returned it.
    self = loop.StartRoutine([](RoutineHandle& me, MainLoop& l, std::vector<std::string>& ev) -> Routine {
        co_await NextFrame();
        // Stopping a running routine does not cut it off here: the body goes on to its next
        // co_await, so "after stop" is still recorded.
        l.Routines().Stop(me);
        ev.push_back("after stop");
        co_await NextFrame();
        ev.push_back("never");
    }(self, loop, events));
    ASSERT_FALSE(self.Empty());
    Step(0.1);
    Step(0.1);
    EXPECT_EQ(events, std::vector<std::string>{"after stop"});
    EXPECT_EQ(loop.Routines().LiveCount(), 0u);
}

TEST_F(Fixture, NextWakeLetsADriverJumpStraightToTheNextDueWait) {
    loop.StartRoutine(WaitThenMark(events, 2.5, "late"));
    double wake = loop.NextWakeClockTime(1.0 / 60);
    EXPECT_NEAR(wake, 2.5, 1e-9);
    // One jump replaces many short frames; with nothing left waiting, the next wake is infinity.
    clock.Set(wake);
    loop.RunFrame();
    EXPECT_EQ(events, std::vector<std::string>{"late"});
    EXPECT_TRUE(std::isinf(loop.NextWakeClockTime(1.0 / 60)));
}

TEST_F(Fixture, AFailingRoutineIsLoggedAndEnds) {
    LogCapture capture;
    loop.StartRoutine([](std::vector<std::string>& ev) -> Routine {
        co_await NextFrame();
        ev.push_back("before");
        // The exception does not leave RunFrame: it is logged and the routine is removed, while
        // what it did before stays.
        throw std::runtime_error("boom");
    }(events));
    Step(0.1);
    EXPECT_EQ(events, std::vector<std::string>{"before"});
    EXPECT_EQ(loop.Routines().LiveCount(), 0u);
    EXPECT_EQ(capture.Count("Routine failed: boom"), 1);
}

namespace {

// Marks the game time of each wake of a 0.1 s tick, counted from the start
// (fixed deadlines) or from each wake.
Routine Ticks(std::vector<double>& wakes, bool fixedDeadlines) {
    double due = co_await GameTimeNow();
    for (int i = 0; i < 6; ++i) {
        due += 0.1;
        double now = co_await GameTimeNow();
        // After a late frame the difference can be negative: with 0.3 due and 0.35 on the clock it
        // is -0.05, and the wait ends on the next frame, at 0.36.
        co_await Wait(fixedDeadlines ? due - now : 0.1);
        // Rounding to hundredths removes the error of summing many 0.01 steps, so the values
        // compare equal to the literals.
        wakes.push_back(std::round((co_await GameTimeNow()) * 100) / 100);
    }
}

}  // namespace

TEST_F(Fixture, FixedDeadlinesCatchUpAfterALateFrameWhereRelativeWaitsDrift) {
    struct Case {
        bool fixedDeadlines;
        std::vector<double> wakes;
    };
    const Case cases[] = {
        // The frame after 0.1 comes 0.25 s late: the deadlines of 0.2 and 0.3
        // are met on the next frames, and from 0.4 on the grid holds again.
        {true, {0.1, 0.35, 0.36, 0.4, 0.5, 0.6}},
        {false, {0.1, 0.35, 0.45, 0.55, 0.65, 0.75}},
    };
    for (const Case& c : cases) {
        ManualClock manual;
        MainLoop own(manual);
        std::vector<double> wakes;
        own.StartRoutine(Ticks(wakes, c.fixedDeadlines));
        auto step = [&](double s) {
            manual.Advance(s);
            own.RunFrame();
        };
        for (int i = 0; i < 10; ++i) step(0.01);
        step(0.25);
        while (own.Time().time < 0.8) step(0.01);
        EXPECT_EQ(wakes, c.wakes) << (c.fixedDeadlines ? "fixed" : "relative");
    }
}

// The batch hook runs between routines resumed in one frame, after every
// `size` resumes, whatever they waited for (a time, a frame, a predicate); a
// batch never spans two frames.
TEST_F(Fixture, TheBatchHookRunsAfterEveryBatchOfResumedRoutines) {
    struct Case {
        size_t size;
        // With size 3, x and y leave a batch of two unfinished, and the count starts afresh in
        // frame 2: a, b, c, then the hook. The silent resume of d counts too, so d, d, e fill the
        // next batch.
        std::vector<std::string> events;
    };
    // Frame 1 resumes x and y; frame 2 resumes a, b, c, d (which waits for
    // the next frame and so is resumed again in the same frame: it marks only
    // then) and e (a predicate).
    const Case cases[] = {
        {0, {"x", "y", "a", "b", "c", "d", "e"}},
        {1, {"x", "|", "y", "|", "a", "|", "b", "|", "c", "|", "|", "d", "|", "e", "|"}},
        {2, {"x", "y", "|", "a", "b", "|", "c", "|", "d", "e", "|"}},
        {3, {"x", "y", "a", "b", "c", "|", "d", "e", "|"}},
        {4, {"x", "y", "a", "b", "c", "|", "d", "e"}},
    };
    for (const Case& c : cases) {
        ManualClock manual;
        MainLoop own(manual);
        std::vector<std::string> seen;
        // First steps made by StartRoutine do not count as resumes: with size 1 the list begins
        // with x, not with a bar.
        own.Routines().SetBatchHook(c.size, [&seen] { seen.push_back("|"); });
        own.StartRoutine(WaitThenMark(seen, 0.05, "x"));
        own.StartRoutine(WaitThenMark(seen, 0.05, "y"));
        own.StartRoutine(WaitThenMark(seen, 0.1, "a"));
        own.StartRoutine(WaitThenMark(seen, 0.1, "b"));
        own.StartRoutine(WaitThenMark(seen, 0.1, "c"));
        own.StartRoutine([](std::vector<std::string>& out) -> Routine {
            co_await Wait(0.1);
            co_await NextFrame();
            out.push_back("d");
        }(seen));
        own.StartRoutine([](std::vector<std::string>& out, MainLoop& l) -> Routine {
            co_await WaitUntil([&l] { return l.Time().time > 0.1; });
            out.push_back("e");
        }(seen, own));
        // At 0.06 only the waits of 0.05 are due; the second advance reaches 0.12, past the waits
        // of 0.1 and the predicate's limit.
        manual.Advance(0.06);
        own.RunFrame();
        manual.Advance(0.06);
        own.RunFrame();
        EXPECT_EQ(seen, c.events) << "size " << c.size;
    }
}
