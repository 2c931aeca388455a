/*
 * Seats up to four humans or bots, starts the match once and passes the rules engine's events on
 * to the seats. A start builds the engine and the optional recorder, then a countdown waits for
 * the players' views before the game sequence runs. Each seat's flags for bot, server control and
 * loaded view decide who plays it and what it is sent. Where a match is recorded, events reach the
 * recorder before the players, except the result, which is sent first. The match's end hands the
 * rewards to the economy, closes the room's state and writes the record.
 */
#include "server/MatchRoom.h"

#include "engine/DataFolder.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "protocol/TextRules.h"

namespace server {

using engine::Log;
using protocol::HokmPlayer;

MatchRoom::MatchRoom(engine::MainLoop& loop, MatchEconomy* economy) : loop_(loop), economy_(economy) {
    matchId = engine::NewUuid4();
    Log::Info("Created MatchRoom: " + matchId);
}

MatchRoom::~MatchRoom() {
    // The engine's routines hold a pointer to this room and to the engine.
    loop_.Routines().StopAllOf(this);
}

// Bots count as occupants, so a room can be full with a single human in it.
bool MatchRoom::IsFull() const { return PlayerCount() == 4; }

int MatchRoom::PlayerCount() const {
    int count = 0;
    for (int i = 0; i < 4; ++i) count += IsOccupied(i) ? 1 : 0;
    return count;
}

int MatchRoom::HumanCount() const {
    int count = 0;
    for (auto* p : players) count += p ? 1 : 0;
    return count;
}

bool MatchRoom::HasPlayer(const HokmPlayer* player) const {
    if (!player) return false;
    for (auto* p : players)
        if (p == player) return true;
    return false;
}

// An index outside 0 to 3 and a seat without a player object both count as played by the server.
bool MatchRoom::IsSeatBotOrAuto(int index) {
    if (index < 0 || index > 3) return true;
    return isBot[index] || autoControlled[index] || players[index] == nullptr;
}

int MatchRoom::LowestFreeSeat() const {
    for (int i = 0; i < 4; ++i)
        if (!IsOccupied(i)) return i;
    return -1;
}

// Takes the lowest free seat, or returns -1 when the room is full or no longer waiting. A player
// already seated keeps its seat and gets its index back. Seat parity makes the teams: seats 0 and
// 2 are team 0, seats 1 and 3 team 1. The user id and session token are copied into the room
// because the settlement needs them even after the player object has gone.
int MatchRoom::AddPlayer(HokmPlayer* player) {
    if (state != MatchRoomState::Waiting || !player) return -1;
    for (int i = 0; i < 4; ++i)
        if (players[i] == player) return player->PlayerIndex();
    int seat = LowestFreeSeat();
    if (seat < 0) return -1;
    players[seat] = player;
    isBot[seat] = false;
    autoControlled[seat] = false;
    usernames[seat] = player->Username();
    selectedCharacters[seat] = player->SelectedCharacter();
    userIds[seat] = player->UserId();
    sessionTokens[seat] = player->SessionToken();
    player->SetMatchId(matchId);
    player->SetPlayerIndex(seat);
    player->SetTeamIndex(seat % 2);
    player->SetInMatchmaking(true);
    player->SetInMatch(false);
    BroadcastWaitingStatus();
    return seat;
}

std::string MatchRoom::SanitizeUsername(const std::string& value) { return protocol::SanitizeName(value, "Test Bot"); }

// A bot has no player object, user id 0 and an empty token, which keeps it out of the token lists
// for fees and rewards. Its seat counts as loaded from the start, as no view will ever report for
// it.
int MatchRoom::AddBotPlayer(const std::string& botUsername, int botSelectedCharacter) {
    if (state != MatchRoomState::Waiting) return -1;
    int seat = LowestFreeSeat();
    if (seat < 0) return -1;
    players[seat] = nullptr;
    isBot[seat] = true;
    autoControlled[seat] = true;
    usernames[seat] = SanitizeUsername(botUsername);
    selectedCharacters[seat] = protocol::SanitizeSelectedCharacter(botSelectedCharacter);
    userIds[seat] = 0;
    sessionTokens[seat].clear();
    gameplayLoaded[seat] = true;
    BroadcastWaitingStatus();
    return seat;
}

// Empties the seat and resets the player's own match fields. While the room waits, the seat is
// free for the next AddPlayer; during a match the server plays it until RejoinSeat fills it.
// Leaving during the load countdown clears the loaded flag, so AllLoaded stays false until the
// timer runs out or the player is back and loaded.
void MatchRoom::RemovePlayer(HokmPlayer* player) {
    int seat = -1;
    for (int i = 0; i < 4; ++i)
        if (player && players[i] == player) seat = i;
    if (seat < 0) return;
    players[seat] = nullptr;
    if (!isBot[seat]) {
        usernames[seat].clear();
        selectedCharacters[seat] = 0;
        gameplayLoaded[seat] = false;
        autoControlled[seat] = true;
        // userIds and sessionTokens stay: the result still reaches the account.
    }
    if (recorder_ && state == MatchRoomState::Playing) recorder_->SeatEvent(seat, MatchTime(), "left");
    player->SetMatchId("");
    player->SetPlayerIndex(-1);
    player->SetTeamIndex(-1);
    player->SetInMatchmaking(false);
    player->SetInMatch(false);
    BroadcastWaitingStatus();
}

// The stored user id and session token are left as they were, so the match is still settled with
// the account that first took the seat.
bool MatchRoom::RejoinSeat(HokmPlayer* player, int seat) {
    if (state != MatchRoomState::Playing || !player || seat < 0 || seat > 3) return false;
    if (players[seat] || isBot[seat]) return false;
    players[seat] = player;
    usernames[seat] = player->Username();
    selectedCharacters[seat] = player->SelectedCharacter();
    // Server-played until its view is loaded (MarkGameplayLoaded).
    gameplayLoaded[seat] = false;
    autoControlled[seat] = true;
    player->SetMatchId(matchId);
    player->SetPlayerIndex(seat);
    player->SetTeamIndex(seat % 2);
    player->SetInMatchmaking(false);
    player->SetInMatch(true);
    player->Send(protocol::TargetMatchFound{matchId, seat, seat % 2, usernames, selectedCharacters});
    if (recorder_) recorder_->SeatEvent(seat, MatchTime(), "rejoined");
    BroadcastWaitingStatus();
    return true;
}

void MatchRoom::BroadcastWaitingStatus() {
    std::array<std::string, 4> names;
    std::array<int, 4> characters{};
    // A seat without a name is reported with character 0, whatever is stored for it.
    for (int i = 0; i < 4; ++i) {
        names[i] = usernames[i];
        characters[i] = usernames[i].empty() ? 0 : selectedCharacters[i];
    }
    SendToSeatedPlayers(protocol::TargetMatchmakingStatus{PlayerCount(), names, characters});
}

void MatchRoom::BroadcastGameplayLoadCountdown(int value) {
    SendToSeatedPlayers(protocol::TargetGameplayLoadCountdown{value});
}

void MatchRoom::StartMatch() {
    if (state != MatchRoomState::Waiting || !IsFull()) return;
    BeginMatch();
}

void MatchRoom::StartMatchWithDepartedSeats() {
    if (state != MatchRoomState::Waiting) return;
    BeginMatch();
}

// The state changes first, which closes the room to AddPlayer and to a second start. The start
// time and the recorder must be in place before the load timer can lead to engine events, since
// their handlers use both.
void MatchRoom::BeginMatch() {
    state = MatchRoomState::Playing;
    hokmCore = std::make_unique<rules::HokmCore>(this);
    hokmCore->deals.matchId = matchId;
    beganAt_ = loop_.Time().time;
    if (!recordsDir.empty()) {
        recorder_ = std::make_unique<MatchRecorder>(recordsDir);
        recorder_->record.matchId = matchId;
        if (recordsSigningSeed) {
            recorder_->sign = true;
            recorder_->signingSeed = *recordsSigningSeed;
        }
        for (int i = 0; i < 4; ++i) recorder_->SetSeat(i, usernames[i], userIds[i], isBot[i]);
    }
    // The lambda reads the seat's flags each time it is called, so its answer follows a human who
    // leaves, rejoins or loads late. The engine gets a bare pointer; seatPolicy_ keeps the object
    // alive.
    if (botPolicy && botPolicy->AnySearch()) {
        seatPolicy_ = std::make_unique<rules::ServerSeatPolicy>(botPolicy->search, [this](int seat) {
            return botPolicy->For(rules::UseOfSeat(isBot[seat], players[seat] && !autoControlled[seat]));
        }, nullptr, botPolicy->searchPool);
        hokmCore->seatPolicy = seatPolicy_.get();
    }
    // Humans start as not loaded and must report through MarkGameplayLoaded; bots are ready at
    // once.
    for (int i = 0; i < 4; ++i) {
        gameplayLoaded[i] = isBot[i];
        autoControlled[i] = isBot[i];
        if (!IsOccupied(i)) {
            // Left while the fee was charged: nobody will load this seat.
            gameplayLoaded[i] = true;
            autoControlled[i] = true;
        }
    }
    for (int i = 0; i < 4; ++i) {
        HokmPlayer* p = players[i];
        if (!p) continue;
        p->SetInMatchmaking(false);
        p->SetInMatch(true);
        p->Send(protocol::TargetMatchFound{matchId, i, i % 2, usernames, selectedCharacters});
    }
    StartGameplayLoadTimerIfNeeded();
}

void MatchRoom::StartGameplayLoadTimerIfNeeded() {
    if (gameplayLoadTimerStarted) return;
    gameplayLoadTimerStarted = true;
    StartServerRoutine(GameplayLoadGraceTimer());
}

bool MatchRoom::AllLoaded() const {
    for (bool loaded : gameplayLoaded)
        if (!loaded) return false;
    return true;
}

// Counts down from 5, one second a step, and looks at the seats after each step: if the last view
// loads 1.5 seconds in, the loop ends at 2 seconds. Seats still missing at the end are played by
// the server but marked as loaded, so from then on events are sent to them too.
engine::Routine MatchRoom::GameplayLoadGraceTimer() {
    for (int value = 5; value >= 1; --value) {
        BroadcastGameplayLoadCountdown(value);
        co_await engine::Wait(1.0);
        if (AllLoaded()) break;
    }
    for (int i = 0; i < 4; ++i) {
        if (gameplayLoaded[i]) continue;
        autoControlled[i] = true;
        gameplayLoaded[i] = true;
    }
    StartGameSequenceIfNeeded();
}

// Both the countdown and the last MarkGameplayLoaded can get here, in either order; the flag lets
// only the first start the sequence.
void MatchRoom::StartGameSequenceIfNeeded() {
    if (gameSequenceStarted || !hokmCore) return;
    gameSequenceStarted = true;
    StartServerRoutine(hokmCore->StartGameSequence());
}

// Ignored before the match begins and for a player who does not hold the seat its index names.
// Before the sequence starts there is no state to catch up on, so only the flags change.
void MatchRoom::MarkGameplayLoaded(HokmPlayer* player) {
    if (!hokmCore || !player) return;
    int seat = player->PlayerIndex();
    if (seat < 0 || seat > 3 || players[seat] != player) return;
    gameplayLoaded[seat] = true;
    autoControlled[seat] = false;  // a late loader takes its seat back
    if (gameSequenceStarted) {
        hokmCore->SyncStateToPlayer(player);
        // A late loader missed the commitments so far; it can still check
        // the cards it sees from here on.
        for (const rules::CommittedDeal& deal : hokmCore->deals.Rounds())
            player->Send(protocol::TargetDealCommitment{deal.round, engine::HexOf(deal.commitment)});
    }
    if (AllLoaded()) StartGameSequenceIfNeeded();
}

// The flag is up only during the engine call, so a trump event raised before that call returns is
// recorded as "human".
void MatchRoom::PlayerSelectedHokm(HokmPlayer* player, int suit) {
    if (!hokmCore || !HasPlayer(player)) return;
    humanActing_ = true;
    hokmCore->SelectHokmFromPlayer(player, suit);
    humanActing_ = false;
}

void MatchRoom::PlayerPlayCard(HokmPlayer* player, int cardId) {
    if (!hokmCore || !HasPlayer(player)) return;
    humanActing_ = true;
    hokmCore->PlayerPlayCard(player, cardId);
    humanActing_ = false;
}

// Goes by the stored tokens and not by the player objects, so people who left during the match are
// still included.
std::vector<std::string> MatchRoom::GetRealPlayerTokens() const {
    std::vector<std::string> tokens;
    for (int i = 0; i < 4; ++i)
        if (!isBot[i] && !sessionTokens[i].empty()) tokens.push_back(sessionTokens[i]);
    return tokens;
}

std::vector<std::string> MatchRoom::GetTeamTokens(int teamIndex) const {
    std::vector<std::string> tokens;
    for (int i = 0; i < 4; ++i)
        if (i % 2 == teamIndex && !isBot[i] && !sessionTokens[i].empty()) tokens.push_back(sessionTokens[i]);
    return tokens;
}

// ---- engine events: each delivery walks the seats 0..3 ----

void MatchRoom::On(const protocol::TargetHakemSelectionCard& call) {
    if (recorder_) recorder_->HakemSelectionCard(call, MatchTime());
    SendToLoadedSeats(call);
}

void MatchRoom::On(const protocol::TargetHakemSelected& call) {
    if (recorder_) recorder_->HakemSelected(call);
    SendToLoadedSeats(call);
}

void MatchRoom::On(const protocol::TargetNewRoundStarted& call) {
    if (recorder_) recorder_->NewRound(call);
    SendToLoadedSeats(call);
}

void MatchRoom::On(const protocol::TargetCardDealt& call) {
    // The recorder takes the call with its real card id; the face-down copy with id -1 is only for
    // the other seats.
    if (recorder_) recorder_->CardDealt(call, MatchTime());
    const protocol::TargetCardDealt faceDown{call.ownerPlayerIndex, -1, false};
    for (int i = 0; i < 4; ++i) {
        if (!IsLoadedSeat(i)) continue;
        // The card id goes to its owner only; everyone else sees a face-down card.
        players[i]->Send(players[i]->PlayerIndex() == call.ownerPlayerIndex ? call : faceDown);
    }
}

void MatchRoom::On(const protocol::TargetHokmSelected& call) {
    // The hakem chooses trump, so its seat decides whether the record says "human", "server" or
    // "timeout".
    if (recorder_ && hokmCore) recorder_->TrumpChosen(call, ChooserOf(hokmCore->hakemPlayerIndex));
    SendToLoadedSeats(call);
}

void MatchRoom::On(const protocol::TargetTurnStarted& call) {
    // The other seats still learn whose turn it is and how long it lasts, with an empty card list.
    const protocol::TargetTurnStarted withoutCards{call.turnPlayerIndex, call.duration, {}};
    for (int i = 0; i < 4; ++i) {
        if (!IsLoadedSeat(i)) continue;
        // Legal cards are part of the hand: only the seat on turn gets them.
        players[i]->Send(i == call.turnPlayerIndex ? call : withoutCards);
    }
}

void MatchRoom::On(const protocol::TargetCardPlayed& call) {
    if (recorder_) recorder_->CardPlayed(call, MatchTime(), ChooserOf(call.playedByPlayerIndex));
    SendToLoadedSeats(call);
}

void MatchRoom::On(const protocol::TargetTrickFinished& call) {
    if (recorder_) recorder_->TrickFinished(call);
    SendToLoadedSeats(call);
}

void MatchRoom::On(const protocol::TargetRoundFinished& call) {
    if (recorder_) recorder_->RoundFinished(call);
    SendToLoadedSeats(call);
}

// The match's end: pays, sends the result, keeps the record.
void MatchRoom::On(const protocol::TargetMatchFinished& call) {
    const int winnerTeamIndex = call.winnerTeamIndex;
    std::vector<std::string> winners = GetTeamTokens(winnerTeamIndex);
    std::vector<std::string> losers = GetTeamTokens(winnerTeamIndex == 0 ? 1 : 0);
    // The payout belongs to the economy service, not the room: it goes on
    // after the room is dropped.
    if (economy_) loop_.StartRoutine(economy_->SendMatchRewards(matchId, winners, losers), economy_);
    SendToLoadedSeats(call);
    state = MatchRoomState::Finished;
    if (recorder_) {
        // The result has to be in the record before WriteRecord, which turns it into the final
        // text.
        recorder_->Result(call);
        WriteRecord(winnerTeamIndex);
    }
}

void MatchRoom::On(const protocol::TargetDealCommitment& call) {
    if (recorder_) recorder_->Commitment(call);
    SendToLoadedSeats(call);
}

void MatchRoom::On(const protocol::TargetDealSeedsRevealed& call) {
    if (recorder_) recorder_->Seeds(call);
    SendToLoadedSeats(call);
}

// Uses the same test as GetTeamTokens, so the user ids listed belong to the tokens handed over for
// payment: with winner team 1, seats 1 and 3 go to the winners. A failure is only logged, and
// neither the payout nor the result sent to the players depends on it.
void MatchRoom::WriteRecord(int winnerTeamIndex) {
    // The accounts handed to the economy above, by user id (never a token).
    rules::RecordMoney& money = recorder_->record.money;
    money.economy = economy_ != nullptr;
    for (int i = 0; i < 4; ++i) {
        if (isBot[i] || sessionTokens[i].empty()) continue;
        (i % 2 == winnerTeamIndex ? money.winnerUserIds : money.loserUserIds).push_back(userIds[i]);
    }
    std::string path, text, error;
    if (!recorder_->Finish(path, text, error)) {
        Log::Warning("[MatchRoom] match record of " + matchId + " not written: " + error);
    } else if (recordWriter) {
        // The writer takes over both strings, so they must not be used after this call.
        recordWriter->Write(std::move(path), std::move(text));
    } else if (!engine::WriteFileAtomically(path, text, error, false)) {
        Log::Warning("[MatchRoom] match record of " + matchId + " not written: " + error);
    }
}

// The human flag is tested first because a person's own move also comes from a seat that is not
// server-played. Without it, such a seat can only have been played for because its time ran out.
std::string MatchRoom::ChooserOf(int seat) {
    if (humanActing_) return "human";
    return IsSeatBotOrAuto(seat) ? "server" : "timeout";
}

// The room is given as owner, which is what lets the destructor's StopAllOf find the routine.
void MatchRoom::StartServerRoutine(engine::Routine routine) { loop_.StartRoutine(std::move(routine), this); }

// A seated player that is not a HokmPlayer, or one no longer at this table, gets nothing, which
// keeps a snapshot from reaching someone outside the room.
void MatchRoom::SendStateSnapshot(rules::SeatedPlayer& player, const protocol::TargetSyncCurrentGameState& snapshot) {
    auto* p = dynamic_cast<HokmPlayer*>(&player);
    if (!p || !HasPlayer(p)) return;
    p->Send(snapshot);
}

}  // namespace server
