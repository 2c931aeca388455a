/*
 * Copies the cached profile into the header widgets and passes the configured links to the
 * platform bridge. The refresh polls instead of listening for changes, so it is written to be
 * cheap when nothing changed. The account and the bridge can each be set per object, with the
 * shared one as fallback.
 */
#include "menus/manager_menu.h"

#include "engine/Log.h"
#include "engine/ObjectMap.h"
#include "engine/PlatformBridge.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/MenuAccount.h"

namespace menus {

namespace {

// Assigns only on a difference, since this runs for each label on every frame.
void SetText(engine::ui::Text* label, const std::string& text) {
    if (label && label->text != text) label->text = text;
}

}  // namespace

engine::PlatformBridge& manager_menu::Bridge() const { return bridge ? *bridge : engine::PlatformBridge::Current(); }

void manager_menu::setting_info() {
    MenuAccount* a = account ? account : MenuAccount::Current();
    const MenuPlayer* p = a ? a->Player() : nullptr;
    // Without a profile nothing is cleared; the labels keep what they last showed.
    if (!p) return;
    SetText(username, p->username);
    SetText(coin, std::to_string(p->coins));
    SetText(gem, std::to_string(p->gems));
    SetText(cup, std::to_string(p->trophies));
    SetText(level, std::to_string(p->level));
    SetText(hp, p->hp_text);
    if (level_slider) {
        // The range is set before the value, so the value is applied against the new maximum. The
        // quiet setter keeps this refresh from looking like user input to the slider's listeners.
        level_slider->maxValue = static_cast<float>(p->hp_max);
        level_slider->SetValueWithoutNotify(static_cast<float>(p->hp_level));
    }
}

void manager_menu::telegram() { Bridge().OpenUrl(links.telegramLink); }
void manager_menu::instagram() { Bridge().OpenUrl(links.instagramLink); }
void manager_menu::rubika() { Bridge().OpenUrl(links.rubikaLink); }

void manager_menu::OpenBazaarComments() {
    // The bridge reports an activity that cannot be started; nothing more here.
    std::string uri = links.bazaarDetailsPrefix + AppPackageId + "&showAllReviews=true";
    Bridge().StartIntent("android.intent.action.EDIT", uri, BazaarPackage);
}

void manager_menu::OpenMyketRating() {
    std::string uri = links.myketCommentPrefix + AppPackageId;
    // No package: the system picks the app that handles Myket's scheme.
    if (!Bridge().StartIntent("android.intent.action.VIEW", uri, ""))
        engine::Log::Error("Error opening Myket rating page: no app takes " + uri);
}

// Only the scene widgets are mapped; account and bridge stay as they are.
void manager_menu::RemapReferences(const engine::ObjectMap& map) {
    username = map.Map(username);
    coin = map.Map(coin);
    gem = map.Map(gem);
    cup = map.Map(cup);
    level = map.Map(level);
    hp = map.Map(hp);
    level_slider = map.Map(level_slider);
}

}  // namespace menus
