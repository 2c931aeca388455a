#pragma once
// What the game server owes the backend, on disk: a small append-only file
// in the server's data folder, one JSON line per step, each written and
// fsynced before the step's script runs. A process that is killed and
// started again replays the file and settles what it left open:
//   {"m":ID,"s":"charge"}              a fee is being (or was) charged: if
//                                      nothing follows, the match never ended
//                                      here and its fees go back;
//   {"m":ID,"s":"refund"}              a refund is owed;
//   {"m":ID,"s":"reward","sw":[..],"sl":[..]}  the match ended: its rewards
//                                      are owed to the winners (sw) and the
//                                      losers (sl), their session tokens sealed;
//   {"m":ID,"s":"done"}                settled (or clearly refused): nothing owed.
// The last line of a match wins. A line torn by a crash is skipped (only the
// last one can be, and what it said is then done again or done the safe way:
// the backend settles each match once whatever the server repeats). The file
// is rewritten with the open entries alone at start and whenever settled
// lines outnumber them.
//
// The reward lines hold the players' session tokens (the backend needs them
// to know whom to pay), never in the clear: each is sealed on its own
// (XChaCha20-Poly1305, a random nonce per token, base64) under a key derived
// from the secret Open is given (the server's match key, economy.api_key;
// nothing of the key is stored), bound to its match, its list and its place
// in it, so a token moved to another match or from the losers to the
// winners does not open. The file is readable by its owner only besides,
// and a token stays in it only until its match is settled. Reward lines of
// earlier versions ("w"/"l": the tokens in the clear) are still read, and
// sealed when the file is rewritten at start.
//
// A sealed token that does not open (the match key changed since it was
// written, or the file was altered) is never guessed at: its match is
// dropped from what is owed, neither rewarded nor refunded here, and left to
// the backend, which refunds every charge not settled by its deadline (the
// line goes with the rewrite at start). One warning per journal opened names
// such matches (never a token's value).
//
// One process per file: a lock file beside it is held while the journal is
// open, so a second server pointed at the same folder refuses to start.
// Not thread-safe; the main loop uses it.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Sodium.h"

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
    // earlier run left open (every unfinished charge as a refund); tokens are
    // sealed and opened with a key derived from `secret`. False with a
    // message when the secret is empty or the folder, the file or the lock
    // cannot be had.
    bool Open(const std::string& path, const std::string& secret, std::vector<Settlement>& owed, std::string& error);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // Each writes one line and fsyncs it before returning; without an open
    // journal they only keep the entry in memory (without its tokens: a
    // journal never opened has no key and nothing to rewrite).
    bool Charging(const std::string& matchId, std::string& error);
    bool Owe(const Settlement& settlement, std::string& error);
    bool Settled(const std::string& matchId, std::string& error);

    // The file is rewritten once it has more lines than this and four times
    // as many as are open.
    size_t compactAfterLines = 1024;

    // Whether a match has an open line (charged, or owed a settlement).
    bool Knows(const std::string& matchId) const { return open_.count(matchId) > 0; }
    size_t OpenEntries() const { return open_.size(); }

    // The line of a step (its tokens sealed with this journal's key), and
    // the step of a line: Unreadable for one that is not a step (torn, or
    // foreign), Unopened for a reward whose sealed tokens do not open with
    // this key (matchId and step are then set, the settlement is not).
    enum class Read { Step, Unreadable, Unopened };
    std::string Line(const std::string& matchId, const std::string& step, const Settlement* settlement) const;
    Read ParseLine(const std::string& line, std::string& matchId, std::string& step, Settlement& settlement) const;

private:
    bool Append(const std::string& matchId, const std::string& line, bool settled, std::string& error);
    bool Compact(std::string& error);
    void Close();
    void WarnUnopened(const std::set<std::string>& matches) const;

    std::string path_;
    engine::Bytes32 key_{};
    bool hasKey_ = false;
    int fd_ = -1;
    int lockFd_ = -1;
    std::map<std::string, std::string> open_;  // match id -> its last line
    size_t lines_ = 0;                          // lines in the file now
};

}  // namespace server
