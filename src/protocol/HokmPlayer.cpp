#include "protocol/HokmPlayer.h"

#include <algorithm>

#include "engine/Log.h"
#include "protocol/GameplayLoadData.h"
#include "protocol/TextRules.h"

namespace protocol {

using engine::Log;

namespace {

void WriteNames(net::ByteWriter& w, const std::array<std::string, 4>& names) {
    w.StringArray(std::vector<std::string>(names.begin(), names.end()));
}

void WriteInts(net::ByteWriter& w, const std::array<int, 4>& values) {
    w.IntArray(std::vector<int>(values.begin(), values.end()));
}

// Four-entry arrays must arrive with exactly four entries.
bool ReadNames(net::ByteReader& r, std::array<std::string, 4>& out) {
    std::vector<std::string> v = r.StringArray();
    if (!r.Ok() || v.size() != 4) return false;
    std::copy(v.begin(), v.end(), out.begin());
    return true;
}

bool ReadInts(net::ByteReader& r, std::array<int, 4>& out) {
    std::vector<int> v = r.IntArray();
    if (!r.Ok() || v.size() != 4) return false;
    std::copy(v.begin(), v.end(), out.begin());
    return true;
}

}  // namespace

// ---- synchronized fields (server writes) ----

void HokmPlayer::SetMatchId(const std::string& value) {
    if (matchId_ == value) return;
    matchId_ = value;
    MarkSyncDirty();
}

void HokmPlayer::SetPlayerIndex(int value) {
    if (playerIndex_ == value) return;
    playerIndex_ = value;
    MarkSyncDirty();
}

void HokmPlayer::SetTeamIndex(int value) {
    if (teamIndex_ == value) return;
    teamIndex_ = value;
    MarkSyncDirty();
}

void HokmPlayer::SetInMatchmaking(bool value) {
    if (isInMatchmaking_ == value) return;
    isInMatchmaking_ = value;
    MarkSyncDirty();
}

void HokmPlayer::SetInMatch(bool value) {
    if (isInMatch_ == value) return;
    isInMatch_ = value;
    MarkSyncDirty();
}

void HokmPlayer::StoreJoinValues(const std::string& clientUsername, int clientSelectedCharacter, int clientUserId,
                                 const std::string& clientToken) {
    username_ = SanitizeName(clientUsername, "Guest");
    selectedCharacter_ = SanitizeSelectedCharacter(clientSelectedCharacter);
    userId_ = clientUserId;
    sessionToken_ = clientToken;
    MarkSyncDirty();
}

void HokmPlayer::WriteSyncFields(net::ByteWriter& out) const {
    // The session token is deliberately not among them.
    out.String(matchId_);
    out.I32(playerIndex_);
    out.I32(teamIndex_);
    out.Bool(isInMatchmaking_);
    out.Bool(isInMatch_);
    out.String(username_);
    out.I32(selectedCharacter_);
    out.I32(userId_);
}

bool HokmPlayer::ReadSyncFields(net::ByteReader& in) {
    std::string matchId = in.String();
    int playerIndex = in.I32();
    int teamIndex = in.I32();
    bool inMatchmaking = in.Bool();
    bool inMatch = in.Bool();
    std::string username = in.String();
    int character = in.I32();
    int userId = in.I32();
    if (!in.Ok()) return false;
    matchId_ = matchId;
    playerIndex_ = playerIndex;
    teamIndex_ = teamIndex;
    isInMatchmaking_ = inMatchmaking;
    isInMatch_ = inMatch;
    username_ = username;
    selectedCharacter_ = character;
    userId_ = userId;
    Notify([this](HokmPlayerListener& l) { l.OnSyncFieldsChanged(*this); });
    return true;
}

// ---- commands ----

bool HokmPlayer::HandleCommand(uint16_t callId, net::ByteReader& args) {
    auto call = static_cast<HokmCall>(callId);
    switch (call) {
        case HokmCall::CmdJoinMatchmaking: {
            std::string name = args.String();
            int character = args.I32();
            int userId = args.I32();
            std::string token = args.String();
            if (!args.Complete()) return false;
            if (!server_) {
                Log::Error("CmdJoinMatchmaking arrived where no match server runs");
                return true;
            }
            StoreJoinValues(name, character, userId, token);
            server_->JoinMatchmaking(this);
            return true;
        }
        case HokmCall::CmdCancelMatchmaking:
        case HokmCall::CmdGameplayLoaded:
            if (!args.Complete()) return false;
            RunCommand(call, 0);
            return true;
        case HokmCall::CmdSelectHokm:
        case HokmCall::CmdPlayCard: {
            int value = args.I32();
            if (!args.Complete()) return false;
            RunCommand(call, value);
            return true;
        }
        default:
            return false;
    }
}

void HokmPlayer::RunCommand(HokmCall call, int value) {
    if (!server_) {
        Log::Error(std::string(HokmCallName(static_cast<uint16_t>(call))) + " arrived where no match server runs");
        return;
    }
    switch (call) {
        case HokmCall::CmdCancelMatchmaking: server_->CancelMatchmaking(this); break;
        case HokmCall::CmdGameplayLoaded: server_->PlayerGameplayLoaded(this); break;
        case HokmCall::CmdSelectHokm: server_->PlayerSelectedHokm(this, value); break;
        case HokmCall::CmdPlayCard: server_->PlayerPlayCard(this, value); break;
        default: break;
    }
}

bool HokmPlayer::RequestJoinMatchmaking(const std::string& username, int selectedCharacter, int userId,
                                        const std::string& token) {
    if (!CanSendCommands()) return false;
    net::ByteWriter w = BeginCommand(static_cast<uint16_t>(HokmCall::CmdJoinMatchmaking));
    w.String(username);
    w.I32(selectedCharacter);
    w.I32(userId);
    w.String(token);
    EndCall();
    return true;
}

bool HokmPlayer::SendSimpleCommand(HokmCall call) {
    if (!CanSendCommands()) return false;
    BeginCommand(static_cast<uint16_t>(call));
    EndCall();
    return true;
}

bool HokmPlayer::RequestCancelMatchmaking() { return SendSimpleCommand(HokmCall::CmdCancelMatchmaking); }
bool HokmPlayer::RequestGameplayLoaded() { return SendSimpleCommand(HokmCall::CmdGameplayLoaded); }

bool HokmPlayer::RequestSelectHokm(int suit) {
    if (!CanSendCommands()) return false;
    BeginCommand(static_cast<uint16_t>(HokmCall::CmdSelectHokm)).I32(suit);
    EndCall();
    return true;
}

bool HokmPlayer::RequestPlayCard(int cardId) {
    if (!CanSendCommands()) return false;
    BeginCommand(static_cast<uint16_t>(HokmCall::CmdPlayCard)).I32(cardId);
    EndCall();
    return true;
}

// ---- targeted calls (server sends) ----

bool HokmPlayer::TargetReady(HokmCall call) {
    if (CanSendTargets()) return true;
    Log::Error(std::string(HokmCallName(static_cast<uint16_t>(call))) + " called where no server connection exists");
    return false;
}

#define HOKM_BEGIN_TARGET(name)                  \
    if (!TargetReady(HokmCall::name)) return;    \
    net::ByteWriter w = BeginTarget(static_cast<uint16_t>(HokmCall::name))

void HokmPlayer::TargetMatchFound(const std::string& assignedMatchId, int assignedPlayerIndex, int assignedTeamIndex,
                                  const std::array<std::string, 4>& usernames,
                                  const std::array<int, 4>& selectedCharacters) {
    HOKM_BEGIN_TARGET(TargetMatchFound);
    w.String(assignedMatchId);
    w.I32(assignedPlayerIndex);
    w.I32(assignedTeamIndex);
    WriteNames(w, usernames);
    WriteInts(w, selectedCharacters);
    EndCall();
}

void HokmPlayer::TargetMatchmakingStatus(int playersInRoom, const std::array<std::string, 4>& usernames,
                                         const std::array<int, 4>& selectedCharacters) {
    HOKM_BEGIN_TARGET(TargetMatchmakingStatus);
    w.I32(playersInRoom);
    WriteNames(w, usernames);
    WriteInts(w, selectedCharacters);
    EndCall();
}

void HokmPlayer::TargetGameplayLoadCountdown(int value) {
    HOKM_BEGIN_TARGET(TargetGameplayLoadCountdown);
    w.I32(value);
    EndCall();
}

void HokmPlayer::TargetGameStarted() {
    HOKM_BEGIN_TARGET(TargetGameStarted);
    (void)w;
    EndCall();
}

void HokmPlayer::TargetHakemSelectionCard(int targetPlayerIndex, int cardId, int suit, int rank) {
    HOKM_BEGIN_TARGET(TargetHakemSelectionCard);
    w.I32(targetPlayerIndex);
    w.I32(cardId);
    w.I32(suit);
    w.I32(rank);
    EndCall();
}

void HokmPlayer::TargetHakemSelected(int hakemIndex) {
    HOKM_BEGIN_TARGET(TargetHakemSelected);
    w.I32(hakemIndex);
    EndCall();
}

void HokmPlayer::TargetHideHakemSelectionUI() {
    HOKM_BEGIN_TARGET(TargetHideHakemSelectionUI);
    (void)w;
    EndCall();
}

void HokmPlayer::TargetHokmSelectionStarted(int hakemIndex, int timeLimit) {
    HOKM_BEGIN_TARGET(TargetHokmSelectionStarted);
    w.I32(hakemIndex);
    w.I32(timeLimit);
    EndCall();
}

void HokmPlayer::TargetHokmSelected(int suit) {
    HOKM_BEGIN_TARGET(TargetHokmSelected);
    w.I32(suit);
    EndCall();
}

void HokmPlayer::TargetCardDealt(int ownerPlayerIndex, int visibleCardId, bool isOwnerCard) {
    HOKM_BEGIN_TARGET(TargetCardDealt);
    w.I32(ownerPlayerIndex);
    w.I32(visibleCardId);
    w.Bool(isOwnerCard);
    EndCall();
}

void HokmPlayer::TargetTurnStarted(int turnPlayerIndex, float duration, const std::vector<int>& legalCards) {
    HOKM_BEGIN_TARGET(TargetTurnStarted);
    w.I32(turnPlayerIndex);
    w.F32(duration);
    w.IntArray(legalCards);
    EndCall();
}

void HokmPlayer::TargetTurnTimer(int turnPlayerIndex, float remaining, float max) {
    HOKM_BEGIN_TARGET(TargetTurnTimer);
    w.I32(turnPlayerIndex);
    w.F32(remaining);
    w.F32(max);
    EndCall();
}

void HokmPlayer::TargetCardPlayed(int playedByPlayerIndex, int cardId) {
    HOKM_BEGIN_TARGET(TargetCardPlayed);
    w.I32(playedByPlayerIndex);
    w.I32(cardId);
    EndCall();
}

void HokmPlayer::TargetTrickFinished(int winnerPlayerIndex, int winnerTeamIndex, int team0Score, int team1Score) {
    HOKM_BEGIN_TARGET(TargetTrickFinished);
    w.I32(winnerPlayerIndex);
    w.I32(winnerTeamIndex);
    w.I32(team0Score);
    w.I32(team1Score);
    EndCall();
}

void HokmPlayer::TargetRoundScoresUpdated(int team0Score, int team1Score) {
    HOKM_BEGIN_TARGET(TargetRoundScoresUpdated);
    w.I32(team0Score);
    w.I32(team1Score);
    EndCall();
}

void HokmPlayer::TargetRoundFinished(int winnerTeamIndex, int team0Rounds, int team1Rounds) {
    HOKM_BEGIN_TARGET(TargetRoundFinished);
    w.I32(winnerTeamIndex);
    w.I32(team0Rounds);
    w.I32(team1Rounds);
    EndCall();
}

void HokmPlayer::TargetSyncCurrentGameState(int hakemIndex, int currentHokmSuit, int phase,
                                            const std::vector<int>& ownHandCards, const std::vector<int>& handCounts,
                                            int team0TrickScore, int team1TrickScore, int currentTurnPlayerIndex) {
    HOKM_BEGIN_TARGET(TargetSyncCurrentGameState);
    w.I32(hakemIndex);
    w.I32(currentHokmSuit);
    w.I32(phase);
    w.IntArray(ownHandCards);
    std::vector<int> counts = handCounts;
    counts.resize(4, 0);
    w.IntArray(counts);
    w.I32(team0TrickScore);
    w.I32(team1TrickScore);
    w.I32(currentTurnPlayerIndex);
    EndCall();
}

void HokmPlayer::TargetNewRoundStarted(int hakemIndex) {
    HOKM_BEGIN_TARGET(TargetNewRoundStarted);
    w.I32(hakemIndex);
    EndCall();
}

void HokmPlayer::TargetMatchFinished(int winnerTeamIndex, int team0MatchScore, int team1MatchScore) {
    HOKM_BEGIN_TARGET(TargetMatchFinished);
    w.I32(winnerTeamIndex);
    w.I32(team0MatchScore);
    w.I32(team1MatchScore);
    EndCall();
}

void HokmPlayer::TargetMatchScoreUpdated(int team0MatchScore, int team1MatchScore) {
    HOKM_BEGIN_TARGET(TargetMatchScoreUpdated);
    w.I32(team0MatchScore);
    w.I32(team1MatchScore);
    EndCall();
}

#undef HOKM_BEGIN_TARGET

// ---- targeted calls (client receives) ----

bool HokmPlayer::HandleTargetCall(uint16_t callId, net::ByteReader& r) {
    switch (static_cast<HokmCall>(callId)) {
        case HokmCall::TargetMatchFound: {
            std::string id = r.String();
            int seat = r.I32();
            int team = r.I32();
            std::array<std::string, 4> names;
            std::array<int, 4> characters{};
            if (!ReadNames(r, names) || !ReadInts(r, characters) || !r.Complete()) return false;
            if (recordGameplayLoadData) {
                GameplayLoadData::matchId = id;
                GameplayLoadData::playerIndex = seat;
                GameplayLoadData::teamIndex = team;
                GameplayLoadData::usernames = names;
                GameplayLoadData::selectedCharacters = characters;
            }
            // Loading the match scene is the listener's part (the client's scene code).
            Notify([&](HokmPlayerListener& l) { l.OnMatchFound(id, seat, team, names, characters); });
            return true;
        }
        case HokmCall::TargetMatchmakingStatus: {
            int count = r.I32();
            std::array<std::string, 4> names;
            std::array<int, 4> characters{};
            if (!ReadNames(r, names) || !ReadInts(r, characters) || !r.Complete()) return false;
            Log::Info("Players in waiting room: " + std::to_string(count) + "/4");
            Notify([&](HokmPlayerListener& l) { l.OnMatchmakingStatus(count, names, characters); });
            return true;
        }
        case HokmCall::TargetGameplayLoadCountdown: {
            int value = r.I32();
            if (!r.Complete()) return false;
            Notify([&](HokmPlayerListener& l) { l.OnGameplayLoadCountdown(value); });
            return true;
        }
        case HokmCall::TargetGameStarted:
            if (!r.Complete()) return false;
            Notify([](HokmPlayerListener& l) { l.OnGameStarted(); });
            return true;
        case HokmCall::TargetHakemSelectionCard: {
            int seat = r.I32();
            int card = r.I32();
            int suit = r.I32();
            int rank = r.I32();
            if (!r.Complete()) return false;
            Notify([&](HokmPlayerListener& l) { l.OnHakemSelectionCard(seat, card, suit, rank); });
            return true;
        }
        case HokmCall::TargetHakemSelected: {
            int hakem = r.I32();
            if (!r.Complete()) return false;
            if (recordGameplayLoadData) GameplayLoadData::hakemPlayerIndex = hakem;
            Notify([&](HokmPlayerListener& l) { l.OnHakemSelected(hakem); });
            return true;
        }
        case HokmCall::TargetHideHakemSelectionUI:
            if (!r.Complete()) return false;
            Notify([](HokmPlayerListener& l) { l.OnHideHakemSelectionUI(); });
            return true;
        case HokmCall::TargetHokmSelectionStarted: {
            int hakem = r.I32();
            int limit = r.I32();
            if (!r.Complete()) return false;
            Notify([&](HokmPlayerListener& l) { l.OnHokmSelectionStarted(hakem, limit); });
            return true;
        }
        case HokmCall::TargetHokmSelected: {
            int suit = r.I32();
            if (!r.Complete()) return false;
            if (recordGameplayLoadData) GameplayLoadData::hokmSuit = suit;
            Notify([&](HokmPlayerListener& l) { l.OnHokmSelected(suit); });
            return true;
        }
        case HokmCall::TargetCardDealt: {
            int owner = r.I32();
            int card = r.I32();
            bool mine = r.Bool();
            if (!r.Complete()) return false;
            Notify([&](HokmPlayerListener& l) { l.OnCardDealt(owner, card, mine); });
            return true;
        }
        case HokmCall::TargetTurnStarted: {
            int seat = r.I32();
            float duration = r.F32();
            std::vector<int> legal = r.IntArray();
            if (!r.Complete()) return false;
            Notify([&](HokmPlayerListener& l) { l.OnTurnStarted(seat, duration, legal); });
            return true;
        }
        case HokmCall::TargetTurnTimer: {
            int seat = r.I32();
            float remaining = r.F32();
            float max = r.F32();
            if (!r.Complete()) return false;
            Notify([&](HokmPlayerListener& l) { l.OnTurnTimer(seat, remaining, max); });
            return true;
        }
        case HokmCall::TargetCardPlayed: {
            int seat = r.I32();
            int card = r.I32();
            if (!r.Complete()) return false;
            Notify([&](HokmPlayerListener& l) { l.OnCardPlayed(seat, card); });
            return true;
        }
        case HokmCall::TargetTrickFinished: {
            int winner = r.I32();
            int team = r.I32();
            int s0 = r.I32();
            int s1 = r.I32();
            if (!r.Complete()) return false;
            Notify([&](HokmPlayerListener& l) { l.OnTrickFinished(winner, team, s0, s1); });
            return true;
        }
        case HokmCall::TargetRoundScoresUpdated: {
            int s0 = r.I32();
            int s1 = r.I32();
            if (!r.Complete()) return false;
            Notify([&](HokmPlayerListener& l) { l.OnRoundScoresUpdated(s0, s1); });
            return true;
        }
        case HokmCall::TargetRoundFinished: {
            int team = r.I32();
            int r0 = r.I32();
            int r1 = r.I32();
            if (!r.Complete()) return false;
            Log::Info("Round finished. Winner team: " + std::to_string(team));
            Notify([&](HokmPlayerListener& l) { l.OnRoundFinished(team, r0, r1); });
            return true;
        }
        case HokmCall::TargetSyncCurrentGameState: {
            int hakem = r.I32();
            int suit = r.I32();
            int phase = r.I32();
            std::vector<int> hand = r.IntArray();
            std::array<int, 4> counts{};
            if (!ReadInts(r, counts)) return false;
            int t0 = r.I32();
            int t1 = r.I32();
            int turn = r.I32();
            if (!r.Complete()) return false;
            if (recordGameplayLoadData) {
                GameplayLoadData::hakemPlayerIndex = hakem;
                GameplayLoadData::hokmSuit = suit;
            }
            Notify([&](HokmPlayerListener& l) { l.OnSyncCurrentGameState(hakem, suit, phase, hand, counts, t0, t1, turn); });
            return true;
        }
        case HokmCall::TargetNewRoundStarted: {
            int hakem = r.I32();
            if (!r.Complete()) return false;
            if (recordGameplayLoadData) {
                GameplayLoadData::hakemPlayerIndex = hakem;
                GameplayLoadData::hokmSuit = -1;
            }
            Notify([&](HokmPlayerListener& l) { l.OnNewRoundStarted(hakem); });
            return true;
        }
        case HokmCall::TargetMatchFinished: {
            int team = r.I32();
            int s0 = r.I32();
            int s1 = r.I32();
            if (!r.Complete()) return false;
            Notify([&](HokmPlayerListener& l) { l.OnMatchFinished(team, s0, s1); });
            return true;
        }
        case HokmCall::TargetMatchScoreUpdated: {
            int s0 = r.I32();
            int s1 = r.I32();
            if (!r.Complete()) return false;
            Notify([&](HokmPlayerListener& l) { l.OnMatchScoreUpdated(s0, s1); });
            return true;
        }
        default:
            return false;
    }
}

void HokmPlayer::OnStartLocalPlayer() {
    Log::Info("Local player ready");
    Notify([this](HokmPlayerListener& l) { l.OnLocalPlayerReady(*this); });
}

void HokmPlayer::AddListener(HokmPlayerListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void HokmPlayer::RemoveListener(HokmPlayerListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace protocol
