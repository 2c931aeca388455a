// Frame deltas on a manual clock: a stall moves game time by at most the
// maximum delta, real time always follows the clock, and work inside a frame
// that asks for it (a scene switch) is not counted in the next frame.
#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "engine/Routine.h"

namespace {

TEST(FrameTiming, AStallMovesGameTimeByAtMostTheMaximumDelta) {
    struct Case {
        double maxDelta, timeScale, stall;
        double gameDelta;  // expected
    } cases[] = {
        {0.25, 1, 5, 0.25}, {0.25, 1, 0.1, 0.1}, {0.25, 2, 5, 0.5}, {0, 1, 5, 5}, {0.25, 0, 5, 0},
    };
    for (const Case& c : cases) {
        engine::ManualClock clock;
        engine::MainLoop loop(clock);
        loop.SetMaxDeltaTime(c.maxDelta);
        loop.SetTimeScale(c.timeScale);
        clock.Advance(1.0 / 60);
        loop.RunFrame();
        double before = loop.Time().time;
        clock.Advance(c.stall);
        loop.RunFrame();
        EXPECT_DOUBLE_EQ(loop.Time().deltaTime, c.gameDelta) << "stall " << c.stall << " max " << c.maxDelta;
        EXPECT_DOUBLE_EQ(loop.Time().time - before, c.gameDelta);
        EXPECT_DOUBLE_EQ(loop.Time().realtime, 1.0 / 60 + c.stall) << "real time follows the clock";
    }
}

TEST(FrameTiming, WorkInAFrameThatRestartsTimingIsNotPassedOn) {
    engine::ManualClock clock;
    engine::MainLoop loop(clock);
    bool slow = true;
    loop.AddHandler(engine::FramePhase::Render, [&] {
        if (!slow) return;
        slow = false;
        clock.Advance(0.8);  // a scene build and its first upload
        loop.RestartTimingAfterFrame();
    });
    clock.Advance(1.0 / 60);
    loop.RunFrame();
    clock.Advance(1.0 / 60);
    loop.RunFrame();
    EXPECT_NEAR(loop.Time().deltaTime, 1.0 / 60, 1e-12);
    EXPECT_NEAR(loop.Time().realtime, 0.8 + 2.0 / 60, 1e-12);

    // A game-time wait started before the slow frame is not cut short by it.
    bool woke = false;
    auto waiter = [&]() -> engine::Routine {
        co_await engine::Wait(0.5);
        woke = true;
    };
    loop.StartRoutine(waiter());
    slow = true;
    for (int i = 0; i < 29; ++i) {
        clock.Advance(1.0 / 60);
        loop.RunFrame();
    }
    EXPECT_FALSE(woke) << "29 frames of 1/60 s are not 0.5 s of game time";
    clock.Advance(1.0 / 60);
    loop.RunFrame();
    clock.Advance(1.0 / 60);
    loop.RunFrame();
    EXPECT_TRUE(woke);
}

}  // namespace
