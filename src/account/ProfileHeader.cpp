/*
 * Copies the current profile into the menu's labels and level bar on creation and every frame,
 * writing label texts and the bar's value only when they differ.
 */
#include "account/ProfileHeader.h"

#include "account/PlayerDataManager.h"
#include "engine/ui/Digits.h"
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
    Set(coins, engine::ui::Digits::Of(p.coins));
    Set(gems, engine::ui::Digits::Of(p.gems));
    Set(trophies, engine::ui::Digits::Of(p.trophies));
    Set(level, engine::ui::Digits::Of(p.level));
    // The backend's own caption wins; without one, hp_level 30 and hp_max 100 give "30 / 100".
    Set(hpText, p.hp_text.empty() ? engine::ui::Digits::Of(p.hp_level) + " / " + engine::ui::Digits::Of(p.hp_max) : engine::ui::Digits::In(p.hp_text));
    if (hpBar) {
        hpBar->minValue = 0;
        // An hp_max of 0, as before a profile is loaded, becomes 1 so the bar's range is not
        // empty.
        hpBar->maxValue = float(p.hp_max > 0 ? p.hp_max : 1);
        if (hpBar->Value() != float(p.hp_level)) hpBar->SetValueWithoutNotify(float(p.hp_level));
    }
}

}  // namespace account
