// hokm-train: the local-play scene. Headless by default: the training
// recorder plays every seat of the local engine, hand after hand, until a
// hand, sample or time limit, and appends what it records to the training
// data file in the data folder; progress goes to the terminal once a second
// and a summary ends it. With --window the same recorder (same settings) runs
// in a window with the local table view: every hand face up, the seat on
// turn's playable cards can be tapped, and the recorder's overlays choose
// trump for manual seats and set the KOOD label. With --window --replay RECORD
// the window replays a match record of the game server on the same table.
//
//   hokm-train [--hands N] [--samples N] [--seconds S] [--data-dir D] [--config FILE]
//   hokm-train --window [--hands N] [--training-manual-seats 0,2] [--config FILE]
//   hokm-train --window --replay RECORD [--replay-step-seconds S]
#include <array>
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
#include "replay/MatchReplay.h"
#include "rules/MatchRecord.h"
#include "training/HokmGameCore.h"
#include "training/HokmTrainingController.h"
#include "training/TrainingRunner.h"
#include "TrainingWindow.h"

namespace {

// Picks the first base that is set and not empty: with XDG_DATA_HOME unset and HOME=/h it gives
// /h/.local/share/hokm. With neither, the result is a relative path, so the folder depends on
// where the program is started.
std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/hokm";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/hokm";
    return "hokm-data";
}

// Must run before the arguments are parsed: it supplies the names and defaults that the rest of
// the program reads. A key renamed here must be renamed in the GetInt, GetString and similar calls
// below as well.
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
    s.DefineString("training.manual_seats", "", "seats a person plays (comma-separated, 0..3); the recorder plays the rest");
    s.DefineBool("training.auto_choose_trump", true, "choose trump for a hakem seat that is not manual");
    s.DefineBool("window.open", false, "open the local table view in a window instead of running headless");
    // Lets the short --window stand for window.open, beside the other window.* settings.
    s.Alias("window.open", "window");
    s.DefineInt("window.width", 540, "window width in pixels (the table is laid out for 1080x1920 and scaled)");
    s.DefineInt("window.height", 960, "window height in pixels");
    s.DefineBool("window.software_renderer", true, "draw with SDL's software renderer (same pixels everywhere)");
    s.DefineBool("window.vsync", false, "wait for the display's refresh");
    s.DefineDouble("window.frame_rate", 60, "frames per second in the window (0: as fast as it draws)");
    s.DefineInt("window.frames", 0, "close the window after this many frames (0: no limit)");
    s.DefineString("window.screenshot", "", "with --window-frames: save the last frame as this PNG file");
    s.DefineString("font.regular", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "main font (Latin, suits, Persian)");
    s.DefineString("font.bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "bold font");
    s.DefineString("font.fallbacks", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                   "comma-separated fonts for characters the main font lacks");
    s.DefineString("replay", "", "with --window: replay this match record (server.records_dir) instead of local play");
    s.DefineDouble("replay.step_seconds", 0.8, "seconds between the replay's steps while it plays");
    s.DefineInt("replay.first_step", 0, "the replay's step shown first (0: the start)");
    s.DefineInt("table.card_design", 1, "card design of the faces (1..5)");
    s.DefineDouble("table.next_hand_delay_seconds", 1.0, "pause showing the unplayed cards before the next hand");
}

// "0,2" -> seats 0 and 2 manual; false for anything but seats 0..3.
bool ParseManualSeats(const std::vector<std::string>& items, std::array<bool, 4>& manual) {
    // Starts from no manual seats, so an empty list is valid and a seat named twice does no harm.
    // After a false return the array may hold the seats read before the bad item.
    manual = {false, false, false, false};
    for (const std::string& item : items) {
        // The length test comes first, so an empty item never reaches item[0], and a longer one
        // such as 10 is refused instead of being read as seat 1.
        if (item.size() != 1 || item[0] < '0' || item[0] > '3') return false;
        manual[item[0] - '0'] = true;
    }
    return true;
}

// Fills in what local play and replay share. The hand limit is passed in because main has already
// checked it, and the replay fields keep their defaults until RunReplay sets them.
TrainingWindowOptions WindowOptionsFrom(const engine::Settings& s, int64_t hands) {
    TrainingWindowOptions o;
    o.window.title = "Hokm training";
    o.window.width = static_cast<int>(s.GetInt("window.width"));
    o.window.height = static_cast<int>(s.GetInt("window.height"));
    o.window.softwareRenderer = s.GetBool("window.software_renderer");
    o.window.vsync = s.GetBool("window.vsync");
    o.window.fonts.regular = s.GetString("font.regular");
    o.window.fonts.bold = s.GetString("font.bold");
    o.window.fonts.fallbacks = s.GetList("font.fallbacks");
    o.frameRate = s.GetDouble("window.frame_rate");
    o.frames = s.GetInt("window.frames");
    o.screenshot = s.GetString("window.screenshot");
    o.hands = hands;
    o.cardDesign = static_cast<int>(s.GetInt("table.card_design"));
    o.nextHandDelaySeconds = static_cast<float>(s.GetDouble("table.next_hand_delay_seconds"));
    return o;
}

// Copies the settings into the recorder before it is enabled or handed to the window.
// ManualControl is not set here; main assigns it from the parsed seat list.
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
    r.AutoChooseTrumpWhenHakemIsBot = s.GetBool("training.auto_choose_trump");
    // The label and trump overlays need a person at the window, so both follow window.open.
    bool window = s.GetBool("window.open");
    r.ShowKoodGUI = window;
    r.ShowTrumpGUI = window;
}

// A negative time leaves out the timing part, which the window run uses because RunTrainingWindow
// prints its own. Call it after the final save, since it reads the recorder's counters as they
// stand.
void PrintSummary(const training::HokmTrainingController& recorder, double seconds) {
    std::printf("%lld samples recorded, %lld written in %lld saves (%lld failed)\n",
                static_cast<long long>(recorder.totalSamplesRecorded), static_cast<long long>(recorder.totalSamplesSaved),
                static_cast<long long>(recorder.savesDone), static_cast<long long>(recorder.savesFailed));
    // The rate counts samples saved, not samples recorded: 1200 saved in 4 s prints 300. A time of
    // exactly 0 prints a rate of 0 instead of dividing by it.
    if (seconds >= 0)
        std::printf("time %.2f s, %.0f samples/s; ", seconds, seconds > 0 ? recorder.totalSamplesSaved / seconds : 0.0);
    std::printf("file %s holds %lld samples\n", recorder.SavePath().c_str(),
                static_cast<long long>(recorder.lastFileTotal));
    // Samples still in memory at this point are also what makes main return 1.
    if (!recorder.samplesInMemory.empty())
        std::printf("%lld samples could not be written\n", static_cast<long long>(recorder.samplesInMemory.size()));
}

// --window --replay RECORD: the record's match on the local table view.
int RunReplay(const engine::Settings& settings) {
    if (!settings.GetBool("window.open")) {
        std::cerr << "hokm-train: --replay needs --window\n";
        return 2;
    }
    double step = settings.GetDouble("replay.step_seconds");
    // Written as a negated comparison so that NaN is refused too, since every ordered comparison
    // with NaN is false; isfinite then refuses infinity.
    if (!(step > 0) || !std::isfinite(step)) {
        std::cerr << "hokm-train: --replay-step-seconds must be above 0\n";
        return 2;
    }
    rules::MatchRecord record;
    std::string error;
    if (!rules::MatchRecord::ReadFile(settings.GetString("replay"), record, error)) {
        std::cerr << "hokm-train: cannot replay " << settings.GetString("replay") << ": " << error << "\n";
        return 1;
    }
    // The options hold only a pointer to this object, so it has to stay alive until
    // RunTrainingWindow returns.
    replay::MatchReplay replay(record);
    // A hand limit of 0 turns that limit off, so --hands does not end a replay.
    TrainingWindowOptions options = WindowOptionsFrom(settings, 0);
    options.window.title = "Hokm replay";
    options.replay = &replay;
    options.replayStepSeconds = step;
    options.replayFirstStep = static_cast<int>(settings.GetInt("replay.first_step"));
    engine::Random random;
    // RunTrainingWindow takes a core and a trainer by reference even for a replay, so both are
    // built here. Recording is switched off before the trainer is passed on, and the recorder
    // settings are not applied to it.
    training::HokmGameCore core(random);
    training::HokmTrainingController unused(random, settings.GetString("data_dir"));
    unused.RecordTrainingData = false;
    return RunTrainingWindow(options, core, unused);
}

}  // namespace

int main(int argc, char** argv) {
    engine::Settings settings;
    DefineSettings(settings);
    // A status of 0 or more ends the program with that value; a negative one means carry on.
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "hokm-train"); status >= 0) return status;
    std::string error;
    training::TrainingRunner::Limits limits;
    limits.hands = settings.GetInt("hands");
    limits.samples = settings.GetInt("samples");
    limits.seconds = settings.GetDouble("seconds");
    // The seconds test is negated so that NaN fails it, and isfinite refuses infinity. The two
    // integer limits need only the sign test.
    if (limits.hands < 0 || limits.samples < 0 || !(limits.seconds >= 0) || !std::isfinite(limits.seconds)) {
        std::cerr << "hokm-train: --hands, --samples and --seconds must not be negative\n";
        return 2;
    }
    bool window = settings.GetBool("window.open");
    // Without this a headless run with no limits would have nothing to end it. A window run keeps
    // 0, because closing the window ends it.
    if (!window && limits.hands == 0 && limits.samples == 0 && limits.seconds == 0) limits.hands = 100;
    std::array<bool, 4> manualSeats{};
    if (!ParseManualSeats(settings.GetList("training.manual_seats"), manualSeats)) {
        std::cerr << "hokm-train: --training-manual-seats takes seats 0..3, such as 0,2\n";
        return 2;
    }
    // Only the hand limit is passed on to the window, so the other two are refused rather than
    // silently ignored.
    if (window && (limits.samples > 0 || limits.seconds > 0)) {
        std::cerr << "hokm-train: --samples and --seconds limit headless runs; the window takes --hands\n";
        return 2;
    }
    if (!window && (manualSeats[0] || manualSeats[1] || manualSeats[2] || manualSeats[3])) {
        std::cerr << "hokm-train: manual seats need --window (nobody can play them headless)\n";
        return 2;
    }
    // The value is copied into every observation, so NaN or infinity would spread through all the
    // recorded data.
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
    // Must come before the first engine::Random is built, here or in RunReplay, for the seed to
    // govern it. A negative seed wraps to a large unsigned value: -1 becomes 2^64 - 1.
    if (settings.GetInt("seed") != 0) engine::SetSeedSourceSeed(static_cast<uint64_t>(settings.GetInt("seed")));

    std::string dataDir = settings.GetString("data_dir");
    std::error_code ec;
    // A folder that already exists is not an error. This comes before the replay branch because
    // RunReplay hands the same folder to its own trainer.
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        std::cerr << "hokm-train: cannot create the data folder " << dataDir << ": " << ec.message() << "\n";
        return 1;
    }

    // Branches off only after the checks above, so a replay is also refused for bad limits, seats
    // or log level.
    if (!settings.GetString("replay").empty()) return RunReplay(settings);

    engine::Random random;
    training::HokmGameCore core(random);
    // Declared after random and core, so it is destroyed before them; it is built on the first and
    // points to the second through gameCore.
    training::HokmTrainingController recorder(random, dataDir);
    recorder.gameCore = &core;
    ApplyRecorderSettings(settings, recorder);
    recorder.ManualControl = manualSeats;
    if (window) {
        int status = RunTrainingWindow(WindowOptionsFrom(settings, limits.hands), core, recorder);
        PrintSummary(recorder, -1);
        // A failure of the window itself wins; otherwise the status is 1 if samples remain
        // unwritten. A failed screenshot therefore gives 1 even when every sample was saved.
        return status != 0 ? status : recorder.samplesInMemory.empty() ? 0 : 1;
    }
    // Headless, the recorder is switched on by hand, after its settings are in place; OnDisabled
    // after the loop is the matching call.
    recorder.OnEnabled();
    training::TrainingRunner runner(core, recorder, limits);

    engine::RealClock clock;
    engine::MainLoop loop(clock);
    bool progress = settings.GetBool("progress");
    double nextReport = 1.0;
    loop.AddHandler(engine::FramePhase::Update, [&] {
        double now = loop.Time().realtime;
        // Once Frame returns false the loop is asked to quit, and returning at once avoids a
        // progress line just before the summary.
        if (!runner.Frame(now)) {
            loop.RequestQuit();
            return;
        }
        if (progress && now >= nextReport) {
            // Counted from now and not from the planned moment, so a slow frame causes no burst of
            // catch-up lines: a report at 1.3 s puts the next at 2.3 s or later.
            nextReport = now + 1.0;
            // The rate is the average since the start, not over the last second: 3000 samples at
            // 2.5 s print 1200.
            std::printf("hands %lld, samples %lld, %.0f samples/s\n", static_cast<long long>(runner.HandsPlayed()),
                        static_cast<long long>(recorder.totalSamplesRecorded),
                        now > 0 ? recorder.totalSamplesRecorded / now : 0.0);
            // When stdout is a pipe or a file it is normally buffered in blocks, and progress
            // would otherwise show up late.
            std::fflush(stdout);
        }
    });
    // No frame rate is asked for here, unlike in the window, because nothing is displayed.
    loop.Run(0);
    // Read before OnDisabled, so the reported time covers the loop and not the shutdown.
    double seconds = loop.Time().realtime;
    // Has to come before PrintSummary and the exit status, which both read the recorder's final
    // state.
    recorder.OnDisabled();

    std::printf("done: %lld hands, ", static_cast<long long>(runner.HandsPlayed()));
    PrintSummary(recorder, seconds);
    // Scripts can tell from a 1 that some recorded samples never reached the file.
    return recorder.samplesInMemory.empty() ? 0 : 1;
}
