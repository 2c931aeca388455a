/*
 * Copies the held profile into the labels and the bar on creation and again on each frame, so
 * label texts and the bar's value are written only when they differ.
 */
#include "account/ProfileHeader.h"

#include "account/PlayerDataManager.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace account {

namespace {

void Set(engine::ui::Text* label, const std::string& text) {
    if (label && label->text != text) label->text = text;
}

}  // namespace

void ProfileHeader::Refresh() {
    PlayerDataManager* m = PlayerDataManager::Instance();
    if (!m) return;
    const PlayerData& p = m->Player;
    Set(username, p.username);
    Set(coins, std::to_string(p.coins));
    Set(gems, std::to_string(p.gems));
    Set(trophies, std::to_string(p.trophies));
    Set(level, std::to_string(p.level));
    // Without a caption from the backend, hp_level 40 and hp_max 100 give "40 / 100".
    Set(hpText, p.hp_text.empty() ? std::to_string(p.hp_level) + " / " + std::to_string(p.hp_max) : p.hp_text);
    if (hpBar) {
        hpBar->minValue = 0;
        // An hp_max of 0 gives the range 0 to 1, not an empty one.
        hpBar->maxValue = float(p.hp_max > 0 ? p.hp_max : 1);
        if (hpBar->Value() != float(p.hp_level)) hpBar->SetValueWithoutNotify(float(p.hp_level));
    }
}

}  // namespace account
