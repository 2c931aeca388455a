#pragma once
// The training data file on disk: one JSON object {"samples": [...]}.
//
// Saving appends in place: the new samples are written over the file's
// closing brackets, which are written again after them, so a save costs the
// same whatever the file's size. The file is read once (to check it and count
// its samples) when it is first used and again only when someone else has
// changed it since our last save.
//
// A save cut off at any point never costs the samples of earlier saves: before
// the file is touched, a small note "<file>.state" records where the new text
// starts and the bytes that stood there. When the file is next opened and does
// not parse, the note of a save under way puts those bytes back. A save that
// fails while writing puts them back at once.
//
// After each save the note describes the file at rest instead (its identity,
// size and modification time, its sample count and where its end starts), so
// a later run opens a file it wrote last without reading it through; any
// other file, or one changed since, is read once.
//
// Reading a large file through takes long (about 24 s for a million
// samples), so a file over 512 KB without a usable note is read on a thread
// of its own: saves until that check is done write nothing and report
// `pending`, and the caller keeps its samples; the main loop never waits
// for it unless a save asks to (the last save of a run). Nothing else runs
// on that thread, and the file is not written while it reads.
//
// Both files stay open between saves; each save checks (one stat) that the
// path still names the file it has open. The note is locked while the object
// lives, so a second recorder on the same file fails its saves (and keeps its
// samples) instead of writing over the first one's.
//
// An existing file that cannot be used is never overwritten: if it cannot be
// read (permissions, I/O), the save fails and the caller keeps its samples;
// if it reads but is not a collection of samples (not JSON, or no "samples"
// array as the last member), it is renamed to "<file>.unreadable-<time>" and
// a new file is started.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "training/TrainingSample.h"

namespace training {

class TrainingDataFile {
public:
    explicit TrainingDataFile(std::string path) : path_(std::move(path)) {}
    ~TrainingDataFile();
    TrainingDataFile(const TrainingDataFile&) = delete;
    TrainingDataFile& operator=(const TrainingDataFile&) = delete;

    struct SaveResult {
        bool ok = false;
        bool pending = false;  // the file is still being checked: nothing written, try again later
        int64_t before = 0;  // samples in the file before the save
        int64_t after = 0;   // samples in the file after it
        std::string error;   // why it failed (ok false)
    };

    // Appends the samples. When syncToDisk is set, data reaches the disk before
    // the save counts as done (survives a power cut, costs a disk flush). With
    // waitForCheck a check of the file under way is waited for instead of
    // reported as pending.
    SaveResult Append(const std::vector<TrainingSample>& samples, bool syncToDisk, bool waitForCheck = false);
    // A check of the file is running in the background.
    bool CheckPending() const;
    // Files up to this size are read through at once, inside the save.
    static constexpr int64_t kReadAtOnceBytes = 512 * 1024;

    const std::string& Path() const { return path_; }
    std::string NotePath() const { return path_ + ".state"; }

    // What a check of the file found (used by Append; public for tools and tests).
    struct Scan {
        enum class State { Missing, Blank, Valid, Unusable, ReadError };
        State state = State::Missing;
        int64_t samples = 0;   // Valid: elements of the samples array
        int64_t insertAt = 0;  // Valid: where appended text starts
        std::string tail;      // Valid: the bytes from insertAt to the end
        std::string error;     // Unusable / ReadError: why
    };
    // Reads the file through; `cancel`, when set, stops it early (as a read error).
    static Scan ScanFile(const std::string& path, const std::atomic<bool>* cancel = nullptr);

private:
    struct Identity {
        uint64_t device = 0, inode = 0;
        int64_t size = 0, mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const Identity&) const = default;
    };
    bool LockNote(std::string& error);
    // A check of the whole file on its own thread, for the file as it was
    // when the check started.
    struct BackgroundCheck {
        std::thread thread;
        std::atomic<bool> done{false};
        std::atomic<bool> cancel{false};
        Identity identity;
        Scan result;
    };
    bool Prepare(std::string& error, bool wait, bool& pending);
    // Reads the file through (at once, or in the background when large);
    // false with `pending` while a background check runs.
    bool ReadThrough(bool present, const Identity& now, bool wait, Scan& scan, bool& pending);
    void StopCheck();
    bool Repair(std::string& error);
    bool SetAside(const std::string& why, std::string& error);
    SaveResult Create(const std::vector<TrainingSample>& samples, bool syncToDisk);
    SaveResult AppendInPlace(const std::vector<TrainingSample>& samples, bool syncToDisk);
    bool WritePendingNote(bool syncToDisk, std::string& error);
    void ClearPendingNote();
    bool WriteNote(const std::string& text, bool syncToDisk);
    void WriteRestingNote();
    bool LoadRestingNote(const Identity& now);
    void CloseFiles();
    static bool ReadIdentity(const std::string& path, Identity& id);
    static bool ReadIdentity(int fd, Identity& id);

    std::string path_;
    bool ready_ = false;    // the fields below describe the file as it is now
    bool exists_ = false;   // false: the next save creates the file
    int64_t samples_ = 0;
    int64_t insertAt_ = 0;
    std::string tail_;
    Identity identity_;
    int fd_ = -1;      // the data file, open while exists_
    int noteFd_ = -1;  // the pending note, open once a save has used it
    std::unique_ptr<BackgroundCheck> check_;
    bool noteHolds_ = false;  // the note describes a save not yet complete
    size_t noteLength_ = 0;   // longest note written through noteFd_
};

}  // namespace training
