#include "loadtest/ClientGroup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace loadtest {

ClientGroup::ClientGroup(const LoadTestOptions& o, LoadTestShared& shared, int first, int count)
    : o_(o), shared_(shared), first_(first), loop_(clock_) {
    transport_.Attach(loop_);
    slots_.resize(static_cast<size_t>(count));
    groupCodes_.resize(static_cast<size_t>(count + 3) / 4);
    for (int k = 0; k < count; ++k) {
        int i = first + k;
        slots_[k].leaver = ChosenForShare(i, o.leaveShare);
        slots_[k].timeouter = !slots_[k].leaver && ChosenForShare(i, o.timeoutShare);
    }
}

void ClientGroup::Run() {
    loop_.AddHandler(engine::FramePhase::LateUpdate, [this] { Step(); });
    transport_.RunFrames(loop_, o_.frameRate, [this] { return !shared_.Stopping(); });
    // Hosts still playing when the run stops (a measurement) have started too.
    for (Slot& slot : slots_)
        if (slot.bot) RecordStart(*slot.bot);
    slots_.clear();
}

void ClientGroup::StartBot(int k) {
    Slot& slot = slots_[k];
    int i = first_ + k;
    HeadlessBotOptions b;
    b.username = "Load " + std::to_string(i);
    b.selectedCharacter = 1 + i % 6;
    b.userId = i + 1;
    if (static_cast<size_t>(i) < o_.tokens.size()) {
        b.token = o_.tokens[static_cast<size_t>(i)];
        b.tokenMarker = b.token;  // its own token must never come back either
    } else {
        b.token = "loadtest-token-" + std::to_string(i) + "-" + std::to_string(slot.matchesDone);
        b.tokenMarker = "loadtest-token-";
    }
    b.thinkSeconds = o_.thinkSeconds;
    b.thinkJitterSeconds = o_.thinkJitterSeconds;
    b.loadSeconds = o_.loadSeconds;
    b.letTimeRunOut = slot.timeouter;
    b.disconnectAfterTricks = slot.leaver ? o_.leaveAfterTricks : -1;
    b.captureTraffic = o_.checkTokens;
    b.timerLatency = &latency;
    if (o_.sourceAddresses > 0) b.sourceAddress = "127.0.0." + std::to_string(1 + i % o_.sourceAddresses);
    // Several threads: the process-wide match record would be written from all of them.
    b.recordGameplayLoadData = o_.threads == 1;
    if (o_.narrate && i == 0) b.narrate = [](const std::string& line) { std::printf("  [client 0] %s\n", line.c_str()); };
    SetPrivateRole(k, b);
    slot.bot = std::make_unique<HeadlessBot>(loop_, transport_, b);
    std::string error, host = o_.host;
    int port = o_.port;
    PickServer(o_.spreadTo, i, host, port);
    if (!slot.bot->Start(host, port, error)) std::fprintf(stderr, "client %d: %s\n", i, error.c_str());
    if (slot.matchesDone == 0) ++shared_.started;
}

// Entry i mod n of "host:port,host:port"; leaves host and port as they are
// for an empty or malformed list.
void ClientGroup::PickServer(const std::string& list, int i, std::string& host, int& port) {
    std::vector<std::string> entries;
    for (size_t at = 0; at <= list.size();) {
        size_t end = std::min(list.find(',', at), list.size());
        if (end > at) entries.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    if (entries.empty()) return;
    const std::string& e = entries[static_cast<size_t>(i) % entries.size()];
    size_t colon = e.rfind(':');
    if (colon == std::string::npos) return;
    int p = std::atoi(e.c_str() + colon + 1);
    if (p <= 0 || p > 65535) return;
    host = e.substr(0, colon);
    port = p;
}

// Private tables: the first slot of each group of four (groups never span
// two threads) hosts, the others join by the code of their group's table of
// the same match number; a guest that starts before its host has a code
// hears it later (TellGuests).
void ClientGroup::SetPrivateRole(int k, HeadlessBotOptions& b) {
    if (!o_.privateCode.empty()) {
        b.privateRole = PrivateRole::Guest;
        b.privateCode = o_.privateCode;
        return;
    }
    if (!o_.privateTables) return;
    int group = k / 4;
    if (k % 4 != 0) {
        b.privateRole = PrivateRole::Guest;
        const std::vector<std::string>& codes = groupCodes_[static_cast<size_t>(group)];
        size_t match = static_cast<size_t>(slots_[k].matchesDone);
        if (match < codes.size()) b.privateCode = codes[match];
        return;
    }
    b.privateRole = PrivateRole::Host;
    b.startWhenSeated = std::min(4, static_cast<int>(slots_.size()) - k);
    b.onPrivateCode = [this, k](const std::string& code) { TellGuests(k, code); };
}

void ClientGroup::TellGuests(int host, const std::string& code) {
    std::vector<std::string>& codes = groupCodes_[static_cast<size_t>(host / 4)];
    codes.push_back(code);
    std::printf("table of clients %d..%d: code %s\n", first_ + host,
                first_ + std::min(host + 4, static_cast<int>(slots_.size())) - 1, code.c_str());
    std::fflush(stdout);
    size_t match = codes.size() - 1;
    for (int k = host + 1; k < host + 4 && k < static_cast<int>(slots_.size()); ++k) {
        Slot& slot = slots_[k];
        if (slot.bot && static_cast<size_t>(slot.matchesDone) == match) slot.bot->JoinPrivateTable(code);
    }
}

void ClientGroup::RecordStart(const HeadlessBot& bot) {
    double start = bot.startRequestedAt;
    if (start < 0) return;
    if (bot.matchFoundAt >= start) startToMatchFound.push_back(bot.matchFoundAt - start);
    if (bot.gameStartedAt >= start) startToGameStarted.push_back(bot.gameStartedAt - start);
    if (bot.firstCardAt >= start) startToFirstCard.push_back(bot.firstCardAt - start);
}

// Collects what a finished bot saw, then starts its next match or ends it.
void ClientGroup::Harvest(int k) {
    Slot& slot = slots_[k];
    HeadlessBot& bot = *slot.bot;
    for (const auto& v : bot.violations) {
        if (++shared_.violations <= 10) std::fprintf(stderr, "client %d: %s\n", first_ + k, v.c_str());
    }
    if (bot.stage == HeadlessBot::Stage::Finished) ++shared_.finished;
    if (bot.matchWaitSeconds >= 0) matchWaits.push_back(bot.matchWaitSeconds);
    shared_.moves += bot.moves;
    shared_.searchesAgain += bot.searchesAgain;
    RecordStart(bot);
    if (bot.stage == HeadlessBot::Stage::Left) ++shared_.left;
    bool failed = bot.stage == HeadlessBot::Stage::Failed;
    if (failed && ++shared_.failed <= 10) {
        std::fprintf(stderr, "client %d: lost the server before its match ended\n", first_ + k);
    }
    ++slot.matchesDone;
    slot.bot.reset();
    // A client that left on purpose or lost the server plays no more.
    slot.done = slot.matchesDone >= o_.matches || slot.leaver || failed;
    if (slot.done) ++shared_.done;
    else pendingRestarts_.push_back(k);
}

void ClientGroup::Step() {
    int count = static_cast<int>(slots_.size());
    if (o_.arrivalSeconds > 0) {
        // Low traffic: clients arrive one by one at a steady pace.
        if (nextToStart_ < count && loop_.Time().realtime >= nextArrival_) {
            StartBot(nextToStart_++);
            // Counted from the actual start, so a slow frame delays later arrivals instead of
            // bunching them.
            nextArrival_ = loop_.Time().realtime + o_.arrivalSeconds;
        }
    } else {
        // Ramp up: a few new connections per frame.
        for (int n = 0; n < o_.connectPerFrame && nextToStart_ < count; ++n) StartBot(nextToStart_++);
    }
    // Restarts have their own allowance per frame, beside the one for first connections.
    for (int n = 0; n < o_.connectPerFrame && !pendingRestarts_.empty(); ++n) {
        StartBot(pendingRestarts_.back());
        pendingRestarts_.pop_back();
    }
    int generation = shared_.measureGeneration.load();
    if (generation != seenGeneration_) {
        seenGeneration_ = generation;
        // Each group clears its own histogram on its own thread, because the histogram has no
        // locking.
        latency.Clear();
    }
    if (loop_.Time().frameCount % 10 == 0) Scan();
}

void ClientGroup::Scan() {
    int inMatch = 0;
    for (size_t k = 0; k < slots_.size(); ++k) {
        Slot& slot = slots_[k];
        if (slot.done || !slot.bot) continue;
        auto stage = slot.bot->stage;
        if (stage == HeadlessBot::Stage::Finished || stage == HeadlessBot::Stage::Left ||
            stage == HeadlessBot::Stage::Failed) {
            Harvest(static_cast<int>(k));
        } else if (stage == HeadlessBot::Stage::InMatch) {
            ++inMatch;
        }
    }
    // Adds only the change since the last scan, so the groups' counts sum up in one atomic: going
    // from 5 to 3 adds -2.
    shared_.inMatch += inMatch - reportedInMatch_;
    reportedInMatch_ = inMatch;
}

}  // namespace loadtest
