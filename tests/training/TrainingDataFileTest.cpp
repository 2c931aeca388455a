#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

#include "TrainingTestSupport.h"
#include "engine/Log.h"
#include "training/HokmTrainingController.h"
#include "training/TrainingDataFile.h"

using namespace training;
using trainingtest::NumberedSamples;
using trainingtest::ParseFile;
using trainingtest::ReadText;
using trainingtest::WriteText;

namespace {

class DataFileTest : public ::testing::Test {
protected:
    std::vector<std::string> SetAsideFiles() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (e.path().filename().string().find(".unreadable-") != std::string::npos) out.push_back(e.path().string());
        return out;
    }
    // No save is noted as under way: the note is gone or marked done.
    bool NoPendingSave() {
        std::string note = path + ".state";
        return !std::filesystem::exists(note) || ReadText(note).substr(0, 1) != "1";
    }
    void ExpectNames(const std::string& file, int count) {
        engine::Json j = ParseFile(file);
        ASSERT_TRUE(j["samples"].is_array());
        ASSERT_EQ(j["samples"].size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) EXPECT_EQ(j["samples"][i]["actionCardHuman"], "n" + std::to_string(i));
    }

    trainingtest::TempDir dir;
    std::string path = dir.File("data.json");
};

}  // namespace

TEST_F(DataFileTest, AppendsInPlaceAndRoundTrips) {
    TrainingDataFile file(path);
    int total = 0;
    for (int batch : {1, 3, 7, 2}) {
        TrainingDataFile::SaveResult r = file.Append(NumberedSamples(total, batch), false);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.before, total);
        total += batch;
        EXPECT_EQ(r.after, total);
    }
    ExpectNames(path, total);
    // Appending writes exactly what a whole-file write of the same samples gives.
    EXPECT_EQ(ReadText(path), CollectionJson(NumberedSamples(0, total)));

    // Every member survives the trip through the file.
    TrainingSample s = NumberedSamples(5, 1)[0];
    s.observation.trickCardsOrdered = {12, 51, -1, -1};
    s.observation.trickCardsHumanOrdered = {"Hearts_Ace", "Spades_Ace", "", ""};
    s.observation.hasLeadSuit = true;
    s.observation.labelKoodConfidence = 0.25f;
    s.observation.playedByPlayerMaskFlat[207] = 1;
    s.observation.leadSuitHuman = "quote\" and \\ and \n";
    ASSERT_TRUE(file.Append({s}, false).ok);
    engine::Json j = ParseFile(path);
    TrainingSample back;
    ReadTrainingSample(j["samples"][total], back);
    EXPECT_EQ(back.observation.trickCardsOrdered, s.observation.trickCardsOrdered);
    EXPECT_EQ(back.observation.trickCardsHumanOrdered, s.observation.trickCardsHumanOrdered);
    EXPECT_TRUE(back.observation.hasLeadSuit);
    EXPECT_FLOAT_EQ(back.observation.labelKoodConfidence, 0.25f);
    EXPECT_EQ(back.observation.playedByPlayerMaskFlat[207], 1);
    EXPECT_EQ(back.observation.leadSuitHuman, s.observation.leadSuitHuman);
    EXPECT_EQ(back.actionCardHuman, s.actionCardHuman);
    // Members in file order.
    std::vector<std::string> keys;
    std::string text = ReadText(path);
    size_t at = text.rfind("\"observation\"");
    for (const std::string& name : ObservationMemberNames()) {
        size_t next = text.find("\"" + name + "\"", at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next;
    }
}

// Files written by other tools: compact JSON, an empty array, extra space.
TEST_F(DataFileTest, AppendsToValidFilesOfOtherLayouts) {
    struct Case {
        const char* name;
        std::string text;
        int existing;
    };
    engine::Json compact = {{"samples", engine::Json::array()}};
    for (int i = 0; i < 3; ++i) compact["samples"].push_back({{"actionCardHuman", "n" + std::to_string(i)}});
    const Case cases[] = {
        {"compact", compact.dump(), 3},
        {"empty array", "{\"samples\": []}", 0},
        {"empty array with space", "\n{ \"samples\" : [ \n ] }  \n\n", 0},
        {"indented by another writer", compact.dump(4), 3},
    };
    for (const Case& c : cases) {
        WriteText(path, c.text);
        TrainingDataFile file(path);
        TrainingDataFile::SaveResult r = file.Append(NumberedSamples(c.existing, 2), false);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.before, c.existing) << c.name;
        EXPECT_EQ(r.after, c.existing + 2) << c.name;
        ExpectNames(path, c.existing + 2);
        EXPECT_TRUE(SetAsideFiles().empty()) << c.name;
    }
}

// A save cut off at any byte: the next open puts the old end back, so every
// sample of the earlier saves is still there and the count is right.
TEST_F(DataFileTest, CutOffSaveIsRepairedOnNextOpen) {
    {
        TrainingDataFile file(path);
        ASSERT_TRUE(file.Append(NumberedSamples(0, 10), false).ok);
    }
    std::string good = ReadText(path);
    int64_t insertAt = static_cast<int64_t>(good.size()) - 7;  // before "\n  ]\n}\n"
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The note as a save writes it; the tests below write the file in place,
    // so it keeps its device and inode.
    std::string note = "1" + engine::Json({{"device", uint64_t(st.st_dev)},
                                           {"inode", uint64_t(st.st_ino)},
                                           {"insertAt", insertAt},
                                           {"tail", good.substr(insertAt)}})
                                 .dump();
    std::string appended;
    for (int i = 10; i < 15; ++i) {
        appended += ",\n";
        AppendSampleJson(appended, trainingtest::NumberedSample(i), 4);
    }
    appended += "\n  ]\n}\n";
    std::string full = good.substr(0, insertAt) + appended;

    for (size_t cut : {size_t(0), size_t(1), size_t(2), appended.size() / 3, appended.size() / 2,
                       appended.size() - 3, appended.size() - 2}) {
        WriteText(path, full.substr(0, insertAt + cut));
        WriteText(path + ".state", note);
        engine::LogCapture log;
        TrainingDataFile file(path);
        TrainingDataFile::SaveResult r = file.Append(NumberedSamples(10, 2), false);
        ASSERT_TRUE(r.ok) << "cut " << cut << ": " << r.error;
        EXPECT_EQ(r.before, 10) << "cut " << cut;
        EXPECT_EQ(r.after, 12);
        ExpectNames(path, 12);
        EXPECT_TRUE(log.Contains("[Training] Repaired the training data file")) << log.Joined();
        EXPECT_TRUE(NoPendingSave());
        EXPECT_TRUE(SetAsideFiles().empty());
    }

    // A note written for another file (another inode) is not applied: the
    // cut-off file is set aside, not cut down.
    std::filesystem::remove(path);
    WriteText(path, full.substr(0, insertAt + appended.size() / 2));
    struct stat other{};
    ASSERT_EQ(stat(dir.Path().c_str(), &other), 0);  // surely not the file's inode
    WriteText(path + ".state", "1" + engine::Json({{"device", uint64_t(other.st_dev)},
                                                   {"inode", uint64_t(other.st_ino)},
                                                   {"insertAt", insertAt},
                                                   {"tail", good.substr(insertAt)}})
                                         .dump());
    {
        TrainingDataFile file(path);
        ASSERT_TRUE(file.Append(NumberedSamples(0, 1), false).ok);
        EXPECT_EQ(SetAsideFiles().size(), 1u);
        for (const std::string& aside : SetAsideFiles()) std::filesystem::remove(aside);
    }
    WriteText(path, good);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    note = "1" + engine::Json({{"device", uint64_t(st.st_dev)},
                               {"inode", uint64_t(st.st_ino)},
                               {"insertAt", insertAt},
                               {"tail", good.substr(insertAt)}})
                     .dump();

    // Cut after the closing brace (only the last line break lost): the save
    // had written every sample; the note is stale.
    WriteText(path, full.substr(0, full.size() - 1));
    WriteText(path + ".state", note);
    TrainingDataFile file(path);
    TrainingDataFile::SaveResult r = file.Append(NumberedSamples(15, 1), false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.before, 15);
    ExpectNames(path, 16);
    EXPECT_TRUE(NoPendingSave());
}

TEST_F(DataFileTest, UnusableFileIsSetAsideNeverOverwritten) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string cut = CollectionJson(NumberedSamples(0, 3));
    cut.resize(cut.size() - 20);
    const Case cases[] = {
        {"not JSON", "this is not json {"},
        {"cut off without a note", cut},
        {"no samples member", "{\"other\": 1}"},
        {"samples not an array", "{\"samples\": 5}"},
        {"samples not last", "{\"samples\": [], \"more\": [1]}"},
        {"top level array", "[1, 2]"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        WriteText(path, c.text);
        engine::LogCapture log;
        TrainingDataFile file(path);
        TrainingDataFile::SaveResult r = file.Append(NumberedSamples(0, 2), false);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.before, 0);
        ExpectNames(path, 2);
        std::vector<std::string> aside = SetAsideFiles();
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(ReadText(aside[0]), c.text) << c.name;
        EXPECT_TRUE(log.Contains("could not be used")) << c.name;
        EXPECT_TRUE(log.Contains(aside[0])) << c.name;
    }
}

TEST_F(DataFileTest, FileThatCannotBeReadFailsTheSaveAndStaysUntouched) {
    std::filesystem::create_directories(path);
    std::filesystem::path inside = std::filesystem::path(path) / "keep";
    WriteText(inside.string(), "x");
    TrainingDataFile file(path);
    TrainingDataFile::SaveResult r = file.Append(NumberedSamples(0, 2), false);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(ReadText(inside.string()), "x");
    EXPECT_TRUE(SetAsideFiles().empty());
}

// Someone else rewrote the file since our last save: the counts stay true.
TEST_F(DataFileTest, NoticesChangesByAnotherWriter) {
    TrainingDataFile mine(path);
    ASSERT_TRUE(mine.Append(NumberedSamples(0, 3), false).ok);
    WriteText(path, CollectionJson(NumberedSamples(0, 7)));
    TrainingDataFile::SaveResult r = mine.Append(NumberedSamples(7, 1), false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.before, 7);
    ExpectNames(path, 8);
}

// A second recorder on the same file fails its saves instead of writing over
// the first one's samples; once the first is gone it may go on.
TEST_F(DataFileTest, SecondWriterIsRefusedWhileTheFirstLives) {
    auto first = std::make_unique<TrainingDataFile>(path);
    ASSERT_TRUE(first->Append(NumberedSamples(0, 3), false).ok);
    TrainingDataFile second(path);
    TrainingDataFile::SaveResult refused = second.Append(NumberedSamples(3, 2), false);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("in use by another recorder"), std::string::npos) << refused.error;
    ASSERT_TRUE(first->Append(NumberedSamples(3, 1), false).ok);
    ExpectNames(path, 4);
    first.reset();
    TrainingDataFile::SaveResult later = second.Append(NumberedSamples(4, 2), false);
    ASSERT_TRUE(later.ok) << later.error;
    EXPECT_EQ(later.before, 4);
    ExpectNames(path, 6);
}

// A write that fails part way (here: the file size limit) puts the old end
// back at once: the file is the file before the save.
TEST_F(DataFileTest, FailedWriteRestoresTheFile) {
    TrainingDataFile file(path);
    ASSERT_TRUE(file.Append(NumberedSamples(0, 5), false).ok);
    std::string before = ReadText(path);

    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = before.size() + 3000;  // room for about one more sample
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TrainingDataFile::SaveResult r = file.Append(NumberedSamples(5, 50), false);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(ReadText(path), before);
    EXPECT_TRUE(NoPendingSave());
    TrainingDataFile::SaveResult again = file.Append(NumberedSamples(5, 2), false);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.before, 5);
    ExpectNames(path, 7);
}

TEST_F(DataFileTest, SyncedSavesWriteTheSameFile) {
    TrainingDataFile file(path);
    ASSERT_TRUE(file.Append(NumberedSamples(0, 2), true).ok);
    ASSERT_TRUE(file.Append(NumberedSamples(2, 2), true).ok);
    ExpectNames(path, 4);
    EXPECT_TRUE(NoPendingSave());
}

// A later run trusts the note at rest only for the file exactly as it was
// left; a file changed since is read through and counted.
TEST_F(DataFileTest, NoteAtRestIsUsedOnlyForTheUnchangedFile) {
    struct Case {
        const char* name;
        bool touchFile;
        int64_t expectedBefore;
    };
    const Case cases[] = {{"unchanged: the note's count is used", false, 1000},
                          {"changed since: the file is counted", true, 3}};
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".state");
        {
            TrainingDataFile file(path);
            ASSERT_TRUE(file.Append(NumberedSamples(0, 3), false).ok);
        }
        std::string note = ReadText(path + ".state");
        ASSERT_EQ(note.substr(0, 1), "0");
        size_t at = note.find("\"samples\":3");
        ASSERT_NE(at, std::string::npos) << note;
        note.replace(at, 11, "\"samples\":1000");
        WriteText(path + ".state", note);
        if (c.touchFile) WriteText(path, ReadText(path) + " ");

        TrainingDataFile again(path);
        TrainingDataFile::SaveResult r = again.Append(NumberedSamples(3, 1), false);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.before, c.expectedBefore) << c.name;
        ExpectNames(path, 4);
    }
}

// A large file without a note is read through on a thread of its own. Saves
// meanwhile write nothing and say so (pending); the one that waits writes
// everything, counted against the file as it then is.
namespace {

constexpr int kLarge = 2000;  // samples: megabytes, well over the read-at-once size

// Saves until one is not pending; the last try waits for the check.
TrainingDataFile::SaveResult SaveWaiting(TrainingDataFile& file, const std::vector<TrainingSample>& samples) {
    TrainingDataFile::SaveResult r = file.Append(samples, false);
    if (!r.pending) return r;
    return file.Append(samples, false, true);
}

}  // namespace

TEST_F(DataFileTest, LargeFileWithoutANoteIsCheckedInTheBackground) {
    std::string text = CollectionJson(NumberedSamples(0, kLarge));
    ASSERT_GT(static_cast<int64_t>(text.size()), TrainingDataFile::kReadAtOnceBytes);
    WriteText(path, text);
    {
        TrainingDataFile file(path);
        TrainingDataFile::SaveResult first = file.Append(NumberedSamples(kLarge, 2), false);
        if (first.pending) {
            EXPECT_FALSE(first.ok);
            EXPECT_TRUE(first.error.empty()) << "a check under way is no failure";
            EXPECT_EQ(ReadText(path), text) << "nothing written while the file is read";
            TrainingDataFile::SaveResult waited = file.Append(NumberedSamples(kLarge, 2), false, true);
            ASSERT_TRUE(waited.ok) << waited.error;
            EXPECT_EQ(waited.before, kLarge);
            EXPECT_EQ(waited.after, kLarge + 2);
        } else {
            ASSERT_TRUE(first.ok) << first.error;  // the check finished at once
            EXPECT_EQ(first.before, kLarge);
        }
        EXPECT_FALSE(file.CheckPending());
        ASSERT_TRUE(file.Append(NumberedSamples(kLarge + 2, 1), false).ok) << "later saves go straight in";
    }
    EXPECT_EQ(ReadText(path), CollectionJson(NumberedSamples(0, kLarge + 3)));
    // Written by us last: the next open trusts its note and reads nothing.
    TrainingDataFile again(path);
    TrainingDataFile::SaveResult r = again.Append(NumberedSamples(kLarge + 3, 1), false);
    EXPECT_FALSE(r.pending);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.before, kLarge + 3);
}

TEST_F(DataFileTest, FileChangedWhileCheckedIsCheckedAgain) {
    WriteText(path, CollectionJson(NumberedSamples(0, kLarge)));
    TrainingDataFile file(path);
    TrainingDataFile::SaveResult first = file.Append(NumberedSamples(kLarge + 10, 1), false);
    // Someone else writes a longer file meanwhile.
    std::string other = CollectionJson(NumberedSamples(0, kLarge + 10));
    WriteText(path, other);
    TrainingDataFile::SaveResult r = first.pending ? file.Append(NumberedSamples(kLarge + 10, 1), false, true) : first;
    ASSERT_TRUE(r.ok) << r.error;
    if (first.pending) {
        EXPECT_EQ(r.before, kLarge + 10) << "counted in the file as it is now";
        EXPECT_EQ(ReadText(path), CollectionJson(NumberedSamples(0, kLarge + 11)));
    }
    engine::Json j = ParseFile(path);
    EXPECT_GE(j["samples"].size(), static_cast<size_t>(kLarge + 1));
}

TEST_F(DataFileTest, LargeUnusableFileIsSetAsideAfterItsCheck) {
    std::string text = CollectionJson(NumberedSamples(0, kLarge));
    text[text.find(',', text.size() / 2)] = '#';  // broken in the middle; its end still looks right
    WriteText(path, text);
    engine::LogCapture log;
    TrainingDataFile file(path);
    TrainingDataFile::SaveResult r = SaveWaiting(file, NumberedSamples(0, 3));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.before, 0);
    EXPECT_EQ(r.after, 3);
    ExpectNames(path, 3);
    std::vector<std::string> aside = SetAsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), text) << "kept byte for byte";
}

// The recorder keeps playing while the file is checked: nothing fails, the
// samples wait in memory, and the last save of the run writes them all.
TEST_F(DataFileTest, RecorderKeepsSamplesWhileTheFileIsChecked) {
    WriteText(dir.File("hokm_training_data.json"), CollectionJson(NumberedSamples(0, kLarge)));
    engine::LogCapture log;
    engine::Random random(5);
    HokmGameCore core(random);
    HokmTrainingController rec(random, dir.Path());
    rec.gameCore = &core;
    rec.OnEnabled();
    core.StartNewHand();
    for (int i = 0; i < 200 && core.HandInProgress(); ++i) rec.Update();
    EXPECT_EQ(rec.savesFailed, 0);
    for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
    rec.SaveAllWaiting();
    EXPECT_TRUE(rec.samplesInMemory.empty());
    EXPECT_FALSE(rec.FileCheckPending());
    EXPECT_EQ(rec.lastFileTotal, kLarge + rec.totalSamplesRecorded);
    EXPECT_EQ(ParseFile(rec.SavePath())["samples"].size(), static_cast<size_t>(kLarge + rec.totalSamplesRecorded));
}
