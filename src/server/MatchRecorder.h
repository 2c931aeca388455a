#pragma once
// Keeps the record of one match as its room tells it the events, and writes
// it as one JSON file (rules/MatchRecord.h) into the records folder when the
// match ends: atomically (temporary file, fsync, rename), named by the match
// id. Holds no session tokens.
//
// Lifetime: owned by its room, made when the match begins. Main loop only.
#include <string>
#include <vector>

#include "rules/DealLedger.h"
#include "rules/MatchRecord.h"

namespace server {

class MatchRecorder {
public:
    explicit MatchRecorder(std::string recordsDir) : dir_(std::move(recordsDir)) {}

    rules::MatchRecord record;

    void SetSeat(int seat, const std::string& name, int userId, bool bot);
    void Commitment(int round, const engine::Bytes32& commitment);
    void HakemSelectionCard(int seat, int card, double t);
    void HakemSelected(int hakem);
    void NewRound(int hakem);
    void CardDealt(int seat, int card, double t);
    void TrumpChosen(int suit, const std::string& by);
    void CardPlayed(int seat, int card, double t, const std::string& by);
    void TrickFinished(int winner, int team0, int team1);
    void RoundFinished(int winnerTeam, int team0Rounds, int team1Rounds);
    void SeatEvent(int seat, double t, const std::string& event);
    void Seeds(const std::vector<rules::CommittedDeal>& deals);
    void Result(int winnerTeam, int team0Rounds, int team1Rounds);

    // When set, the record is signed with the Ed25519 key of this seed.
    bool sign = false;
    engine::Bytes32 signingSeed{};

    // The record's file: its name and its finished text (signed when set).
    // False with a message when the match id names no file.
    bool Finish(std::string& path, std::string& text, std::string& error);
    std::string FilePath() const;

private:
    rules::RecordRound* Round() { return record.rounds.empty() ? nullptr : &record.rounds.back(); }
    void NoteTimeout(int seat);

    std::string dir_;
};

}  // namespace server
