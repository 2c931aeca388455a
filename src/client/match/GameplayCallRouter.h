#pragma once
// Hands the player object's targeted calls to the match scene's controller
// and view (GameplayManager, HokmGameplayUI), each only while it exists. It
// is the edge of the view: a call naming a seat, team, suit or card the view
// cannot know (outside 0..3, 0..1, -1..51) is ignored, with one warning per
// kind of call. The writes to GameplayLoadData happen in the player object
// before the router hears the call. It also hands the deal's calls, as they
// came, to the match's deal check (`deals`), which the result panel reads.
//
// Lives on the match scene; attached to the local player object by the
// scene's start routine and detached when removed. The player object may go
// away first (a lost connection): the router then forgets it. Main loop only.
#include <set>
#include <string>

#include "engine/Component.h"
#include "protocol/DealVerifier.h"
#include "protocol/HokmPlayerListener.h"

namespace client::match {

class GameplayCallRouter : public engine::CopyableComponent<GameplayCallRouter>, public protocol::HokmPlayerListener {
public:
    GameplayCallRouter() = default;
    GameplayCallRouter(const GameplayCallRouter&) : engine::CopyableComponent<GameplayCallRouter>() {}

    void Attach(protocol::HokmPlayer* player);
    void Detach();
    protocol::HokmPlayer* Attached() const { return player_; }
    // Calls ignored so far because they named something unknown.
    int ignoredCalls = 0;
    // This match's check of the deals; reset when attached.
    protocol::DealVerifier deals;

    void OnFrame() override;
    void OnRemoved() override;

    // protocol::HokmPlayerListener
    void OnGameplayLoadCountdown(int value) override;
    void OnGameStarted() override;
    void OnHakemSelectionCard(int targetPlayerIndex, int cardId, int suit, int rank) override;
    void OnHakemSelected(int hakemIndex) override;
    void OnHideHakemSelectionUI() override;
    void OnHokmSelectionStarted(int hakemIndex, int timeLimit) override;
    void OnHokmSelected(int suit) override;
    void OnCardDealt(int ownerPlayerIndex, int visibleCardId, bool isOwnerCard) override;
    void OnTurnStarted(int turnPlayerIndex, float duration, const std::vector<int>& legalCards) override;
    void OnTurnTimer(int turnPlayerIndex, float remaining, float max) override;
    void OnCardPlayed(int playedByPlayerIndex, int cardId) override;
    void OnTrickFinished(int winnerPlayerIndex, int winnerTeamIndex, int team0Score, int team1Score) override;
    void OnRoundScoresUpdated(int team0Score, int team1Score) override;
    void OnSyncCurrentGameState(int hakemIndex, int hokmSuit, int phase, const std::vector<int>& ownHand,
                                const std::array<int, 4>& handCounts, int team0Tricks, int team1Tricks,
                                int currentTurnPlayerIndex) override;
    void OnNewRoundStarted(int hakemIndex) override;
    void OnMatchFinished(int winnerTeamIndex, int team0MatchScore, int team1MatchScore) override;
    void OnMatchScoreUpdated(int team0MatchScore, int team1MatchScore) override;
    void OnDealCommitment(int round, const std::string& commitment) override;
    void OnDealSeedsRevealed(const std::vector<int>& rounds, const std::vector<std::string>& seeds) override;

private:
    // True when the values fit; otherwise logs once for this call and counts it.
    bool Check(const char* call, bool fits);
    static bool SeatsKnown();

    protocol::HokmPlayer* player_ = nullptr;
    std::set<std::string> warned_;
};

}  // namespace client::match
