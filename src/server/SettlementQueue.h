#pragma once
// The settlements the game server owes the backend (a match's rewards, or
// the refund of its entry fees), each run until it is done: a failure (the
// interpreter cannot start or times out, writes to standard error, answers
// something that is not clean JSON, or the backend reports its own failure
// such as a full disk or a lost database) is tried again after a delay that
// starts at retrySeconds and doubles up to maxRetrySeconds; a clear answer
// ends it, success or refusal ("match_refunded", "unknown_match", ...).
// Every step is written to the SettlementJournal before its script runs, so
// a process killed on the way settles the rest when it starts again.
//
// Lifetime: owned by the MatchEconomyService, whose scripts it runs; its
// routines are owned by the queue and stop with it. Main loop only.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "server/SettlementJournal.h"

namespace server {

class MatchEconomyService;

class SettlementQueue {
public:
    // What one run of a settlement script came to.
    enum class Outcome { Done, Refused, Failed };
    static Outcome Classify(bool success, const std::string& output, const std::string& error, std::string& message);

    SettlementQueue(engine::RoutineScheduler& routines, MatchEconomyService& service);
    ~SettlementQueue();
    SettlementQueue(const SettlementQueue&) = delete;
    SettlementQueue& operator=(const SettlementQueue&) = delete;

    double retrySeconds = 2.0;
    double maxRetrySeconds = 60.0;

    // Opens the journal and starts settling what an earlier run left open.
    bool OpenJournal(const std::string& path, std::string& error);
    SettlementJournal& Journal() { return journal_; }

    // A charge is about to run: until it is answered (and after it, if the
    // match never ends here) its fees are owed back.
    bool Charging(const std::string& matchId, std::string& error);
    // The charge was clearly refused: nothing was taken, nothing is owed.
    void ChargeRefused(const std::string& matchId);
    // Starts settling; a match already owed something gets the new settlement
    // in its place. Refund does nothing for a match that was never charged.
    void Reward(const std::string& matchId, std::vector<std::string> winners, std::vector<std::string> losers);
    void Refund(const std::string& matchId);

    // Settlements not yet done.
    size_t Pending() const { return pending_.size(); }
    // Charged matches not yet settled (pending, or still in play).
    size_t Open() const { return journal_.OpenEntries(); }
    // Stopping: every settlement waiting for its next try runs now, and the
    // lines of those that end are marked "at stop".
    void Hurry();

private:
    struct Entry {
        Settlement settlement;
        engine::RoutineHandle routine;
        bool waiting = false;  // between tries
        int attempts = 0;
    };
    void Start(Settlement settlement);
    void Launch(const std::string& matchId);
    engine::Routine Settle(std::string matchId);
    void Finish(const std::string& matchId, Outcome outcome, const std::string& message);

    engine::RoutineScheduler& routines_;
    MatchEconomyService& service_;
    SettlementJournal journal_;
    std::map<std::string, Entry> pending_;
    bool stopping_ = false;
};

}  // namespace server
