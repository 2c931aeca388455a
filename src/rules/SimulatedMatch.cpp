/*
 * Plays a match on a manual clock while standing in for the room. Play starts the engine's game
 * routine, then jumps the clock from one due wait to the next. The engine reports through the On
 * overloads, which count into result_ and print when there is a printer; the one for the finished
 * match also ends Play's loop.
 */
#include "rules/SimulatedMatch.h"

#include <cmath>
#include <cstdio>

namespace rules {

namespace {

// Pads the number to eight characters so that the printed lines align: 3.5 becomes four spaces and
// "3.50s".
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

// loop_ is built on clock_, so clock_ must stay declared before it.
SimulatedMatch::SimulatedMatch(std::function<void(const std::string&)> printer, SimulatedMatchOptions options)
    : printer_(std::move(printer)), options_(options), loop_(clock_), core_(this) {
    core_.seatPolicy = options_.seatPolicy;
    // Deals follow the process-wide seed source, so a fixed seed replays them.
    core_.deals.seedSource = DealLedger::ReproducibleSeed;
}

// Members are destroyed in reverse order, core_ before loop_, so the routines that run on core_
// must be stopped here while it still exists.
SimulatedMatch::~SimulatedMatch() { loop_.Routines().StopAll(); }

// One object serves one match: result_ is not reset, so its counts and finished carry over to
// another call.
SimulatedMatchResult SimulatedMatch::Play(double maxVirtualSeconds) {
    loop_.StartRoutine(core_.StartGameSequence(), this);
    // The limit is tested before the jump, so the last frame may pass it: with a limit of 10 and a
    // wait due at 12, a match at 9.9 still runs the frame at 12.
    while (!result_.finished && loop_.Time().time < maxVirtualSeconds) {
        double next = loop_.NextWakeClockTime(1.0 / 60);
        // Infinity means that nothing is waiting any more; the match cannot go on, and finished
        // stays false.
        if (std::isinf(next)) break;
        // The clock moves before the frame runs, so that the frame finds the wait due.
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

void SimulatedMatch::On(const protocol::TargetGameStarted&) { Print("match started"); }

// Print tests the printer too; testing it here first saves building the text in silent runs.
void SimulatedMatch::On(const protocol::TargetHakemSelectionCard& call) {
    if (printer_)
        Print("hakem selection: seat " + std::to_string(call.targetPlayerIndex) + " is shown " + CardName(call.cardId));
}

void SimulatedMatch::On(const protocol::TargetHakemSelected& call) {
    Print("seat " + std::to_string(call.hakemIndex) + " is the first hakem");
}

void SimulatedMatch::On(const protocol::TargetNewRoundStarted& call) {
    ++result_.rounds;
    Print("round " + std::to_string(result_.rounds) + ": hakem is seat " + std::to_string(call.hakemIndex));
}

void SimulatedMatch::On(const protocol::TargetCardDealt& call) {
    // The owner is sent the card; the other seats are sent -1 for it.
    if (printer_) {
        Print("deal: seat " + std::to_string(call.ownerPlayerIndex) + " is sent " + CardName(call.visibleCardId) +
              " (others: -1)");
    }
}

void SimulatedMatch::On(const protocol::TargetHokmSelectionStarted& call) {
    if (printer_) {
        Print("seat " + std::to_string(call.hakemIndex) + " holds " + CardList(core_.playerHands()[call.hakemIndex]) +
              " and chooses the trump");
    }
}

// Nobody acts by hand in a simulated match, so each trump and each card played counts as a
// decision of the server.
void SimulatedMatch::On(const protocol::TargetHokmSelected& call) {
    ++result_.botDecisions;
    // The event is read for its suit only; the hakem comes from the engine. A silent human never
    // chooses, so a choice in that seat means its timer ran out.
    bool timedOut = IsSeat(core_.hakemPlayerIndex) && options_.silentHumans[core_.hakemPlayerIndex];
    Print(std::string("trump is ") + SuitSymbol(call.suit) +
          (timedOut ? " (time ran out: chosen by the server)" : ""));
}

void SimulatedMatch::On(const protocol::TargetTurnStarted& call) {
    // The count restarts with each turn, so the first tick of every turn is printed.
    turnTicks_ = 0;
    if (printer_) Print("seat " + std::to_string(call.turnPlayerIndex) + " to play, legal: " + CardList(call.legalCards));
}

void SimulatedMatch::On(const protocol::TargetTurnTimer& call) {
    // The first tick, each whole second and the last.
    ++turnTicks_;
    // Ticks 1, 10 and 20 pass, tick 11 does not, and a tick with nothing remaining passes whatever
    // its number.
    if (!printer_ || (turnTicks_ != 1 && turnTicks_ % 10 != 0 && call.remaining > 0)) return;
    char text[64];
    std::snprintf(text, sizeof text, "timer of seat %d: %.1f of %.1f s", call.turnPlayerIndex, call.remaining,
                  call.max);
    Print(text);
}

void SimulatedMatch::On(const protocol::TargetCardPlayed& call) {
    ++result_.cardsPlayed;
    ++result_.botDecisions;
    if (!printer_) return;
    bool timedOut = IsSeat(call.playedByPlayerIndex) && options_.silentHumans[call.playedByPlayerIndex];
    Print("seat " + std::to_string(call.playedByPlayerIndex) + " plays " + CardName(call.cardId) +
          (timedOut ? " (time ran out: played by the server)" : ""));
}

void SimulatedMatch::On(const protocol::TargetTrickFinished& call) {
    ++result_.tricks;
    if (printer_) {
        Print("trick to seat " + std::to_string(call.winnerPlayerIndex) + " (team " +
              std::to_string(call.winnerTeamIndex) + "), tricks " + std::to_string(call.team0Score) + "-" +
              std::to_string(call.team1Score));
    }
}

void SimulatedMatch::On(const protocol::TargetRoundFinished& call) {
    if (printer_) {
        Print("round to team " + std::to_string(call.winnerTeamIndex) + ", rounds " + std::to_string(call.team0Rounds) +
              "-" + std::to_string(call.team1Rounds));
    }
}

void SimulatedMatch::On(const protocol::TargetMatchFinished& call) {
    // Play sees this once the running frame returns, and stops.
    result_.finished = true;
    result_.winnerTeam = call.winnerTeamIndex;
    result_.team0Rounds = call.team0MatchScore;
    result_.team1Rounds = call.team1MatchScore;
    if (printer_) {
        Print("match to team " + std::to_string(call.winnerTeamIndex) + ", " + std::to_string(call.team0MatchScore) +
              "-" + std::to_string(call.team1MatchScore));
    }
}

// Answering false for a silent human makes the engine treat the seat as a person and wait for it.
// An index outside the seats counts as automatic, which also keeps it from indexing silentHumans.
bool SimulatedMatch::IsSeatBotOrAuto(int seatIndex) { return !IsSeat(seatIndex) || !options_.silentHumans[seatIndex]; }

// The engine's routines share the loop that Play drives, so their waits decide the clock's jumps
// too.
void SimulatedMatch::StartServerRoutine(engine::Routine routine) { loop_.StartRoutine(std::move(routine), this); }

// There is no client here that could need a snapshot.
void SimulatedMatch::SendStateSnapshot(SeatedPlayer&, const protocol::TargetSyncCurrentGameState&) {}

}  // namespace rules
