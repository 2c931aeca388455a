#pragma once
// Plays hands on the local engine with the recorder at every seat until a
// limit is reached: the headless local-play scene of hokm-train. Each frame it
// starts a new hand when none is in progress and lets the recorder act once
// (one trump choice or one card). When it stops it saves what is left in
// memory (waiting for a check of the file under way), so every recorded
// sample reaches the file.
#include <cstdint>

#include "training/HokmGameCore.h"
#include "training/HokmTrainingController.h"

namespace training {

class TrainingRunner {
public:
    // Samples kept in memory at most while the file is checked in the background.
    static constexpr size_t kMaxSamplesWaiting = 50000;

    struct Limits {
        int64_t hands = 0;    // 0 = no limit
        int64_t samples = 0;  // 0 = no limit
        double seconds = 0;   // 0 = no limit
    };

    TrainingRunner(HokmGameCore& core, HokmTrainingController& recorder, Limits limits);
    ~TrainingRunner();
    TrainingRunner(const TrainingRunner&) = delete;
    TrainingRunner& operator=(const TrainingRunner&) = delete;

    // One frame at `elapsedSeconds` since the run began. Returns false once
    // the run is over (the final save has been made).
    bool Frame(double elapsedSeconds);
    bool Done() const { return done_; }
    int64_t HandsPlayed() const { return handsPlayed_; }
    int64_t HandsStarted() const { return handsStarted_; }

private:
    void Finish();

    HokmGameCore& core_;
    HokmTrainingController& recorder_;
    Limits limits_;
    int subscription_ = 0;
    int64_t handsPlayed_ = 0;
    int64_t handsStarted_ = 0;
    bool done_ = false;
};

}  // namespace training
