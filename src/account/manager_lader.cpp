/*
 * Fills the prepared rows of a season leaderboard and sets the title, the loading indicator and
 * the empty notice around them. One call does the whole refresh: it hides the rows, copies the
 * manager's topPlayers into them in order and shows those it filled. The local player's profile
 * supplies the season number and the id that marks the player's own row. The view keeps no list of
 * its own between calls, so each call starts from what the manager holds.
 */
#include "account/manager_lader.h"

#include "account/PlayerDataManager.h"
#include "account/SeasonLeaderboardManager.h"
#include "engine/ui/Digits.h"
#include "engine/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace account {

namespace {

void SetText(engine::SceneObject* o, const std::string& text) {
    if (!o) return;
    if (auto* t = o->GetComponent<engine::ui::Text>()) t->text = text;
}

}  // namespace

void manager_lader::setting_lader() {
    PlayerDataManager* profile = PlayerDataManager::Instance();
    int season = profile ? profile->Player.season_number : 0;
    int ownId = profile ? profile->Player.id : 0;
    if (onvan) onvan->text = "نفرات برتر فصل " + engine::ui::Digits::Of(season) + " تا به این لحظه";
    if (!content) return;
    // Hidden first, so a list shorter than the last one leaves no old rows showing.
    for (size_t i = 0; i < content->ChildCount(); ++i) content->Child(i)->SetActive(false);
    if (!SeasonLeaderboardManager) return;
    const auto& players = SeasonLeaderboardManager->topPlayers;
    bool delivered = SeasonLeaderboardManager->lastRequestSuccess;
    if (emptyObject) emptyObject->SetActive(delivered && players.empty());
    if (delivered && players.empty() && loading) loading->SetActive(false);
    for (size_t i = 0; i < players.size() && i < content->ChildCount(); ++i) {
        const LeaderboardPlayerData& p = players[i];
        engine::SceneObject* row = content->Child(i);
        // An ownId of 0 means there is no profile or no id yet, so no row is marked as the
        // player's own.
        size_t look = p.user_id == ownId && ownId != 0 ? 1 : 0;
        if (auto* bg = row->GetComponent<engine::ui::Image>()) {
            if (look < list_sprite.size()) bg->sprite = list_sprite[look];
            if (look < list_color.size()) bg->color = list_color[look];
        }
        if (engine::SceneObject* frame = row->Child(1))
            if (engine::SceneObject* holder = frame->Child(0))
                if (engine::SceneObject* portrait = holder->Child(0))
                    if (auto* image = portrait->GetComponent<engine::ui::Image>(); image && !chara.empty()) {
                        // Character ids count from 1: with 5 portraits, id 5 gives index 4, while
                        // 0 and 6 both fall back to index 0.
                        size_t k = p.selected_character >= 1 && size_t(p.selected_character) <= chara.size()
                                       ? size_t(p.selected_character - 1)
                                       : 0;
                        image->sprite = chara[k];
                    }
        SetText(row->Child(2), p.username);
        SetText(row->Child(3), engine::ui::Digits::Of(p.trophies));
        if (i >= 3) SetText(row->Child(0), engine::ui::Digits::Of(static_cast<long long>(i) + 1));
        row->SetActive(true);
        if (loading) loading->SetActive(false);
        if (scrol) scrol->SetActive(true);
    }
}

}  // namespace account
