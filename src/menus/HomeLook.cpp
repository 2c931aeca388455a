/*
 * Polls the profile every frame, turns the selected table and card design into ids within the
 * art's range, and hands new sprites to the scene's images when an id differs from the one last
 * shown.
 */
#include "menus/HomeLook.h"

#include "engine/ObjectMap.h"
#include "engine/ui/Image.h"
#include "menus/MenuAccount.h"

namespace menus {

namespace {

int InRange(int id, int count) { return id >= 1 && id <= count ? id : 1; }

}  // namespace

void HomeLook::OnFrame() {
    MenuAccount* a = account ? account : MenuAccount::Current();
    const MenuPlayer* p = a ? a->Player() : nullptr;
    int tableId = InRange(p ? p->selected_table : 1, designCount);
    int design = InRange(p ? p->selected_card : 1, designCount);
    // The shown ids start at 0, which InRange never returns, so the first frame counts as a
    // change.
    if (tableId != shownTable_ && table && tableSprite) table->sprite = tableSprite(tableId);
    shownTable_ = tableId;
    if (design != shownDesign_ && cardSprite)
        for (size_t i = 0; i < cards.size() && i < cardIds.size(); ++i)
            if (cards[i]) cards[i]->sprite = cardSprite(design, cardIds[i]);
    shownDesign_ = design;
}

void HomeLook::RemapReferences(const engine::ObjectMap& map) {
    table = map.Map(table);
    for (auto& c : cards) c = map.Map(c);
}

}  // namespace menus
