#pragma once
// One four-seat table of the game server, from the first join until the
// result is settled: the seats (humans and bots), the waiting status, the
// start with its load grace time, the rules engine and the translation of
// every engine event into targeted calls to the right seats. Hidden cards
// reach only their owner.
//
// Lifetime: owned by the matchmaker. Every routine of the room and of its
// engine is started with the room as owner, and the destructor stops them
// before the engine goes, so a dropped room leaves nothing running.
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/MainLoop.h"
#include "protocol/HokmPlayer.h"
#include "rules/HokmCore.h"
#include "rules/MatchRoomOps.h"
#include "rules/ServerSeatPolicy.h"
#include "server/MatchEconomy.h"
#include "server/MatchRecorder.h"
#include "server/RecordFileWriter.h"

namespace server {

enum class MatchRoomState { Waiting = 0, Playing = 1, Finished = 2 };

class MatchRoom : public rules::RoomEventsTo<MatchRoom> {
public:
    MatchRoom(engine::MainLoop& loop, MatchEconomy* economy);
    ~MatchRoom() override;
    MatchRoom(const MatchRoom&) = delete;
    MatchRoom& operator=(const MatchRoom&) = delete;

    bool IsFull() const;
    int PlayerCount() const;
    bool HasPlayer(const protocol::HokmPlayer* player) const;
    // Seats that hold a connected human's player object.
    int HumanCount() const;
    bool IsSeatBotOrAuto(int index) override;

    int AddPlayer(protocol::HokmPlayer* player);
    int AddBotPlayer(const std::string& botUsername, int botSelectedCharacter);
    void RemovePlayer(protocol::HokmPlayer* player);
    // A player whose connection dropped during the match takes its seat back
    // with a new player object: it hears the match found again, and once it
    // reports its view loaded it gets the snapshot and plays its own turns.
    // False unless the match is running and the seat is an empty human seat.
    bool RejoinSeat(protocol::HokmPlayer* player, int seat);

    void StartMatch();
    // After a paid entry fee: starts even if players left while the fee was
    // charged. Their seats are played by the server and their accounts are
    // settled at the end like everyone else's, so nobody pays for a match that
    // never starts.
    void StartMatchWithDepartedSeats();
    void MarkGameplayLoaded(protocol::HokmPlayer* player);
    void PlayerSelectedHokm(protocol::HokmPlayer* player, int suit);
    void PlayerPlayCard(protocol::HokmPlayer* player, int cardId);

    std::vector<std::string> GetRealPlayerTokens() const;
    std::vector<std::string> GetTeamTokens(int teamIndex) const;

    // The search policy of this match, when any seat's use is set to search.
    const rules::ServerSeatPolicy* SeatPolicy() const { return seatPolicy_.get(); }

    static std::string SanitizeUsername(const std::string& value);

    // rules::MatchRoomOps (the engine's events: On below)
    void StartServerRoutine(engine::Routine routine) override;
    void SendStateSnapshot(rules::SeatedPlayer& player, const protocol::TargetSyncCurrentGameState& snapshot) override;
    // FinishMatch (MatchRoomOps) settles the match and sends its result: On(TargetMatchFinished).

    void BroadcastWaitingStatus();
    void BroadcastGameplayLoadCountdown(int value);

    // Fields, in the room's data-model order.
    std::string matchId;
    std::array<protocol::HokmPlayer*, 4> players{};
    std::array<bool, 4> isBot{};
    std::array<bool, 4> autoControlled{};
    std::array<std::string, 4> usernames;
    std::array<int, 4> selectedCharacters{};
    MatchRoomState state = MatchRoomState::Waiting;
    std::unique_ptr<rules::HokmCore> hokmCore;
    std::array<bool, 4> gameplayLoaded{};
    bool gameSequenceStarted = false;
    bool gameplayLoadTimerStarted = false;
    std::array<int, 4> userIds{};
    std::array<std::string, 4> sessionTokens;
    // The entry fee is being charged: the room is kept until the charge ends.
    bool entryFeePending = false;
    // Which policy plays the seats the server plays (not owned; nullptr: rules).
    const rules::BotPolicySettings* botPolicy = nullptr;
    // Where the finished match's record is written; empty: no record.
    std::string recordsDir;
    // Signs the record when set (not owned; the manager's key).
    const engine::Bytes32* recordsSigningSeed = nullptr;
    // Writes the record off the main loop (not owned); null: written here.
    RecordFileWriter* recordWriter = nullptr;
    // The record being kept; null until the match begins, or without recordsDir.
    const MatchRecorder* Recorder() const { return recorder_.get(); }

private:
    void BeginMatch();
    bool IsOccupied(int seat) const { return players[seat] != nullptr || isBot[seat]; }
    bool IsLoadedSeat(int seat) const { return players[seat] != nullptr && gameplayLoaded[seat]; }
    // Sends one targeted call to every seated human who has loaded the match.
    template <class Call>
    void SendToLoadedSeats(const Call& call) {
        for (int i = 0; i < 4; ++i)
            if (IsLoadedSeat(i)) players[i]->Send(call);
    }
    // Sends one targeted call to every seated human, loaded or not.
    template <class Call>
    void SendToSeatedPlayers(const Call& call) {
        for (auto* p : players)
            if (p) p->Send(call);
    }
    // An engine event goes as it is to the loaded seats; the overloads below
    // are the records the room treats specially (hidden cards, the legal
    // cards of the seat on turn, the record of the match, the settlement).
    friend class rules::RoomEventsTo<MatchRoom>;
    template <class Call>
    void On(const Call& call) {
        SendToLoadedSeats(call);
    }
    void On(const protocol::TargetHakemSelectionCard& call);
    void On(const protocol::TargetHakemSelected& call);
    void On(const protocol::TargetNewRoundStarted& call);
    void On(const protocol::TargetCardDealt& call);
    void On(const protocol::TargetHokmSelected& call);
    void On(const protocol::TargetTurnStarted& call);
    void On(const protocol::TargetCardPlayed& call);
    void On(const protocol::TargetTrickFinished& call);
    void On(const protocol::TargetRoundFinished& call);
    void On(const protocol::TargetMatchFinished& call);
    void On(const protocol::TargetDealCommitment& call);
    void On(const protocol::TargetDealSeedsRevealed& call);
    bool AllLoaded() const;
    int LowestFreeSeat() const;
    void StartGameplayLoadTimerIfNeeded();
    engine::Routine GameplayLoadGraceTimer();
    void StartGameSequenceIfNeeded();

    engine::MainLoop& loop_;
    MatchEconomy* economy_;
    std::unique_ptr<rules::ServerSeatPolicy> seatPolicy_;
    std::unique_ptr<MatchRecorder> recorder_;
    double beganAt_ = 0;
    // Set while a human's own choice is handed to the engine, so the record
    // tells it from the server's play for a seat whose time ran out.
    bool humanActing_ = false;
    // Game seconds since the match began, to the millisecond (for the record).
    double MatchTime() const { return std::round((loop_.Time().time - beganAt_) * 1000) / 1000; }
    std::string ChooserOf(int seat);
    void WriteRecord(int winnerTeamIndex);
};

}  // namespace server
