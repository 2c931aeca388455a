#include "menus/EmoteShopPanel.h"

#include <algorithm>

#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Digits.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/ShopPanel.h"

namespace menus {

namespace {

engine::SceneObject* ChildOf(engine::SceneObject* o, size_t index) { return o ? o->Child(index) : nullptr; }

void SetActive(engine::SceneObject* o, bool active) {
    if (o) o->SetActive(active);
}

bool Has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

EmoteShopPanel::Press EmoteShopPanel::Decide(bool owned, bool selected, int gems, int price, int selectedCount,
                                             int maxSelected) {
    if (!owned) return gems >= price ? Press::Buy : Press::NoGem;
    if (selected) return selectedCount > 1 ? Press::Deselect : Press::Nothing;  // one emote always stays
    return selectedCount < maxSelected ? Press::Select : Press::Nothing;
}

std::string EmoteShopPanel::WithEmote(const std::string& selected, int id, bool add) {
    std::vector<int> ids = ShopPanel::ParseIds(selected);
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    if (add) ids.push_back(id);
    std::string list;
    for (int n : ids) list += (list.empty() ? "" : ",") + std::to_string(n);
    return list;
}

void EmoteShopPanel::Rebuild() {
    MenuAccount* a = Account();
    const MenuPlayer* p = a ? a->Player() : nullptr;
    if (!p) return;
    std::vector<int> owned = ShopPanel::ParseIds(p->unlocked_emotes);
    std::vector<int> selected = ShopPanel::ParseIds(p->selected_emotes);
    int selectedCount = static_cast<int>(selected.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        int id = static_cast<int>(i) + 1;
        int price = i < prices.size() ? prices[i] : 0;
        bool isOwned = Has(owned, id);
        bool isSelected = isOwned && Has(selected, id);
        if (auto* frame = tiles[i] ? tiles[i]->GetComponent<engine::ui::Image>() : nullptr) frame->SetEnabled(isSelected);
        engine::SceneObject* holder = ChildOf(tiles[i], 0);
        engine::SceneObject* markers = ChildOf(holder, 1);
        SetActive(ChildOf(markers, 0), !isOwned);
        SetActive(ChildOf(markers, 1), isOwned && !isSelected);
        SetActive(ChildOf(markers, 2), isSelected);
        if (auto* label = ChildOf(ChildOf(markers, 0), 0)) {
            if (auto* text = label->GetComponent<engine::ui::Text>()) text->text = engine::ui::Digits::Of(price);
        }
        auto* button = holder ? holder->GetComponent<engine::ui::Button>() : nullptr;
        if (!button) continue;
        button->onClick.RemoveAllListeners();
        Press press = Decide(isOwned, isSelected, p->gems, price, selectedCount, maxSelected);
        std::string list = p->selected_emotes;
        // The account is looked up when pressed: it may be replaced meanwhile.
        button->onClick.AddListener([this, press, id, price, list] {
            MenuAccount* now = Account();
            switch (press) {
                case Press::Buy:
                    if (now) now->BuyEmote(id, price);
                    break;
                case Press::NoGem: SetActive(no_gem, true); break;
                case Press::Select:
                case Press::Deselect:
                    if (now) now->SelectEmotes(WithEmote(list, id, press == Press::Select));
                    break;
                case Press::Nothing: break;
            }
            Click();
        });
    }
    if (selectionLine) {
        selectionLine->text = "شکلک‌های انتخاب‌شده برای بازی: " + engine::ui::Digits::Of(selectedCount) + " از " +
                              engine::ui::Digits::Of(std::min<int>(maxSelected, static_cast<int>(tiles.size())));
    }
}

void EmoteShopPanel::RemapReferences(const engine::ObjectMap& map) {
    for (auto& tile : tiles) tile = map.Map(tile);
    no_gem = map.Map(no_gem);
    selectionLine = map.Map(selectionLine);
}

}  // namespace menus
