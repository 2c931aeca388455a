#pragma once
// A room for engine tests: records every outbound call with the game time it
// happened at, runs the engine's routines on a main loop with a manual clock,
// and lets a test mark seats as human.
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "engine/MainLoop.h"
#include "rules/HokmCore.h"

namespace rulestest {

struct Event {
    double time;
    std::string name;
    std::vector<double> args;
    std::vector<int> cards;
};

struct TestPlayer : rules::SeatedPlayer {
    int seat;
    explicit TestPlayer(int s) : seat(s) {}
    int SeatIndex() const override { return seat; }
};

class RecordingRoom : public rules::MatchRoomOps {
public:
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    rules::HokmCore core{this};
    std::array<bool, 4> human{false, false, false, false};
    std::deque<Event> events;  // stable addresses: tests keep pointers to events
    std::vector<rules::GameStateSnapshot> snapshots;
    bool finished = false;

    ~RecordingRoom() override { loop.Routines().StopAll(); }

    void Start() { loop.StartRoutine(core.StartGameSequence(), this); }
    // Advances in frames of `step` seconds.
    void Run(double seconds, double step = 0.01) { engine::RunFor(loop, clock, seconds, step); }
    // Jumps from wake-up to wake-up until nothing waits or the match ended.
    void RunToEnd(double limitSeconds = 100000) {
        while (!finished && clock.Now() < limitSeconds) {
            double next = loop.NextWakeClockTime(0.01);
            if (next == std::numeric_limits<double>::infinity()) break;
            clock.Set(next);
            loop.RunFrame();
        }
    }
    // Advances in frames of 0.01 s until pred holds; false when it still does
    // not after `limitSeconds` of game time, so a regression fails the test
    // instead of hanging it.
    template <class Pred>
    bool RunUntil(Pred pred, double limitSeconds = 600) {
        double end = clock.Now() + limitSeconds;
        while (!pred() && clock.Now() < end) Run(0.01);
        return pred();
    }
    double Now() const { return loop.Time().time; }
    int Count(const std::string& name) const {
        int n = 0;
        for (const Event& e : events) n += e.name == name;
        return n;
    }
    const Event* Last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    const Event* First(const std::string& name) const {
        for (const Event& e : events)
            if (e.name == name) return &e;
        return nullptr;
    }

    void Add(const std::string& name, std::vector<double> args = {}, std::vector<int> cards = {}) {
        events.push_back({Now(), name, std::move(args), std::move(cards)});
    }

    void BroadcastGameStarted() override { Add("GameStarted"); }
    void BroadcastHakemSelectionCard(int t, int id, int suit, int rank) override {
        Add("HakemSelectionCard", {double(t), double(id), double(suit), double(rank)});
    }
    void BroadcastHakemSelected(int h) override { Add("HakemSelected", {double(h)}); }
    void BroadcastHideHakemSelectionUI() override { Add("HideHakemSelectionUI"); }
    void BroadcastRoundScores(int a, int b) override { Add("RoundScores", {double(a), double(b)}); }
    void BroadcastNewRoundStarted(int h) override { Add("NewRoundStarted", {double(h)}); }
    void SendCardDealtToClients(int owner, int id) override { Add("CardDealt", {double(owner), double(id)}); }
    void BroadcastHokmSelectionStarted(int h, int limit) override {
        Add("HokmSelectionStarted", {double(h), double(limit)});
    }
    void BroadcastHokmSelected(int suit) override { Add("HokmSelected", {double(suit)}); }
    void BroadcastTurnStarted(int p, float d, const std::vector<int>& legal) override {
        Add("TurnStarted", {double(p), double(d)}, legal);
    }
    void BroadcastTurnTimer(int p, float r, float m) override { Add("TurnTimer", {double(p), double(r), double(m)}); }
    void BroadcastCardPlayed(int p, int id) override { Add("CardPlayed", {double(p), double(id)}); }
    void BroadcastTrickFinished(int w, int t, int a, int b) override {
        Add("TrickFinished", {double(w), double(t), double(a), double(b)});
    }
    void BroadcastRoundFinished(int t, int a, int b) override { Add("RoundFinished", {double(t), double(a), double(b)}); }
    void BroadcastMatchScoreUpdated(int a, int b) override { Add("MatchScoreUpdated", {double(a), double(b)}); }
    void FinishMatch(int t, int a, int b) override {
        Add("FinishMatch", {double(t), double(a), double(b)});
        finished = true;
    }
    void BroadcastDealCommitment(int round, const engine::Bytes32&) override { Add("DealCommitment", {double(round)}); }
    void BroadcastDealSeeds(const std::vector<rules::CommittedDeal>& deals) override {
        Add("DealSeeds", {double(deals.size())});
    }
    bool IsSeatBotOrAuto(int seat) override { return seat < 0 || seat > 3 || !human[seat]; }
    void StartServerRoutine(engine::Routine routine) override { loop.StartRoutine(std::move(routine), this); }
    void SendStateSnapshot(rules::SeatedPlayer&, const rules::GameStateSnapshot& s) override {
        snapshots.push_back(s);
    }
};

// A deck arranger that puts the given ids first, in order, then the rest in id order.
inline std::function<void(std::vector<rules::HokmCard>&)> DeckStartingWith(std::vector<int> first) {
    return [first](std::vector<rules::HokmCard>& deck) {
        std::vector<rules::HokmCard> arranged;
        std::vector<bool> used(52, false);
        for (int id : first) {
            arranged.push_back(deck[id]);
            used[id] = true;
        }
        for (int id = 0; id < 52; ++id)
            if (!used[id]) arranged.push_back(deck[id]);
        deck = arranged;
    };
}

}  // namespace rulestest
