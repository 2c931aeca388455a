/*
 * Gathers one match's events in memory, then turns them into the path and text of a JSON file.
 * Commitments, dealt cards, trump, plays, tricks and round results go to the newest entry of
 * record.rounds, so NewRound must come before them; without a round their entry is dropped. Seats,
 * seat events, timeouts and the result sit on the record itself. Finish comes last, since it
 * sorts, signs and serialises what has been gathered by then.
 */
#include "server/MatchRecorder.h"

#include <algorithm>
#include <cctype>
#include <ctime>


namespace server {

// A second call for the same seat replaces its entry, so a seat is listed once.
void MatchRecorder::SetSeat(int seat, const std::string& name, int userId, bool bot) {
    for (rules::RecordSeat& s : record.seats) {
        if (s.seat != seat) continue;
        s = {seat, name, userId, bot};
        return;
    }
    record.seats.push_back({seat, name, userId, bot});
}

// Round 0 is the hakem selection. Any other number is stamped on the newest round, which NewRound
// adds without one; Seeds later finds the round by that number.
void MatchRecorder::Commitment(const protocol::TargetDealCommitment& call) {
    if (call.round == 0) {
        record.hakemSelection.round = 0;
        record.hakemSelection.commitment = call.commitment;
    } else if (rules::RecordRound* r = Round()) {
        r->round = call.round;
        r->commitment = call.commitment;
    }
}

void MatchRecorder::HakemSelectionCard(const protocol::TargetHakemSelectionCard& call, double t) {
    record.hakemSelection.shown.push_back({call.targetPlayerIndex, call.cardId, t});
}

void MatchRecorder::HakemSelected(const protocol::TargetHakemSelected& call) {
    record.hakemSelection.hakem = call.hakemIndex;
}

void MatchRecorder::NewRound(const protocol::TargetNewRoundStarted& call) {
    rules::RecordRound round;
    round.hakem = call.hakemIndex;
    record.rounds.push_back(round);
}

void MatchRecorder::CardDealt(const protocol::TargetCardDealt& call, double t) {
    if (rules::RecordRound* r = Round()) r->dealt.push_back({call.ownerPlayerIndex, call.visibleCardId, t});
}

void MatchRecorder::TrumpChosen(const protocol::TargetHokmSelected& call, const std::string& by) {
    rules::RecordRound* r = Round();
    if (!r) return;
    r->trump = call.suit;
    r->trumpBy = by;
    // The trump choice belongs to the hakem, so its seat is the one noted as timed out.
    if (by == "timeout") NoteTimeout(r->hakem);
}

void MatchRecorder::CardPlayed(const protocol::TargetCardPlayed& call, double t, const std::string& by) {
    if (rules::RecordRound* r = Round()) r->plays.push_back({call.playedByPlayerIndex, call.cardId, t, by});
    if (by == "timeout") NoteTimeout(call.playedByPlayerIndex);
}

void MatchRecorder::TrickFinished(const protocol::TargetTrickFinished& call) {
    if (rules::RecordRound* r = Round())
        r->tricks.push_back({call.winnerPlayerIndex, call.team0Score, call.team1Score});
}

void MatchRecorder::RoundFinished(const protocol::TargetRoundFinished& call) {
    rules::RecordRound* r = Round();
    if (!r) return;
    r->winnerTeam = call.winnerTeamIndex;
    r->team0Rounds = call.team0Rounds;
    r->team1Rounds = call.team1Rounds;
}

void MatchRecorder::SeatEvent(int seat, double t, const std::string& event) {
    record.seatEvents.push_back({seat, t, event});
}

// Pairs rounds[i] with seeds[i] and stops at the shorter list: rounds 0, 1, 2 with two seeds fill
// the hakem selection and round 1 only.
void MatchRecorder::Seeds(const protocol::TargetDealSeedsRevealed& call) {
    for (size_t i = 0; i < call.rounds.size() && i < call.seeds.size(); ++i) {
        if (call.rounds[i] == 0) {
            record.hakemSelection.seed = call.seeds[i];
            continue;
        }
        for (rules::RecordRound& r : record.rounds)
            if (r.round == call.rounds[i]) r.seed = call.seeds[i];
    }
}

void MatchRecorder::Result(const protocol::TargetMatchFinished& call) {
    record.result = {call.winnerTeamIndex, call.team0MatchScore, call.team1MatchScore};
    record.endedAtUnix = static_cast<int64_t>(std::time(nullptr));
}

// Keeps the list sorted with each seat once: timeouts of seats 3, 1 and 3 leave 1, 3.
void MatchRecorder::NoteTimeout(int seat) {
    std::vector<int>& seats = record.timedOutSeats;
    if (std::find(seats.begin(), seats.end(), seat) == seats.end()) seats.push_back(seat);
    std::sort(seats.begin(), seats.end());
}

std::string MatchRecorder::FilePath() const {
    // The id is the room's own UUID; anything else would not name a file here.
    for (char c : record.matchId)
        if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '-')) return "";
    if (record.matchId.empty() || dir_.empty()) return "";
    return dir_ + "/" + record.matchId + ".json";
}

bool MatchRecorder::Finish(std::string& path, std::string& text, std::string& error) {
    path = FilePath();
    if (path.empty()) {
        error = "no file name for match \"" + record.matchId + "\"";
        return false;
    }
    // Seats may have been added in another order; they are sorted before the signing text is
    // taken, so the signature and the file come from the same order.
    std::sort(record.seats.begin(), record.seats.end(),
              [](const rules::RecordSeat& a, const rules::RecordSeat& b) { return a.seat < b.seat; });
    // Emptied first, so an unsigned record does not keep a signature from an earlier call.
    record.signature.clear();
    if (sign) {
        engine::Signature64 signature = engine::Ed25519Sign(signingSeed, record.SigningText());
        record.signature = engine::HexOf(signature.data(), signature.size());
    }
    text = record.ToJsonText() + "\n";
    return true;
}

}  // namespace server
