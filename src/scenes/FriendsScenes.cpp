/*
 * Builds widget trees and connects them to the panel components that act on them: the
 * private-table panel, the emote shop panel and the match's emote bar. Install registers two menu
 * builders, which read the shared MenuSceneParts and leave without adding anything when a part
 * they depend on is absent. The match scene calls BuildMatchEmotes directly, once its seats are on
 * the canvas. Press handlers capture raw component pointers, so the widgets and the component they
 * drive must live in the same scene.
 */
#include "scenes/FriendsScenes.h"

#include <string>

#include "account/MenuPlayerActionsManager.h"
#include "art/ArtLibrary.h"
#include "client/match/ButtonSoundManager.h"
#include "client/match/EmoteBar.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Settings.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "menus/EmoteShopPanel.h"
#include "menus/MenuAccount.h"
#include "menus/MenuArt.h"
#include "menus/MenuSettings.h"
#include "menus/PrivateTablePanel.h"
#include "menus/costomize_panel_manager.h"
#include "menus/menu_bar.h"
#include "protocol/EmoteCatalogue.h"
#include "scenes/MenuScene.h"
#include "scenes/SceneKit.h"

namespace scenes {

namespace {

using engine::SceneObject;
using engine::ui::Color;
using engine::ui::Vector2;
using K = SceneKit;

const Color kTile{0.12f, 0.19f, 0.33f, 1};
const Color kSeat{0.30f, 0.42f, 0.58f, 0.95f};
const Color kBubble{0.98f, 0.97f, 0.92f, 0.97f};
const Color kInk{0.12f, 0.1f, 0.08f, 1};
const std::vector<int> kEmotePrices = {0, 100, 200, 300, 400, 500};

// Looks the sound manager up at the moment of the press, so buttons may be built before it exists;
// without one the press is silent.
void PlayClick() {
    if (client::match::ButtonSoundManager::instance) client::match::ButtonSoundManager::instance->PlayClickSound();
}

engine::ui::Button* Button(SceneObject* parent, const std::string& name, const std::string& caption, Vector2 at,
                           Vector2 size, Color colour, float fontSize, std::function<void()> onPress) {
    // Callers pass just their own action; the click sound is added here as a second listener.
    // Buttons made without this helper have to add PlayClick themselves.
    engine::ui::Button* button = K::Button(parent, name, caption, at, size, colour, name, fontSize);
    button->onClick.AddListener(std::move(onPress));
    button->onClick.AddListener(PlayClick);
    return button;
}

// ---- the private-table panel ----

void BuildChoicePage(SceneObject* card, menus::PrivateTablePanel* panel) {
    // Covers the same area of the card as the table page, so the two cannot be shown together.
    // This one is left active and BuildTablePage hides its own.
    SceneObject* page = K::Element(card, "Choice", {0, 0}, {980, 1500});
    Button(page, "PrivateCreate", "ساختن میز", {0, 360}, {640, 160}, K::kGreen, 60, [panel] { panel->CreateTable(); });
    K::Label(page, "CreateLine", "یک میز بسازید و کدش را برای دوستانتان بفرستید", {0, 230}, {900, 70}, 34);
    K::Box(page, "Divider", {0, 120}, {760, 4}, {1, 1, 1, 0.25f})->raycastTarget = false;
    K::Label(page, "JoinTitle", "ورود با کد", {0, 30}, {900, 90}, 54, K::kGold, true);
    engine::ui::InputField* input = K::Input(page, "PrivateCodeInput", "کد میز", {0, -100}, {560, 120});
    input->characterLimit = 12;
    Button(page, "PrivateJoin", "ورود", {0, -250}, {420, 130}, K::kBlue, 56, [panel] { panel->JoinTable(); });
    panel->choicePage = page;
    panel->codeInput = input;
}

void BuildTablePage(SceneObject* card, menus::PrivateTablePanel* panel, art::ArtLibrary& art) {
    SceneObject* page = K::Element(card, "Table", {0, 0}, {980, 1500});
    panel->codeText = K::Label(page, "PrivateCode", "", {0, 540}, {900, 90}, 58, K::kGold, true);
    panel->copyButton =
        Button(page, "PrivateCopy", "کپی کد", {0, 430}, {340, 100}, K::kBlue, 42, [panel] { panel->CopyCode(); })
            ->Object();
    engine::ui::Image* table = K::Box(page, "TablePicture", {0, 30}, {430, 430}, {1, 1, 1, 0.7f});
    table->sprite = art.Table(1);
    table->raycastTarget = false;
    // Server seats around the table: 0 at the bottom, its partner 2 at the top.
    const Vector2 at[4] = {{0, -195}, {320, 30}, {0, 260}, {-320, 30}};
    // Object names count from 1 while the panel counts from 0: "PrivateSeat1" is server seat 0,
    // and i is what indexes the panel's arrays and goes to SeatPressed.
    for (int i = 0; i < 4; ++i) {
        std::string name = "PrivateSeat" + std::to_string(i + 1);
        engine::ui::Image* frame = K::Box(page, name, at[i], {280, 120}, kSeat, 24);
        auto* button = frame->Object()->AddComponent<engine::ui::Button>();
        button->targetGraphic = frame;
        button->operation = name;
        // i is captured by value, because the loop variable is gone by the time a seat is pressed.
        // The seats bypass the Button helper, hence the click sound added by hand.
        button->onClick.AddListener([panel, i] { panel->SeatPressed(i); });
        button->onClick.AddListener(PlayClick);
        panel->seatNames[i] = K::Label(frame->Object(), "Name", "", {0, 0}, {260, 110}, 34, K::kWhite, true);
        panel->seatFrames[i] = frame;
    }
    panel->countText = K::Label(page, "PrivateCount", "", {0, -290}, {920, 56}, 36, K::kWhite, true);
    panel->hintText = K::Label(page, "Hint", "", {0, -348}, {920, 56}, 30);
    // The start button has a holder of its own, handed to the panel as hostControls, so switching
    // the holder shows or hides everything in it.
    SceneObject* host = K::Element(page, "HostControls", {0, -530}, {980, 160});
    Button(host, "PrivateStart", "شروع", {0, 0}, {480, 140}, K::kGreen, 64, [panel] { panel->StartTable(); });
    panel->hostControls = host;
    panel->tablePage = page;
    page->SetActive(false);
}

void BuildPrivateTable(MenuSceneParts& parts) {
    SceneObject* home = parts.pages[MenuScene::Home];
    // The home page, the overlay and the art are required, and without them the play page gets no
    // button. Settings, the "NoCoin" notice and the bottom bar are optional and are checked where
    // they are used.
    if (!home || !parts.overlay || !parts.services || !parts.services->art) return;
    art::ArtLibrary& art = *parts.services->art;
    SceneObject* card = nullptr;
    // Modal returns the outer object and sets card by reference. The component goes on the outer
    // object, the visible contents on the card.
    SceneObject* modal = K::Modal(parts.overlay, "PrivateTablePanel", {980, 1500}, card);
    auto* panel = modal->AddComponent<menus::PrivateTablePanel>();
    panel->panel = modal;
    panel->nameMaxChars = 10;  // a seat's box holds the name on one line and the host's mark below
    K::Label(card, "Title", "بازی با دوستان", {0, 660}, {900, 100}, 62, K::kGold, true);
    BuildChoicePage(card, panel);
    BuildTablePage(card, panel, art);
    // The status line and the close button belong to the card rather than to a page, so they stay
    // in place when the panel switches between its two pages.
    panel->statusText = K::Label(card, "PrivateStatus", "", {0, -420}, {920, 70}, 34, {1, 0.85f, 0.5f, 1}, true);
    Button(card, "PrivateClose", "بستن", {0, -678}, {360, 100}, K::kRed, 46, [panel] { panel->Close(); });
    // Without settings, the panel gets the server address and port of a default MenuSettings.
    menus::MenuSettings settings =
        parts.services->settings ? menus::MenuSettings::From(*parts.services->settings) : menus::MenuSettings();
    panel->serverIp = settings.serverAddress;
    panel->serverPort = settings.serverPort;
    // Looked up once, so the notice must already be in the overlay when this builder runs. It is
    // moved to the end after the modal has been created; done earlier, the modal would lie on top
    // of it.
    panel->nocoin = parts.overlay->Find("NoCoin");
    if (panel->nocoin) panel->nocoin->SetAsLastSibling();  // the notice shows above the panel
    // No page change behind the open panel.
    if (auto* bar = parts.bottomBar ? parts.bottomBar->GetComponent<menus::menu_bar>() : nullptr)
        bar->blockSwipeObjects.push_back(modal);
    Button(home, "PrivateTables", "بازی با دوستان", {0, -300}, {560, 110}, {0.55f, 0.3f, 0.85f, 1}, 48,
           [panel] { panel->Open(); });
}

// ---- the shop's emote tab ----

SceneObject* EmoteTile(SceneObject* parent, int id, Vector2 at, menus::MenuArt& icons) {
    // The result is used unchecked, so id must be in the catalogue. The caller counts from 1 to
    // kEmoteCount.
    const protocol::EmoteLook* look = protocol::EmoteLookOf(id);
    Vector2 size{310, 400};
    // The frame is 24 units larger than the face both ways, which leaves a gold rim of 12 units on
    // each side. It ignores touches, so only the face inside acts as the button.
    engine::ui::Image* frame = K::Box(parent, "EmoteTile" + std::to_string(id), at, {size.x + 24, size.y + 24}, K::kGold, 56);
    frame->raycastTarget = false;
    engine::ui::Image* face = K::Box(frame->Object(), "Button", {0, 0}, size, kTile, 48);
    auto* button = face->Object()->AddComponent<engine::ui::Button>();
    button->targetGraphic = face;
    button->operation = "EmoteTile" + std::to_string(id);
    SceneObject* holder = face->Object();
    SceneObject* lookObject = K::Element(holder, "Look", {0, 50}, {280, 260});
    K::Box(lookObject, "Bubble", {0, 0}, {230, 230}, kBubble, 115)->raycastTarget = false;
    K::Label(lookObject, "Symbol", look->symbol, {0, 25}, {200, 140}, 110, kInk);
    K::Label(lookObject, "Word", look->caption, {0, -65}, {220, 60}, 36, kInk, true);
    // The three badges lie on the same spot and are all built active; which one shows has to be
    // settled after building.
    SceneObject* state = K::Element(holder, "State", {0, -150}, {280, 70});
    SceneObject* locked = K::Box(state, "Locked", {0, 0}, {250, 66}, {0.55f, 0.2f, 0.75f, 1}, 33)->Object();
    K::Label(locked, "Price", "0", {22, 0}, {150, 60}, 40, K::kWhite, true);
    engine::ui::Image* gem = K::Box(locked, "Gem", {-70, 0}, {54, 54}, K::kWhite);
    gem->sprite = icons.Gem();
    gem->raycastTarget = false;
    SceneObject* owned = K::Box(state, "Owned", {0, 0}, {250, 66}, K::kGreen, 33)->Object();
    K::Label(owned, "Text", "انتخاب", {0, 0}, {240, 60}, 38, K::kWhite, true);
    SceneObject* selected = K::Box(state, "Selected", {0, 0}, {250, 66}, K::kGold, 33)->Object();
    K::Label(selected, "Text", "انتخاب شده", {0, 0}, {240, 60}, 34, {0.2f, 0.1f, 0, 1}, true);
    // The badges cover part of the button, so they must not take the touches meant for it.
    for (SceneObject* o : {locked, owned, selected}) o->GetComponent<engine::ui::Image>()->raycastTarget = false;
    return frame->Object();
}

void BuildEmoteShop(MenuSceneParts& parts) {
    SceneObject* shop = parts.Named("shop.panels");
    auto* tabs = shop ? shop->GetComponent<menus::costomize_panel_manager>() : nullptr;
    // The emote tab is slot 3 of the shop's panels. If the shop was not published or that slot is
    // empty, nothing is built.
    if (!tabs || !tabs->costomizes[3]) return;
    SceneObject* tab = tabs->costomizes[3];
    auto* panel = tab->AddComponent<menus::EmoteShopPanel>();
    menus::MenuArt icons;
    const Vector2 at[] = {{-345, 250}, {0, 250}, {345, 250}, {-345, -190}, {0, -190}, {345, -190}};
    // Ids start at 1 and positions at 0. There are six positions and six prices, so a catalogue
    // with more than six emotes needs both lists extended first; at[id - 1] has no bounds check.
    // The 334-unit frames stand 345 apart, leaving 11 units between columns.
    for (int id = 1; id <= protocol::kEmoteCount; ++id) panel->tiles.push_back(EmoteTile(tab, id, at[id - 1], icons));
    panel->prices = kEmotePrices;
    panel->selectionLine = K::Label(tab, "EmoteSelection", "", {0, 530}, {940, 60}, 36, K::kWhite, true);
    panel->no_gem = parts.overlay ? parts.overlay->Find("NoGem") : nullptr;
    // The tiles carry no click listener of their own, so the panel gets the sound as a callback.
    panel->playClickSound = PlayClick;
    SceneObject* actionsObject = parts.Named("account.actions");
    auto* actions = actionsObject ? actionsObject->GetComponent<account::MenuPlayerActionsManager>() : nullptr;
    // Rebuilds the tiles once a player action has brought fresh data, so they follow the new
    // state. Without the actions object the tab is still built but lacks this refresh.
    if (actions) actions->onPlayerDataRefreshedAfterAction.AddListener([panel] { panel->Rebuild(); });
}

}  // namespace

void FriendsScenes::Install() {
    MenuScene::AddBuilder("friends.table", 20, BuildPrivateTable);
    // Order 310 puts this after the account builder at 210, which publishes "account.actions". Run
    // before it, the lookup would find nothing and the tab would not refresh after player actions.
    MenuScene::AddBuilder("friends.emotes", 310, BuildEmoteShop);
}

// ---- the match scene's emotes ----

void FriendsScenes::BuildMatchEmotes(engine::Scene& scene, SceneObject* canvas, art::ArtLibrary& art) {
    SceneObject* root = K::Element(canvas, "Emotes", {0, 0}, {K::kWidth, K::kHeight});
    auto* bar = scene.CreateObject("EmoteBar")->AddComponent<client::match::EmoteBar>();
    // Each bubble beside its seat's portrait, towards the middle of the table.
    SceneObject* seats = canvas->Find("Seats");
    for (int k = 0; k < 4; ++k) {
        Vector2 portrait{0, 0};
        // Portraits are found by the names the match scene gives them, so the seats must be built
        // first. A portrait that is missing counts as standing at the centre, {0, 0}.
        SceneObject* picture = seats ? seats->Find("player" + std::to_string(k + 1) + "Character") : nullptr;
        if (auto* rt = picture ? picture->GetComponent<engine::ui::RectTransform>() : nullptr) portrait = rt->anchoredPosition;
        // The side seats and the own seat shift their bubble 215 units inwards, by the sign of x:
        // a portrait at {-425, -430} puts it at {-210, -360}. The top seat (k == 2) stands at x 0,
        // where the sign gives no useful side, so its bubble always goes to the right and slightly
        // down, at {230, 750} for a portrait at {0, 790}.
        Vector2 at = k == 2 ? Vector2{portrait.x + 230, portrait.y - 40}
                            : Vector2{portrait.x + (portrait.x < 0 ? 215 : -215), portrait.y + 70};
        engine::ui::Image* bubble = K::Box(root, "EmoteBubble" + std::to_string(k + 1), at, {210, 190}, kBubble, 60);
        bubble->raycastTarget = false;
        K::Label(bubble->Object(), "Symbol", "", {0, 22}, {190, 110}, 88, kInk);
        K::Label(bubble->Object(), "Word", "", {0, -58}, {200, 50}, 32, kInk, true);
        bar->bubbles[k] = bubble->Object();
    }
    // Buttons sit in holders with their rims, so that hiding a holder hides both.
    SceneObject* openHolder = K::Element(root, "EmoteButtonHolder", {430, -430}, {130, 140});
    Button(openHolder, "EmoteButton", "☺", {0, 0}, {130, 130}, {0.98f, 0.8f, 0.25f, 1}, 80, [bar] { bar->TogglePicker(); });
    bar->emoteButton = openHolder;
    SceneObject* picker = K::Box(root, "EmotePicker", {200, -150}, {620, 440}, {0.07f, 0.12f, 0.22f, 0.96f}, 36)->Object();
    // Fills rows of three, using integer division for the row: slot 0 is at {-200, 110} and slot 4
    // at {0, -60}. A third row would fall at y -230, over the mute button and past the picker's
    // lower edge at -220.
    for (int slot = 0; slot < protocol::kEmoteCount; ++slot)
        bar->slotPositions.push_back({-200.0f + 200 * (slot % 3), 110.0f - 170 * (slot / 3)});
    for (int id = 1; id <= protocol::kEmoteCount; ++id) {
        const protocol::EmoteLook* look = protocol::EmoteLookOf(id);
        // Emote id starts in slot id - 1, so slotPositions must be filled before this loop. The
        // holder carries the position and its button sits at {0, 0}, which lets the whole emote
        // move by moving the holder.
        SceneObject* holder = K::Element(picker, "EmoteHolder" + std::to_string(id), bar->slotPositions[id - 1], {170, 160});
        // The caption stays empty because the symbol and the word are separate labels placed on
        // the button below.
        engine::ui::Button* b = Button(holder, "Emote" + std::to_string(id), "", {0, 0}, {170, 150}, kBubble, 30,
                                       [bar, id] { bar->Send(id); });
        K::Label(b->Object(), "Symbol", look->symbol, {0, 18}, {150, 90}, 70, kInk);
        K::Label(b->Object(), "Word", look->caption, {0, -48}, {160, 44}, 28, kInk, true);
        bar->emoteButtons.push_back(holder);
    }
    // Also built without a caption: its text is a label of its own, kept in muteText so the bar
    // can change the wording.
    engine::ui::Button* mute = Button(picker, "EmoteMute", "", {0, -175}, {560, 70}, {0.3f, 0.3f, 0.4f, 1}, 30,
                                      [bar] { bar->ToggleMute(); });
    bar->muteText = K::Label(mute->Object(), "Text", "", {0, 0}, {540, 64}, 32, K::kWhite, true);
    bar->picker = picker;
    bar->source = bar->Object()->AddComponent<engine::ui::AudioSource>();
    bar->clip = art.Sound("emote");
    // A callback rather than a stored string, so the selection is read from the current profile at
    // the time of the call. With no account or no player loaded it answers "1", so the bar still
    // gets a non-empty selection.
    bar->selectedEmotes = [] {
        menus::MenuAccount* account = menus::MenuAccount::Current();
        const menus::MenuPlayer* p = account ? account->Player() : nullptr;
        return p ? p->selected_emotes : std::string("1");
    };
}

}  // namespace scenes
