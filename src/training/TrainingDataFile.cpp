#include "training/TrainingDataFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Log.h"

namespace training {

namespace {

const char kTail[] = "\n  ]\n}\n";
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
        if (depth_ == 0) topIsObject = true;
        Value(false);
        ++depth_;
        return true;
    }
    bool key(std::string& k) {
        if (depth_ == 1) lastKey_ = k;
        return true;
    }
    bool end_object() { --depth_; return true; }
    bool start_array(std::size_t) {
        Value(true);
        ++depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        if (depth_ == 1) inSamples_ = false;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        message = e.what();
        message += " (byte " + std::to_string(position) + ")";
        return false;
    }

private:
    // A value begins at the current depth.
    bool Value(bool isArray) {
        if (depth_ == 1) {
            lastMemberIsSamples = topIsObject && lastKey_ == "samples" && isArray;
            inSamples_ = lastMemberIsSamples;
        } else if (depth_ == 2 && inSamples_) {
            ++count;
        }
        return true;
    }
    int depth_ = 0;
    bool inSamples_ = false;
    std::string lastKey_;
};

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
    int64_t chunkStart = size;
    std::string chunk;
    int64_t pos = size;  // next character to look at is pos - 1
    auto charBefore = [&](char& c) {
        if (pos <= 0) return false;
        if (pos - 1 < chunkStart) {
            int64_t start = std::max<int64_t>(0, pos - 4096);
            if (!ReadAt(fd, start, pos - start, chunk)) return false;
            chunkStart = start;
        }
        --pos;
        c = chunk[static_cast<size_t>(pos - chunkStart)];
        return true;
    };
    char c = 0;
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

bool SyncFd(int fd, bool syncToDisk) { return !syncToDisk || fdatasync(fd) == 0; }

}  // namespace

TrainingDataFile::Scan TrainingDataFile::ScanFile(const std::string& path) {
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
    int64_t insertAt = FindInsertPoint(fd, size);

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        scan.state = Scan::State::ReadError;
        scan.error = ErrnoText("cannot read " + path);
        close(fd);
        return scan;
    }
    // Blank: nothing but white space.
    bool blank = true;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        if (!IsSpace(*it)) {
            blank = false;
            break;
        }
    }
    if (in.bad()) {
        scan.state = Scan::State::ReadError;
        scan.error = "read error in " + path;
        close(fd);
        return scan;
    }
    if (blank) {
        scan.state = Scan::State::Blank;
        close(fd);
        return scan;
    }
    in.clear();
    in.seekg(0);
    CollectionSax sax;
    bool parsed = engine::Json::sax_parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(),
                                          &sax);
    if (in.bad()) {
        scan.state = Scan::State::ReadError;
        scan.error = "read error in " + path;
    } else if (!parsed) {
        scan.state = Scan::State::Unusable;
        scan.error = "not valid JSON: " + sax.message;
    } else if (!sax.topIsObject || !sax.lastMemberIsSamples || insertAt < 0) {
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

bool TrainingDataFile::ReadIdentity(const std::string& path, Identity& id) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return false;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    return true;
}

bool TrainingDataFile::Prepare(std::string& error) {
    Identity now;
    bool present = ReadIdentity(path_, now);
    if (ready_ && exists_ == present && (!present || now == identity_)) return true;

    // First use, or the file changed under us: look at it afresh.
    ready_ = false;
    Scan scan = ScanFile(path_);
    if (scan.state == Scan::State::Unusable && access(PendingNotePath().c_str(), F_OK) == 0) {
        if (Repair(error)) scan = ScanFile(path_);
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
            exists_ = false;
            break;
        case Scan::State::Valid:
            exists_ = true;
            samples_ = scan.samples;
            insertAt_ = scan.insertAt;
            tail_ = scan.tail;
            if (!ReadIdentity(path_, identity_)) {
                error = ErrnoText("cannot stat " + path_);
                return false;
            }
            break;
    }
    // A note left by a save that finished (or never started) is stale now.
    unlink(PendingNotePath().c_str());
    ready_ = true;
    return true;
}

bool TrainingDataFile::Repair(std::string& error) {
    std::ifstream in(PendingNotePath(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::Json note;
    std::string parseError;
    if (!engine::ParseJson(text, note, parseError) || !note.is_object()) return false;
    int64_t insertAt = engine::JsonInt(note, "insertAt");
    std::string tail = engine::JsonString(note, "tail");
    Identity now;
    if (!ReadIdentity(path_, now) || insertAt <= 0 || now.size < insertAt || tail.empty()) return false;

    int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("cannot open " + path_ + " for repair");
        return false;
    }
    bool ok = ftruncate(fd, insertAt) == 0 && WriteAt(fd, insertAt, tail.data(), tail.size()) && fsync(fd) == 0;
    if (!ok) error = ErrnoText("cannot repair " + path_);
    close(fd);
    if (ok) {
        engine::Log::Warning("[Training] Repaired the training data file after an interrupted save: the text "
                             "after byte " + std::to_string(insertAt) + " was put back as it was.\nPath: " + path_);
    }
    return ok;
}

bool TrainingDataFile::SetAside(const std::string& why, std::string& error) {
    std::string base = path_ + ".unreadable-" + TimeStamp();
    std::string target = base;
    for (int n = 2; access(target.c_str(), F_OK) == 0; ++n) target = base + "-" + std::to_string(n);
    if (rename(path_.c_str(), target.c_str()) != 0) {
        error = ErrnoText("cannot set aside unreadable " + path_);
        return false;
    }
    engine::Log::Warning("[Training] The training data file could not be used (" + why + "); it was kept as " +
                         target + " and a new file is started.\nPath: " + path_);
    return true;
}

TrainingDataFile::SaveResult TrainingDataFile::Append(const std::vector<TrainingSample>& samples,
                                                      bool syncToDisk) {
    SaveResult result;
    if (samples.empty()) {
        result.error = "no samples to save";
        return result;
    }
    if (!Prepare(result.error)) return result;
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
    insertAt_ = static_cast<int64_t>(text.size() - (sizeof kTail - 1));
    tail_ = kTail;
    ready_ = ReadIdentity(path_, identity_);
    result.ok = true;
    result.before = 0;
    result.after = samples_;
    return result;
}

bool TrainingDataFile::WritePendingNote(bool syncToDisk, std::string& error) {
    engine::Json note = {{"insertAt", insertAt_}, {"tail", tail_}};
    std::string text = note.dump();
    int fd = open(PendingNotePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = ErrnoText("cannot write " + PendingNotePath());
        return false;
    }
    bool ok = WriteAt(fd, 0, text.data(), text.size()) && SyncFd(fd, syncToDisk);
    if (close(fd) != 0) ok = false;
    if (!ok) {
        error = ErrnoText("cannot write " + PendingNotePath());
        unlink(PendingNotePath().c_str());
    }
    return ok;
}

TrainingDataFile::SaveResult TrainingDataFile::AppendInPlace(const std::vector<TrainingSample>& samples,
                                                             bool syncToDisk) {
    SaveResult result;
    std::string text;
    text.reserve(samples.size() * 2400 + 16);
    for (size_t i = 0; i < samples.size(); ++i) {
        text.append(i == 0 && samples_ == 0 ? "\n" : ",\n");
        AppendSampleJson(text, samples[i], 4);
    }
    text.append(kTail);

    if (!WritePendingNote(syncToDisk, result.error)) return result;
    int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = ErrnoText("cannot open " + path_ + " for writing");
        unlink(PendingNotePath().c_str());
        return result;
    }
    int64_t oldEnd = insertAt_ + static_cast<int64_t>(tail_.size());
    int64_t newEnd = insertAt_ + static_cast<int64_t>(text.size());
    bool ok = WriteAt(fd, insertAt_, text.data(), text.size()) &&
              (newEnd >= oldEnd || ftruncate(fd, newEnd) == 0) && SyncFd(fd, syncToDisk);
    if (!ok) {
        result.error = ErrnoText("cannot write " + path_);
        // Put the old end back now; if even that fails the pending note
        // stays and the next open repairs the file.
        bool restored = ftruncate(fd, insertAt_) == 0 && WriteAt(fd, insertAt_, tail_.data(), tail_.size());
        close(fd);
        if (restored) unlink(PendingNotePath().c_str());
        ready_ = false;
        return result;
    }
    Identity now;
    struct stat st{};
    if (fstat(fd, &st) == 0) {
        now.device = st.st_dev;
        now.inode = st.st_ino;
        now.size = st.st_size;
        now.mtimeSec = st.st_mtim.tv_sec;
        now.mtimeNsec = st.st_mtim.tv_nsec;
    }
    close(fd);
    unlink(PendingNotePath().c_str());

    result.ok = true;
    result.before = samples_;
    samples_ += static_cast<int64_t>(samples.size());
    result.after = samples_;
    insertAt_ = newEnd - static_cast<int64_t>(sizeof kTail - 1);
    tail_ = kTail;
    identity_ = now;
    return result;
}

}  // namespace training
