/*
 * Keeps a durable record of what each match is still owed, as an append-only file mirrored by
 * open_, which maps a match to its last line. Open takes the lock, replays the file into the list
 * of debts and rewrites it through Compact, which also provides the descriptor for appending.
 * After that Charging, Owe and Settled each build a line with Line and pass it to Append, which
 * updates open_, syncs the line to disk and now and then compacts again.
 */
#include "server/SettlementJournal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/file.h>
#include <unistd.h>

#include "engine/Json.h"
#include "engine/Log.h"

namespace server {

namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal may interrupt the call before anything is written; that is a retry, not an
        // error. A short write goes on from where it stopped: after 120 of 300 bytes the next call
        // starts at byte 120.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes a rename or a new file in the folder survive a power loss.
void SyncFolder(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent path, so its folder is the current one.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The purpose the journal's key is derived for, and the lists a reward
// line holds: sealed under their keys, in the clear under the old ones.
constexpr char KeyContext[] = "hokmjrnl";
// Ties the two JSON names of a list to the Settlement field it fills, so sealing, opening and
// reading the plain form all loop over the same table and cannot mix up winners and losers.
struct TokenList {
    const char* sealed;
    const char* plain;
    std::vector<std::string> Settlement::*tokens;
};
const TokenList RewardLists[] = {{"sw", "w", &Settlement::winners}, {"sl", "l", &Settlement::losers}};

// What a sealed token is bound to: its match, its list, its place in it and
// the list's length (a token moved, added or dropped no longer opens).
std::string Binding(const std::string& matchId, const TokenList& list, size_t index, size_t count) {
    // For the second of two winners of match "m7" this gives "settlement 2:m7 sw 1/2". The length
    // in front keeps an id that contains spaces or digits from reading as another binding.
    // Changing this text in any way makes the reward lines already on disk impossible to open.
    return "settlement " + std::to_string(matchId.size()) + ":" + matchId + " " + list.sealed + " " +
           std::to_string(index) + "/" + std::to_string(count);
}

std::vector<std::string> Tokens(const engine::Json& j, const char* key) {
    std::vector<std::string> out;
    if (!j.contains(key) || !j[key].is_array()) return out;
    for (const engine::Json& t : j[key])
        if (t.is_string()) out.push_back(t.get<std::string>());
    return out;
}

// Opens every sealed token of a reward line; false if any one does not.
bool OpenTokens(const engine::Bytes32& key, const engine::Json& j, const std::string& matchId, Settlement& settlement) {
    for (const TokenList& list : RewardLists) {
        // Both lists have to be present, though either may be an empty array; a missing one fails
        // the whole line.
        if (!j.contains(list.sealed) || !j[list.sealed].is_array()) return false;
        const engine::Json& sealed = j[list.sealed];
        std::vector<std::string>& tokens = settlement.*list.tokens;
        tokens.clear();
        for (size_t i = 0; i < sealed.size(); ++i) {
            std::string bytes, token;
            // A failure here can leave some tokens already stored in the settlement; ParseLine
            // clears both lists in that case.
            if (!sealed[i].is_string() || !engine::BytesFromBase64(sealed[i].get<std::string>(), bytes) ||
                !engine::AeadOpen(key, bytes, Binding(matchId, list, i, sealed.size()), token))
                return false;
            tokens.push_back(std::move(token));
        }
    }
    return true;
}

}  // namespace

SettlementJournal::~SettlementJournal() { Close(); }

// Works on a journal that was never opened or is already closed, since each descriptor is checked
// first. Open relies on this to start afresh and to back out of a failed attempt.
void SettlementJournal::Close() {
    engine::WipeSecret(key_.data(), key_.size());
    hasKey_ = false;
    if (fd_ >= 0) ::close(fd_);
    path_.clear();
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
    fd_ = lockFd_ = -1;
}

std::string SettlementJournal::Line(const std::string& matchId, const std::string& step,
                                    const Settlement* settlement) const {
    engine::Json j = engine::Json::object();
    j["m"] = matchId;
    j["s"] = step;
    // Without a key the token lists are left out altogether, so a token never reaches a line
    // unsealed.
    if (settlement && settlement->kind == Settlement::Kind::Reward && hasKey_) {
        for (const TokenList& list : RewardLists) {
            const std::vector<std::string>& tokens = settlement->*list.tokens;
            engine::Json sealed = engine::Json::array();
            for (size_t i = 0; i < tokens.size(); ++i)
                sealed.push_back(
                    engine::Base64Of(engine::AeadSeal(key_, tokens[i], Binding(matchId, list, i, tokens.size()))));
            j[list.sealed] = std::move(sealed);
        }
    }
    // JSON escapes line breaks inside strings, so the only real newline is the one that ends the
    // record, and replay can split the file by lines.
    return j.dump() + "\n";
}

SettlementJournal::Read SettlementJournal::ParseLine(const std::string& line, std::string& matchId,
                                                     std::string& step, Settlement& settlement) const {
    engine::Json j;
    std::string error;
    if (!engine::ParseJson(line, j, error) || !j.is_object()) return Read::Unreadable;
    matchId = engine::JsonString(j, "m");
    step = engine::JsonString(j, "s");
    if (matchId.empty()) return Read::Unreadable;
    // The fresh Settlement has kind Refund, which is how a charge line and a refund line both come
    // out as a refund owed.
    settlement = Settlement{};
    settlement.matchId = matchId;
    if (step == "reward") {
        settlement.kind = Settlement::Kind::Reward;
        bool sealed = false;
        // One sealed list is enough to treat the line as sealed. OpenTokens then demands both, so
        // a line with a list removed is not read as the plain form.
        for (const TokenList& list : RewardLists) sealed = sealed || j.contains(list.sealed);
        if (!sealed) {  // written by an earlier version
            for (const TokenList& list : RewardLists) settlement.*list.tokens = Tokens(j, list.plain);
            return Read::Step;
        }
        if (hasKey_ && OpenTokens(key_, j, matchId, settlement)) return Read::Step;
        settlement.winners.clear();
        settlement.losers.clear();
        return Read::Unopened;
    }
    return step == "charge" || step == "refund" || step == "done" ? Read::Step : Read::Unreadable;
}

bool SettlementJournal::Open(const std::string& path, const std::string& secret, std::vector<Settlement>& owed,
                             std::string& error) {
    Close();
    if (secret.empty()) {
        error = "no secret to seal the session tokens of " + path + " with";
        return false;
    }
    path_ = path;
    key_ = engine::DeriveKey(secret, KeyContext, 1);
    hasKey_ = true;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create the folder of " + path + ": " + ec.message();
        return false;
    }
    // The lock sits on a file of its own because Compact renames a new file over the journal: a
    // lock on the journal itself would stay with the replaced file.
    std::string lockPath = path + ".lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        error = SystemError("cannot open " + lockPath);
        return false;
    }
    // LOCK_NB makes a second server fail at once instead of waiting for the first to end.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        error = "another server process holds " + path + " (" + std::strerror(errno) + ")";
        Close();
        return false;
    }

    // Replay: the last line of each match says what it is owed.
    open_.clear();
    std::map<std::string, Settlement> owing;
    std::set<std::string> unopened;  // matches whose last line does not open
    size_t torn = 0;
    // A journal that does not exist yet simply yields no lines; Compact creates it below.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::string matchId, step;
        Settlement s;
        Read read = ParseLine(line, matchId, step, s);
        if (read == Read::Unreadable) {
            ++torn;
            continue;
        }
        unopened.erase(matchId);  // a later line says what is owed now
        if (read == Read::Unopened) {
            // Drops the match's earlier lines as well. With a charge followed by a reward that
            // does not open, keeping the charge would refund a match that had already ended with
            // winners.
            owing.erase(matchId);
            unopened.insert(matchId);
            continue;
        }
        if (step == "done") {
            owing.erase(matchId);
            continue;
        }
        // A charge with nothing after it belongs to a match this process no
        // longer holds: its fees go back.
        owing[matchId] = s;
    }
    if (torn) engine::Log::Warning("[Settlement] " + path + ": " + std::to_string(torn) + " unreadable lines skipped");
    if (!unopened.empty()) WarnUnopened(unopened);
    owed.clear();
    for (auto& [matchId, s] : owing) {
        // Lines are built anew rather than copied: a charge becomes a refund line, and tokens read
        // in the clear are sealed here, before the rewrite puts them on disk.
        open_[matchId] = Line(matchId, s.kind == Settlement::Kind::Reward ? "reward" : "refund", &s);
        owed.push_back(s);
    }
    if (!Compact(error)) {
        Close();
        return false;
    }
    return true;
}

void SettlementJournal::WarnUnopened(const std::set<std::string>& matches) const {
    const size_t named = 20;  // the line stays short however many there are
    std::string ids;
    size_t n = 0;
    for (const std::string& id : matches) {
        // The count is compared before it is raised, so exactly 20 ids are named: with 25 matches
        // the 21st turn adds " and 5 more" and stops.
        if (n++ == named) {
            ids += " and " + std::to_string(matches.size() - named) + " more";
            break;
        }
        ids += (n > 1 ? ", " : "") + id;
    }
    engine::Log::Warning("[Settlement] " + path_ + ": the sealed session tokens of " + std::to_string(matches.size()) +
                         " rewards do not open (economy.api_key changed since, or the file was altered); neither "
                         "rewarded nor refunded here, left to the backend's deadline refund: " + ids);
}

// Replaces the file with the lines in open_ by way of a temporary file, so a crash leaves either
// the old journal or the new one, never a mixture. Until the rename succeeds fd_ still points at
// the old file, which stays in use after a failure.
bool SettlementJournal::Compact(std::string& error) {
    std::string tmp = path_ + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = SystemError("cannot write " + tmp);
        return false;
    }
    std::string text;
    for (const auto& entry : open_) text += entry.second;
    // The contents must be on disk before the rename; otherwise a power loss could leave the
    // journal's name on an incomplete file.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path_.c_str()) != 0) {
        error = SystemError("cannot write " + path_);
        ::unlink(tmp.c_str());
        return false;
    }
    SyncFolder(path_);
    // fd_ still refers to the file the rename replaced, so appending needs a descriptor for the
    // new one.
    int appendFd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
    if (appendFd < 0) {
        // The old descriptor names the replaced file: writing on would lose the lines.
        error = SystemError("cannot open " + path_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = appendFd;
    // Each open match has exactly one line after the rewrite.
    lines_ = open_.size();
    return true;
}

// open_ changes before the file does, because a compaction at the end rewrites the file from open_
// and has to include this step.
bool SettlementJournal::Append(const std::string& matchId, const std::string& line, bool settled, std::string& error) {
    if (settled) open_.erase(matchId);
    else open_[matchId] = line;
    if (path_.empty()) return true;  // kept in memory only
    if (fd_ < 0) {
        error = path_ + " is not open";
        return false;
    }
    // The step counts as recorded only once fdatasync has returned; a write alone may still sit in
    // the system's cache.
    if (!WriteAll(fd_, line) || ::fdatasync(fd_) != 0) {
        error = SystemError("cannot append to " + path_);
        return false;
    }
    ++lines_;
    // Settled lines are only history: drop them once they are most of the file.
    if (lines_ > compactAfterLines && lines_ > 4 * open_.size()) {
        std::string compactError;
        // Only a warning, because the line itself is already on disk and the caller's step has
        // succeeded.
        if (!Compact(compactError)) engine::Log::Warning("[Settlement] " + compactError);
    }
    return true;
}

bool SettlementJournal::Charging(const std::string& matchId, std::string& error) {
    return Append(matchId, Line(matchId, "charge", nullptr), false, error);
}

// Takes the place of the match's charge in open_, so a later rewrite keeps only this newer line.
bool SettlementJournal::Owe(const Settlement& settlement, std::string& error) {
    const char* step = settlement.kind == Settlement::Kind::Reward ? "reward" : "refund";
    return Append(settlement.matchId, Line(settlement.matchId, step, &settlement), false, error);
}

bool SettlementJournal::Settled(const std::string& matchId, std::string& error) {
    // A match with no open entry has nothing to close, so settling it twice adds no second line.
    // For the others the "done" line is what stops the next replay from listing the debt again.
    if (!open_.count(matchId)) return true;
    return Append(matchId, Line(matchId, "done", nullptr), true, error);
}

}  // namespace server
