/*
 * Shows what a match changed in the player's coins, trophies and XP, as the difference between two
 * profile readings. The first is taken on the first frame, while the labels are hidden; after the
 * match the profile is read again until it differs, and the text goes to every label. The second
 * reading waits for the first through readingBefore_. Without a valid first reading, or if no
 * attempt finds a change, the labels stay hidden.
 */
#include "client/match/MatchRewardsLine.h"

#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/Digits.h"
#include "engine/ui/Text.h"

namespace client::match {

namespace {

std::string Signed(long long n) { return (n > 0 ? "+" : "") + engine::ui::Digits::Of(n); }

// The level counts too: XP 50 on level 3 and XP 50 on level 4 are not the same.
bool SameMoney(const MatchProfile& a, const MatchProfile& b) {
    return a.coins == b.coins && a.trophies == b.trophies && a.level == b.level && a.xp == b.xp;
}

}  // namespace

// Zero changes are left out. From 80 of 100 XP to 15 on the next level gives 20 + 15 = 35; a lower
// level gives no XP part.
std::string MatchRewardsLine::Describe(const MatchProfile& before, const MatchProfile& after) {
    if (!before.valid || !after.valid) return "";
    // XP runs from 0 to the level's maximum; a level gained carries the rest over.
    long long xp = after.level == before.level ? after.xp - before.xp
                   : after.level > before.level ? (before.xpMax - before.xp) + after.xp
                                                : 0;
    std::string line;
    auto add = [&line](long long delta, const char* what) {
        if (delta == 0) return;
        if (!line.empty()) line += "، ";
        line += Signed(delta) + " " + what;
    };
    add(static_cast<long long>(after.coins) - before.coins, "سکه");
    add(static_cast<long long>(after.trophies) - before.trophies, "جام");
    add(xp, "تجربه");
    return line;
}

void MatchRewardsLine::OnFirstFrame() {
    for (engine::ui::Text* label : labels)
        if (label) label->Object()->SetActive(false);
    StartRoutine(TakeBefore());
}

// Writes through a reference across waits, so the target must outlive the routine: a member, or a
// local of the awaiting routine.
engine::Routine MatchRewardsLine::ReadProfile(MatchProfile& into) {
    into = MatchProfile{};
    if (!GameplayLinks::refreshProfile || !GameplayLinks::profile) co_return;
    GameplayLinks::refreshProfile();
    // Gives the refresh a frame to get going before its state is polled.
    co_await engine::NextFrame();
    while (GameplayLinks::profileRefreshing && GameplayLinks::profileRefreshing()) co_await engine::NextFrame();
    into = GameplayLinks::profile();
}

engine::Routine MatchRewardsLine::TakeBefore() {
    readingBefore_ = true;
    co_await ReadProfile(before_);
    readingBefore_ = false;
}

void MatchRewardsLine::OnMatchFinished() { StartRoutine(ReadRewards()); }

engine::Routine MatchRewardsLine::ReadRewards() {
    while (readingBefore_) co_await engine::NextFrame();
    if (!before_.valid) co_return;
    for (int i = 0; i < attempts; ++i) {
        // Real time, so the time scale does not stretch the retries.
        co_await engine::WaitRealtime(retrySeconds);
        MatchProfile after;
        co_await ReadProfile(after);
        if (!after.valid || SameMoney(before_, after)) continue;
        std::string line = Describe(before_, after);
        for (engine::ui::Text* label : labels) {
            if (!label) continue;
            label->text = line;
            label->Object()->SetActive(true);
        }
        co_return;
    }
}

void MatchRewardsLine::RemapReferences(const engine::ObjectMap& map) {
    // Taken by reference, so the stored pointers themselves are replaced.
    for (auto& label : labels) label = map.Map(label);
}

}  // namespace client::match
