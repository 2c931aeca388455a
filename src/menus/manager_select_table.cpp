/*
 * Previews the selected table with its tile picture, and maps the preview pointer along with the
 * base panel's.
 */
#include "menus/manager_select_table.h"

#include "engine/ObjectMap.h"

namespace menus {

void manager_select_table::ShowPreview(int selectedId) { ShowSprite(img_table, table_sprite, selectedId); }

void manager_select_table::RemapReferences(const engine::ObjectMap& map) {
    ShopPanel::RemapReferences(map);
    img_table = map.Map(img_table);
}

}  // namespace menus
