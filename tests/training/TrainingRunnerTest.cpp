#include <gtest/gtest.h>

#include "TrainingTestSupport.h"
#include "training/TrainingRunner.h"

using namespace training;

namespace {

struct HeadlessRun {
    explicit HeadlessRun(TrainingRunner::Limits limits) : runner(core, rec, limits) {
        rec.gameCore = &core;
        rec.OnEnabled();
    }
    // Frames at 1 ms each; returns the number of frames run (bounded).
    int Play() {
        int frames = 0;
        while (frames < 100000 && runner.Frame(frames * 0.001)) ++frames;
        return frames;
    }
    trainingtest::TempDir dir;
    engine::Random random{42};
    HokmGameCore core{random};
    HokmTrainingController rec{random, dir.Path()};
    TrainingRunner runner;
};

}  // namespace

// Each limit stops the run, and the final save leaves nothing in memory.
TEST(TrainingRunnerTest, LimitsStopTheRunAndEverySampleReachesTheFile) {
    struct Case {
        const char* name;
        TrainingRunner::Limits limits;
    };
    const Case cases[] = {
        {"hands", {3, 0, 0}},
        {"samples", {0, 10, 0}},
        {"seconds", {0, 0, 0.5}},
    };
    for (const Case& c : cases) {
        HeadlessRun run(c.limits);
        int frames = run.Play();
        EXPECT_TRUE(run.runner.Done()) << c.name;
        EXPECT_FALSE(run.runner.Frame(1e9)) << c.name;
        EXPECT_TRUE(run.rec.samplesInMemory.empty()) << c.name;
        engine::Json j = trainingtest::ParseFile(run.rec.SavePath());
        EXPECT_EQ(static_cast<int64_t>(j["samples"].size()), run.rec.totalSamplesRecorded) << c.name;
        if (c.limits.hands) {
            EXPECT_EQ(run.runner.HandsPlayed(), 3) << c.name;
        }
        if (c.limits.samples) {
            EXPECT_EQ(run.rec.totalSamplesRecorded, 10) << c.name;
        }
        if (c.limits.seconds > 0) {
            EXPECT_EQ(frames, 500) << c.name;
        }
    }
}
