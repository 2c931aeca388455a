// The exact bytes of the training data file: a written sample must match the
// stored copy byte for byte, whether it comes from a whole-file write or from
// appends, and a file read back and written again must not change.
#include <gtest/gtest.h>

#include "TrainingTestSupport.h"
#include "training/TrainingDataFile.h"
#include "training/TrainingSample.h"

using namespace training;
using trainingtest::ReadText;

namespace {

std::string Golden(const std::string& name) { return ReadText(std::string(HOKM_TRAINING_GOLDEN_DIR) + "/" + name); }

std::vector<TrainingSample> GoldenSamples() { return {trainingtest::GoldenSample(), trainingtest::NumberedSample(7)}; }

}  // namespace

TEST(TrainingSampleBytes, WholeFileAndAppendsMatchTheStoredFile) {
    std::string golden = Golden("two_samples.json");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(CollectionJson(GoldenSamples()), golden);
    EXPECT_EQ(CollectionJson({}), Golden("no_samples.json"));

    // Appended one at a time into a file that starts empty: the same bytes.
    trainingtest::TempDir dir;
    std::string path = dir.File("data.json");
    trainingtest::WriteText(path, Golden("no_samples.json"));
    {
        TrainingDataFile file(path);
        for (const TrainingSample& s : GoldenSamples()) ASSERT_TRUE(file.Append({s}, false).ok);
    }
    EXPECT_EQ(ReadText(path), golden);
}

TEST(TrainingSampleBytes, ReadBackAndWrittenAgainIsUnchanged) {
    std::string golden = Golden("two_samples.json");
    engine::Json j;
    std::string error;
    ASSERT_TRUE(engine::ParseJson(golden, j, error)) << error;
    std::vector<TrainingSample> back;
    for (const engine::Json& item : j["samples"]) {
        TrainingSample s;
        ReadTrainingSample(item, s);
        back.push_back(s);
    }
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(CollectionJson(back), golden);
}
