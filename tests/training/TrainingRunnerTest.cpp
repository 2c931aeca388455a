#include <gtest/gtest.h>

#include "TrainingTestSupport.h"
#include "training/TrainingDataFile.h"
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

// A large file found without a note is checked in the background while the
// run plays on; the run's last save waits for the check, so every sample of
// the run lands behind the file's own.
TEST(TrainingRunnerTest, RunIntoALargeFileFromElsewhereLosesNothing) {
    TrainingRunner::Limits limits;
    limits.hands = 2;
    HeadlessRun run(limits);
    const int existing = 2000;
    std::string text = CollectionJson(trainingtest::NumberedSamples(0, existing));
    ASSERT_GT(static_cast<int64_t>(text.size()), TrainingDataFile::kReadAtOnceBytes);
    trainingtest::WriteText(run.rec.SavePath(), text);
    run.Play();
    EXPECT_TRUE(run.runner.Done());
    EXPECT_TRUE(run.rec.samplesInMemory.empty());
    EXPECT_EQ(run.rec.savesFailed, 0);
    EXPECT_EQ(run.rec.lastFileTotal, existing + run.rec.totalSamplesRecorded);
    engine::Json j = trainingtest::ParseFile(run.rec.SavePath());
    ASSERT_EQ(static_cast<int64_t>(j["samples"].size()), existing + run.rec.totalSamplesRecorded);
    EXPECT_EQ(j["samples"][existing - 1]["actionCardHuman"], "n" + std::to_string(existing - 1)) << "the file's own first";
}
