#pragma once
// The networked player object of the match protocol: one per client
// connection, made on the server and mirrored on its client.
//
// Server side: holds the synchronized fields (written only here, copied to
// the owning client when they change) and the session token (never sent);
// decodes the five commands and hands them to the match server; sends the
// twenty targeted calls. Client side: decodes the targeted calls, writes
// GameplayLoadData, logs, and tells its listeners; the Request helpers send
// the commands from the local player's own object only.
#include <array>
#include <string>
#include <vector>

#include "net/NetworkObject.h"
#include "protocol/HokmCalls.h"
#include "protocol/HokmPlayerListener.h"
#include "protocol/HokmServerOps.h"
#include "rules/MatchRoomOps.h"

namespace protocol {

class HokmPlayer : public net::NetworkObject, public rules::SeatedPlayer {
public:
    HokmPlayer() = default;
    explicit HokmPlayer(HokmServerOps* server) : server_(server) {}

    // Synchronized fields.
    const std::string& MatchId() const { return matchId_; }
    int PlayerIndex() const { return playerIndex_; }
    int TeamIndex() const { return teamIndex_; }
    bool IsInMatchmaking() const { return isInMatchmaking_; }
    bool IsInMatch() const { return isInMatch_; }
    const std::string& Username() const { return username_; }
    int SelectedCharacter() const { return selectedCharacter_; }
    int UserId() const { return userId_; }
    // Server-side only; never copied to a client.
    const std::string& SessionToken() const { return sessionToken_; }

    // Server: field writes; each change reaches the owning client.
    void SetMatchId(const std::string& value);
    void SetPlayerIndex(int value);
    void SetTeamIndex(int value);
    void SetInMatchmaking(bool value);
    void SetInMatch(bool value);
    // Server: stores the join values, sanitized ("Guest" for a blank name).
    void StoreJoinValues(const std::string& clientUsername, int clientSelectedCharacter, int clientUserId,
                         const std::string& clientToken);

    int SeatIndex() const override { return playerIndex_; }

    // Server: the targeted calls, to the owning client only.
    void TargetMatchFound(const std::string& assignedMatchId, int assignedPlayerIndex, int assignedTeamIndex,
                          const std::array<std::string, 4>& usernames, const std::array<int, 4>& selectedCharacters);
    void TargetMatchmakingStatus(int playersInRoom, const std::array<std::string, 4>& usernames,
                                 const std::array<int, 4>& selectedCharacters);
    void TargetGameplayLoadCountdown(int value);
    void TargetGameStarted();
    void TargetHakemSelectionCard(int targetPlayerIndex, int cardId, int suit, int rank);
    void TargetHakemSelected(int hakemIndex);
    void TargetHideHakemSelectionUI();
    void TargetHokmSelectionStarted(int hakemIndex, int timeLimit);
    void TargetHokmSelected(int suit);
    void TargetCardDealt(int ownerPlayerIndex, int visibleCardId, bool isOwnerCard);
    void TargetTurnStarted(int turnPlayerIndex, float duration, const std::vector<int>& legalCards);
    void TargetTurnTimer(int turnPlayerIndex, float remaining, float max);
    void TargetCardPlayed(int playedByPlayerIndex, int cardId);
    void TargetTrickFinished(int winnerPlayerIndex, int winnerTeamIndex, int team0Score, int team1Score);
    void TargetRoundScoresUpdated(int team0Score, int team1Score);
    void TargetRoundFinished(int winnerTeamIndex, int team0Rounds, int team1Rounds);
    void TargetSyncCurrentGameState(int hakemIndex, int currentHokmSuit, int phase, const std::vector<int>& ownHandCards,
                                    const std::vector<int>& handCounts, int team0TrickScore, int team1TrickScore,
                                    int currentTurnPlayerIndex);
    void TargetNewRoundStarted(int hakemIndex);
    void TargetMatchFinished(int winnerTeamIndex, int team0MatchScore, int team1MatchScore);
    void TargetMatchScoreUpdated(int team0MatchScore, int team1MatchScore);

    // Client: request helpers; they send only from the local player's object.
    // The caller passes the profile values (user name, character, account id)
    // and the stored session token.
    bool RequestJoinMatchmaking(const std::string& username, int selectedCharacter, int userId,
                                const std::string& token);
    bool RequestCancelMatchmaking();
    bool RequestGameplayLoaded();
    bool RequestSelectHokm(int suit);
    bool RequestPlayCard(int cardId);

    // Client: whether the calls write the process-wide GameplayLoadData. Only
    // a program that runs player objects on several threads turns it off.
    bool recordGameplayLoadData = true;

    // Client: who hears the calls. Listeners must outlive the object or be removed.
    void AddListener(HokmPlayerListener* listener);
    void RemoveListener(HokmPlayerListener* listener);

    // net::NetworkObject
    bool HandleCommand(uint16_t callId, net::ByteReader& args) override;
    void WriteSyncFields(net::ByteWriter& out) const override;
    bool HandleTargetCall(uint16_t callId, net::ByteReader& args) override;
    bool ReadSyncFields(net::ByteReader& in) override;
    void OnStartLocalPlayer() override;

private:
    bool TargetReady(HokmCall call);
    bool SendSimpleCommand(HokmCall call);
    void RunCommand(HokmCall call, int value);
    template <typename F>
    void Notify(F&& f) {
        // Copy: a listener may remove itself while it is told.
        std::vector<HokmPlayerListener*> listeners = listeners_;
        for (HokmPlayerListener* l : listeners) f(*l);
    }

    HokmServerOps* server_ = nullptr;
    std::vector<HokmPlayerListener*> listeners_;

    std::string matchId_;
    int playerIndex_ = -1;
    int teamIndex_ = -1;
    bool isInMatchmaking_ = false;
    bool isInMatch_ = false;
    std::string username_;
    int selectedCharacter_ = 0;
    int userId_ = 0;
    std::string sessionToken_;
};

}  // namespace protocol
