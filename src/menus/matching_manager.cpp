#include "menus/matching_manager.h"

#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/MainMenuUI.h"
#include "menus/MenuAccount.h"

namespace menus {

void matching_manager::OnFrame() {
    MainMenuUI* ui = mainMenuUI ? mainMenuUI : MainMenuUI::Instance();
    // From the moment the search starts (the connection wait included), so
    // its cancel button is always at hand.
    bool waiting = ui && (ui->isSearching || ui->isInMatchmaking);
    if (matching_obj && matching_obj->ActiveSelf() != waiting) matching_obj->SetActive(waiting);

    MenuAccount* a = account ? account : MenuAccount::Current();
    const MenuPlayer* p = a ? a->Player() : nullptr;
    std::string self = p ? p->username : std::string();
    FillSlot(0, self, p ? p->selected_character : 0);
    for (int j = 1; j < static_cast<int>(players.size()); ++j) EmptySlot(j);
    if (!ui) return;
    // Seated: each player sits where the table will put them (slot k is the
    // k-th seat after the own one in play order: 1 the next opponent, 2 the
    // partner, 3 the other opponent).
    if (int own = ui->OwnSeat(); own >= 0) {
        for (const MatchmakingQueuePlayerInfo& info : ui->matchmakingPlayers) {
            if (info.seat < 0 || info.seat > 3 || info.seat == own) continue;
            FillSlot((info.seat - own + 4) % 4, info.username, info.selectedCharacter);
        }
        return;
    }
    int j = 1;
    for (const MatchmakingQueuePlayerInfo& info : ui->matchmakingPlayers) {
        if (j >= static_cast<int>(players.size())) break;
        if (info.username == self) continue;
        FillSlot(j, info.username, info.selectedCharacter);
        ++j;
    }
}

void matching_manager::FillSlot(int j, const std::string& name, int characterId) {
    if (j < 0 || j >= static_cast<int>(players.size()) || !players[j]) return;
    engine::SceneObject* slot = players[j];
    if (auto* image = slot->GetComponent<engine::ui::Image>()) {
        image->color = {1, 1, 1, 1};
        // An unknown character keeps the sprite drawn last.
        if (characterId >= 1 && characterId <= static_cast<int>(chara.size())) image->sprite = chara[characterId - 1];
    }
    if (engine::SceneObject* plate = slot->Child(1)) {
        plate->SetActive(true);
        engine::SceneObject* label = plate->Child(0);
        if (auto* text = label ? label->GetComponent<engine::ui::Text>() : nullptr) text->text = engine::ui::Ellipsize(name, nameMaxChars);
    }
}

void matching_manager::EmptySlot(int j) {
    if (j < 0 || j >= static_cast<int>(players.size()) || !players[j]) return;
    engine::SceneObject* slot = players[j];
    if (auto* image = slot->GetComponent<engine::ui::Image>()) image->color = {0, 0, 0, 1};
    if (engine::SceneObject* plate = slot->Child(1)) plate->SetActive(false);
}

// The account pointer and the sprites are not scene objects and are left alone.
void matching_manager::RemapReferences(const engine::ObjectMap& map) {
    mainMenuUI = map.Map(mainMenuUI);
    matching_obj = map.Map(matching_obj);
    for (auto& s : players) s = map.Map(s);
}

}  // namespace menus
