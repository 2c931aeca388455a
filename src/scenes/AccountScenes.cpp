/*
 * Connects the account features to the menu scene and to the match client. Install sets the hooks
 * for the backend, the menus' account and the match's profile calls, then registers four builders.
 * Each builder creates its objects, adds the account components and hands them the widgets they
 * drive. From then on buttons call the managers, and the managers work on those widgets. The
 * managers are looked up through their instances at the moment of each call, so hooks and menus do
 * without an account that is not there yet.
 */
#include "scenes/AccountScenes.h"

#include <memory>

#include "account/BackendClient.h"
#include "account/DeviceIdentity.h"
#include "account/LevelUpPop.h"
#include "account/MenuPlayerActionsManager.h"
#include "account/NativeAlert.h"
#include "account/NetworkStatusUI.h"
#include "account/PlayerDataManager.h"
#include "account/ProfileHeader.h"
#include "account/SeasonLeaderboardManager.h"
#include "account/SessionHeartbeatManager.h"
#include "account/manager_lader.h"
#include "art/ArtLibrary.h"
#include "client/match/GameplayLinks.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ScopedHooks.h"
#include "engine/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/MenuAccount.h"
#include "menus/MenuArt.h"
#include "scenes/MenuScene.h"
#include "scenes/SceneKit.h"

namespace scenes {

using engine::SceneObject;
using K = SceneKit;

namespace {

// The rows are all built in advance and this bounds the list: 20 rows of 120 make a content 2400
// high, scrolled in a window of 1240.
constexpr int kLeaderboardRows = 20;
// The step from one row to the next; the row itself is 14 lower, which leaves the gap between
// rows.
constexpr float kRowHeight = 120;
// Character ids run from 1 to this number, so the portrait at index 0 belongs to id 1.
constexpr int kCharacterCount = 5;

// The menus' view of the account: the cached profile and the shop's actions.
class AccountMenuLink : public menus::MenuAccount {
public:
    // Refreshes view_ from the cached player and returns its address, so the result is overwritten
    // by the next call and must not be kept as a snapshot. It is null while there is no
    // PlayerDataManager. A field added to MenuPlayer reaches the menus only when it is copied here
    // too.
    const menus::MenuPlayer* Player() const override {
        account::PlayerDataManager* m = account::PlayerDataManager::Instance();
        if (!m) return nullptr;
        const account::PlayerData& p = m->Player;
        view_.id = p.id;
        view_.username = p.username;
        view_.coins = p.coins;
        view_.gems = p.gems;
        view_.level = p.level;
        view_.hp_level = p.hp_level;
        view_.hp_max = p.hp_max;
        view_.hp_text = p.hp_text;
        view_.trophies = p.trophies;
        view_.unlocked_tables = p.unlocked_tables;
        view_.unlocked_characters = p.unlocked_characters;
        view_.unlocked_cards = p.unlocked_cards;
        view_.selected_table = p.selected_table;
        view_.selected_character = p.selected_character;
        view_.selected_card = p.selected_card;
        view_.unlocked_emotes = p.unlocked_emotes;
        view_.selected_emotes = p.selected_emotes;
        return &view_;
    }
    void SelectCard(int id) override { With([id](auto* a) { a->SelectCard(id); }); }
    void BuyCard(int id, int price) override { With([id, price](auto* a) { a->BuyCard(id, price); }); }
    void SelectCharacter(int id) override { With([id](auto* a) { a->SelectCharacter(id); }); }
    void BuyCharacter(int id, int price) override { With([id, price](auto* a) { a->BuyCharacter(id, price); }); }
    void SelectTable(int id) override { With([id](auto* a) { a->SelectTable(id); }); }
    void BuyTable(int id, int price) override { With([id, price](auto* a) { a->BuyTable(id, price); }); }
    void BuyEmote(int id, int price) override { With([id, price](auto* a) { a->BuyEmote(id, price); }); }
    void SelectEmotes(const std::string& list) override { With([list](auto* a) { a->SelectEmotes(list); }); }

private:
    // Runs the action at once, or drops it silently when no actions manager exists; the caller
    // gets no sign of which happened.
    template <class Fn>
    static void With(Fn fn) {
        if (account::MenuPlayerActionsManager* a = account::MenuPlayerActionsManager::Instance()) fn(a);
    }
    // Mutable because Player is const and still rewrites it on each call.
    mutable menus::MenuPlayer view_;
};

// A notice card with one close button, hidden.
SceneObject* Notice(SceneObject* overlay, const std::string& name, const std::string& text) {
    SceneObject* card = nullptr;
    SceneObject* panel = K::Modal(overlay, name, {900, 520}, card);
    K::Label(card, "Text", text, {0, 80}, {820, 220}, 46, K::kWhite, true);
    engine::ui::Button* close = K::Button(card, "Close", "باشه", {0, -160}, {360, 120}, K::kGreen, "Close" + name, 54);
    // The listener holds a plain pointer to the panel; the button sits on that panel's own card,
    // so it is of no use without it.
    close->onClick.AddListener([panel] { panel->SetActive(false); });
    return panel;
}

// Uses a warning that is already registered as weak_connection, and builds its own only when there
// is none. Either way the status component gets an object to switch.
void BuildSession(MenuSceneParts& parts) {
    SceneObject* o = parts.scene->CreateObject("SessionWatch");
    auto* status = o->AddComponent<account::NetworkStatusUI>();
    SceneObject* weak = parts.Named("weak_connection");
    if (!weak) {
        engine::ui::Image* pill = K::Box(parts.overlay, "WeakConnection", {0, 700}, {760, 80}, {0.9f, 0.5f, 0.1f, 0.95f}, 40);
        // The pill lies on the overlay, above the menu, and must not catch the taps meant for what
        // is below it.
        pill->raycastTarget = false;
        K::Label(pill->Object(), "Text", "اتصال ضعیف است؛ در حال تلاش...", {0, 0}, {740, 74}, 36, K::kWhite, true);
        weak = pill->Object();
        // Only the pill made here is hidden here; a registered one keeps the state its builder
        // gave it.
        weak->SetActive(false);
    }
    status->weakInternetObject = weak;
    o->AddComponent<account::SessionHeartbeatManager>();
}

// The profile summary: level badge and bar, name, coins, gems, trophies.
void BuildProfile(MenuSceneParts& parts) {
    menus::MenuArt icons;
    engine::ui::Image* bar = K::Box(parts.header, "Profile", {0, 0}, {K::kWidth, 200}, {0.04f, 0.08f, 0.16f, 0.88f});
    bar->raycastTarget = false;
    SceneObject* h = bar->Object();
    // The component sits on the bar itself, and the fields set below are the widgets it writes to.
    // The texts given here, such as level 1 and 0 coins, are placeholders until it does.
    auto* view = h->AddComponent<account::ProfileHeader>();
    K::Box(h, "LevelDisc", {-440, 10}, {140, 140}, K::kGold)->sprite = icons.Disc();
    view->level = K::Label(h, "Level", "1", {-440, 10}, {130, 130}, 60, {0.25f, 0.12f, 0, 1}, true);
    view->username = K::Label(h, "Username", "", {-150, 50}, {420, 70}, 46, K::kWhite, true);
    engine::ui::Image* track = K::Box(h, "LevelBar", {-150, -20}, {400, 38}, {0, 0, 0, 0.55f}, 18);
    engine::ui::Image* fill = K::Box(track->Object(), "Fill", {0, 0}, {400, 38}, K::kGreen, 18);
    // The fill spans the track, and the slider then shows the level's progress by resizing it.
    fill->GetRectTransform()->Stretch();
    auto* slider = track->Object()->AddComponent<engine::ui::Slider>();
    // The slider only displays a value; the player must not be able to drag it.
    slider->interactable = false;
    slider->fillRect = fill->GetRectTransform();
    view->hpBar = slider;
    // It has the same place and size as the track, so the numbers stand on the bar; move the two
    // together.
    view->hpText = K::Label(h, "HpText", "", {-150, -20}, {400, 38}, 26, K::kWhite, true);
    // Builds one balance and returns its value label. The offsets keep the icon and the text apart
    // at any width: at 240 the icon ends at -51 and the text begins at -48, at 170 they meet at
    // -16 and -13.
    auto pill = [&](const std::string& name, engine::ui::Vector2 at, float width, engine::ui::Sprite icon) {
        engine::ui::Image* p = K::Box(h, name, at, {width, 76}, {0, 0, 0, 0.45f}, 38);
        p->raycastTarget = false;
        K::Box(p->Object(), "Icon", {-width / 2 + 38, 0}, {62, 62}, K::kWhite)->sprite = icon;
        return K::Label(p->Object(), "Value", "0", {30, 0}, {width - 84, 70}, 38, K::kWhite, true);
    };
    // Coins reach from 130 to 370 and trophies from 370 to 540, so the two pills just touch;
    // widening either one makes them overlap.
    view->coins = pill("Coins", {250, 45}, 240, icons.Coin());
    view->gems = pill("Gems", {250, -45}, 240, icons.Gem());
    view->trophies = pill("Trophies", {455, 45}, 170, icons.Trophy());  // on the coins' row
}

// One prepared leaderboard row (see manager_lader for its children).
void LeaderboardRow(SceneObject* content, int i, engine::ui::Sprite portrait) {
    // The half step gives the centre of the row: row 0 lies at -60, row 1 at -180 and row 19 at
    // -2340, which still fits a content 2400 high.
    engine::ui::Image* row = K::Box(content, "Row" + std::to_string(i + 1), {0, -kRowHeight * (i + 0.5f)},
                                {920, kRowHeight - 14}, {0.12f, 0.19f, 0.33f, 1}, 30);
    // Rows let touches through, so that a drag that starts on one can reach the list behind it.
    row->raycastTarget = false;
    auto* rt = row->GetRectTransform();
    // The anchors go to the top centre of the content, because the row's y counts downwards from
    // there.
    rt->anchorMin = rt->anchorMax = {0.5f, 1};
    SceneObject* r = row->Object();
    const engine::ui::Color medals[] = {K::kGold, {0.78f, 0.8f, 0.85f, 1}, {0.8f, 0.5f, 0.25f, 1}};
    // The first three places carry a medal with a fixed number, and the test also keeps i within
    // medals. From the fourth row on, Rank is a plain label left empty, so the same child name
    // stands for a disc in some rows and a text in others.
    if (i < 3) {
        engine::ui::Image* disc = K::Box(r, "Rank", {390, 0}, {84, 84}, medals[i]);
        disc->sprite = menus::MenuArt().Disc();
        disc->raycastTarget = false;
        K::Label(disc->Object(), "Text", std::to_string(i + 1), {0, 0}, {84, 84}, 44, {0.2f, 0.1f, 0, 1}, true);
    } else {
        K::Label(r, "Rank", "", {390, 0}, {90, 84}, 42, K::kWhite, true);
    }
    // Frame, Holder and Portrait are nested in this order on purpose: the view reaches a row's
    // parts by their place and name, so renaming or flattening them breaks it.
    SceneObject* frame = K::Box(r, "Frame", {290, 0}, {92, 92}, {0, 0, 0, 0.35f}, 46)->Object();
    SceneObject* holder = K::Element(frame, "Holder", {0, 0}, {92, 92});
    K::Box(holder, "Portrait", {0, 0}, {84, 84}, K::kWhite)->sprite = portrait;
    engine::ui::Text* name = K::Label(r, "Name", "", {20, 0}, {420, 84}, 40, K::kWhite, true);
    // The portrait stands to the right of the name, from 244 on, while the name's box ends at 230.
    // Aligned right, short and long names alike begin beside the portrait.
    name->alignment = engine::ui::TextAlignment::MiddleRight;
    K::Label(r, "Trophies", "", {-340, 0}, {200, 84}, 40, K::kGold, true);
    // A row stays hidden until there is an entry for it, so a season with five players shows no
    // blank rows.
    r->SetActive(false);
}

// Completes the leaderboard page whether or not another builder prepared it: a registered content
// and list are reused, otherwise both are made here. Then it joins the manager, which fetches, to
// the view, which fills the rows.
void BuildLeaderboard(MenuSceneParts& parts) {
    SceneObject* page = parts.pages[MenuScene::Leaderboard];
    SceneObject* content = parts.Named("leaderboard.content");
    SceneObject* list = parts.Named("leaderboard.list");
    engine::ui::Text* title = nullptr;
    // The page's own title (when a builder before this one made it) shows the season line.
    if (engine::SceneObject* existing = page->Find("Title")) title = existing->GetComponent<engine::ui::Text>();
    // A title made for a page name is larger; the season line is longer and needs the smaller
    // size.
    if (title) title->fontSize = 44;
    if (!content) {
        if (!title) title = K::Label(page, "Title", "", {0, 650}, {1000, 100}, 48, K::kGold, true);
        engine::ui::Image* view = K::Box(page, "List", {0, -60}, {960, 1240}, K::kPanel, 48);
        view->Object()->AddComponent<engine::ui::RectMask>();
        auto* scroll = view->Object()->AddComponent<engine::ui::ScrollRect>();
        scroll->horizontal = false;
        content = K::Element(view->Object(), "Content", {0, 0}, {960, kRowHeight * kLeaderboardRows});
        auto* rt = content->GetComponent<engine::ui::RectTransform>();
        // With anchors and pivot at the top centre, the content hangs from the window's upper
        // edge, so the list opens at the first row and grows downwards.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 1};
        scroll->content = rt;
        list = view->Object();
    }
    // Applies to a content made elsewhere too, whose height may not fit the rows built below: 20
    // times 120 gives 2400.
    if (auto* rt = content->GetComponent<engine::ui::RectTransform>()) rt->sizeDelta.y = kRowHeight * kLeaderboardRows;
    std::vector<engine::ui::Sprite> portraits;
    // Without an art library the portraits stay empty, and the rows then start with an empty
    // sprite instead of reading portraits[0].
    if (parts.services->art)
        for (int id = 1; id <= kCharacterCount; ++id) portraits.push_back(parts.services->art->Character(id));
    for (int i = 0; i < kLeaderboardRows; ++i) LeaderboardRow(content, i, portraits.empty() ? engine::ui::Sprite{} : portraits[0]);

    // This small element has no picture; it only carries the manager and the view, so both live
    // and go with the page.
    SceneObject* o = K::Element(page, "Leaderboard", {0, 0}, {10, 10});
    auto* manager = o->AddComponent<account::SeasonLeaderboardManager>();
    auto* view = o->AddComponent<account::manager_lader>();
    view->content = content;
    view->SeasonLeaderboardManager = manager;
    // Drawn at 920 by 106 with radius 30, the exact measures of a row, so the sprite is not
    // stretched.
    engine::ui::Sprite panel = menus::MenuArt().Panel(920, int(kRowHeight - 14), 30);
    // Both kinds of row share one sprite and differ by colour alone; the first colour is the one
    // the rows are built with.
    view->list_sprite = {panel, panel};
    view->list_color = {{0.12f, 0.19f, 0.33f, 1}, {0.55f, 0.38f, 0.08f, 1}};
    view->chara = portraits;
    view->onvan = title;
    view->scrol = list;
    view->loading = K::Spinner(page, "Loading", {0, 0}, 160);
    engine::ui::Image* empty = K::Box(page, "leaderboard_empty", {0, 0}, {900, 200}, K::kPanel, 48);
    empty->raycastTarget = false;
    K::Label(empty->Object(), "Text", "هنوز کسی در این فصل جام نگرفته است", {0, 0}, {860, 180}, 46, K::kWhite, true);
    empty->Object()->SetActive(false);
    view->emptyObject = empty->Object();
    // The list starts hidden, and the view holds it in scrol together with the spinner and the
    // empty note. It can be null when only the content was registered.
    if (list) list->SetActive(false);
    // The manager announces new data and the view redraws. The listener's plain pointer is sound
    // because both components sit on the same object.
    manager->onLeaderboardUpdated.AddListener([view] { view->setting_lader(); });
    engine::ui::Button* refresh = K::Button(page, "Refresh", "⟳", {445, 650}, {110, 100}, K::kBlue, "RefreshLeaderboard", 56);
    // The button asks the manager only; the rows change later, through the listener above.
    refresh->onClick.AddListener([manager] { manager->RefreshLeaderboard(); });
}

// Creates the frame that both account forms share and passes the card back through the reference,
// for the caller to fill. Title and close button follow the height: at 1180 they lie at 500 and
// -500, at 820 at 320 and -320. Fields placed by the caller must stay between them.
SceneObject* FormPanel(SceneObject* overlay, const std::string& name, const std::string& title, float height,
                       SceneObject*& card) {
    SceneObject* panel = K::Modal(overlay, name, {960, height}, card);
    K::Label(card, "Title", title, {0, height / 2 - 90}, {880, 100}, 60, K::kGold, true);
    engine::ui::Button* close =
        K::Button(card, "Close", "بستن", {0, -height / 2 + 90}, {380, 100}, {0.3f, 0.34f, 0.45f, 1}, "Close" + name, 44);
    close->onClick.AddListener([panel] { panel->SetActive(false); });
    return panel;
}

// Builds the form and stores each widget in the manager's fields; reading the inputs and sending
// them is the manager's part. A field left unset here would leave the manager without that widget.
void BuildSaveAccount(SceneObject* overlay, account::MenuPlayerActionsManager* a) {
    SceneObject* card = nullptr;
    a->saveAccountPanel = FormPanel(overlay, "SaveAccountPanel", "ذخیره حساب", 1180, card);
    a->saveUsernameInput = K::Input(card, "SaveUsername", "نام کاربری", {0, 330}, {820, 120});
    a->saveUsernameInput->characterLimit = 20;
    a->savePhoneInput = K::Input(card, "SavePhone", "شماره موبایل", {0, 180}, {820, 120});
    a->savePhoneInput->contentType = engine::ui::InputContentType::PhoneNumber;
    a->savePhoneInput->characterLimit = 20;
    a->savePasswordInput = K::Input(card, "SavePassword", "رمز عبور", {0, 30}, {820, 120});
    a->savePasswordInput->contentType = engine::ui::InputContentType::Password;
    a->savePasswordInput->characterLimit = 64;
    engine::ui::Image* error = K::Box(card, "Error", {0, -100}, {820, 90}, {0.55f, 0.1f, 0.14f, 0.9f}, 30);
    error->raycastTarget = false;
    // The box and its text are handed over separately: the manager can show or hide the whole box
    // and change the words inside it.
    a->saveAccountErrorObject = error->Object();
    a->saveAccountErrorText = K::Label(error->Object(), "Text", "", {0, 0}, {800, 84}, 36, K::kWhite, true);
    // No listener is added here; the manager receives the button through its field, unlike the
    // logout buttons, which are connected in this file.
    a->saveAccountConfirmButton = K::Button(card, "Confirm", "ذخیره", {0, -250}, {720, 130}, K::kGreen, "SaveAccount", 58);
    // The notice hangs on the overlay and not on the form's card, so it can show while the form is
    // closed.
    a->alreadySavedAccountObject = Notice(overlay, "AlreadySaved", "حساب شما قبلاً ذخیره شده است");
}

// Works like the save form, with one more line about the price of a second change, kept as its own
// object so that the manager can show it only when it applies.
void BuildChangeName(SceneObject* overlay, account::MenuPlayerActionsManager* a) {
    SceneObject* card = nullptr;
    a->changeUsernamePanel = FormPanel(overlay, "ChangeUsernamePanel", "تغییر نام کاربری", 820, card);
    a->changeUsernameInput = K::Input(card, "NewUsername", "نام جدید", {0, 160}, {820, 120});
    a->changeUsernameInput->characterLimit = 20;
    engine::ui::Image* info = K::Box(card, "SecondChange", {0, 30}, {820, 90}, {0.1f, 0.3f, 0.55f, 0.9f}, 30);
    info->raycastTarget = false;
    K::Label(info->Object(), "Text", "تغییر دوم نام با پرداخت جواهر انجام می‌شود", {0, 0}, {800, 84}, 34, K::kWhite, true);
    a->secondChangeInfoObject = info->Object();
    a->changeUsernameConfirmButton =
        K::Button(card, "Confirm", "تغییر نام", {0, -120}, {720, 130}, K::kGreen, "ConfirmChangeUsername", 56);
    // Both refusals are notices of their own on the overlay, each with its own close button, so
    // closing one leaves the form as it was.
    a->notEnoughGemsObject = Notice(overlay, "NotEnoughGems", "جواهر کافی ندارید");
    a->usernameChangeLimitObject = Notice(overlay, "UsernameChangeLimit", "دیگر نمی‌توانید نام خود را تغییر دهید");
}

void BuildAccountCard(SceneObject* page, account::MenuPlayerActionsManager* a) {
    engine::ui::Image* card = K::Box(page, "AccountCard", {0, -330}, {940, 700}, K::kPanel, 48);
    card->raycastTarget = false;
    SceneObject* c = card->Object();
    K::Label(c, "Title", "حساب کاربری", {0, 270}, {860, 90}, 56, K::kGold, true);
    a->saveAccountOpenButton = K::Button(c, "SaveAccountOpen", "ذخیره حساب با شماره موبایل", {0, 130}, {800, 130},
                                         K::kGreen, "OpenSaveAccountPanel", 46);
    a->changeUsernameOpenButton = K::Button(c, "ChangeUsernameOpen", "تغییر نام کاربری", {0, -30}, {800, 130}, K::kBlue,
                                            "OpenChangeUsernamePanel", 46);
    engine::ui::Button* logout = K::Button(c, "Logout", "خروج از حساب", {0, -190}, {800, 130}, K::kRed, "LogoutAndRestart", 46);
    // The button only requests the logout, because an unsaved guest has to answer the question
    // built by BuildLogoutConfirm first.
    logout->onClick.AddListener([a] { a->RequestLogout(); });
}

// The question before an unsaved guest logs out for good.
void BuildLogoutConfirm(SceneObject* overlay, account::MenuPlayerActionsManager* a) {
    SceneObject* card = nullptr;
    // This card gets no separate close button: the player leaves it by one of the two answers.
    // Neither listener hides the panel itself; the manager holds it as logoutConfirmObject for
    // that.
    SceneObject* panel = K::Modal(overlay, "logout_confirm", {920, 600}, card);
    K::Label(card, "Text", "اگر حساب را ذخیره نکنی، این حساب مهمان برای همیشه از دست می‌رود", {0, 110}, {840, 240},
             46, K::kWhite, true);
    engine::ui::Button* leave = K::Button(card, "Leave", "خروج", {-210, -170}, {360, 120}, K::kRed, "ConfirmLogout", 54);
    leave->onClick.AddListener([a] { a->ConfirmLogout(); });
    engine::ui::Button* stay = K::Button(card, "Stay", "انصراف", {210, -170}, {360, 120}, K::kGreen, "CancelLogout", 54);
    stay->onClick.AddListener([a] { a->CancelLogout(); });
    a->logoutConfirmObject = panel;
}

void BuildLevelUp(SceneObject* overlay, account::MenuPlayerActionsManager* a) {
    engine::ui::Image* glow = K::Box(overlay, "LevelUp", {0, 200}, {620, 420}, {0.1f, 0.08f, 0.02f, 0.92f}, 60);
    // The pop appears over the menu on its own, so neither it nor its disc may swallow a tap.
    glow->raycastTarget = false;
    SceneObject* o = glow->Object();
    K::Label(o, "Caption", "سطح جدید!", {0, 120}, {600, 100}, 64, K::kGold, true);
    engine::ui::Image* disc = K::Box(o, "Disc", {0, -50}, {200, 200}, K::kGold);
    disc->sprite = menus::MenuArt().Disc();
    disc->raycastTarget = false;
    a->levelUpText = K::Label(disc->Object(), "Level", "", {0, 0}, {190, 190}, 96, {0.25f, 0.12f, 0, 1}, true);
    a->levelUpAnimationObject = o;
    // The length is copied once, at building time, so that the animation lasts as long as the
    // manager shows the object; a later change of levelUpShowTime does not reach it.
    o->AddComponent<account::LevelUpPop>()->length = a->levelUpShowTime;
    // Hidden until the manager shows it as levelUpAnimationObject.
    o->SetActive(false);
}

// Creates the actions manager first, since every builder called below stores its widgets in it.
void BuildAccount(MenuSceneParts& parts) {
    SceneObject* o = parts.scene->CreateObject("MenuPlayerActionsManager");
    auto* a = o->AddComponent<account::MenuPlayerActionsManager>();
    // Registered under a name so that builders running after this one can find the manager's
    // object.
    parts.named["account.actions"] = o;
    SceneObject* page = parts.Named("settings.page");
    // Prefers the settings page another builder registered and falls back to the scene's own page,
    // so the card has a parent in both cases.
    BuildAccountCard(page ? page : parts.pages[MenuScene::Settings], a);
    BuildLevelUp(parts.overlay, a);
    BuildSaveAccount(parts.overlay, a);
    BuildChangeName(parts.overlay, a);
    BuildLogoutConfirm(parts.overlay, a);
    SceneObject* waitCard = nullptr;
    // The waiting card has no button, so only the manager, through loadingObject, can take it
    // away.
    SceneObject* waiting = K::Modal(parts.overlay, "ActionWaiting", {520, 380}, waitCard);
    K::Spinner(waitCard, "Spinner", {0, 40}, 160);
    K::Label(waitCard, "Text", "لطفاً صبر کنید...", {0, -120}, {480, 70}, 40, K::kWhite, true);
    a->loadingObject = waiting;
}

}  // namespace

// Runs before the menu scene is built: it only sets hooks and registers builders, and creates no
// scene object itself.
void AccountScenes::Install(const ClientServices& services) {
    // Without the app's scope (a test's scenes) the hooks last until replaced.
    static engine::ScopedHooks unowned;
    engine::ScopedHooks& hooks = services.hooks ? *services.hooks : unowned;
    // Without a backend address no client is installed, but the hooks and builders below are still
    // set up.
    if (services.settings && services.settings->Has("backend.base_url")) {
        // Keep takes ownership of the client and returns the plain pointer that Install is given,
        // so the client lives as long as these hooks.
        account::BackendClient* backend =
            hooks.Keep(account::BackendClient::FromSettings(*services.settings, services.http));
        hooks.Install(&account::BackendClient::Install, &account::BackendClient::Current, backend);
        // Set only when the key is present; otherwise NativeAlert keeps its own default.
        if (services.settings->Has("backend.restart_in_process"))
            hooks.Set(account::NativeAlert::restartInProcess, services.settings->GetBool("backend.restart_in_process"));
    }
    hooks.Set(account::DeviceIdentity::platformFolder, services.dataDir);
    // The cast turns the kept link into a pointer to the base class, the type that MenuAccount's
    // Install and Current deal in.
    hooks.Install(&menus::MenuAccount::Install, &menus::MenuAccount::Current,
                  static_cast<menus::MenuAccount*>(hooks.Keep(std::make_unique<AccountMenuLink>())));
    // The finished match changed coins, trophies and the level on the backend:
    // the menu that follows reads them again.
    hooks.Set(client::match::GameplayLinks::onLeaveMatch, [] {
        account::PlayerDataManager* m = account::PlayerDataManager::Instance();
        // Before the first load there is nothing to refresh, so leaving a match then does nothing.
        if (m && m->isPlayerLoaded) m->RefreshPlayerData();
    });
    // The result panel's rewards line reads the balances before and after.
    hooks.Set(client::match::GameplayLinks::profile, [] {
        client::match::MatchProfile p;
        account::PlayerDataManager* m = account::PlayerDataManager::Instance();
        // Without a loaded player the default profile goes back, and its first field is not set to
        // true as it is below.
        if (!m || !m->isPlayerLoaded) return p;
        p = {true, m->Player.coins, m->Player.trophies, m->Player.level, m->Player.hp_level, m->Player.hp_max};
        return p;
    });
    hooks.Set(client::match::GameplayLinks::refreshProfile, [] {
        account::PlayerDataManager* m = account::PlayerDataManager::Instance();
        if (m && m->isPlayerLoaded) m->RefreshPlayerData();
    });
    // Lets the result panel wait for the refresh started above; balances read while this is true
    // may still be the old ones.
    hooks.Set(client::match::GameplayLinks::profileRefreshing, [] {
        account::PlayerDataManager* m = account::PlayerDataManager::Instance();
        return m && m->isRefreshingPlayerData;
    });
    // The number sets a builder's place in the order. Leaderboard and account come late because
    // they reuse a title, a list or a settings page that an earlier builder may have made.
    MenuScene::AddBuilder("session", 5, BuildSession);
    MenuScene::AddBuilder("profile", 10, BuildProfile);
    MenuScene::AddBuilder("leaderboard", 200, BuildLeaderboard);
    MenuScene::AddBuilder("account", 210, BuildAccount);
}

}  // namespace scenes
