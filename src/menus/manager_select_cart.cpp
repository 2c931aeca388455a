/*
 * Previews the selected card design with its tile picture, and maps the preview pointer along with
 * the base panel's.
 */
#include "menus/manager_select_cart.h"

#include "engine/ObjectMap.h"

namespace menus {

void manager_select_cart::ShowPreview(int selectedId) { ShowSprite(img_cart, table_sprite, selectedId); }

void manager_select_cart::RemapReferences(const engine::ObjectMap& map) {
    ShopPanel::RemapReferences(map);
    img_cart = map.Map(img_cart);
}

}  // namespace menus
