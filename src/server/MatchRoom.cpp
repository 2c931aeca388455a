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

bool MatchRoom::IsSeatBotOrAuto(int index) {
    if (index < 0 || index > 3) return true;
    return isBot[index] || autoControlled[index] || players[index] == nullptr;
}

int MatchRoom::LowestFreeSeat() const {
    for (int i = 0; i < 4; ++i)
        if (!IsOccupied(i)) return i;
    return -1;
}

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
    for (int i = 0; i < 4; ++i) {
        names[i] = usernames[i];
        characters[i] = usernames[i].empty() ? 0 : selectedCharacters[i];
    }
    int count = PlayerCount();
    for (auto* p : players)
        if (p) p->Send(protocol::TargetMatchmakingStatus{count, names, characters});
}

void MatchRoom::BroadcastGameplayLoadCountdown(int value) {
    for (auto* p : players)
        if (p) p->Send(protocol::TargetGameplayLoadCountdown{value});
}

void MatchRoom::StartMatch() {
    if (state != MatchRoomState::Waiting || !IsFull()) return;
    BeginMatch();
}

void MatchRoom::StartMatchWithDepartedSeats() {
    if (state != MatchRoomState::Waiting) return;
    BeginMatch();
}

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
    if (botPolicy && botPolicy->AnySearch()) {
        seatPolicy_ = std::make_unique<rules::ServerSeatPolicy>(botPolicy->search, [this](int seat) {
            return botPolicy->For(rules::UseOfSeat(isBot[seat], players[seat] && !autoControlled[seat]));
        }, nullptr, botPolicy->searchPool);
        hokmCore->seatPolicy = seatPolicy_.get();
    }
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

void MatchRoom::StartGameSequenceIfNeeded() {
    if (gameSequenceStarted || !hokmCore) return;
    gameSequenceStarted = true;
    StartServerRoutine(hokmCore->StartGameSequence());
}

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

// ---- broadcasts: each walks the seats 0..3 ----

void MatchRoom::BroadcastGameStarted() {
    SendToLoadedSeats(protocol::TargetGameStarted{});
}

void MatchRoom::BroadcastHakemSelectionCard(int targetPlayerIndex, int cardId, int suit, int rank) {
    if (recorder_) recorder_->HakemSelectionCard(targetPlayerIndex, cardId, MatchTime());
    SendToLoadedSeats(protocol::TargetHakemSelectionCard{targetPlayerIndex, cardId, suit, rank});
}

void MatchRoom::BroadcastHakemSelected(int hakemIndex) {
    if (recorder_) recorder_->HakemSelected(hakemIndex);
    SendToLoadedSeats(protocol::TargetHakemSelected{hakemIndex});
}

void MatchRoom::BroadcastHideHakemSelectionUI() {
    SendToLoadedSeats(protocol::TargetHideHakemSelectionUI{});
}

void MatchRoom::BroadcastRoundScores(int team0Score, int team1Score) {
    SendToLoadedSeats(protocol::TargetRoundScoresUpdated{team0Score, team1Score});
}

void MatchRoom::BroadcastNewRoundStarted(int hakemIndex) {
    if (recorder_) recorder_->NewRound(hakemIndex);
    SendToLoadedSeats(protocol::TargetNewRoundStarted{hakemIndex});
}

void MatchRoom::SendCardDealtToClients(int ownerPlayerIndex, int cardId) {
    if (recorder_) recorder_->CardDealt(ownerPlayerIndex, cardId, MatchTime());
    for (int i = 0; i < 4; ++i) {
        if (!IsLoadedSeat(i)) continue;
        bool owner = players[i]->PlayerIndex() == ownerPlayerIndex;
        // The card id goes to its owner only; everyone else sees a face-down card.
        players[i]->Send(protocol::TargetCardDealt{ownerPlayerIndex, owner ? cardId : -1, owner});
    }
}

void MatchRoom::BroadcastHokmSelectionStarted(int hakemIndex, int timeLimit) {
    SendToLoadedSeats(protocol::TargetHokmSelectionStarted{hakemIndex, timeLimit});
}

void MatchRoom::BroadcastHokmSelected(int suit) {
    if (recorder_ && hokmCore) recorder_->TrumpChosen(suit, ChooserOf(hokmCore->hakemPlayerIndex));
    SendToLoadedSeats(protocol::TargetHokmSelected{suit});
}

void MatchRoom::BroadcastTurnStarted(int turnPlayerIndex, float duration, const std::vector<int>& legalCards) {
    static const std::vector<int> none;
    for (int i = 0; i < 4; ++i) {
        if (!IsLoadedSeat(i)) continue;
        // Legal cards are part of the hand: only the seat on turn gets them.
        players[i]->Send(protocol::TargetTurnStarted{turnPlayerIndex, duration, i == turnPlayerIndex ? legalCards : none});
    }
}

void MatchRoom::BroadcastTurnTimer(int turnPlayerIndex, float remaining, float max) {
    SendToLoadedSeats(protocol::TargetTurnTimer{turnPlayerIndex, remaining, max});
}

void MatchRoom::BroadcastCardPlayed(int playerIndex, int cardId) {
    if (recorder_) recorder_->CardPlayed(playerIndex, cardId, MatchTime(), ChooserOf(playerIndex));
    SendToLoadedSeats(protocol::TargetCardPlayed{playerIndex, cardId});
}

void MatchRoom::BroadcastTrickFinished(int winnerPlayerIndex, int winnerTeamIndex, int team0Score, int team1Score) {
    if (recorder_) recorder_->TrickFinished(winnerPlayerIndex, team0Score, team1Score);
    SendToLoadedSeats(protocol::TargetTrickFinished{winnerPlayerIndex, winnerTeamIndex, team0Score, team1Score});
}

void MatchRoom::BroadcastRoundFinished(int winnerTeamIndex, int team0Rounds, int team1Rounds) {
    if (recorder_) recorder_->RoundFinished(winnerTeamIndex, team0Rounds, team1Rounds);
    SendToLoadedSeats(protocol::TargetRoundFinished{winnerTeamIndex, team0Rounds, team1Rounds});
}

void MatchRoom::BroadcastMatchScoreUpdated(int team0Score, int team1Score) {
    SendToLoadedSeats(protocol::TargetMatchScoreUpdated{team0Score, team1Score});
}

void MatchRoom::FinishMatch(int winnerTeamIndex, int team0MatchScore, int team1MatchScore) {
    std::vector<std::string> winners = GetTeamTokens(winnerTeamIndex);
    std::vector<std::string> losers = GetTeamTokens(winnerTeamIndex == 0 ? 1 : 0);
    // The payout belongs to the economy service, not the room: it goes on
    // after the room is dropped.
    if (economy_) loop_.StartRoutine(economy_->SendMatchRewards(matchId, winners, losers), economy_);
    SendToLoadedSeats(protocol::TargetMatchFinished{winnerTeamIndex, team0MatchScore, team1MatchScore});
    state = MatchRoomState::Finished;
    if (recorder_) {
        recorder_->Result(winnerTeamIndex, team0MatchScore, team1MatchScore);
        WriteRecord(winnerTeamIndex);
    }
}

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
        recordWriter->Write(std::move(path), std::move(text));
    } else if (!engine::WriteFileAtomically(path, text, error, false)) {
        Log::Warning("[MatchRoom] match record of " + matchId + " not written: " + error);
    }
}

void MatchRoom::BroadcastDealCommitment(int round, const engine::Bytes32& commitment) {
    if (recorder_) recorder_->Commitment(round, commitment);
    SendToLoadedSeats(protocol::TargetDealCommitment{round, engine::HexOf(commitment)});
}

void MatchRoom::BroadcastDealSeeds(const std::vector<rules::CommittedDeal>& deals) {
    if (recorder_) recorder_->Seeds(deals);
    protocol::TargetDealSeedsRevealed reveal;
    for (const rules::CommittedDeal& deal : deals) {
        reveal.rounds.push_back(deal.round);
        reveal.seeds.push_back(engine::HexOf(deal.seed));
    }
    SendToLoadedSeats(reveal);
}

std::string MatchRoom::ChooserOf(int seat) {
    if (humanActing_) return "human";
    return IsSeatBotOrAuto(seat) ? "server" : "timeout";
}

void MatchRoom::StartServerRoutine(engine::Routine routine) { loop_.StartRoutine(std::move(routine), this); }

void MatchRoom::SendStateSnapshot(rules::SeatedPlayer& player, const rules::GameStateSnapshot& s) {
    auto* p = dynamic_cast<HokmPlayer*>(&player);
    if (!p || !HasPlayer(p)) return;
    std::array<int, 4> counts{};
    for (size_t i = 0; i < counts.size() && i < s.handSizes.size(); ++i) counts[i] = s.handSizes[i];
    p->Send(protocol::TargetSyncCurrentGameState{s.hakemPlayerIndex, s.hokmSuit, s.phase, s.hand, counts,
                                                 s.team0Tricks, s.team1Tricks, s.currentTurnPlayerIndex});
}

}  // namespace server
