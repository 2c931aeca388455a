// hokm-train: the local-play scene without a window. The training recorder
// plays every seat of the local engine, hand after hand, until a hand, sample
// or time limit, and appends what it records to the training data file in the
// data folder. Progress goes to the terminal once a second; a summary ends it.
//
//   hokm-train [--hands N] [--samples N] [--seconds S] [--data-dir D] [--config FILE]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "training/HokmGameCore.h"
#include "training/HokmTrainingController.h"
#include "training/TrainingRunner.h"

namespace {

std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/hokm";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/hokm";
    return "hokm-data";
}

void DefineSettings(engine::Settings& s) {
    s.DefineInt("hands", 0, "stop after this many hands (0: no hand limit)");
    s.DefineInt("samples", 0, "stop after this many samples (0: no sample limit)");
    s.DefineDouble("seconds", 0, "stop after this many seconds (0: no time limit); with no limit at all, 100 hands");
    s.DefineString("data_dir", DefaultDataDir(), "the data folder that holds the training data file");
    s.DefineInt("seed", 0, "seed of the process-wide seed source (0: from the system)");
    s.DefineString("log_level", "warning",
                   "lowest log level shown: info (every save line), warning or error");
    s.DefineBool("progress", true, "print progress once a second");
    s.DefineString("training.save_file_name", "hokm_training_data.json", "file name inside the data folder");
    s.DefineBool("training.record", true, "record samples and save them");
    s.DefineBool("training.auto_save_on_trick_end", true, "try a save after every trick");
    s.DefineBool("training.auto_save_on_hand_end", true, "force a save after every hand");
    s.DefineBool("training.auto_save_on_round_end", true, "force a save (and log) once a team reaches the round score");
    s.DefineInt("training.round_win_score", 7, "hand score that finishes a round");
    s.DefineBool("training.use_min_samples_before_save", false, "unforced saves wait for a minimum of samples");
    s.DefineInt("training.min_samples_before_save", 10, "that minimum (below 1 counts as 1)");
    s.DefineDouble("training.kood_confidence", 1.0, "copied into every observation as labelKoodConfidence");
    s.DefineBool("training.sync_to_disk", false, "flush every save to the disk (survives a power cut; slower)");
}

void ApplyRecorderSettings(const engine::Settings& s, training::HokmTrainingController& r) {
    r.SaveFileName = s.GetString("training.save_file_name");
    r.RecordTrainingData = s.GetBool("training.record");
    r.AutoSaveOnTrickEnd = s.GetBool("training.auto_save_on_trick_end");
    r.AutoSaveOnHandEnd = s.GetBool("training.auto_save_on_hand_end");
    r.AutoSaveOnRoundEnd = s.GetBool("training.auto_save_on_round_end");
    r.RoundWinScore = static_cast<int>(s.GetInt("training.round_win_score"));
    r.UseMinSamplesBeforeSave = s.GetBool("training.use_min_samples_before_save");
    r.MinSamplesBeforeSave = static_cast<int>(s.GetInt("training.min_samples_before_save"));
    r.KoodConfidence = static_cast<float>(s.GetDouble("training.kood_confidence"));
    r.SyncToDisk = s.GetBool("training.sync_to_disk");
    r.ShowKoodGUI = false;  // no window
    r.ShowTrumpGUI = false;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Settings settings;
    DefineSettings(settings);
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "hokm-train"); status >= 0) return status;
    std::string error;
    training::TrainingRunner::Limits limits;
    limits.hands = settings.GetInt("hands");
    limits.samples = settings.GetInt("samples");
    limits.seconds = settings.GetDouble("seconds");
    if (limits.hands < 0 || limits.samples < 0 || !(limits.seconds >= 0) || !std::isfinite(limits.seconds)) {
        std::cerr << "hokm-train: --hands, --samples and --seconds must not be negative\n";
        return 2;
    }
    if (limits.hands == 0 && limits.samples == 0 && limits.seconds == 0) limits.hands = 100;
    if (!std::isfinite(settings.GetDouble("training.kood_confidence"))) {
        std::cerr << "hokm-train: --training-kood-confidence must be a finite number\n";
        return 2;
    }
    engine::LogLevel level;
    if (!engine::ParseLogLevel(settings.GetString("log_level"), level)) {
        std::cerr << "hokm-train: --log-level must be info, warning or error\n";
        return 2;
    }
    engine::Log::SetMinimumLevel(level);
    if (settings.GetInt("seed") != 0) engine::SetSeedSourceSeed(static_cast<uint64_t>(settings.GetInt("seed")));

    std::string dataDir = settings.GetString("data_dir");
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        std::cerr << "hokm-train: cannot create the data folder " << dataDir << ": " << ec.message() << "\n";
        return 1;
    }

    engine::Random random;
    training::HokmGameCore core(random);
    training::HokmTrainingController recorder(random, dataDir);
    recorder.gameCore = &core;
    ApplyRecorderSettings(settings, recorder);
    recorder.OnEnabled();
    training::TrainingRunner runner(core, recorder, limits);

    engine::RealClock clock;
    engine::MainLoop loop(clock);
    bool progress = settings.GetBool("progress");
    double nextReport = 1.0;
    loop.AddHandler(engine::FramePhase::Update, [&] {
        double now = loop.Time().realtime;
        if (!runner.Frame(now)) {
            loop.RequestQuit();
            return;
        }
        if (progress && now >= nextReport) {
            nextReport = now + 1.0;
            std::printf("hands %lld, samples %lld, %.0f samples/s\n", static_cast<long long>(runner.HandsPlayed()),
                        static_cast<long long>(recorder.totalSamplesRecorded),
                        now > 0 ? recorder.totalSamplesRecorded / now : 0.0);
            std::fflush(stdout);
        }
    });
    loop.Run(0);
    double seconds = loop.Time().realtime;
    recorder.OnDisabled();

    std::printf("done: %lld hands, %lld samples recorded, %lld written in %lld saves (%lld failed)\n",
                static_cast<long long>(runner.HandsPlayed()), static_cast<long long>(recorder.totalSamplesRecorded),
                static_cast<long long>(recorder.totalSamplesSaved), static_cast<long long>(recorder.savesDone),
                static_cast<long long>(recorder.savesFailed));
    std::printf("time %.2f s, %.0f samples/s; file %s holds %lld samples\n", seconds,
                seconds > 0 ? recorder.totalSamplesSaved / seconds : 0.0, recorder.SavePath().c_str(),
                static_cast<long long>(recorder.lastFileTotal));
    if (!recorder.samplesInMemory.empty()) {
        std::printf("%lld samples could not be written\n", static_cast<long long>(recorder.samplesInMemory.size()));
        return 1;
    }
    return 0;
}
