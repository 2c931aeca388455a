/*
 * Appends training samples to a JSON file without rewriting it: new text goes over the closing
 * brackets, and the brackets are written again behind it. Append calls Prepare, which settles
 * whether a usable file exists and where text goes in, and then AppendInPlace or Create writes. A
 * small note file beside the data holds the lock and either the old end of the file during a save
 * or the file's identity and layout at rest. That note lets a later run undo a cut-off save or
 * skip reading the whole file. Large files without a matching note are parsed on a background
 * thread, and saves report pending until it is done.
 */
#include "training/TrainingDataFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Log.h"

namespace training {

namespace {

// The closing text that saves write after the last sample. It is 7 characters long, so sizeof
// kTail - 1 is used wherever the length is needed without the terminating zero.
const char kTail[] = "\n  ]\n}\n";
// The end of the file is held in memory and copied into the note, so its length is limited to 1
// MiB. A file with more text than that after its last element counts as unusable.
constexpr int64_t kMaxTail = 1 << 20;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Checks the structure while parsing: the top value is an object whose last
// member is "samples" holding an array; counts that array's elements.
class CollectionSax {
public:
    bool topIsObject = false;
    bool lastMemberIsSamples = false;
    int64_t count = 0;
    std::string message;

    bool null() { return Value(false); }
    bool boolean(bool) { return Value(false); }
    bool number_integer(engine::Json::number_integer_t) { return Value(false); }
    bool number_unsigned(engine::Json::number_unsigned_t) { return Value(false); }
    bool number_float(engine::Json::number_float_t, const std::string&) { return Value(false); }
    bool string(std::string&) { return Value(false); }
    bool binary(engine::Json::binary_t&) { return Value(false); }
    bool start_object(std::size_t) {
        // For {"a":1,"samples":[{},{}]} the object opens at depth 0, "a" clears
        // lastMemberIsSamples at depth 1, the array sets it again, and each {} begins at depth 2
        // and is counted, giving 2. A further member after the array would clear the flag again.
        if (depth_ == 0) topIsObject = true;
        Value(false);
        ++depth_;
        return true;
    }
    bool key(std::string& k) {
        // Keys inside the samples are skipped, so a nested "samples" key cannot pass for the
        // top-level one.
        if (depth_ == 1) lastKey_ = k;
        return true;
    }
    bool end_object() { --depth_; return true; }
    bool start_array(std::size_t) {
        // Called before the depth is raised, so that the array is judged as a value of its parent
        // and not as its own first element.
        Value(true);
        ++depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        // Back at depth 1 means that a direct member of the top value has ended. Arrays nested in
        // a sample end at depth 2 or deeper and leave the counting on.
        if (depth_ == 1) inSamples_ = false;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        message = e.what();
        message += " (byte " + std::to_string(position) + ")";
        // Returning false ends the parse, and sax_parse then returns false to ScanFile, which puts
        // the message into its error.
        return false;
    }

private:
    // A value begins at the current depth.
    bool Value(bool isArray) {
        if (depth_ == 1) {
            lastMemberIsSamples = topIsObject && lastKey_ == "samples" && isArray;
            inSamples_ = lastMemberIsSamples;
            if (inSamples_) count = 0;  // a repeated key: the last array counts
        } else if (depth_ == 2 && inSamples_) {
            ++count;
        }
        return true;
    }
    int depth_ = 0;
    bool inSamples_ = false;
    std::string lastKey_;
};

// Reads a file front to back in large chunks for the JSON parser, which
// takes it one character at a time through Iterator.
class ChunkReader {
public:
    ChunkReader(int fd, const std::atomic<bool>* cancel) : fd_(fd), cancel_(cancel), buffer_(1 << 20) {}
    // Tells a read error or a cancelled read from a normal end of file. The parser sees both
    // simply as the end of its input, so ScanFile has to look here as well.
    bool failed = false;

    // True while a character is available (refills as needed). A cancelled
    // read ends as a failed one.
    bool Available() {
        if (pos_ < size_) return true;
        if (eof_) return false;
        // Looked at only when the buffer is used up, so a cancelled reader stops after at most the
        // 1 MiB chunk in hand. A null pointer means the read cannot be cancelled.
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
            failed = eof_ = true;
            return false;
        }
        for (;;) {
            ssize_t n = read(fd_, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) {
                eof_ = true;
                return false;
            }
            pos_ = 0;
            size_ = static_cast<size_t>(n);
            return true;
        }
    }
    char Peek() const { return buffer_[pos_]; }
    void Next() { ++pos_; }
    // Skips white space; false when nothing else follows.
    bool SkipSpace() {
        while (Available()) {
            if (!IsSpace(Peek())) return true;
            Next();
        }
        return false;
    }

    struct Iterator {
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = const char&;

        // An iterator without a reader is the end mark. Copies of an iterator share one reader and
        // so one position, which makes this good for a single pass only.
        Iterator() = default;
        explicit Iterator(ChunkReader* r) : reader(r) {}
        const char& operator*() const { return reader->buffer_[reader->pos_]; }
        Iterator& operator++() {
            reader->Next();
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            reader->Next();
            return old;
        }
        bool AtEnd() const { return !reader || !reader->Available(); }
        // Two iterators are equal when both or neither are at the end, which is enough for the
        // parser's test against the end mark. The test may refill the buffer, so it has to come
        // before the character is read.
        bool operator==(const Iterator& other) const { return AtEnd() == other.AtEnd(); }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

        ChunkReader* reader = nullptr;
    };

private:
    int fd_;
    const std::atomic<bool>* cancel_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t size_ = 0;
    bool eof_ = false;
};

// Reads exactly `length` bytes or returns false, also when the file ends early. pread leaves the
// descriptor's own position alone, which ScanFile relies on to start its ChunkReader at byte 0
// after FindInsertPoint.
bool ReadAt(int fd, int64_t offset, int64_t length, std::string& out) {
    out.resize(static_cast<size_t>(length));
    int64_t done = 0;
    while (done < length) {
        ssize_t n = pread(fd, out.data() + done, static_cast<size_t>(length - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool WriteAt(int fd, int64_t offset, const char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = pwrite(fd, data + done, length - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, but the callers build their message from it.
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Finds where appended text starts in a valid collection whose last member
// is the samples array: just after the last non-blank character before the
// array's closing bracket. Returns -1 if the end does not look like that.
int64_t FindInsertPoint(int fd, int64_t size) {
    // Starting at the file's size, with nothing loaded, makes the first call of charBefore read a
    // block.
    int64_t chunkStart = size;
    std::string chunk;
    int64_t pos = size;  // next character to look at is pos - 1
    auto charBefore = [&](char& c) {
        if (pos <= 0) return false;
        if (pos - 1 < chunkStart) {
            // Blocks are read backwards and end at pos. With 10000 bytes they start at 5904, 1808
            // and 0, as far as the search needs them.
            int64_t start = std::max<int64_t>(0, pos - 4096);
            if (!ReadAt(fd, start, pos - start, chunk)) return false;
            chunkStart = start;
        }
        --pos;
        c = chunk[static_cast<size_t>(pos - chunkStart)];
        return true;
    };
    char c = 0;
    // In the order met from the end: the brace of the top object, then the bracket of its last
    // member. Only characters are compared here; that the bracket closes "samples" is established
    // by CollectionSax.
    const char expected[] = {'}', ']'};
    for (char want : expected) {
        do {
            if (!charBefore(c)) return -1;
        } while (IsSpace(c));
        if (c != want) return -1;
    }
    do {
        if (!charBefore(c)) return -1;
    } while (IsSpace(c));
    // pos is the index of the last non-blank character. In {"samples":[1]} the 1 stands at index
    // 12 and the result is 13; for an empty array the result is the index just after the opening
    // bracket.
    return pos + 1;
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// Succeeds without doing anything when no flush is asked for, so callers can chain it after a
// write.
bool SyncFd(int fd, bool syncToDisk) { return !syncToDisk || fdatasync(fd) == 0; }

}  // namespace

// Works on its arguments alone and touches no member, which is what lets the background thread run
// it while the object is in use. Every return after a successful open has to close fd.
TrainingDataFile::Scan TrainingDataFile::ScanFile(const std::string& path, const std::atomic<bool>* cancel) {
    Scan scan;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return scan;  // Missing
        scan.state = Scan::State::ReadError;
        scan.error = ErrnoText("cannot open " + path);
        return scan;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        scan.state = Scan::State::ReadError;
        scan.error = path + " is not a readable regular file";
        close(fd);
        return scan;
    }
    int64_t size = st.st_size;
    // Only a candidate at this point: it is used if the parse below confirms the structure.
    int64_t insertAt = FindInsertPoint(fd, size);

    // Parsed from the file in chunks: no copy of a file that may hold
    // gigabytes, and a file that shrinks meanwhile is only a short read.
    ChunkReader reader(fd, cancel);
    if (!reader.SkipSpace()) {
        scan.state = reader.failed ? Scan::State::ReadError : Scan::State::Blank;
        scan.error = "read error in " + path;
        close(fd);
        return scan;
    }
    CollectionSax sax;
    bool parsed = engine::Json::sax_parse(ChunkReader::Iterator(&reader), ChunkReader::Iterator(), &sax);
    // Tested before `parsed`, because a failed read looks to the parser like JSON that stops too
    // soon. Taken as Unusable, a file with a passing read error would be repaired or set aside by
    // Prepare.
    if (reader.failed) {
        scan.state = Scan::State::ReadError;
        scan.error = "read error in " + path;
        close(fd);
        return scan;
    }
    if (!parsed) {
        scan.state = Scan::State::Unusable;
        scan.error = "not valid JSON: " + sax.message;
    } else if (!sax.topIsObject || !sax.lastMemberIsSamples || insertAt < 0) {
        // Valid JSON can still end up here, such as a top-level array or an object with a member
        // after "samples". Text added at its end would not land in the samples array.
        scan.state = Scan::State::Unusable;
        scan.error = "not a collection of samples (no \"samples\" array as its last member)";
    } else if (size - insertAt > kMaxTail || !ReadAt(fd, insertAt, size - insertAt, scan.tail)) {
        scan.state = Scan::State::Unusable;
        scan.error = "cannot read the end of the file";
    } else {
        scan.state = Scan::State::Valid;
        scan.samples = sax.count;
        scan.insertAt = insertAt;
    }
    close(fd);
    return scan;
}

namespace {

// Shared by both ReadIdentity overloads, so that an identity taken by path and one taken from a
// descriptor can be compared field by field.
void FillIdentity(const struct stat& st, uint64_t& device, uint64_t& inode, int64_t& size, int64_t& sec,
                  int64_t& nsec) {
    device = st.st_dev;
    inode = st.st_ino;
    size = st.st_size;
    sec = st.st_mtim.tv_sec;
    nsec = st.st_mtim.tv_nsec;
}

}  // namespace

// Describes whatever file has this name now, while the overload below describes the file already
// open, even if another has since been renamed over its path. Prepare and LoadRestingNote compare
// the two to notice such a change.
bool TrainingDataFile::ReadIdentity(const std::string& path, Identity& id) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return false;
    FillIdentity(st, id.device, id.inode, id.size, id.mtimeSec, id.mtimeNsec);
    return true;
}

bool TrainingDataFile::ReadIdentity(int fd, Identity& id) {
    struct stat st{};
    if (fstat(fd, &st) != 0) return false;
    FillIdentity(st, id.device, id.inode, id.size, id.mtimeSec, id.mtimeNsec);
    return true;
}

TrainingDataFile::~TrainingDataFile() {
    // Comes first because the thread writes into the object check_ owns. Closing noteFd_ at the
    // end releases the lock on the note.
    StopCheck();
    CloseFiles();
    if (noteFd_ >= 0) close(noteFd_);
}

void TrainingDataFile::CloseFiles() {
    // Closes the data file only. The note stays open, since closing it would give up the lock.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool TrainingDataFile::LockNote(std::string& error) {
    // A note that is already open is already locked, so later saves pass straight through. The
    // lock sits on the note because Create renames a new file over the data file, and a lock there
    // would stay with the replaced one.
    if (noteFd_ >= 0) return true;
    int fd = open(NotePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = ErrnoText("cannot open " + NotePath());
        return false;
    }
    // Two recorders appending to one file would write over each other's
    // samples; the lock lasts as long as this object.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? "the file is in use by another recorder (" + NotePath() + " is locked)"
                                     : ErrnoText("cannot lock " + NotePath());
        close(fd);
        return false;
    }
    struct stat st{};
    // An earlier run may have left a longer note; WriteNote needs its length to cover the old
    // text.
    noteLength_ = fstat(fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    noteFd_ = fd;
    return true;
}

bool TrainingDataFile::Prepare(std::string& error, bool wait, bool& pending) {
    if (!LockNote(error)) return false;
    Identity now;
    bool present = ReadIdentity(path_, now);
    // The usual case after the first save: the file is as the last save left it, or is still
    // absent, so insertAt_ and tail_ hold and nothing is read.
    if (ready_ && exists_ == present && (!present || now == identity_)) return true;

    // First use, or the file changed under us: look at it afresh.
    ready_ = false;
    CloseFiles();
    if (present && !check_ && LoadRestingNote(now)) {
        ready_ = true;
        return true;
    }
    Scan scan;
    Identity scanned = now;  // the file as it was read through
    // False here means that the check is still running. `pending` is set and `error` is left
    // alone, so the caller can tell waiting from failing.
    if (!ReadThrough(present, scanned, wait, scan, pending)) return false;
    if (scan.state == Scan::State::Unusable && Repair(error)) {
        // The repair changed size and modification time, so the identity is taken anew before the
        // second scan; the old one would fail the comparison with the opened file below.
        present = ReadIdentity(path_, scanned);
        if (!ReadThrough(present, scanned, wait, scan, pending)) return false;
    }
    switch (scan.state) {
        case Scan::State::ReadError:
            error = scan.error;
            return false;
        case Scan::State::Unusable:
            if (!SetAside(scan.error, error)) return false;
            exists_ = false;
            break;
        case Scan::State::Missing:
        case Scan::State::Blank:
            // Append then goes to Create, which renames its new file over a blank one.
            exists_ = false;
            break;
        case Scan::State::Valid:
            fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0 || !ReadIdentity(fd_, identity_)) {
                error = ErrnoText("cannot open " + path_ + " for writing");
                CloseFiles();
                return false;
            }
            if (!(identity_ == scanned)) {
                // Where the samples go was found in an older state of the file.
                error = "the file changed while it was being read; the next save looks at it again";
                CloseFiles();
                return false;
            }
            exists_ = true;
            samples_ = scan.samples;
            insertAt_ = scan.insertAt;
            tail_ = scan.tail;
            break;
    }
    // A note left by a save that finished (or never started) is stale now.
    if (exists_) WriteRestingNote();
    else ClearPendingNote();
    ready_ = true;
    return true;
}

bool TrainingDataFile::ReadThrough(bool present, const Identity& now, bool wait, Scan& scan, bool& pending) {
    if (!present || now.size <= kReadAtOnceBytes) {
        // Ends a check begun when the file was larger. Files up to kReadAtOnceBytes are scanned on
        // the calling thread, so they never give a pending result.
        StopCheck();
        scan = ScanFile(path_);
        return true;
    }
    // A check of an older state of the file is of no use.
    if (check_ && !(check_->identity == now)) StopCheck();
    if (!check_) {
        check_ = std::make_unique<BackgroundCheck>();
        check_->identity = now;
        // The thread gets a plain pointer and its own copy of the path. The BackgroundCheck must
        // therefore outlive it, and both places that reset check_ join the thread first.
        BackgroundCheck* c = check_.get();
        std::string path = path_;
        c->thread = std::thread([c, path] {
            c->result = ScanFile(path, &c->cancel);
            // Stored after the result with release order, so a thread that sees `done` with an
            // acquire load also sees the complete result.
            c->done.store(true, std::memory_order_release);
        });
    }
    if (!wait && !check_->done.load(std::memory_order_acquire)) {
        pending = true;
        return false;
    }
    // Returns almost at once when `done` is set; with `wait` this is where the caller blocks until
    // the scan ends.
    check_->thread.join();
    scan = std::move(check_->result);
    check_.reset();
    return true;
}

void TrainingDataFile::StopCheck() {
    if (!check_) return;
    // The cancel flag has to be set before the join, or the join would last until the whole file
    // was parsed.
    check_->cancel.store(true, std::memory_order_relaxed);
    check_->thread.join();
    check_.reset();
}

bool TrainingDataFile::CheckPending() const {
    // Turns false as soon as the scan is finished, though its result stays in check_ until the
    // next Prepare collects it.
    return check_ && !check_->done.load(std::memory_order_acquire);
}

bool TrainingDataFile::Repair(std::string& error) {
    std::ifstream in(NotePath(), std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Prepare calls this only for a file that does not scan as valid, so a '1' left behind by a
    // save whose data did arrive complete leads to no repair.
    if (text.empty() || text[0] != '1') return false;  // no save was under way
    text.erase(0, 1);
    engine::Json note;
    std::string parseError;
    if (!engine::ParseJson(text, note, parseError) || !note.is_object()) return false;
    int64_t insertAt = engine::JsonInt(note, "insertAt");
    std::string tail = engine::JsonString(note, "tail");
    Identity now;
    // Only for the very file the note was written for.
    if (!ReadIdentity(path_, now) || insertAt <= 0 || now.size < insertAt || tail.empty() ||
        note.value("device", uint64_t(0)) != now.device || note.value("inode", uint64_t(0)) != now.inode)
        return false;

    int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("cannot open " + path_ + " for repair");
        return false;
    }
    // Cuts off whatever the interrupted save wrote and puts the old end back: with insertAt 4993
    // and a tail of 7 bytes the file is 5000 bytes long again. It is flushed whatever the sync
    // setting, because the note that makes the repair possible is cleared next.
    bool ok = ftruncate(fd, insertAt) == 0 && WriteAt(fd, insertAt, tail.data(), tail.size()) && fsync(fd) == 0;
    if (!ok) error = ErrnoText("cannot repair " + path_);
    close(fd);
    if (ok) {
        ClearPendingNote();  // done: a later look at the file must not repair it again
        engine::Log::Warning("[Training] Repaired the training data file after an interrupted save: the text "
                             "after byte " + std::to_string(insertAt) + " was put back as it was.\nPath: " + path_);
    }
    return ok;
}

bool TrainingDataFile::SetAside(const std::string& why, std::string& error) {
    CloseFiles();
    std::string base = path_ + ".unreadable-" + TimeStamp();
    std::string target = base;
    // rename would replace an existing target, so a free name is looked for first. A second file
    // set aside within the same second gets "-2", the next "-3".
    for (int n = 2; access(target.c_str(), F_OK) == 0; ++n) target = base + "-" + std::to_string(n);
    if (rename(path_.c_str(), target.c_str()) != 0) {
        error = ErrnoText("cannot set aside unreadable " + path_);
        return false;
    }
    engine::Log::Warning("[Training] The training data file could not be used (" + why + "); it was kept as " +
                         target + " and a new file is started.\nPath: " + path_);
    return true;
}

TrainingDataFile::SaveResult TrainingDataFile::Append(const std::vector<TrainingSample>& samples, bool syncToDisk,
                                                      bool waitForCheck) {
    SaveResult result;
    // Returns before Prepare, so an empty save takes no lock and creates no file.
    if (samples.empty()) {
        result.error = "no samples to save";
        return result;
    }
    if (!Prepare(result.error, waitForCheck, result.pending)) return result;
    return exists_ ? AppendInPlace(samples, syncToDisk) : Create(samples, syncToDisk);
}

TrainingDataFile::SaveResult TrainingDataFile::Create(const std::vector<TrainingSample>& samples,
                                                      bool syncToDisk) {
    SaveResult result;
    std::string text = CollectionJson(samples);
    // Written beside the file and renamed over it, so a cut-off creation
    // leaves no half file behind.
    std::string temp = path_ + ".tmp-" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.error = ErrnoText("cannot create " + temp);
        return result;
    }
    bool ok = WriteAt(fd, 0, text.data(), text.size()) && SyncFd(fd, syncToDisk);
    if (!ok) result.error = ErrnoText("cannot write " + temp);
    // close can report a write error that came late. `ok` is tested too, so that an earlier
    // message is kept.
    if (close(fd) != 0 && ok) {
        ok = false;
        result.error = ErrnoText("cannot write " + temp);
    }
    if (ok && rename(temp.c_str(), path_.c_str()) != 0) {
        ok = false;
        result.error = ErrnoText("cannot rename " + temp);
    }
    if (!ok) {
        unlink(temp.c_str());
        ready_ = false;
        return result;
    }
    exists_ = true;
    samples_ = static_cast<int64_t>(samples.size());
    // Relies on CollectionJson ending its text with kTail: for 5000 bytes the next sample goes in
    // at 4993.
    insertAt_ = static_cast<int64_t>(text.size() - (sizeof kTail - 1));
    tail_ = kTail;
    CloseFiles();
    fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    ready_ = fd_ >= 0 && ReadIdentity(fd_, identity_);
    if (ready_) WriteRestingNote();
    else CloseFiles();  // the next save looks at the file afresh
    // The samples are in place once the rename is done, so this holds even if reopening failed.
    // Reporting a failure would make the caller keep them and save them a second time.
    result.ok = true;
    result.before = 0;
    result.after = samples_;
    return result;
}

// The note's first byte says what it holds: '1' a save under way (then
// {"insertAt", "tail"}), '0' the file at rest (then its identity and layout,
// or nothing). Each note overwrites the last in place, padded with spaces
// (JSON allows them) to cover a longer earlier one.
bool TrainingDataFile::WriteNote(const std::string& body, bool syncToDisk) {
    if (noteFd_ < 0) return false;  // LockNote opens it before any write
    std::string text = body;
    // With an earlier note of 300 bytes, "0" is written as "0" and 299 spaces. The note is never
    // shortened, so without the padding the rest of the old text would remain behind the new.
    if (text.size() < noteLength_) text.append(noteLength_ - text.size(), ' ');
    noteLength_ = std::max(noteLength_, text.size());
    return WriteAt(noteFd_, 0, text.data(), text.size()) && SyncFd(noteFd_, syncToDisk);
}

bool TrainingDataFile::WritePendingNote(bool syncToDisk, std::string& error) {
    noteHolds_ = true;
    // The size is left out because the save under way changes it; device and inode are enough for
    // Repair to know the file again. This note has to be written before the first byte of the data
    // file is touched, since the old end is overwritten.
    engine::Json note = {{"device", identity_.device}, {"inode", identity_.inode}, {"insertAt", insertAt_},
                         {"tail", tail_}};
    if (!WriteNote("1" + note.dump(), syncToDisk)) {
        // The message is built before the note is cleared, as that makes further system calls
        // which may change errno.
        error = ErrnoText("cannot write " + NotePath());
        ClearPendingNote();
        return false;
    }
    return true;
}

void TrainingDataFile::WriteRestingNote() {
    // Built by hand: it is written after every save, and a JSON object of
    // nlohmann's costs more than the rest of a small save.
    std::string text = "0{\"device\":" + std::to_string(identity_.device) +
                       ",\"inode\":" + std::to_string(identity_.inode) + ",\"size\":" + std::to_string(identity_.size) +
                       ",\"mtimeSec\":" + std::to_string(identity_.mtimeSec) +
                       ",\"mtimeNsec\":" + std::to_string(identity_.mtimeNsec) +
                       ",\"samples\":" + std::to_string(samples_) + ",\"insertAt\":" + std::to_string(insertAt_) +
                       ",\"tail\":" + (tail_ == kTail ? std::string("\"\\n  ]\\n}\\n\"") : engine::Json(tail_).dump()) +
                       "}";
    // Not flushed even when syncing is on, because Prepare can work out the same facts by reading
    // the file through.
    if (WriteNote(text, false)) noteHolds_ = false;
}

void TrainingDataFile::ClearPendingNote() {
    if (noteFd_ >= 0) {
        // A bare "0" carries no layout, so LoadRestingNote rejects it and the next first look at
        // the file reads it through.
        if (WriteNote("0", false)) noteHolds_ = false;
    } else if (unlink(NotePath().c_str()) == 0 || errno == ENOENT) {
        noteHolds_ = false;
    }
}

// Trusts a note at rest only when it names this very file, unchanged since
// (device, inode, size and modification time), and its recorded end is there.
bool TrainingDataFile::LoadRestingNote(const Identity& now) {
    std::ifstream in(NotePath(), std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() < 2 || text[0] != '0') return false;
    engine::Json note;
    std::string parseError;
    if (!engine::ParseJson(text.substr(1), note, parseError) || !note.is_object()) return false;
    Identity recorded;
    recorded.device = note.value("device", uint64_t(0));
    recorded.inode = note.value("inode", uint64_t(0));
    recorded.size = engine::JsonInt(note, "size");
    recorded.mtimeSec = engine::JsonInt(note, "mtimeSec");
    recorded.mtimeNsec = engine::JsonInt(note, "mtimeNsec");
    int64_t samples = engine::JsonInt(note, "samples");
    int64_t insertAt = engine::JsonInt(note, "insertAt");
    std::string tail = engine::JsonString(note, "tail");
    // The recorded end must reach exactly to the end of the file, as with insertAt 4993, 7 bytes
    // of tail and a size of 5000.
    if (!(recorded == now) || samples < 0 || insertAt <= 0 || insertAt + static_cast<int64_t>(tail.size()) != now.size)
        return false;
    int fd = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    std::string there;
    Identity opened;
    // Comparing the actual bytes catches a note whose numbers fit but whose end does not. The
    // identity of the opened descriptor is compared as well, in case the file was replaced or
    // changed between the stat and the open.
    if (!ReadAt(fd, insertAt, static_cast<int64_t>(tail.size()), there) || there != tail ||
        !ReadIdentity(fd, opened) || !(opened == now)) {
        close(fd);
        return false;
    }
    // Members are set only after every test has passed, so a rejected note leaves the state for
    // Prepare to fill from a scan.
    fd_ = fd;
    exists_ = true;
    samples_ = samples;
    insertAt_ = insertAt;
    tail_ = tail;
    identity_ = now;
    return true;
}

TrainingDataFile::SaveResult TrainingDataFile::AppendInPlace(const std::vector<TrainingSample>& samples,
                                                             bool syncToDisk) {
    SaveResult result;
    std::string text;
    // A rough size per sample to save reallocations; longer samples only make the string grow.
    text.reserve(samples.size() * 2400 + 16);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The first sample of an empty array has no element before it, so it gets no comma; in all
        // other cases the comma follows the element that ends at insertAt_.
        text.append(i == 0 && samples_ == 0 ? "\n" : ",\n");
        AppendSampleJson(text, samples[i], 4);
    }
    text.append(kTail);

    if (!WritePendingNote(syncToDisk, result.error)) return result;
    int64_t oldEnd = insertAt_ + static_cast<int64_t>(tail_.size());
    // The file needs cutting only if the old tail was longer than the new text. With insertAt_
    // 100, a tail of 500 and 300 bytes of text, oldEnd is 600 and newEnd 400, and the 200 bytes
    // left over would follow the closing brace.
    int64_t newEnd = insertAt_ + static_cast<int64_t>(text.size());
    bool ok = WriteAt(fd_, insertAt_, text.data(), text.size()) &&
              (newEnd >= oldEnd || ftruncate(fd_, newEnd) == 0) && SyncFd(fd_, syncToDisk);
    if (!ok) {
        result.error = ErrnoText("cannot write " + path_);
        // Put the old end back now; if even that fails the note stays and
        // the next open repairs the file.
        bool restored = ftruncate(fd_, insertAt_) == 0 && WriteAt(fd_, insertAt_, tail_.data(), tail_.size());
        if (restored) ClearPendingNote();
        // The next save then examines the file again instead of relying on the layout held in
        // memory.
        ready_ = false;
        return result;
    }
    // Read after the write, since size and modification time have changed; the comparison in the
    // next Prepare needs the new values.
    Identity now;
    bool known = ReadIdentity(fd_, now);

    result.ok = true;
    result.before = samples_;
    samples_ += static_cast<int64_t>(samples.size());
    result.after = samples_;
    // The next insertion point lies just before the new closing text: 2007 bytes written at 4993
    // give newEnd 7000 and insertAt_ 6993.
    insertAt_ = newEnd - static_cast<int64_t>(sizeof kTail - 1);
    tail_ = kTail;
    identity_ = now;
    if (known) {
        WriteRestingNote();
    } else {
        ClearPendingNote();
        ready_ = false;  // look at the file afresh next time
    }
    return result;
}

}  // namespace training
