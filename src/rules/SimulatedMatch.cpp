#include "rules/SimulatedMatch.h"

#include <cmath>
#include <cstdio>

namespace rules {

namespace {

std::string Seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%8.2fs", t);
    return text;
}

bool IsSeat(int index) { return index >= 0 && index < SeatCount; }

std::string CardList(const std::vector<int>& ids) {
    std::string text;
    for (int id : ids) {
        if (!text.empty()) text += " ";
        text += CardName(id);
    }
    return text;
}

}  // namespace

SimulatedMatch::SimulatedMatch(std::function<void(const std::string&)> printer, SimulatedMatchOptions options)
    : printer_(std::move(printer)), options_(options), loop_(clock_), core_(this) {
    core_.seatPolicy = options_.seatPolicy;
    // Deals follow the process-wide seed source, so a fixed seed replays them.
    core_.deals.seedSource = DealLedger::ReproducibleSeed;
}

SimulatedMatch::~SimulatedMatch() { loop_.Routines().StopAll(); }

SimulatedMatchResult SimulatedMatch::Play(double maxVirtualSeconds) {
    loop_.StartRoutine(core_.StartGameSequence(), this);
    while (!result_.finished && loop_.Time().time < maxVirtualSeconds) {
        double next = loop_.NextWakeClockTime(1.0 / 60);
        if (std::isinf(next)) break;
        clock_.Set(next);
        loop_.RunFrame();
    }
    result_.virtualSeconds = loop_.Time().time;
    result_.refusedPolicyCards = core_.refusedPolicyCards;
    return result_;
}

void SimulatedMatch::Print(const std::string& line) {
    if (printer_) printer_(Seconds(loop_.Time().time) + "  " + line);
}

void SimulatedMatch::BroadcastGameStarted() { Print("match started"); }

void SimulatedMatch::BroadcastHakemSelectionCard(int target, int cardId, int, int) {
    if (printer_) Print("hakem selection: seat " + std::to_string(target) + " is shown " + CardName(cardId));
}

void SimulatedMatch::BroadcastHakemSelected(int hakemIndex) {
    Print("seat " + std::to_string(hakemIndex) + " is the first hakem");
}

void SimulatedMatch::BroadcastHideHakemSelectionUI() {}

void SimulatedMatch::BroadcastRoundScores(int, int) {}

void SimulatedMatch::BroadcastNewRoundStarted(int hakemIndex) {
    ++result_.rounds;
    Print("round " + std::to_string(result_.rounds) + ": hakem is seat " + std::to_string(hakemIndex));
}

void SimulatedMatch::SendCardDealtToClients(int ownerPlayerIndex, int cardId) {
    // The owner is sent the card; the other seats are sent -1 for it.
    if (printer_)
        Print("deal: seat " + std::to_string(ownerPlayerIndex) + " is sent " + CardName(cardId) + " (others: -1)");
}

void SimulatedMatch::BroadcastHokmSelectionStarted(int hakemIndex, int) {
    if (printer_) {
        Print("seat " + std::to_string(hakemIndex) + " holds " + CardList(core_.playerHands[hakemIndex]) +
              " and chooses the trump");
    }
}

void SimulatedMatch::BroadcastHokmSelected(int suit) {
    ++result_.botDecisions;
    bool timedOut = IsSeat(core_.hakemPlayerIndex) && options_.silentHumans[core_.hakemPlayerIndex];
    Print(std::string("trump is ") + SuitSymbol(suit) + (timedOut ? " (time ran out: chosen by the server)" : ""));
}

void SimulatedMatch::BroadcastTurnStarted(int turnPlayerIndex, float, const std::vector<int>& legalCards) {
    turnTicks_ = 0;
    if (printer_) Print("seat " + std::to_string(turnPlayerIndex) + " to play, legal: " + CardList(legalCards));
}

void SimulatedMatch::BroadcastTurnTimer(int turnPlayerIndex, float remaining, float max) {
    // The first tick, each whole second and the last.
    ++turnTicks_;
    if (!printer_ || (turnTicks_ != 1 && turnTicks_ % 10 != 0 && remaining > 0)) return;
    char text[64];
    std::snprintf(text, sizeof text, "timer of seat %d: %.1f of %.1f s", turnPlayerIndex, remaining, max);
    Print(text);
}

void SimulatedMatch::BroadcastCardPlayed(int playerIndex, int cardId) {
    ++result_.cardsPlayed;
    ++result_.botDecisions;
    if (!printer_) return;
    bool timedOut = IsSeat(playerIndex) && options_.silentHumans[playerIndex];
    Print("seat " + std::to_string(playerIndex) + " plays " + CardName(cardId) +
          (timedOut ? " (time ran out: played by the server)" : ""));
}

void SimulatedMatch::BroadcastTrickFinished(int winner, int team, int team0Score, int team1Score) {
    ++result_.tricks;
    if (printer_) {
        Print("trick to seat " + std::to_string(winner) + " (team " + std::to_string(team) + "), tricks " +
              std::to_string(team0Score) + "-" + std::to_string(team1Score));
    }
}

void SimulatedMatch::BroadcastRoundFinished(int winnerTeam, int team0Rounds, int team1Rounds) {
    if (printer_) {
        Print("round to team " + std::to_string(winnerTeam) + ", rounds " + std::to_string(team0Rounds) + "-" +
              std::to_string(team1Rounds));
    }
}

void SimulatedMatch::BroadcastMatchScoreUpdated(int, int) {}

void SimulatedMatch::FinishMatch(int winnerTeam, int team0MatchScore, int team1MatchScore) {
    result_.finished = true;
    result_.winnerTeam = winnerTeam;
    result_.team0Rounds = team0MatchScore;
    result_.team1Rounds = team1MatchScore;
    if (printer_) {
        Print("match to team " + std::to_string(winnerTeam) + ", " + std::to_string(team0MatchScore) + "-" +
              std::to_string(team1MatchScore));
    }
}

bool SimulatedMatch::IsSeatBotOrAuto(int seatIndex) { return !IsSeat(seatIndex) || !options_.silentHumans[seatIndex]; }

void SimulatedMatch::StartServerRoutine(engine::Routine routine) { loop_.StartRoutine(std::move(routine), this); }

void SimulatedMatch::SendStateSnapshot(SeatedPlayer&, const GameStateSnapshot&) {}

}  // namespace rules
