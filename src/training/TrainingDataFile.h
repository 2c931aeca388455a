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
#include <cstdint>
#include <string>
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
        int64_t before = 0;  // samples in the file before the save
        int64_t after = 0;   // samples in the file after it
        std::string error;   // why it failed (ok false)
    };

    // Appends the samples. When syncToDisk is set, data reaches the disk before
    // the save counts as done (survives a power cut, costs a disk flush).
    SaveResult Append(const std::vector<TrainingSample>& samples, bool syncToDisk);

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
    static Scan ScanFile(const std::string& path);

private:
    struct Identity {
        uint64_t device = 0, inode = 0;
        int64_t size = 0, mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const Identity&) const = default;
    };
    bool LockNote(std::string& error);
    bool Prepare(std::string& error);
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
    bool noteHolds_ = false;  // the note describes a save not yet complete
    size_t noteLength_ = 0;   // longest note written through noteFd_
};

}  // namespace training
