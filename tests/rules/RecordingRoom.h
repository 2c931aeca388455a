#pragma once
// A room for engine tests: records every outbound call with the game time it
// happened at, runs the engine's routines on a main loop with a manual clock,
// and lets a test mark seats as human.
#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/MainLoop.h"
#include "rules/HokmCore.h"

namespace rulestest {

// One event as the engine told it: the record's name without its "Target"
// prefix, its numbers in field order (args), its card list (cards) and its
// texts.
struct Event {
    double time;
    std::string name;
    std::vector<double> args;
    std::vector<int> cards;
    std::vector<std::string> texts;
};

// Reads any record's fields into an Event.
struct EventFields {
    Event& event;
    template <class T>
    void operator()(const char*, const T& value) {
        if constexpr (std::is_arithmetic_v<T>) {
            event.args.push_back(double(value));
        } else if constexpr (std::is_same_v<T, std::vector<int>>) {
            event.cards.insert(event.cards.end(), value.begin(), value.end());
        } else if constexpr (std::is_same_v<T, std::string>) {
            event.texts.push_back(value);
        } else {
            static_assert(std::is_same_v<T, std::vector<std::string>>, "a field kind the recording room cannot read");
            event.texts.insert(event.texts.end(), value.begin(), value.end());
        }
    }
};

struct TestPlayer : rules::SeatedPlayer {
    int seat;
    explicit TestPlayer(int s) : seat(s) {}
    int SeatIndex() const override { return seat; }
};

class RecordingRoom : public rules::RoomEventsTo<RecordingRoom> {
public:
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    rules::HokmCore core{this};
    std::array<bool, 4> human{false, false, false, false};
    std::deque<Event> events;  // stable addresses: tests keep pointers to events
    std::vector<protocol::TargetSyncCurrentGameState> snapshots;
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

    // Every event, by the name of its record.
    template <class Call>
    void On(Call call) {
        Event e{Now(), std::string(Call::kName).substr(std::strlen("Target")), {}, {}, {}};
        call.Fields(EventFields{e});
        events.push_back(std::move(e));
        if constexpr (std::is_same_v<Call, protocol::TargetMatchFinished>) finished = true;
    }
    bool IsSeatBotOrAuto(int seat) override { return seat < 0 || seat > 3 || !human[seat]; }
    void StartServerRoutine(engine::Routine routine) override { loop.StartRoutine(std::move(routine), this); }
    void SendStateSnapshot(rules::SeatedPlayer&, const protocol::TargetSyncCurrentGameState& s) override {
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
