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
    using protocol::HokmPlayerListener::On;
    void On(const protocol::TargetGameplayLoadCountdown& call) override;
    void On(const protocol::TargetGameStarted& call) override;
    void On(const protocol::TargetHakemSelectionCard& call) override;
    void On(const protocol::TargetHakemSelected& call) override;
    void On(const protocol::TargetHideHakemSelectionUI& call) override;
    void On(const protocol::TargetHokmSelectionStarted& call) override;
    void On(const protocol::TargetHokmSelected& call) override;
    void On(const protocol::TargetCardDealt& call) override;
    void On(const protocol::TargetTurnStarted& call) override;
    void On(const protocol::TargetTurnTimer& call) override;
    void On(const protocol::TargetCardPlayed& call) override;
    void On(const protocol::TargetTrickFinished& call) override;
    void On(const protocol::TargetRoundScoresUpdated& call) override;
    void On(const protocol::TargetSyncCurrentGameState& call) override;
    void On(const protocol::TargetNewRoundStarted& call) override;
    void On(const protocol::TargetMatchFinished& call) override;
    void On(const protocol::TargetMatchScoreUpdated& call) override;
    void On(const protocol::TargetDealCommitment& call) override;
    void On(const protocol::TargetDealSeedsRevealed& call) override;

private:
    // True when the values fit; otherwise logs once for this call and counts it.
    bool Check(const char* call, bool fits);
    static bool SeatsKnown();

    protocol::HokmPlayer* player_ = nullptr;
    std::set<std::string> warned_;
};

}  // namespace client::match
