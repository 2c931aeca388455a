/*
 * Draws the selected character twice, from two sprite lists indexed by the same id, and maps both
 * preview pointers after the base panel's.
 */
#include "menus/manager_select_character.h"

#include "engine/ObjectMap.h"

namespace menus {

void manager_select_character::ShowPreview(int selectedId) {
    ShowSprite(chara, character_sprite, selectedId);
    ShowSprite(chara2, table_sprite, selectedId);
}

void manager_select_character::RemapReferences(const engine::ObjectMap& map) {
    ShopPanel::RemapReferences(map);
    chara = map.Map(chara);
    chara2 = map.Map(chara2);
}

}  // namespace menus
