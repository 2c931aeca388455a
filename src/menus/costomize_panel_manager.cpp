/*
 * Opens one of four tabs by setting all four slots on each change, so the previously open tab
 * needs no separate closing step.
 */
#include "menus/costomize_panel_manager.h"

#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/Image.h"

namespace menus {

void costomize_panel_manager::select_costomize(int index) {
    if (index < 1 || index > 4) return;
    index_select = index;
    for (int i = 0; i < 4; ++i) {
        // Tabs count from 1, slots from 0: tab 2 enables slot 1.
        if (back_select[i]) back_select[i]->SetEnabled(i == index - 1);
        if (costomizes[i]) costomizes[i]->SetActive(i == index - 1);
    }
}

void costomize_panel_manager::RemapReferences(const engine::ObjectMap& map) {
    for (auto& b : back_select) b = map.Map(b);
    for (auto& c : costomizes) c = map.Map(c);
}

}  // namespace menus
