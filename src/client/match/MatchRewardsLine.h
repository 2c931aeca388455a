#pragma once
// The result panels' line of what the match paid: the change of coins,
// trophies and XP ("+۱۰۰ سکه، +۱۰ جام، +۴۰ تجربه"), read from the profile.
// When the scene starts it asks for a fresh profile (the entry fee is paid by
// then) and keeps it; when the match ends it asks again, every retrySeconds
// up to `attempts` times, until the backend shows the rewards, and writes the
// difference into every label (hidden until then; a match that changed
// nothing, as without an economy, leaves them hidden).
//
// One per match scene; the profile comes through GameplayLinks. Main loop only.
#include <string>
#include <vector>

#include "client/match/GameplayLinks.h"
#include "engine/Component.h"
#include "engine/RoutineScheduler.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace client::match {

class MatchRewardsLine : public engine::CopyableComponent<MatchRewardsLine> {
public:
    std::vector<engine::ui::Text*> labels;
    int attempts = 10;
    float retrySeconds = 0.5f;

    // The change from `before` to `after`, empty when nothing changed.
    static std::string Describe(const MatchProfile& before, const MatchProfile& after);
    // Called when the win or lose panel shows.
    void OnMatchFinished();
    bool HasBefore() const { return before_.valid; }

    void OnFirstFrame() override;
    void RemapReferences(const engine::ObjectMap& map) override;

private:
    engine::Routine ReadProfile(MatchProfile& into);
    engine::Routine TakeBefore();
    engine::Routine ReadRewards();
    MatchProfile before_;
    bool readingBefore_ = false;
};

}  // namespace client::match
