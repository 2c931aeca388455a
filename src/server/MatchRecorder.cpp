#include "server/MatchRecorder.h"

#include <algorithm>
#include <cctype>
#include <ctime>


namespace server {

void MatchRecorder::SetSeat(int seat, const std::string& name, int userId, bool bot) {
    for (rules::RecordSeat& s : record.seats) {
        if (s.seat != seat) continue;
        s = {seat, name, userId, bot};
        return;
    }
    record.seats.push_back({seat, name, userId, bot});
}

void MatchRecorder::Commitment(int round, const engine::Bytes32& commitment) {
    std::string hex = engine::HexOf(commitment);
    if (round == 0) {
        record.hakemSelection.round = 0;
        record.hakemSelection.commitment = hex;
    } else if (rules::RecordRound* r = Round()) {
        r->round = round;
        r->commitment = hex;
    }
}

void MatchRecorder::HakemSelectionCard(int seat, int card, double t) {
    record.hakemSelection.shown.push_back({seat, card, t});
}

void MatchRecorder::HakemSelected(int hakem) { record.hakemSelection.hakem = hakem; }

void MatchRecorder::NewRound(int hakem) {
    rules::RecordRound round;
    round.hakem = hakem;
    record.rounds.push_back(round);
}

void MatchRecorder::CardDealt(int seat, int card, double t) {
    if (rules::RecordRound* r = Round()) r->dealt.push_back({seat, card, t});
}

void MatchRecorder::TrumpChosen(int suit, const std::string& by) {
    rules::RecordRound* r = Round();
    if (!r) return;
    r->trump = suit;
    r->trumpBy = by;
    if (by == "timeout") NoteTimeout(r->hakem);
}

void MatchRecorder::CardPlayed(int seat, int card, double t, const std::string& by) {
    if (rules::RecordRound* r = Round()) r->plays.push_back({seat, card, t, by});
    if (by == "timeout") NoteTimeout(seat);
}

void MatchRecorder::TrickFinished(int winner, int team0, int team1) {
    if (rules::RecordRound* r = Round()) r->tricks.push_back({winner, team0, team1});
}

void MatchRecorder::RoundFinished(int winnerTeam, int team0Rounds, int team1Rounds) {
    rules::RecordRound* r = Round();
    if (!r) return;
    r->winnerTeam = winnerTeam;
    r->team0Rounds = team0Rounds;
    r->team1Rounds = team1Rounds;
}

void MatchRecorder::SeatEvent(int seat, double t, const std::string& event) {
    record.seatEvents.push_back({seat, t, event});
}

void MatchRecorder::Seeds(const std::vector<rules::CommittedDeal>& deals) {
    for (const rules::CommittedDeal& deal : deals) {
        std::string hex = engine::HexOf(deal.seed);
        if (deal.round == 0) {
            record.hakemSelection.seed = hex;
            continue;
        }
        for (rules::RecordRound& r : record.rounds)
            if (r.round == deal.round) r.seed = hex;
    }
}

void MatchRecorder::Result(int winnerTeam, int team0Rounds, int team1Rounds) {
    record.result = {winnerTeam, team0Rounds, team1Rounds};
    record.endedAtUnix = static_cast<int64_t>(std::time(nullptr));
}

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
    std::sort(record.seats.begin(), record.seats.end(),
              [](const rules::RecordSeat& a, const rules::RecordSeat& b) { return a.seat < b.seat; });
    record.signature.clear();
    if (sign) {
        engine::Signature64 signature = engine::Ed25519Sign(signingSeed, record.SigningText());
        record.signature = engine::HexOf(signature.data(), signature.size());
    }
    text = record.ToJsonText() + "\n";
    return true;
}

}  // namespace server
