// Figures of the local engine and the training recorder, printed:
//   decisions per second of the local engine alone (trump choices and cards),
//   decisions per second of the recorder playing every seat, each card with
//   its own observation recorded as a sample (the file left out),
//   observations built per second into one reused buffer,
//   samples written to the file per second end to end (hokm-train's loop),
//   the time of one save into files of 10k, 100k and 1M samples.
//
//   training_bench [--seconds S] [--sizes 10000,100000,1000000] [--dir D]
//                  [--only engine|recorder|observations|end-to-end|saves]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/Random.h"
#include "training/HokmGameCore.h"
#include "training/HokmTrainingController.h"
#include "training/TrainingDataFile.h"
#include "training/TrainingRunner.h"

using namespace training;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BenchDecisions(double seconds) {
    engine::Random random(1);
    HokmGameCore core(random);
    int64_t decisions = 0, hands = 0;
    auto start = Clock::now();
    while (Since(start) < seconds) {
        for (int h = 0; h < 1000; ++h) {
            core.StartNewHand();
            const std::vector<Card>& five = core.Players[core.CurrentHakemIndex()].Hand;
            int counts[4] = {0, 0, 0, 0};
            for (const Card& c : five) ++counts[static_cast<int>(c.Suit)];
            core.SetTrumpSuit(static_cast<Suit>(std::max_element(counts, counts + 4) - counts));
            ++decisions;
            while (core.HandInProgress()) {
                int seat = core.CurrentTurnPlayerIndex();
                std::vector<Card> playable = core.GetPlayableCardsForPlayer(core.Players[seat]);
                core.PlayCard(seat, playable[random.Range(0, static_cast<int>(playable.size()))]);
                ++decisions;
            }
            ++hands;
        }
    }
    double t = Since(start);
    std::printf("local engine: %.2f M decisions/s (%lld hands, %.1f decisions per hand, whole hands with deal)\n",
                decisions / t / 1e6, static_cast<long long>(hands), static_cast<double>(decisions) / hands);
}

// The recorder as hokm-train runs it, minus the file: every frame one trump
// choice or one card, each card preceded by its observation and kept as a
// sample. The samples are dropped after each hand, as a save would.
void BenchRecordedDecisions(double seconds) {
    engine::Random random(5);
    HokmGameCore core(random);
    HokmTrainingController rec(random, ".");
    rec.gameCore = &core;
    rec.ShowKoodGUI = rec.ShowTrumpGUI = false;
    rec.AutoSaveOnTrickEnd = rec.AutoSaveOnHandEnd = rec.AutoSaveOnRoundEnd = false;
    rec.OnEnabled();
    int64_t decisions = 0, hands = 0;
    auto start = Clock::now();
    while (Since(start) < seconds) {
        for (int h = 0; h < 1000; ++h) {
            core.StartNewHand();
            ++decisions;  // the trump choice of the first Update
            while (core.HandInProgress()) rec.Update();
            decisions += static_cast<int64_t>(rec.samplesInMemory.size());
            rec.samplesInMemory.clear();
            ++hands;
        }
    }
    double t = Since(start);
    std::printf("recorder: %.2f M decisions/s with one observation each, recorded as samples (%lld hands)\n",
                decisions / t / 1e6, static_cast<long long>(hands));
}

// Whole hands where every card is preceded by a fresh observation of the seat
// on turn (a new object each time, as a learner that reads the table before
// each move would build), without keeping it as a sample.
void BenchObservedDecisions(double seconds) {
    engine::Random random(6);
    HokmGameCore core(random);
    HokmTrainingController rec(random, ".");
    rec.gameCore = &core;
    rec.RecordTrainingData = false;
    rec.OnEnabled();  // the recorder's inference memory follows the plays
    std::vector<Card> playable;
    int64_t decisions = 0, checksum = 0;
    auto start = Clock::now();
    while (Since(start) < seconds) {
        for (int h = 0; h < 1000; ++h) {
            core.StartNewHand();
            rec.Update();  // trump
            ++decisions;
            while (core.HandInProgress()) {
                int seat = core.CurrentTurnPlayerIndex();
                TrainingObservation o;
                rec.BuildObservation(seat, o);
                checksum += o.currentTurnIndexInTrick + static_cast<int64_t>(o.handCardIds.size());
                core.GetPlayableCardsForPlayer(core.Players[seat], playable);
                core.PlayCard(seat, playable[random.Range(0, static_cast<int>(playable.size()))]);
                ++decisions;
            }
        }
    }
    double t = Since(start);
    std::printf("engine with observations: %.2f M decisions/s, a fresh observation before each card, not kept "
                "(checksum %lld)\n", decisions / t / 1e6, static_cast<long long>(checksum));
}

void BenchObservations(double seconds) {
    engine::Random random(2);
    HokmGameCore core(random);
    HokmTrainingController rec(random, ".");
    rec.gameCore = &core;
    rec.OnEnabled();
    rec.RecordTrainingData = false;  // play without recording; observations are built below
    TrainingObservation o;
    int64_t built = 0;
    int64_t checksum = 0;
    auto start = Clock::now();
    while (Since(start) < seconds) {
        core.StartNewHand();
        while (core.HandInProgress()) {
            rec.Update();
            if (!core.TrumpChosen()) continue;
            int seat = core.CurrentTurnPlayerIndex();
            for (int k = 0; k < 100; ++k) {
                rec.BuildObservation(seat, o);
                checksum += o.currentTurnIndexInTrick + o.handCardIds.size();
            }
            built += 100;
        }
    }
    double t = Since(start);
    std::printf("observations: %.2f M built/s into one reused buffer (not what a play costs; see above) (checksum %lld)\n",
                built / t / 1e6, static_cast<long long>(checksum));
}

void BenchEndToEnd(const std::string& dir, double seconds, const char* name, bool batch, bool sync) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Random random(3);
    HokmGameCore core(random);
    HokmTrainingController rec(random, dir);
    rec.gameCore = &core;
    rec.ShowKoodGUI = rec.ShowTrumpGUI = false;
    rec.SyncToDisk = sync;
    if (batch) {
        rec.UseMinSamplesBeforeSave = true;
        rec.MinSamplesBeforeSave = 1000;
        rec.AutoSaveOnHandEnd = false;
        rec.AutoSaveOnRoundEnd = false;
    }
    rec.OnEnabled();
    TrainingRunner::Limits limits;
    limits.seconds = seconds;
    TrainingRunner runner(core, rec, limits);
    auto start = Clock::now();
    while (runner.Frame(Since(start))) {
    }
    double t = Since(start);
    std::printf("end to end (%s): %.0f samples written/s, %lld samples in %lld saves, file %.1f MB\n", name,
                rec.totalSamplesSaved / t, static_cast<long long>(rec.totalSamplesSaved),
                static_cast<long long>(rec.savesDone), std::filesystem::file_size(rec.SavePath()) / 1e6);
    std::filesystem::remove_all(dir);
}

std::vector<TrainingSample> RealSamples(int count) {
    engine::Random random(4);
    HokmGameCore core(random);
    HokmTrainingController rec(random, ".");
    rec.gameCore = &core;
    rec.AutoSaveOnTrickEnd = rec.AutoSaveOnHandEnd = rec.AutoSaveOnRoundEnd = false;
    rec.OnEnabled();
    while (static_cast<int>(rec.samplesInMemory.size()) < count) {
        core.StartNewHand();
        while (core.HandInProgress()) rec.Update();
    }
    rec.samplesInMemory.resize(count);
    return rec.samplesInMemory;
}

void BenchSaveTimes(const std::string& dir, const std::vector<int64_t>& sizes) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<TrainingSample> batch = RealSamples(10000);
    std::vector<TrainingSample> trick(batch.begin(), batch.begin() + 4);
    std::string path = dir + "/hokm_training_data.json";
    auto builder = std::make_unique<TrainingDataFile>(path);
    int64_t inFile = 0;
    for (int64_t size : sizes) {
        while (inFile < size) {
            int64_t n = std::min<int64_t>(10000, size - inFile);
            std::vector<TrainingSample> part(batch.begin(), batch.begin() + n);
            if (!builder->Append(part, false).ok) {
                std::printf("could not build the file\n");
                return;
            }
            inFile += n;
        }
        // A recorder that opens the file afresh: its note at rest lets the
        // first save skip reading the file.
        builder.reset();
        auto file = std::make_unique<TrainingDataFile>(path);
        auto t0 = Clock::now();
        bool firstOk = file->Append(trick, false).ok;
        double firstSave = Since(t0);
        std::vector<double> times;
        for (int i = 0; i < 200; ++i) {
            auto t = Clock::now();
            if (!file->Append(trick, false).ok) break;
            times.push_back(Since(t));
        }
        std::sort(times.begin(), times.end());
        // Without the note (a file from elsewhere) the file is read through in
        // the background: the first save returns at once (pending), the
        // samples wait until the check is done.
        file.reset();
        std::filesystem::remove(path + ".state");
        file = std::make_unique<TrainingDataFile>(path);
        auto t1 = Clock::now();
        TrainingDataFile::SaveResult firstTry = file->Append(trick, false);
        double pendingSave = Since(t1);
        while (file->CheckPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double checked = Since(t1);
        auto t2 = Clock::now();
        bool scanOk = file->Append(trick, false).ok;
        double afterCheck = Since(t2);
        if (!firstTry.pending) scanOk = scanOk && firstTry.ok;
        file.reset();
        inFile += 4 * (2 + static_cast<int64_t>(times.size())) + (firstTry.pending ? 0 : 4);
        builder = std::make_unique<TrainingDataFile>(path);
        std::printf("save of 4 samples into a file of %lld samples (%.0f MB): median %.1f us, max %.1f us over %zu "
                    "saves; first save after opening: %.2f ms with the note at rest; without the note %.3f ms "
                    "(%s), the file checked in the background in %.2f s, the save after it %.2f ms%s\n",
                    static_cast<long long>(size), std::filesystem::file_size(path) / 1e6,
                    times[times.size() / 2] * 1e6, times.back() * 1e6, times.size(), firstSave * 1e3,
                    pendingSave * 1e3, firstTry.pending ? "pending" : "written at once", checked, afterCheck * 1e3,
                    firstOk && scanOk ? "" : " (a save failed)");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 2;
    std::vector<int64_t> sizes = {10000, 100000, 1000000};
    std::string dir = (std::filesystem::temp_directory_path() / "hokm-training-bench").string();
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (flag == "--dir") dir = argv[i + 1];
        else if (flag == "--only") only = argv[i + 1];
        else if (flag == "--sizes") {
            sizes.clear();
            std::stringstream in(argv[i + 1]);
            std::string item;
            while (std::getline(in, item, ',')) sizes.push_back(std::atoll(item.c_str()));
        }
    }
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);  // no line per save
    auto wanted = [&only](const char* name) { return only.empty() || only == name; };
    if (wanted("engine")) BenchDecisions(seconds);
    if (wanted("recorder")) {
        BenchObservedDecisions(seconds);
        BenchRecordedDecisions(seconds);
    }
    if (wanted("observations")) BenchObservations(seconds);
    if (wanted("end-to-end")) {
        BenchEndToEnd(dir, seconds, "defaults: a save after every trick and hand", false, false);
        BenchEndToEnd(dir, seconds, "batched: saves of 1000 samples", true, false);
        BenchEndToEnd(dir, seconds, "defaults with a disk flush per save", false, true);
    }
    if (wanted("saves")) BenchSaveTimes(dir, sizes);
    return 0;
}
