#pragma once
// What the game server owes the backend, on disk: a small append-only file
// in the server's data folder, one JSON line per step, each written and
// fsynced before the step's script runs. A process that is killed and
// started again replays the file and settles what it left open:
//   {"m":ID,"s":"charge"}              a fee is being (or was) charged: if
//                                      nothing follows, the match never ended
//                                      here and its fees go back;
//   {"m":ID,"s":"refund"}              a refund is owed;
//   {"m":ID,"s":"reward","w":[..],"l":[..]}  the match ended: its rewards are owed;
//   {"m":ID,"s":"done"}                settled (or clearly refused): nothing owed.
// The last line of a match wins. A line torn by a crash is skipped (only the
// last one can be, and what it said is then done again or done the safe way:
// the backend settles each match once whatever the server repeats). The file
// is rewritten with the open entries alone at start and whenever settled
// lines outnumber them.
//
// The reward lines hold the players' session tokens (the backend needs them
// to know whom to pay), so the file is readable by its owner only and a
// token stays in it only until its match is settled.
//
// One process per file: a lock file beside it is held while the journal is
// open, so a second server pointed at the same folder refuses to start.
// Not thread-safe; the main loop uses it.
#include <map>
#include <string>
#include <vector>

namespace server {

struct Settlement {
    enum class Kind { Refund, Reward };
    Kind kind = Kind::Refund;
    std::string matchId;
    std::vector<std::string> winners;
    std::vector<std::string> losers;
};

class SettlementJournal {
public:
    SettlementJournal() = default;
    ~SettlementJournal();
    SettlementJournal(const SettlementJournal&) = delete;
    SettlementJournal& operator=(const SettlementJournal&) = delete;

    // Opens (or creates) the file, locks it, and fills `owed` with what an
    // earlier run left open (every unfinished charge as a refund). False with
    // a message when the folder, the file or the lock cannot be had.
    bool Open(const std::string& path, std::vector<Settlement>& owed, std::string& error);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // Each writes one line and fsyncs it before returning; without an open
    // journal they only keep the entry in memory.
    bool Charging(const std::string& matchId, std::string& error);
    bool Owe(const Settlement& settlement, std::string& error);
    bool Settled(const std::string& matchId, std::string& error);

    // The file is rewritten once it has more lines than this and four times
    // as many as are open.
    size_t compactAfterLines = 1024;

    // Whether a match has an open line (charged, or owed a settlement).
    bool Knows(const std::string& matchId) const { return open_.count(matchId) > 0; }
    size_t OpenEntries() const { return open_.size(); }

    // The line of a step, and the step of a line (false for a line that is
    // not one: torn, or foreign).
    static std::string Line(const std::string& matchId, const std::string& step, const Settlement* settlement);
    static bool ParseLine(const std::string& line, std::string& matchId, std::string& step, Settlement& settlement);

private:
    bool Append(const std::string& matchId, const std::string& line, bool settled, std::string& error);
    bool Compact(std::string& error);
    void Close();

    std::string path_;
    int fd_ = -1;
    int lockFd_ = -1;
    std::map<std::string, std::string> open_;  // match id -> its last line
    size_t lines_ = 0;                          // lines in the file now
};

}  // namespace server
