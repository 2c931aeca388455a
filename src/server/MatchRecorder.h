#pragma once
// Keeps the record of one match as its room tells it the events, and writes
// it as one JSON file (rules/MatchRecord.h) into the records folder when the
// match ends: atomically (temporary file, fsync, rename), named by the match
// id. Holds no session tokens.
//
// Lifetime: owned by its room, made when the match begins. Main loop only.
#include <string>
#include <vector>

#include "engine/Sodium.h"
#include "protocol/HokmCalls.h"
#include "rules/MatchRecord.h"

namespace server {

class MatchRecorder {
public:
    explicit MatchRecorder(std::string recordsDir) : dir_(std::move(recordsDir)) {}

    rules::MatchRecord record;

    // The events as the engine tells them (the records it sends the seats,
    // card ids unhidden), with the game time and who chose where it matters.
    void SetSeat(int seat, const std::string& name, int userId, bool bot);
    void Commitment(const protocol::TargetDealCommitment& call);
    void HakemSelectionCard(const protocol::TargetHakemSelectionCard& call, double t);
    void HakemSelected(const protocol::TargetHakemSelected& call);
    void NewRound(const protocol::TargetNewRoundStarted& call);
    void CardDealt(const protocol::TargetCardDealt& call, double t);
    void TrumpChosen(const protocol::TargetHokmSelected& call, const std::string& by);
    void CardPlayed(const protocol::TargetCardPlayed& call, double t, const std::string& by);
    void TrickFinished(const protocol::TargetTrickFinished& call);
    void RoundFinished(const protocol::TargetRoundFinished& call);
    void SeatEvent(int seat, double t, const std::string& event);
    void Seeds(const protocol::TargetDealSeedsRevealed& call);
    void Result(const protocol::TargetMatchFinished& call);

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
