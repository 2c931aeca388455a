#pragma once
// The training recorder: drives the local engine every frame (chooses trump
// for the hakem, plays a random playable card for the seat on turn, unless a
// person controls that seat), records before every accepted play an
// observation of the table from the acting seat's point of view together with
// the card played, and appends the samples to the training data file.
//
// It also carries the KOOD label: a team's declared aim to take every trick
// of the hand. A person turns it on through the KOOD overlay while the team
// may still do so; it travels in the team's observations until the other
// team takes a trick or the next hand starts. It does not change the play.
//
// Call OnEnabled/OnDisabled when the recorder becomes active or inactive (they
// subscribe to and leave the engine's events), Update once per frame and
// OnGui once per frame after Update to draw the two debug overlays.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/DebugGui.h"
#include "engine/Random.h"
#include "training/HokmGameCore.h"
#include "training/TrainingDataFile.h"
#include "training/TrainingSample.h"

namespace training {

class HokmTrainingController {
public:
    // `random` is the local-play scene's shared generator; `dataFolder` is
    // the app's persistent data folder (the file is dataFolder/SaveFileName).
    HokmTrainingController(engine::Random& random, std::string dataFolder);
    ~HokmTrainingController();
    HokmTrainingController(const HokmTrainingController&) = delete;
    HokmTrainingController& operator=(const HokmTrainingController&) = delete;

    // Settings (the scene may change them before the first frame).
    HokmGameCore* gameCore = nullptr;
    std::array<bool, 4> ManualControl{false, false, false, false};
    bool RecordTrainingData = true;
    std::string SaveFileName = "hokm_training_data.json";
    bool AutoSaveOnTrickEnd = true;
    bool AutoSaveOnHandEnd = true;
    bool AutoSaveOnRoundEnd = true;
    int RoundWinScore = 7;
    bool UseMinSamplesBeforeSave = false;
    int MinSamplesBeforeSave = 10;
    bool ShowKoodGUI = true;
    float KoodConfidence = 1.0f;
    bool ShowTrumpGUI = true;
    bool AutoChooseTrumpWhenHakemIsBot = true;
    // Flush every save to the disk (survives a power cut; costs a flush per save).
    bool SyncToDisk = false;
    // Size of the overlays: 1 draws them at their pixel rectangles; a window
    // larger than that layout (a 1080x1920 phone) scales them up with it.
    float GuiScale = 1;

    // KOOD state of the hand.
    std::array<bool, 2> koodIntent{false, false};
    int koodEligibleTeam = -1;
    int firstTrickWinnerTeam = -1;
    int hakemTeam = -1;

    // Inference memory of the hand: what each seat has shown.
    std::array<std::array<int, 4>, 4> voidSuit{};  // [seat][suit]
    std::array<int, 4> trumpPlayedCount{};
    std::array<int, 4> declinedTrumpCount{};
    std::array<int, 4> voidEventsCount{};
    std::array<Mask<52>, 4> playedByPlayerMask{};
    bool trickActive = false;
    Suit currentTrickLeadSuit = Suit::Hearts;
    int currentTrickCardsCount = 0;

    // Samples not yet in the file; emptied only by a successful save.
    std::vector<TrainingSample> samplesInMemory;

    // Running totals for progress displays.
    int64_t totalSamplesRecorded = 0;
    int64_t totalSamplesSaved = 0;
    int64_t savesDone = 0;
    int64_t savesFailed = 0;
    int64_t lastFileTotal = 0;  // samples in the file after the last save

    void OnEnabled();
    void OnDisabled();
    void Update();
    void OnGui(engine::DebugGui& gui);

    // A person's play for the seat on turn (from the local table view).
    void PlayManualCard(int playerIndex, const Card& card);
    // Appends every sample in memory to the file now (the flag has no effect).
    // While an existing file is still being checked in the background the
    // samples stay in memory for a later save.
    void SaveToFileAppend(bool force);
    // The same, waiting for such a check: the last save of a run.
    void SaveAllWaiting();
    // An existing file is being checked in the background before the first save.
    bool FileCheckPending() const;
    void SaveToFileAppendIfNeeded(bool force);

    bool IsRoundFinished() const;
    bool CanStillKoodForTeam(int team) const;
    void UpdateKoodEligibilityRealtime();
    // Fills `out` with what `seat` sees now (before its play).
    void BuildObservation(int seat, TrainingObservation& out) const;
    std::string SavePath() const;

    static int GetTeamOfPlayer(int seat) { return seat % 2; }
    static int GetPartnerIndex(int seat) { return (seat + 2) % 4; }

private:
    void Save(bool waitForCheck);
    void HandleTrumpChoicePhase();
    void AutoChooseTrumpFromHakemHand(int seat);
    void AutoPlay(int seat);
    void PlayAndRecord(int seat, const Card& card);
    // Completes the pending sample with the card played and keeps it.
    void RecordSample(const Card& card);
    void ResetInferenceMemory();
    void HandleHandStarted();
    void HandleCardPlayed(int seat, const Card& card);
    void HandleTrickCompleted(int winner);
    void HandleHandEnded(int winningTeam);
    engine::GuiRect Scaled(float x, float y, float width, float height) const;
    void DrawTrumpOverlay(engine::DebugGui& gui);
    void DrawKoodOverlay(engine::DebugGui& gui);

    // What a seat holds, as the observation shows it: card numbers, names
    // and mask, kept up to date as the seat plays (ForgetPlayedCard) instead
    // of being built again for every observation.
    struct HeldCards {
        HandList<int> ids;
        HandList<HumanName> names;
        Mask<52> mask{};
    };
    // The kept cards of `seat`, taken again from `hand` when they differ from it.
    const HeldCards& HeldBy(int seat, const std::vector<Card>& hand) const;
    void ForgetPlayedCard(int seat, int number);

    engine::Random& random_;
    std::string dataFolder_;
    std::unique_ptr<TrainingDataFile> file_;
    bool checkAnnounced_ = false;
    HokmGameCore* subscribedCore_ = nullptr;
    int subHandStarted_ = 0, subCardPlayed_ = 0, subTrickCompleted_ = 0, subHandEnded_ = 0;
    TrainingSample pending_;        // the sample of the play under way
    std::vector<Card> playable_;    // reused by AutoPlay
    mutable std::array<HeldCards, 4> held_;
    // The shared readable names by card number and by suit.
    std::array<HumanName, 52> cardNames_;
    std::array<HumanName, 4> suitNames_;
};

}  // namespace training
