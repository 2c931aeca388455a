#pragma once
// One whole match played by the server, on its own manual clock: the room is
// a stand-in that counts events and can print each one. Seats can be marked
// as humans who never act, so their timers run out and the server plays for
// them; a seat policy can take the server's choices.
// The clock jumps straight to the next due wait, so a match of about three
// minutes of game time takes well under a millisecond. Used by hokm-sim and
// the benchmarks.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/MainLoop.h"
#include "rules/HokmCore.h"

namespace rules {

struct SimulatedMatchResult {
    bool finished = false;  // ended by the rules with a team at 3 rounds
    int winnerTeam = -1;
    int team0Rounds = 0;
    int team1Rounds = 0;
    int rounds = 0;
    int tricks = 0;
    int cardsPlayed = 0;
    int botDecisions = 0;  // trump choices and cards chosen by the server
    double virtualSeconds = 0;
    int refusedPolicyCards = 0;  // cards of the seat policy the rules refused
};

struct SimulatedMatchOptions {
    std::array<bool, 4> silentHumans{false, false, false, false};
    SeatPolicy* seatPolicy = nullptr;  // not owned; nullptr: the fixed policy
};

class SimulatedMatch : public RoomEventsTo<SimulatedMatch> {
public:
    // printer: when set, receives one readable line per event.
    explicit SimulatedMatch(std::function<void(const std::string&)> printer = nullptr,
                            SimulatedMatchOptions options = {});
    ~SimulatedMatch() override;

    // Plays the match to its end (or until maxVirtualSeconds of game time).
    SimulatedMatchResult Play(double maxVirtualSeconds = 3600);

    bool IsSeatBotOrAuto(int seatIndex) override;
    void StartServerRoutine(engine::Routine routine) override;
    void SendStateSnapshot(SeatedPlayer& player, const protocol::TargetSyncCurrentGameState& snapshot) override;

private:
    void Print(const std::string& line);
    // The events this stand-in counts or prints; the others pass unseen.
    friend class RoomEventsTo<SimulatedMatch>;
    template <class Call>
    void On(const Call&) {}
    void On(const protocol::TargetGameStarted& call);
    void On(const protocol::TargetHakemSelectionCard& call);
    void On(const protocol::TargetHakemSelected& call);
    void On(const protocol::TargetNewRoundStarted& call);
    void On(const protocol::TargetCardDealt& call);
    void On(const protocol::TargetHokmSelectionStarted& call);
    void On(const protocol::TargetHokmSelected& call);
    void On(const protocol::TargetTurnStarted& call);
    void On(const protocol::TargetTurnTimer& call);
    void On(const protocol::TargetCardPlayed& call);
    void On(const protocol::TargetTrickFinished& call);
    void On(const protocol::TargetRoundFinished& call);
    void On(const protocol::TargetMatchFinished& call);

    std::function<void(const std::string&)> printer_;
    SimulatedMatchOptions options_;
    int turnTicks_ = 0;
    engine::ManualClock clock_;
    engine::MainLoop loop_;
    HokmCore core_;
    SimulatedMatchResult result_;
};

}  // namespace rules
