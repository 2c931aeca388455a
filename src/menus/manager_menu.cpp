/*
 * Copies the cached profile into the header widgets and opens outside pages through the platform
 * bridge. The link operations pass their result to Opened, which on failure shows the notice and
 * starts a routine that hides it again. noticeTimer_ holds that routine, so a further failure can
 * restart the wait.
 */
#include "menus/manager_menu.h"

#include "engine/ui/Digits.h"
#include "engine/Log.h"
#include "engine/ObjectMap.h"
#include "engine/PlatformBridge.h"
#include "engine/SceneObject.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/MenuAccount.h"

namespace menus {

namespace {

// Writes on a real change, since setting_info runs every frame and the texts seldom differ.
void SetText(engine::ui::Text* label, const std::string& text) {
    if (label && label->text != text) label->text = text;
}

}  // namespace

engine::PlatformBridge& manager_menu::Bridge() const { return bridge ? *bridge : engine::PlatformBridge::Current(); }

void manager_menu::setting_info() {
    MenuAccount* a = account ? account : MenuAccount::Current();
    const MenuPlayer* p = a ? a->Player() : nullptr;
    if (!p) return;
    SetText(username, engine::ui::Ellipsize(p->username, usernameMaxChars));
    SetText(coin, engine::ui::Digits::Of(p->coins));
    SetText(gem, engine::ui::Digits::Of(p->gems));
    SetText(cup, engine::ui::Digits::Of(p->trophies));
    SetText(level, engine::ui::Digits::Of(p->level));
    SetText(hp, engine::ui::Digits::In(p->hp_text));
    if (level_slider) {
        // The maximum goes first, so the new value is set against the new range.
        level_slider->maxValue = static_cast<float>(p->hp_max);
        level_slider->SetValueWithoutNotify(static_cast<float>(p->hp_level));
    }
}

void manager_menu::Opened(bool ok) {
    if (ok || !linkNotice) return;
    linkNotice->SetActive(true);
    // The older wait would hide the notice too early: with 2.5 seconds and failures at 0 and 2, it
    // would vanish at 2.5 instead of 4.5.
    if (!noticeTimer_.Empty()) StopRoutine(noticeTimer_);
    noticeTimer_ = StartRoutine(HideNoticeLater());
}

engine::Routine manager_menu::HideNoticeLater() {
    co_await engine::WaitRealtime(noticeSeconds);
    // Tested again because the field can change while the routine is suspended.
    if (linkNotice) linkNotice->SetActive(false);
}

// An empty link counts as a failure without reaching the bridge, so the notice shows.
void manager_menu::telegram() { Opened(!links.telegramLink.empty() && Bridge().OpenUrl(links.telegramLink)); }
void manager_menu::instagram() { Opened(!links.instagramLink.empty() && Bridge().OpenUrl(links.instagramLink)); }
void manager_menu::rubika() { Opened(!links.rubikaLink.empty() && Bridge().OpenUrl(links.rubikaLink)); }

void manager_menu::OpenBazaarComments() {
    // The bridge reports an activity that cannot be started; nothing more here.
    std::string uri = links.bazaarDetailsPrefix + AppPackageId + "&showAllReviews=true";
    Opened(Bridge().StartIntent("android.intent.action.EDIT", uri, BazaarPackage));
}

// The package id is appended directly, so the configured prefix must bring its own separator.
void manager_menu::OpenMyketRating() {
    std::string uri = links.myketCommentPrefix + AppPackageId;
    // No package: the system picks the app that handles Myket's scheme.
    bool ok = Bridge().StartIntent("android.intent.action.VIEW", uri, "");
    if (!ok) engine::Log::Error("Error opening Myket rating page: no app takes " + uri);
    Opened(ok);
}

void manager_menu::RemapReferences(const engine::ObjectMap& map) {
    username = map.Map(username);
    coin = map.Map(coin);
    gem = map.Map(gem);
    cup = map.Map(cup);
    level = map.Map(level);
    hp = map.Map(hp);
    level_slider = map.Map(level_slider);
    linkNotice = map.Map(linkNotice);
}

}  // namespace menus
