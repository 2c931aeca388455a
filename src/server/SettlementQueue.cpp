/*
 * Runs reward and refund scripts until the backend gives a final answer, with one entry in
 * pending_ per match. Reward, Refund and OpenJournal feed Start, which writes the debt to the
 * journal, places the entry and has Launch start a Settle routine for it. Settle runs the script
 * and lets Classify sort the answer, then either waits for another try or calls Finish, which
 * closes the journal entry and erases the map entry. The map can change while a routine is
 * suspended or launched, so entries are looked up again by match id afterwards.
 */
#include "server/SettlementQueue.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "engine/Json.h"
#include "engine/Log.h"
#include "server/MatchEconomyService.h"

namespace server {

using engine::Log;

namespace {

const char* What(const Settlement& s) { return s.kind == Settlement::Kind::Reward ? "reward" : "refund"; }

// %g drops trailing zeros, so a delay of 2.0 is logged as "2" where std::to_string would give
// "2.000000".
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

// The checks go from the outside in: the run itself, then an empty answer, then the JSON, then the
// backend's own verdict. `message` is set on each path, because the caller logs it whatever the
// outcome.
SettlementQueue::Outcome SettlementQueue::Classify(bool success, const std::string& output, const std::string& error,
                                                   std::string& message) {
    if (!success) {
        message = error.empty() ? "interpreter_failed" : Trimmed(error);
        return Outcome::Failed;
    }
    if (output.empty()) {
        message = "null_response";
        return Outcome::Failed;
    }
    engine::Json reply;
    std::string parseError;
    // Valid JSON that is not an object, such as a bare number or a list, counts as a failure too,
    // since the fields read below need an object.
    if (!engine::ParseJson(output, reply, parseError) || !reply.is_object()) {
        message = "json_parse_error: " + output.substr(0, 200);
        return Outcome::Failed;
    }
    message = engine::JsonString(reply, "message");
    if (engine::JsonBool(reply, "success")) return Outcome::Done;
    // The backend understood and said no: asking again changes nothing.
    static const std::set<std::string> refusals{"unknown_match",  "match_refunded",  "match_rewarded",
                                                "invalid_match_id", "too_many_tokens", "invalid_input"};
    // Decided before the detail is appended: "unknown_match" is in the set, but "unknown_match |
    // some detail" would no longer be found there.
    bool refused = refusals.count(message) > 0;
    std::string detail = engine::JsonString(reply, "error");
    if (!detail.empty()) message += " | " + detail;
    // Anything else ("server_error": a full disk, a lost database, a held
    // lock; a key or path the deployment is still fixing) may pass later.
    return refused ? Outcome::Refused : Outcome::Failed;
}

SettlementQueue::SettlementQueue(engine::RoutineScheduler& routines, MatchEconomyService& service)
    : routines_(routines), service_(service) {}

// The routines run member code through `this`, so they must be stopped before the members go away.
SettlementQueue::~SettlementQueue() { routines_.StopAllOf(this); }

bool SettlementQueue::OpenJournal(const std::string& path, std::string& error) {
    std::vector<Settlement> owed;
    // The session tokens in it are sealed with a key derived from the match key.
    if (service_.apiKey.empty()) {
        error = "economy.api_key is empty (the match scripts need it, and " + path +
                " seals session tokens with a key derived from it)";
        return false;
    }
    if (!journal_.Open(path, service_.apiKey, owed, error)) return false;
    if (!owed.empty())
        Log::Info("[Settlement] " + path + ": " + std::to_string(owed.size()) + " settlements left open by an earlier run");
    // Each reopened settlement takes the same path as a new one, so it is written through Owe
    // again and its tries count from 1.
    for (Settlement& s : owed) Start(std::move(s));
    return true;
}

bool SettlementQueue::Charging(const std::string& matchId, std::string& error) {
    return journal_.Charging(matchId, error);
}

void SettlementQueue::ChargeRefused(const std::string& matchId) {
    std::string error;
    if (!journal_.Settled(matchId, error)) Log::Error("[Settlement] " + error);
}

void SettlementQueue::Reward(const std::string& matchId, std::vector<std::string> winners,
                             std::vector<std::string> losers) {
    Settlement s;
    s.kind = Settlement::Kind::Reward;
    s.matchId = matchId;
    s.winners = std::move(winners);
    s.losers = std::move(losers);
    Start(std::move(s));
}

void SettlementQueue::Refund(const std::string& matchId) {
    // Reward has no such check, so a reward is started even for a match the journal does not know.
    if (!journal_.Knows(matchId)) return;  // never charged here, or settled already
    // The kind is not set here: this path depends on the default kind of Settlement being the
    // refund.
    Settlement s;
    s.matchId = matchId;
    Start(std::move(s));
}

void SettlementQueue::Start(Settlement settlement) {
    std::string error;
    // A journal that cannot be written still leaves the settlement running
    // here; only a restart of this process would then forget it (and the
    // backend's deadline refund is what remains).
    if (!journal_.Owe(settlement, error)) Log::Error("[Settlement] " + error);
    // Copied first, because the settlement is moved into the map below while the id is still
    // needed for Launch.
    std::string matchId = settlement.matchId;
    auto it = pending_.find(matchId);
    if (it != pending_.end()) {
        // The entry keeps its attempt count when its settlement is replaced, so the tries logged
        // at the end include those made for the old one.
        it->second.settlement = std::move(settlement);
        if (!it->second.waiting) return;  // the running try looks again when it ends
        // The old routine is only sleeping here. It is stopped so that two routines never work on
        // one entry; the new one starts again with the short delay.
        routines_.Stop(it->second.routine);
    } else {
        it = pending_.emplace(matchId, Entry{std::move(settlement), {}, false, 0}).first;
    }
    // The entry is in place before the routine's first step, which may finish it.
    Launch(matchId);
}

void SettlementQueue::Launch(const std::string& matchId) {
    engine::RoutineHandle handle = routines_.Start(Settle(matchId), this);
    // Looked up after the start, since the first step may already have run Finish and erased the
    // entry; then there is no handle to keep.
    auto it = pending_.find(matchId);
    if (it != pending_.end()) it->second.routine = handle;
}

void SettlementQueue::Hurry() {
    stopping_ = true;
    // The ids are collected first because Launch may erase entries, which would break a loop
    // running over the map itself.
    std::vector<std::string> waiting;
    for (auto& [matchId, entry] : pending_)
        if (entry.waiting) waiting.push_back(matchId);
    for (const std::string& matchId : waiting) {
        auto it = pending_.find(matchId);
        if (it == pending_.end() || !it->second.waiting) continue;
        routines_.Stop(it->second.routine);
        Launch(matchId);
    }
}

// Takes the id by value: the coroutine outlives the call that started it, so a reference could
// dangle after the first suspension.
engine::Routine SettlementQueue::Settle(std::string matchId) {
    double delay = retrySeconds;
    while (true) {
        auto it = pending_.find(matchId);
        if (it == pending_.end()) co_return;
        // While this is false, Start and Hurry leave the routine alone, so a script that is
        // already running is not started a second time by them.
        it->second.waiting = false;
        int attempt = ++it->second.attempts;
        // A copy, because Start may replace the entry's settlement while the script runs; the kind
        // that was sent is compared with the entry's kind afterwards.
        Settlement s = it->second.settlement;
        bool reward = s.kind == Settlement::Kind::Reward;
        FormData form{{"api_key", service_.apiKey}};
        if (reward) {
            form.push_back({"winner_tokens", JoinTokens(s.winners)});
            form.push_back({"loser_tokens", JoinTokens(s.losers)});
        }
        form.push_back({"match_id", matchId});
        // Named before the co_await: g++ 12 frees a temporary made inside a
        // co_await expression twice.
        std::string script = reward ? service_.finishRewardsScriptPath : service_.RefundScriptPath();
        auto result = std::make_shared<MatchEconomyService::ScriptResult>();
        co_await service_.RunAndWait(std::move(script), std::move(form), result);
        std::string message;
        Outcome outcome = Classify(result->success, result->output, result->error, message);
        std::string of = " (match " + matchId + ", try " + std::to_string(attempt) + ")";
        if (result->error.empty()) Log::Info(std::string(reward ? "MATCH REWARD RESPONSE: " : "ENTRY FEE REFUND RESPONSE: ") + result->output + of);
        else Log::Error(std::string(reward ? "MATCH REWARD ERROR: " : "ENTRY FEE REFUND ERROR: ") + Trimmed(result->error) + of);

        it = pending_.find(matchId);
        if (it == pending_.end()) co_return;
        // Tested before the outcome, so the answer to a refund cannot close a reward that took its
        // place, or the other way round.
        if (it->second.settlement.kind != s.kind) {  // replaced while this try ran: the new one now
            delay = retrySeconds;
            continue;
        }
        if (outcome != Outcome::Failed) {
            Finish(matchId, outcome, message);
            co_return;
        }
        Log::Warning(std::string("[Settlement] ") + What(s) + " of match " + matchId + " not settled (" + message +
                     "); next try in " + Seconds(delay) + " s");
        // Set just before the sleep: from here on Start and Hurry may stop this routine and launch
        // another.
        it->second.waiting = true;
        co_await engine::WaitRealtime(delay);
        // With the default settings the waits are 2, 4, 8, 16, 32 and then 60 seconds, as 64 is
        // cut to the maximum.
        delay = std::min(delay * 2, maxRetrySeconds);
    }
}

void SettlementQueue::Finish(const std::string& matchId, Outcome outcome, const std::string& message) {
    auto it = pending_.find(matchId);
    if (it == pending_.end()) return;
    // A reference into the map entry, so the erase has to stay the last step.
    const Settlement& s = it->second.settlement;
    std::string what = outcome == Outcome::Refused ? std::string(What(s)) + " refused by the backend"
                       : s.kind == Settlement::Kind::Reward ? "rewards paid"
                                                            : "entry fees refunded";
    Log::Info("[Settlement] match " + matchId + " settled" + (stopping_ ? " at stop" : "") + ": " + what + " (" +
              message + ") after " + std::to_string(it->second.attempts) + " tries");
    std::string error;
    if (!journal_.Settled(matchId, error)) Log::Error("[Settlement] " + error);
    pending_.erase(it);
}

}  // namespace server
