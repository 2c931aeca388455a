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

class SimulatedMatch : public MatchRoomOps {
public:
    // printer: when set, receives one readable line per event.
    explicit SimulatedMatch(std::function<void(const std::string&)> printer = nullptr,
                            SimulatedMatchOptions options = {});
    ~SimulatedMatch() override;

    // Plays the match to its end (or until maxVirtualSeconds of game time).
    SimulatedMatchResult Play(double maxVirtualSeconds = 3600);

    void BroadcastGameStarted() override;
    void BroadcastHakemSelectionCard(int targetPlayerIndex, int cardId, int suit, int rank) override;
    void BroadcastHakemSelected(int hakemIndex) override;
    void BroadcastHideHakemSelectionUI() override;
    void BroadcastRoundScores(int team0Score, int team1Score) override;
    void BroadcastNewRoundStarted(int hakemIndex) override;
    void SendCardDealtToClients(int ownerPlayerIndex, int cardId) override;
    void BroadcastHokmSelectionStarted(int hakemIndex, int timeLimit) override;
    void BroadcastHokmSelected(int suit) override;
    void BroadcastTurnStarted(int turnPlayerIndex, float duration, const std::vector<int>& legalCards) override;
    void BroadcastTurnTimer(int turnPlayerIndex, float remaining, float max) override;
    void BroadcastCardPlayed(int playerIndex, int cardId) override;
    void BroadcastTrickFinished(int winnerPlayerIndex, int winnerTeamIndex, int team0Score, int team1Score) override;
    void BroadcastRoundFinished(int winnerTeamIndex, int team0Rounds, int team1Rounds) override;
    void BroadcastMatchScoreUpdated(int team0Score, int team1Score) override;
    void FinishMatch(int winnerTeamIndex, int team0MatchScore, int team1MatchScore) override;
    bool IsSeatBotOrAuto(int seatIndex) override;
    void StartServerRoutine(engine::Routine routine) override;
    void SendStateSnapshot(SeatedPlayer& player, const GameStateSnapshot& snapshot) override;

private:
    void Print(const std::string& line);

    std::function<void(const std::string&)> printer_;
    SimulatedMatchOptions options_;
    int turnTicks_ = 0;
    engine::ManualClock clock_;
    engine::MainLoop loop_;
    HokmCore core_;
    SimulatedMatchResult result_;
};

}  // namespace rules
