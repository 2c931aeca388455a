#pragma once
// What client code hears from its player object: one hook per targeted call,
// in the call's argument order, plus field changes. The match view, the
// matchmaking screen and the headless bots implement the hooks they need;
// the rest stay no-ops (as for a view that does not exist).
#include <array>
#include <string>
#include <vector>

namespace protocol {

class HokmPlayer;

class HokmPlayerListener {
public:
    virtual ~HokmPlayerListener() = default;

    virtual void OnLocalPlayerReady(HokmPlayer&) {}
    virtual void OnSyncFieldsChanged(HokmPlayer&) {}

    virtual void OnMatchFound(const std::string& matchId, int playerIndex, int teamIndex,
                              const std::array<std::string, 4>& usernames, const std::array<int, 4>& characters) {
        (void)matchId, (void)playerIndex, (void)teamIndex, (void)usernames, (void)characters;
    }
    virtual void OnMatchmakingStatus(int playersInRoom, const std::array<std::string, 4>& usernames,
                                     const std::array<int, 4>& characters) {
        (void)playersInRoom, (void)usernames, (void)characters;
    }
    virtual void OnGameplayLoadCountdown(int value) { (void)value; }
    virtual void OnGameStarted() {}
    virtual void OnHakemSelectionCard(int targetPlayerIndex, int cardId, int suit, int rank) {
        (void)targetPlayerIndex, (void)cardId, (void)suit, (void)rank;
    }
    virtual void OnHakemSelected(int hakemIndex) { (void)hakemIndex; }
    virtual void OnHideHakemSelectionUI() {}
    virtual void OnHokmSelectionStarted(int hakemIndex, int timeLimit) { (void)hakemIndex, (void)timeLimit; }
    virtual void OnHokmSelected(int suit) { (void)suit; }
    virtual void OnCardDealt(int ownerPlayerIndex, int visibleCardId, bool isOwnerCard) {
        (void)ownerPlayerIndex, (void)visibleCardId, (void)isOwnerCard;
    }
    virtual void OnTurnStarted(int turnPlayerIndex, float duration, const std::vector<int>& legalCards) {
        (void)turnPlayerIndex, (void)duration, (void)legalCards;
    }
    virtual void OnTurnTimer(int turnPlayerIndex, float remaining, float max) {
        (void)turnPlayerIndex, (void)remaining, (void)max;
    }
    virtual void OnCardPlayed(int playedByPlayerIndex, int cardId) { (void)playedByPlayerIndex, (void)cardId; }
    virtual void OnTrickFinished(int winnerPlayerIndex, int winnerTeamIndex, int team0Score, int team1Score) {
        (void)winnerPlayerIndex, (void)winnerTeamIndex, (void)team0Score, (void)team1Score;
    }
    virtual void OnRoundScoresUpdated(int team0Score, int team1Score) { (void)team0Score, (void)team1Score; }
    virtual void OnRoundFinished(int winnerTeamIndex, int team0Rounds, int team1Rounds) {
        (void)winnerTeamIndex, (void)team0Rounds, (void)team1Rounds;
    }
    virtual void OnSyncCurrentGameState(int hakemIndex, int hokmSuit, int phase, const std::vector<int>& ownHand,
                                        const std::array<int, 4>& handCounts, int team0Tricks, int team1Tricks,
                                        int currentTurnPlayerIndex) {
        (void)hakemIndex, (void)hokmSuit, (void)phase, (void)ownHand, (void)handCounts, (void)team0Tricks,
            (void)team1Tricks, (void)currentTurnPlayerIndex;
    }
    virtual void OnNewRoundStarted(int hakemIndex) { (void)hakemIndex; }
    virtual void OnMatchFinished(int winnerTeamIndex, int team0MatchScore, int team1MatchScore) {
        (void)winnerTeamIndex, (void)team0MatchScore, (void)team1MatchScore;
    }
    virtual void OnMatchScoreUpdated(int team0MatchScore, int team1MatchScore) {
        (void)team0MatchScore, (void)team1MatchScore;
    }
    // Private tables and emotes (PrivateTableCalls.h).
    virtual void OnPrivateTableCreated(const std::string& code) { (void)code; }
    virtual void OnPrivateTableRefused(int reason, float retryAfterSeconds) { (void)reason, (void)retryAfterSeconds; }
    virtual void OnPrivateTableSeats(const std::string& code, int hostSeat, int ownSeat,
                                     const std::array<std::string, 4>& usernames,
                                     const std::array<int, 4>& characters, bool botsFillEmptySeats) {
        (void)code, (void)hostSeat, (void)ownSeat, (void)usernames, (void)characters, (void)botsFillEmptySeats;
    }
    virtual void OnEmote(int seat, int emoteId) { (void)seat, (void)emoteId; }
    virtual void OnDealCommitment(int round, const std::string& commitment) { (void)round, (void)commitment; }
    virtual void OnDealSeedsRevealed(const std::vector<int>& rounds, const std::vector<std::string>& seeds) {
        (void)rounds, (void)seeds;
    }
    virtual void OnSeatElsewhere(const std::string& address, int port, const std::string& ticket) {
        (void)address, (void)port, (void)ticket;
    }
    virtual void OnMatchGone(const std::string& matchId) { (void)matchId; }
    virtual void OnSeatTicketRefused() {}
};

}  // namespace protocol
