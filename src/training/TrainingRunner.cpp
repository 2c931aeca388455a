/*
 * Counts finished hands through an event of the core and tests the limits after the recorder's
 * step, so the first limit reached ends the run with one final save.
 */
#include "training/TrainingRunner.h"

namespace training {

TrainingRunner::TrainingRunner(HokmGameCore& core, HokmTrainingController& recorder, Limits limits)
    : core_(core), recorder_(recorder), limits_(limits) {
    // The callback keeps a pointer to this runner, so the destructor must unsubscribe, and the
    // core has to outlive the runner.
    subscription_ = core_.OnHandEnded.Subscribe([this](int) { ++handsPlayed_; });
}

TrainingRunner::~TrainingRunner() { core_.OnHandEnded.Unsubscribe(subscription_); }

bool TrainingRunner::Frame(double elapsedSeconds) {
    if (done_) return false;
    if (!core_.HandInProgress()) {
        // Tested before starting as well, so a hand limit reached between two frames begins no
        // extra hand.
        if (limits_.hands > 0 && handsPlayed_ >= limits_.hands) {
            Finish();
            return false;
        }
        core_.StartNewHand();
        ++handsStarted_;
    }
    recorder_.Update();
    // Headless nothing waits on the frame: rather than pile up samples while
    // a large file is checked, wait for the check.
    if (recorder_.FileCheckPending() && recorder_.samplesInMemory.size() >= kMaxSamplesWaiting)
        recorder_.SaveAllWaiting();
    bool samplesReached = limits_.samples > 0 && recorder_.totalSamplesRecorded >= limits_.samples;
    bool timeReached = limits_.seconds > 0 && elapsedSeconds >= limits_.seconds;
    bool handsReached = limits_.hands > 0 && handsPlayed_ >= limits_.hands;
    if (samplesReached || timeReached || handsReached) {
        Finish();
        return false;
    }
    return true;
}

void TrainingRunner::Finish() {
    // Later calls of Frame return false at once, so the save below is not repeated.
    done_ = true;
    recorder_.SaveAllWaiting();
}

}  // namespace training
