/*
 * Redraws a row of shop tiles from the cached profile and wires their buttons. setting_koli runs
 * five passes over the tiles; the frame, marker and button passes return early without a profile
 * and leave the tiles as they were, while the price and picture passes need just the panel's own
 * lists. What differs per kind of item comes in through the virtual hooks, which supply the owned
 * list and selected id and carry out selecting, buying and previewing. Item ids count from 1 and
 * the vectors from 0, so lookups shift by one.
 */
#include "menus/ShopPanel.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/ui/Digits.h"
#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace menus {

namespace {

// Blank input leaves b equal to e and gives an empty string. The casts keep std::isspace defined
// for bytes that are negative as plain char, as in UTF-8 text.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Child `index` of the object, or nullptr.
engine::SceneObject* ChildOf(engine::SceneObject* o, size_t index) { return o ? o->Child(index) : nullptr; }

void SetActive(engine::SceneObject* o, bool active) {
    if (o) o->SetActive(active);
}

engine::SceneObject* Markers(engine::SceneObject* tile) { return ChildOf(ChildOf(tile, 0), 1); }

}  // namespace

// Empty pieces are kept: "1, 2,,3" gives "1", "2", "" and "3", and an empty list gives one empty
// piece.
std::vector<std::string> ShopPanel::TrimmedPieces(const std::string& list) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t comma = list.find(',', start);
        pieces.push_back(Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

std::vector<int> ShopPanel::ParseIds(const std::string& list) {
    std::vector<int> ids;
    for (const std::string& piece : TrimmedPieces(list)) {
        if (piece.empty()) continue;
        int n = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
        // Both checks are needed: ec catches text that is no number or does not fit an int, and
        // end catches a tail, as in "12a", where 12 alone would parse. A negative id passes here
        // and is dropped by the range check in setting_unlok.
        if (ec == std::errc() && end == piece.data() + piece.size()) ids.push_back(n);
    }
    return ids;
}

MenuAccount* ShopPanel::Account() const {
    return MenuPlayerActionsManager ? MenuPlayerActionsManager : MenuAccount::Current();
}

void ShopPanel::Click() {
    if (playClickSound) playClickSound();
}

void ShopPanel::ShowSprite(engine::SceneObject* target, const std::vector<engine::ui::Sprite>& sprites, int id) {
    if (!target || id < 1 || id > static_cast<int>(sprites.size())) return;
    if (auto* image = target->GetComponent<engine::ui::Image>()) image->sprite = sprites[id - 1];
}

void ShopPanel::setting_koli() {
    settimg_table();
    setting_unlok();
    setting_price();
    setting_image();
    setting_buttun();
}

void ShopPanel::settimg_table() {
    MenuAccount* account = Account();
    const MenuPlayer* p = account ? account->Player() : nullptr;
    if (!p) return;
    int selected = SelectedId(*p);
    for (size_t i = 0; i < tabels.size(); ++i) {
        if (!tabels[i]) continue;
        if (auto* frame = tabels[i]->GetComponent<engine::ui::Image>()) frame->SetEnabled(static_cast<int>(i) + 1 == selected);
    }
    ShowPreview(selected);
}

void ShopPanel::setting_unlok() {
    MenuAccount* account = Account();
    const MenuPlayer* p = account ? account->Player() : nullptr;
    if (!p) return;
    auto mark = [this](int id, bool locked, bool owned, bool selected) {
        if (id < 1 || id > static_cast<int>(tabels.size())) return;  // not a tile: skipped
        engine::SceneObject* markers = Markers(tabels[id - 1]);
        SetActive(ChildOf(markers, 0), locked);
        SetActive(ChildOf(markers, 1), owned);
        SetActive(ChildOf(markers, 2), selected);
    };
    // The order matters, as a later mark overwrites all three markers of a tile. With three tiles,
    // the list "1,2" and 2 selected, all start locked, 1 and 2 turn owned, then 2 turns selected.
    for (size_t i = 0; i < tabels.size(); ++i) mark(static_cast<int>(i) + 1, true, false, false);
    for (int id : ParseIds(UnlockedList(*p))) mark(id, false, true, false);
    mark(SelectedId(*p), false, false, true);
}

void ShopPanel::setting_price() {
    for (size_t i = 0; i < tabels.size() && i < price_table.size(); ++i) {
        engine::SceneObject* label = ChildOf(ChildOf(Markers(tabels[i]), 0), 0);
        if (auto* text = label ? label->GetComponent<engine::ui::Text>() : nullptr) text->text = engine::ui::Digits::Of(price_table[i]);
    }
}

void ShopPanel::setting_image() {
    for (size_t i = 0; i < tabels.size() && i < table_sprite.size(); ++i) {
        engine::SceneObject* picture = ChildOf(ChildOf(tabels[i], 0), 0);
        if (auto* image = picture ? picture->GetComponent<engine::ui::Image>() : nullptr) image->sprite = table_sprite[i];
    }
}

void ShopPanel::setting_buttun() {
    MenuAccount* account = Account();
    const MenuPlayer* p = account ? account->Player() : nullptr;
    if (!p) return;
    std::vector<std::string> pieces = TrimmedPieces(UnlockedList(*p));
    int selected = SelectedId(*p);
    // The action of a button is chosen from this gem count at rebuild time, so a changed balance
    // takes effect at the next setting_buttun. With 100 gems, a price of 100 buys and 120 opens
    // no_gem.
    int gems = p->gems;
    for (size_t i = 0; i < tabels.size(); ++i) {
        engine::SceneObject* holder = ChildOf(tabels[i], 0);
        auto* button = holder ? holder->GetComponent<engine::ui::Button>() : nullptr;
        if (!button) continue;
        // Without this, a rebuild would add a second listener and one press would act twice. It
        // also leaves the selected tile, skipped below, with no action.
        button->onClick.RemoveAllListeners();
        int n = static_cast<int>(i) + 1;
        int price = i < price_table.size() ? price_table[i] : 0;
        bool owned = std::find(pieces.begin(), pieces.end(), std::to_string(n)) != pieces.end();
        // Listeners look the account up when pressed: it may be replaced meanwhile.
        if (owned) {
            if (n == selected) continue;
            button->onClick.AddListener([this, n] {
                if (MenuAccount* a = Account()) Select(*a, n);
                Click();
            });
        } else if (gems >= price) {
            button->onClick.AddListener([this, n, price] {
                if (MenuAccount* a = Account()) Buy(*a, n, price);
                Click();
            });
        } else {
            button->onClick.AddListener([this] {
                SetActive(no_gem, true);
                Click();
            });
        }
    }
}

void ShopPanel::RemapReferences(const engine::ObjectMap& map) {
    for (auto& tile : tabels) tile = map.Map(tile);
    no_gem = map.Map(no_gem);
}

}  // namespace menus
