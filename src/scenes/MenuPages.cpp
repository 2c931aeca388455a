/*
 * Builds the five swipeable menu pages (shop, leaderboard, home, settings, links) with the header,
 * bottom bar and overlay panels, and wires their controls to the menu components. Everything hangs
 * on a MenuFrame, which comes either from MakeFrame or from the menu scene's parts through
 * BuildMenuInScene. Build fills one MenuPagesObjects step by step, and later steps read what
 * earlier ones stored there, so the order of its calls matters. Install registers two scene
 * builders: the first creates the menu and publishes some objects by name, the second uses those
 * names to connect the player actions to the shop.
 */
#include "scenes/MenuPages.h"

#include <string>

#include "account/MenuPlayerActionsManager.h"
#include "art/ArtLibrary.h"
#include "engine/ui/Digits.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "engine/SceneObject.h"
#include "client/match/ButtonSoundManager.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/ClientNetwork.h"
#include "scenes/MenuScene.h"
#include "scenes/SceneKit.h"
#include "ui/background_sezer.h"
#include "menus/MainMenuUI.h"
#include "menus/HomeLook.h"
#include "menus/MenuArt.h"
#include "menus/costomize_panel_manager.h"
#include "menus/manager_menu.h"
#include "menus/manager_select_cart.h"
#include "menus/manager_select_character.h"
#include "menus/manager_select_table.h"
#include "menus/matching_manager.h"
#include "menus/menu_bar.h"
#include "menus/music_manager.h"

namespace scenes {

namespace {

using engine::ui::Color;
using engine::SceneObject;
using engine::ui::Vector2;
using K = SceneKit;

constexpr float kWidth = 1080;
// The page area is centred on 20, so it spans 20 - 740 = -720 to 20 + 740 = 760. That is exactly
// where the bottom bar (-840 + 120) ends and the header (860 - 100) begins; change these numbers
// together with the positions in MakeFrame.
constexpr float kPageHeight = 1480;   // between the header and the bar
constexpr float kPageCentreY = 20;
// Scale of the bottom bar's content; BuildBar divides the content's size by it, so the scaled
// result fills the bar again.
constexpr float kBarScale = 0.8f;
const Color kWhite{1, 1, 1, 1};
const Color kGold{1.0f, 0.78f, 0.2f, 1};
const Color kPanel{0.07f, 0.12f, 0.22f, 0.92f};
const Color kTile{0.12f, 0.19f, 0.33f, 1};
const Color kGreen{0.18f, 0.72f, 0.35f, 1};
const Color kRed{0.86f, 0.2f, 0.25f, 1};

// The card shown on a card-design tile: the king of hearts, whose court
// shows each design's style (an ace looks alike in most decks).
constexpr int kShowcaseCard = 13 * 2 + 11;
// The menu's music: the intro's tune at this length, looped.
constexpr double kMusicSeconds = 16;

// Looks the manager up at each click instead of capturing it, so buttons may be given this handler
// before BuildSettings creates the manager. Without a manager the click is silent.
void PlayClick() {
    if (client::match::ButtonSoundManager::instance) client::match::ButtonSoundManager::instance->PlayClickSound();
}

// Shared helpers for one build. It lives on the stack of the building function, so no handler that
// outlives the build may capture it; BuildHome captures the library's address instead.
struct Builder {
    art::ArtLibrary& art;
    menus::MenuArt icons;

    engine::ui::Image* Picture(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size,
                           engine::ui::Sprite sprite) {
        auto* image = K::Element(parent, name, at, size)->AddComponent<engine::ui::Image>();
        image->sprite = sprite;
        // A picture takes no touches, so an icon or item picture laid over a button leaves the
        // button itself to be hit.
        image->raycastTarget = false;
        return image;
    }
    // The kit's button, with the shared click.
    engine::ui::Button* Button(SceneObject* parent, const std::string& name, const std::string& caption, Vector2 at,
                           Vector2 size, Color colour, const std::string& operation, float fontSize = 48) {
        engine::ui::Button* button = K::Button(parent, name, caption, at, size, colour, operation, fontSize);
        button->onClick.AddListener(PlayClick);
        return button;
    }
    // An amount with its icon on a dark pill.
    engine::ui::Text* Pill(SceneObject* parent, const std::string& name, Vector2 at, float width, engine::ui::Sprite icon) {
        // The icon sits 36 from the left end and the value fills the rest. For width 240 the icon
        // covers -116 to -52 and the value -50 to 110; for 170 they cover -81 to -17 and -15 to
        // 75. The corner radius 38 is half the height, which makes the ends round.
        engine::ui::Image* pill = K::Box(parent, name, at, {width, 76}, {0, 0, 0, 0.45f}, 38);
        pill->raycastTarget = false;
        Picture(pill->Object(), "Icon", {-width / 2 + 36, 0}, {64, 64}, icon);
        return K::Label(pill->Object(), name + "Value", "0", {30, 0}, {width - 80, 70}, 38, kWhite, true);
    }
    // Each page that uses this gets its title at the same height: the band's top edge is at 650 +
    // 55 = 705, 35 below the page's top edge at 740.
    engine::ui::Text* Title(SceneObject* page, const std::string& text) {
        K::Box(page, "TitleBand", {0, 650}, {720, 110}, {0, 0, 0, 0.35f}, 55)->raycastTarget = false;
        return K::Label(page, "Title", text, {0, 650}, {700, 100}, 62, kGold, true);
    }
};

// A deep blue gradient under a faint pattern of the four suits.
SceneObject* BuildBackground(Builder& b, SceneObject* canvas) {
    engine::ui::Image* bg = K::Box(canvas, "MenuBackground", {0, 0}, {kWidth, 1920}, kWhite);
    bg->sprite = b.icons.Background();
    bg->raycastTarget = false;
    bg->Object()->AddComponent<ui::background_sezer>();
    // In the menu scene the canvas already has children when this runs, and later siblings are
    // drawn on top, so without this step the background would cover them.
    bg->Object()->SetAsFirstSibling();
    return bg->Object();
}

// Has to run before BuildLinks, which takes the header from the result and reads the link
// addresses out of its links.
void BuildHeader(Builder& b, SceneObject* h, const menus::MenuSettings& settings, MenuPagesObjects& out) {
    engine::ui::Image* band = K::Box(h, "Band", {0, 0}, {kWidth, 200}, {0.04f, 0.08f, 0.16f, 0.85f});
    band->raycastTarget = false;
    auto* header = h->AddComponent<menus::manager_menu>();
    header->links = settings;
    // Level badge with the level bar and its caption.
    K::Box(h, "LevelDisc", {-440, 20}, {130, 130}, kGold)->sprite = b.icons.Disc();
    header->level = K::Label(h, "Level", "1", {-440, 20}, {120, 120}, 56, {0.2f, 0.1f, 0, 1}, true);
    header->username = K::Label(h, "Username", "", {-170, 45}, {400, 70}, 46, kWhite, true);
    header->usernameMaxChars = 12;  // about what the line holds at this size in bold Latin letters
    engine::SceneObject* sliderObject = K::Box(h, "LevelBar", {-170, -20}, {380, 34}, {0, 0, 0, 0.5f}, 16)->Object();
    engine::ui::Image* fill = K::Box(sliderObject, "Fill", {0, 0}, {380, 34}, kGreen, 16);
    fill->GetRectTransform()->Stretch();
    auto* slider = sliderObject->AddComponent<engine::ui::Slider>();
    // The slider serves only as a level bar, so the player must not be able to drag it.
    slider->interactable = false;
    slider->fillRect = fill->GetRectTransform();
    header->level_slider = slider;
    // Created after the bar and at the same place and size, so the text is drawn over the fill.
    header->hp = K::Label(h, "HpText", "", {-170, -20}, {380, 34}, 26, kWhite, true);
    header->coin = b.Pill(h, "Coins", {230, 45}, 240, b.icons.Coin());
    header->gem = b.Pill(h, "Gems", {230, -45}, 240, b.icons.Gem());
    header->cup = b.Pill(h, "Trophies", {445, 45}, 170, b.icons.Trophy());  // on the coins' row
    out.header = header;
}

// One shop tile: selection frame, button, item picture and the three markers.
SceneObject* Tile(Builder& b, SceneObject* parent, int index, Vector2 at, engine::ui::Sprite picture, Vector2 pictureSize,
                  const std::string& panelName) {
    // The gold frame is 24 larger both ways, which leaves a 12 wide rim around the button. A
    // framed tile is therefore 334 by 424, just under the grid's spacing of 345 between columns
    // and 440 between rows.
    Vector2 size{310, 400};
    engine::ui::Image* frame = K::Box(parent, "Tile" + std::to_string(index + 1), at, {size.x + 24, size.y + 24}, kGold, 56);
    frame->raycastTarget = false;
    SceneObject* tile = frame->Object();
    // A plain button (no rim): the tile's child 0 must be the button itself.
    engine::ui::Image* face = K::Box(tile, "Button", {0, 0}, size, kTile, 48);
    // Made directly and not through Builder::Button, so no click sound is attached here; BuildShop
    // hands PlayClick to the panel instead. The operation is built from the panel's name and a
    // number from 1, such as "CardTile1".
    auto* button = face->Object()->AddComponent<engine::ui::Button>();
    button->targetGraphic = face;
    button->operation = panelName + "Tile" + std::to_string(index + 1);
    SceneObject* holder = button->Object();
    b.Picture(holder, "Picture", {0, 40}, pictureSize, picture);
    // The three markers share one position inside this holder, so if several are active the later
    // one covers the earlier: Selected over Owned over Locked.
    SceneObject* state = K::Element(holder, "State", {0, -150}, {280, 70});
    SceneObject* locked = K::Box(state, "Locked", {0, 0}, {250, 66}, {0.55f, 0.2f, 0.75f, 1}, 33)->Object();
    K::Label(locked, "Price", "0", {22, 0}, {150, 60}, 40, kWhite, true);
    b.Picture(locked, "Gem", {-70, 0}, {54, 54}, b.icons.Gem());
    SceneObject* owned = K::Box(state, "Owned", {0, 0}, {250, 66}, kGreen, 33)->Object();
    K::Label(owned, "Text", "انتخاب", {0, 0}, {240, 60}, 38, kWhite, true);
    SceneObject* selected = K::Box(state, "Selected", {0, 0}, {250, 66}, kGold, 33)->Object();
    K::Label(selected, "Text", "انتخاب شده", {0, 0}, {240, 60}, 34, {0.2f, 0.1f, 0, 1}, true);
    // The markers lie on the button, so they are taken out of touch handling like the picture
    // above them.
    for (SceneObject* o : {locked, owned, selected}) o->GetComponent<engine::ui::Image>()->raycastTarget = false;
    return tile;
}

// Tiles are returned in item order, so index 0 is item 1. The pictures must hold at least
// ItemCount entries, and ItemCount must not exceed the five positions listed below.
std::vector<SceneObject*> TileGrid(Builder& b, SceneObject* panel, const std::vector<engine::ui::Sprite>& pictures,
                                   Vector2 pictureSize, const std::string& panelName) {
    // Three tiles in the upper row and two centred under the gaps between them: the fourth item,
    // index 3, lands at (-172, -190).
    const Vector2 at[] = {{-345, 250}, {0, 250}, {345, 250}, {-172, -190}, {172, -190}};
    std::vector<SceneObject*> tiles;
    for (int i = 0; i < MenuPages::ItemCount; ++i)
        tiles.push_back(Tile(b, panel, i, at[i], pictures[i], pictureSize, panelName));
    return tiles;
}

// Shared by the card, character and table panels. The first item costs nothing; a change in the
// number of items needs a matching change here.
const std::vector<int> kPrices = {0, 100, 200, 300, 400};

// Needs the gem notice to exist already, because each of the three panels is given it as no_gem.
void BuildShop(Builder& b, SceneObject* page, SceneObject* noGem, MenuPagesObjects& out) {
    b.Title(page, "فروشگاه");
    auto* tabs = page->AddComponent<menus::costomize_panel_manager>();
    const char* captions[] = {"کارت", "شخصیت", "میز", "شکلک"};
    for (int i = 0; i < 4; ++i) {
        // Centres the four tabs on the page: x is -390, -130, 130 and 390.
        float x = -390 + 260 * i;
        // Created before its tab and 20 wider and 16 higher, so it shows as a gold rim around the
        // button drawn on top of it.
        tabs->back_select[i] = K::Box(page, "TabHighlight" + std::to_string(i + 1), {x, 520}, {250, 100}, kGold, 30);
        tabs->back_select[i]->raycastTarget = false;
        engine::ui::Button* tab = b.Button(page, "Tab" + std::to_string(i + 1), captions[i], {x, 520}, {230, 84},
                                       {0.15f, 0.24f, 0.42f, 1}, "select_costomize(" + std::to_string(i + 1) + ")", 38);
        // The loop counts from 0 but select_costomize takes tab numbers from 1. The index is
        // captured by value, since the loop variable is gone when the click comes.
        tab->onClick.AddListener([tabs, i] { tabs->select_costomize(i + 1); });
        // The panel's height of 1100 centred on -120 covers 430 down to -670 on the page. The
        // lowest tiles end at -120 - 190 - 212 = -522, which leaves room for the look strip, whose
        // top edge is at -580.
        tabs->costomizes[i] = K::Element(page, "TabPanel" + std::to_string(i + 1), {0, -120}, {kWidth, 1100});
    }
    std::vector<engine::ui::Sprite> cards, characters, tables;
    // The art library numbers items from 1 while the vectors start at 0, so item id ends up at
    // index id - 1 in all three.
    for (int id = 1; id <= MenuPages::ItemCount; ++id) {
        cards.push_back(b.art.CardFace(id, kShowcaseCard));  // the real deck, drawn at the size shown
        characters.push_back(b.art.Character(id));
        tables.push_back(b.art.Table(id));
    }
    // Each panel component sits on its own tab panel and receives the sprites and the tiles in the
    // same item order; the two lists must stay parallel.
    auto* cardPanel = tabs->costomizes[0]->AddComponent<menus::manager_select_cart>();
    cardPanel->table_sprite = cards;
    cardPanel->tabels = TileGrid(b, tabs->costomizes[0], cards, {170, 238}, "Card");
    auto* characterPanel = tabs->costomizes[1]->AddComponent<menus::manager_select_character>();
    characterPanel->table_sprite = characters;
    characterPanel->character_sprite = characters;
    characterPanel->tabels = TileGrid(b, tabs->costomizes[1], characters, {200, 250}, "Character");
    auto* tablePanel = tabs->costomizes[2]->AddComponent<menus::manager_select_table>();
    tablePanel->table_sprite = tables;
    tablePanel->tabels = TileGrid(b, tabs->costomizes[2], tables, {250, 250}, "Table");
    // The selected look under every tab: table, character and card design.
    // (The fourth tab sells and selects emotes; FriendsScenes adds its tiles.)
    engine::ui::Image* strip = K::Box(page, "Look", {0, -655}, {620, 150}, {0, 0, 0, 0.35f}, 30);
    strip->raycastTarget = false;
    SceneObject* look = strip->Object();
    K::Label(look, "Caption", "ظاهر شما", {200, 0}, {200, 60}, 36, kWhite, true);
    // The three pictures start with item 1 of each kind and are handed to the panels, one to each,
    // so that a panel can reach its part of the strip.
    tablePanel->img_table = b.Picture(look, "Table", {40, 0}, {130, 130}, tables[0])->Object();
    characterPanel->chara2 = b.Picture(look, "Character", {-90, 0}, {105, 130}, characters[0])->Object();
    cardPanel->img_cart = b.Picture(look, "Card", {-220, 0}, {92, 130}, cards[0])->Object();
    // The list type is spelled out because the three pointers have different types, and a plain
    // braced list in a range loop needs them all to be the same. What is set here is what the
    // panels have in common through ShopPanel.
    for (menus::ShopPanel* panel : std::initializer_list<menus::ShopPanel*>{cardPanel, characterPanel, tablePanel}) {
        panel->price_table = kPrices;
        panel->no_gem = noGem;
        panel->playClickSound = PlayClick;
    }
    // BuildMenuInScene publishes this component's object as "shop.panels", and LinkActions
    // searches below it for the three panels.
    out.tabs = tabs;
    out.cards = cardPanel;
    out.characters = characterPanel;
    out.tables = tablePanel;
}

// Prepares only the empty scrolling list; no rows are made here. The view and the content are
// returned so that they can be published under the "leaderboard." names.
void BuildLeaderboard(Builder& b, SceneObject* page, MenuPagesObjects& out) {
    b.Title(page, "جدول رده‌بندی");
    engine::ui::Image* view = K::Box(page, "List", {0, -60}, {960, 1240}, kPanel, 48);
    // Clips the rows to the view, so content longer than 1240 does not run over the title or out
    // of the page.
    view->Object()->AddComponent<engine::ui::RectMask>();
    auto* scroll = view->Object()->AddComponent<engine::ui::ScrollRect>();
    scroll->horizontal = false;
    scroll->vertical = true;
    SceneObject* content = K::Element(view->Object(), "Content", {0, 0}, {960, 1240});
    auto* rt = content->GetComponent<engine::ui::RectTransform>();
    // Anchors and pivot are all at the top centre, so the content's top edge meets the view's top
    // edge and a larger height grows downwards. With a centred pivot, added height would push the
    // first rows up out of the view.
    rt->anchorMin = {0.5f, 1};
    rt->anchorMax = {0.5f, 1};
    rt->pivot = {0.5f, 1};
    scroll->content = rt;
    out.leaderboardList = view->Object();
    out.leaderboardContent = content;
}

// Has to run before BuildWaiting, which takes the search component created here from the result.
void BuildHome(Builder& b, SceneObject* page, MenuPagesObjects& out) {
    K::Label(page, "Title", "حکم", {0, 610}, {900, 200}, 170, kGold, true);
    K::Label(page, "Subtitle", "بازی آنلاین چهار نفره", {0, 470}, {900, 80}, 46, kWhite);
    // The player's own table and card design, redrawn when the selection changes.
    auto* look = page->AddComponent<menus::HomeLook>();
    // Left without a sprite, like the four cards below; the HomeLook component supplies the
    // pictures through the two functions set further down.
    look->table = b.Picture(page, "Table", {0, 40}, {780, 780}, {});
    const Vector2 fan[] = {{-150, 20}, {-50, 45}, {50, 45}, {150, 20}};
    for (int i = 0; i < 4; ++i) {
        auto* card = b.Picture(page, "Card" + std::to_string(i), fan[i], {200, 280}, {});
        // Fans the cards evenly: the rotations are 18, 6, -6 and -18 degrees, mirrored about the
        // middle like the positions.
        card->GetRectTransform()->rotation = 18.0f - 12.0f * i;
        look->cards.push_back(card);
        // Gives 12, 25, 38 and 51, the last card of each suit of thirteen. By the numbering of
        // kShowcaseCard, where 11 is the king, that is the card above the king.
        look->cardIds.push_back(13 * i + 12);
    }
    look->designCount = MenuPages::ItemCount;
    // The functions below live on in the component after the builder is gone, so they keep the
    // library's address and not the builder. The library must therefore outlive the page.
    art::ArtLibrary* library = &b.art;
    look->tableSprite = [library](int id) { return library->Table(id); };
    look->cardSprite = [library](int design, int cardId) { return library->CardFace(design, cardId); };
    // Run once by hand so that the pictures need not wait for the first frame. It must come after
    // the last field is set, since it works from the card lists, the design count and the two
    // sprite functions.
    look->OnFrame();
    engine::ui::Button* play = b.Button(page, "Play", "شروع بازی", {0, -470}, {640, 170}, kGreen, "OnStartSearchClicked", 72);
    engine::ui::Image* fee = K::Box(page, "Fee", {0, -610}, {300, 70}, {0, 0, 0, 0.45f}, 35);
    fee->raycastTarget = false;
    b.Picture(fee->Object(), "Coin", {-105, 0}, {56, 56}, b.icons.Coin());
    // The amount is fixed text and appears again in the NoCoin notice made in Build; change both
    // together.
    K::Label(fee->Object(), "Amount", engine::ui::Digits::In("ورودی 50"), {25, 0}, {200, 60}, 36, kWhite, true);
    // Only created here: Build fills in the notice and the server details at its end, and
    // BuildWaiting connects the cancel button.
    auto* search = page->AddComponent<menus::MainMenuUI>();
    play->onClick.AddListener([search] { search->OnStartSearchClicked(); });
    SceneObject* weak = K::Box(page, "WeakConnection", {0, -700}, {700, 60}, {0.9f, 0.5f, 0.1f, 0.9f}, 30)->Object();
    K::Label(weak, "Text", "اتصال ضعیف است؛ در حال تلاش...", {0, 0}, {680, 56}, 32, kWhite, true);
    weak->GetComponent<engine::ui::Image>()->raycastTarget = false;
    // Hidden from the start; the search component holds the object so that it can show it.
    weak->SetActive(false);
    search->weakConnectionObject = weak;
    out.search = search;
    out.weakConnection = weak;
}

// Also creates the sound manager that PlayClick relies on, so without this page the menu's buttons
// would make no sound.
void BuildSettings(Builder& b, SceneObject* page, MenuPagesObjects& out) {
    b.Title(page, "تنظیمات");
    engine::ui::Image* card = K::Box(page, "Sound", {0, 300}, {940, 520}, kPanel, 48);
    card->raycastTarget = false;
    auto* music = page->AddComponent<menus::music_manager>();
    music->name_scene = "Menu";
    // The menu's music and the shared click, both under the two volumes.
    SceneObject* audio = K::Element(page, "Audio", {0, 0}, {1, 1});
    auto* tune = audio->AddComponent<engine::ui::AudioSource>();
    tune->clip = b.art.IntroMusic(kMusicSeconds);
    tune->loop = true;
    tune->playOnEnable = true;
    SceneObject* clickObject = K::Element(page, "ClickSound", {0, 0}, {1, 1});
    auto* click = clickObject->AddComponent<engine::ui::AudioSource>();
    click->clip = b.art.Sound("click");
    // The same source goes to the click manager and into the sound list below, which puts the
    // shared click under the sound volume.
    clickObject->AddComponent<client::match::ButtonSoundManager>()->source = click;
    music->music = tune;
    music->sound = {click};
    const char* captions[] = {"موسیقی", "صداها"};
    for (int i = 0; i < 2; ++i) {
        // The music row is at 100 and the sound row at -100 within the card.
        float y = 100 - 200.0f * i;
        // '1' + i is an int, so the cast is needed to append a character: the names become
        // "Caption1" and "Caption2".
        K::Label(card->Object(), std::string("Caption") + char('1' + i), captions[i], {320, y}, {240, 80}, 50, kWhite, true);
        engine::ui::Image* track = K::Box(card->Object(), i == 0 ? "MusicSlider" : "SoundSlider", {-130, y}, {540, 40},
                                     {0, 0, 0, 0.5f}, 20);
        engine::ui::Image* fill = K::Box(track->Object(), "Fill", {0, 0}, {540, 40}, kGold, 20);
        fill->GetRectTransform()->Stretch();
        // The handle is twice as high as the track, so it stands out 20 above and below it.
        engine::ui::Image* handle = K::Box(track->Object(), "Handle", {0, 0}, {80, 80}, kWhite);
        handle->sprite = b.icons.Disc();
        auto* slider = track->Object()->AddComponent<engine::ui::Slider>();
        slider->fillRect = fill->GetRectTransform();
        slider->handleRect = handle->GetRectTransform();
        // The track is the slider's graphic and, unlike the card behind it, keeps its touch
        // handling.
        slider->targetGraphic = track;
        slider->operation = i == 0 ? "OnMusicSliderChanged" : "OnSoundSliderChanged";
        (i == 0 ? music->music_slider : music->sound_slider) = slider;
    }
    out.music = music;
    out.settingsPage = page;
}

void BuildLinks(Builder& b, SceneObject* page, menus::manager_menu* header) {
    b.Title(page, "ارتباط با ما");
    struct Link {
        const char* caption;
        const char* operation;
        Color colour;
        // A pointer to the header's method, so that one loop can connect a different action to
        // each button.
        void (menus::manager_menu::*open)();
    };
    const Link links[] = {
        {"کانال تلگرام", "telegram", {0.16f, 0.6f, 0.87f, 1}, &menus::manager_menu::telegram},
        {"صفحه اینستاگرام", "instagram", {0.83f, 0.22f, 0.52f, 1}, &menus::manager_menu::instagram},
        {"کانال روبیکا", "rubika", {0.55f, 0.3f, 0.85f, 1}, &menus::manager_menu::rubika},
        {"نظر در کافه‌بازار", "OpenBazaarComments", {0.2f, 0.7f, 0.4f, 1}, &menus::manager_menu::OpenBazaarComments},
        {"امتیاز در مایکت", "OpenMyketRating", {0.1f, 0.45f, 0.85f, 1}, &menus::manager_menu::OpenMyketRating},
    };
    // A social link the deployment left empty has no button; the others close up.
    const std::string* addresses[] = {&header->links.telegramLink, &header->links.instagramLink,
                                      &header->links.rubikaLink, nullptr, nullptr};
    // Counts the buttons made, not the table rows, so a skipped link leaves no gap. With all five
    // the last is at 400 - 760 = -360; with an empty Instagram address the others take 400, 210,
    // 20 and -170.
    int shown = 0;
    for (int i = 0; i < 5; ++i) {
        const Link& l = links[i];
        // The addresses run parallel to the links table. The two store entries are null, which
        // means there is no address to check and the button is always made.
        if (addresses[i] && addresses[i]->empty()) continue;
        engine::ui::Button* button = b.Button(page, l.operation, l.caption, {0, 400 - 190.0f * shown++}, {760, 150},
                                          l.colour, l.operation, 52);
        // The links table is local to this function, so the handler must keep its own copy of the
        // method pointer and not a reference into the table.
        auto open = l.open;
        button->onClick.AddListener([header, open] { (header->*open)(); });
    }
    engine::ui::Image* notice = K::Box(page, "link_notice", {0, -560}, {760, 110}, {0.55f, 0.1f, 0.14f, 0.95f}, 55);
    notice->raycastTarget = false;
    K::Label(notice->Object(), "Text", "باز کردن پیوند ممکن نشد", {0, 0}, {740, 100}, 44, kWhite, true);
    // Stays hidden until needed; the header holds it as linkNotice. It lies below the lowest
    // possible button, whose bottom edge is at -435, while the notice begins at -505.
    notice->Object()->SetActive(false);
    header->linkNotice = notice->Object();
}

// The bottom bar: highlight, separator lines and the five buttons, drawn
// mirrored vertically, so their contents are flipped back upright.
void BuildBar(Builder&, SceneObject* bottomBar, menus::menu_bar* bar) {
    engine::ui::Image* back = K::Box(bottomBar, "Bar", {0, 0}, {kWidth, 240}, {0.05f, 0.07f, 0.14f, 1});
    K::Box(back->Object(), "Rim", {0, 118}, {kWidth, 4}, {kGold.r, kGold.g, kGold.b, 0.6f})->raycastTarget = false;
    // The bar's positions span 1190 units; its content is scaled to fit the width.
    SceneObject* root = K::Element(back->Object(), "Content", {0, 20}, {kWidth / kBarScale, 240 / kBarScale});
    // The content is made 1350 by 300 and scaled by 0.8 to 1080 by 240, the bar's own size. The
    // 1190 units of the positions then take 952 of the 1080 available.
    root->GetComponent<engine::ui::RectTransform>()->localScale = {kBarScale, kBarScale};
    // Created before the lines and buttons, so it is drawn behind them.
    engine::ui::Image* highlight = K::Box(root, "Highlight", {0, -25}, {262, 300}, kWhite, 40);
    highlight->raycastTarget = false;
    bar->back_bar = highlight->GetRectTransform();
    // Five buttons need four separators. Neither the lines nor the buttons get an x position of
    // their own here; their transforms are handed to the bar, whose positions spread them out.
    for (int i = 0; i < 4; ++i) {
        engine::ui::Image* line = K::Box(root, "Line" + std::to_string(i + 1), {0, 20}, {4, 120}, {1, 1, 1, 0.25f});
        line->raycastTarget = false;
        bar->lines[i] = line->GetRectTransform();
    }
    const char* icons[] = {"♦", "♛", "♠", "⚙", "✉"};
    const char* names[] = {"فروشگاه", "رده‌بندی", "بازی", "تنظیمات", "ارتباط"};
    for (int i = 0; i < 5; ++i) {
        SceneObject* o = K::Element(root, "Button" + std::to_string(i + 1), {0, 40}, {90, 90});
        // Child 0, shown while selected: the page's name on a dark plate, so
        // it reads on every highlight colour.
        engine::ui::Image* plate = K::Box(o, "Label", {0, 30}, {96, 28}, {0, 0, 0, 0.35f}, 14);
        plate->raycastTarget = false;
        // A second vertical flip cancels the button's mirroring. The text below is a child of the
        // plate and needs no flip of its own, while the icon and its shadow are direct children of
        // the button and each need one.
        plate->GetRectTransform()->localScale = {1, -1};
        K::Label(plate->Object(), "Text", names[i], {0, 0}, {120, 26}, 19, kWhite, true);
        // The icon with a soft shadow under it.
        engine::ui::Text* shadow = K::Label(o, "IconShadow", icons[i], {1.5f, -6.5f}, {90, 64}, 48, {0, 0, 0, 0.45f});
        shadow->GetRectTransform()->localScale = {1, -1};
        engine::ui::Text* icon = K::Label(o, "Icon", icons[i], {0, -8}, {90, 64}, 48, kWhite);
        icon->GetRectTransform()->localScale = {1, -1};
        auto* hit = o->AddComponent<engine::ui::Image>();
        // Invisible, but it gives the button a touch area over its whole 90 by 90 square and not
        // only where the icon or label is.
        hit->color = {0, 0, 0, 0};
        auto* button = o->AddComponent<engine::ui::Button>();
        button->operation = "ChangeMenu(" + std::to_string(i + 1) + ")";
        // Page numbers start at 1 and follow the order of the icon and name lists above, which
        // must match the order of the pages: 1 is the shop, 3 the home page, 5 the links.
        button->onClick.AddListener([bar, i] { bar->ChangeMenu(i + 1); });
        button->onClick.AddListener(PlayClick);
        bar->buttons[i] = o->GetComponent<engine::ui::RectTransform>();
    }
}

void BuildWaiting(Builder& b, SceneObject* overlay, art::ArtLibrary& art, MenuPagesObjects& out) {
    SceneObject* card = nullptr;
    // Modal returns the panel to show or hide and sets card to the object that takes the contents.
    SceneObject* panel = K::Modal(overlay, "Waiting", {980, 1180}, card);
    K::Label(card, "Title", "در جستجوی بازیکن...", {0, 480}, {900, 100}, 60, kGold, true);
    // The component sits on the overlay and only points to the panel, so hiding the panel does not
    // switch the component off with it.
    auto* waiting = overlay->AddComponent<menus::matching_manager>();
    waiting->matching_obj = panel;
    waiting->mainMenuUI = out.search;
    waiting->nameMaxChars = 10;  // about what a seat's plate holds in bold Latin letters
    // Me at the bottom, then the seats in play order as the match table has
    // them: the next opponent on the right, the partner on top, the other
    // opponent on the left.
    const Vector2 at[] = {{0, -190}, {300, 90}, {0, 300}, {-300, 90}};
    // Drawn at 60 percent opacity so that the seats in front of it stand out.
    b.Picture(card, "Table", {0, 40}, {560, 560}, art.Table(1))->color = {1, 1, 1, 0.6f};
    for (int i = 0; i < 4; ++i) {
        // A seat card behind the figure: a filled seat shows the character on
        // it, an empty one its dark silhouette.
        K::Box(card, "SlotFrame" + std::to_string(i + 1), at[i], {200, 250}, {0.30f, 0.42f, 0.58f, 0.95f}, 22)
            ->raycastTarget = false;
        engine::ui::Image* slot =
            b.Picture(card, "Slot" + std::to_string(i + 1), at[i], {200, 250}, art.CharacterFigure(1));
        K::Element(slot->Object(), "Seat", {0, 0}, {200, 250});
        engine::ui::Image* plate = K::Box(slot->Object(), "NamePlate", {0, -150}, {260, 60}, {0, 0, 0, 0.7f}, 30);
        plate->raycastTarget = false;
        K::Label(plate->Object(), "Name", "", {0, 0}, {250, 56}, 32, kWhite, true);
        // Stored in the order of the positions above: index 0 is the player, then right, top and
        // left.
        waiting->players.push_back(slot->Object());
    }
    // As in the shop, the figure of character id is stored at index id - 1.
    for (int id = 1; id <= MenuPages::ItemCount; ++id) waiting->chara.push_back(art.CharacterFigure(id));
    engine::ui::Button* cancel = b.Button(card, "Cancel", "لغو", {0, -480}, {420, 130}, kRed, "OnCancelSearchClicked", 60);
    // This is the position that counts for the button: its bottom edge is then at -490 - 65 =
    // -555, 35 above the card's edge at -590.
    cancel->Object()->GetComponent<engine::ui::RectTransform>()->anchoredPosition = {0, -490};
    // Copies the pointer out of the result, because the handler outlives this call and must not
    // refer to the result object itself.
    menus::MainMenuUI* search = out.search;
    cancel->onClick.AddListener([search] { search->OnCancelSearchClicked(); });
    out.waiting = waiting;
    out.waitingPanel = panel;
}

// Makes a message box whose button only hides it again. The returned panel is what others activate
// to show the message, so it must be kept and reused, not rebuilt for each use.
SceneObject* Notice(Builder& b, SceneObject* overlay, const std::string& name, const std::string& text,
                    const std::string& operation) {
    SceneObject* card = nullptr;
    SceneObject* panel = K::Modal(overlay, name, {900, 560}, card);
    K::Label(card, "Text", text, {0, 90}, {820, 200}, 50, kWhite, true);
    engine::ui::Button* close = b.Button(card, "Close", "باشه", {0, -170}, {360, 120}, kGreen, operation, 56);
    close->onClick.AddListener([panel] { panel->SetActive(false); });
    return panel;
}

}  // namespace

// Builds a frame directly on a canvas, with its own background, for use with Build. In the menu
// scene the frame's parts already exist, and BuildMenuInScene collects them instead.
MenuFrame MenuPages::MakeFrame(SceneObject* canvas, art::ArtLibrary& art) {
    Builder b{art, menus::MenuArt()};
    BuildBackground(b, canvas);
    MenuFrame frame;
    frame.canvas = canvas;
    SceneObject* area = K::Element(canvas, "PageArea", {0, kPageCentreY}, {kWidth, kPageHeight});
    frame.strip = K::Element(area, "Strip", {0, 0}, {kWidth * 5, kPageHeight});
    // Places the pages side by side with the third in the middle: page 1 is at -2160, page 3 at 0
    // and page 5 at 2160. The home page is therefore the one in view while the strip is at 0.
    for (int i = 1; i <= 5; ++i)
        frame.pages.push_back(K::Element(frame.strip, "Page" + std::to_string(i), {(i - 3) * kWidth, 0}, {kWidth, kPageHeight}));
    frame.header = K::Element(canvas, "Header", {0, 860}, {kWidth, 200});
    frame.bottomBar = K::Element(canvas, "BottomBar", {0, -840}, {kWidth, 240});
    // Created last so that its panels are drawn over the pages, the header and the bar.
    frame.overlay = K::Element(canvas, "Overlay", {0, 0}, {kWidth, 1920});
    frame.overlay->GetComponent<engine::ui::RectTransform>()->Stretch();
    return frame;
}

MenuPagesObjects MenuPages::Build(const MenuFrame& frame, art::ArtLibrary& art, const menus::MenuSettings& settings) {
    MenuPagesObjects out;
    // An incomplete frame gives back an untouched result, which a caller recognises by its empty
    // bar. The count must be exactly five because the steps below index the pages directly.
    if (!frame.canvas || !frame.header || !frame.strip || frame.pages.size() != 5 || !frame.bottomBar || !frame.overlay)
        return out;
    engine::Scene* scene = frame.canvas->GetScene();
    // Made only when there is no instance yet and a manager can keep it across scene changes. A
    // later build of the menu then finds the existing one and adds no second connection object.
    if (!menus::ClientNetwork::Instance() && scene && scene->Manager()) {
        SceneObject* network = scene->CreateObject("ClientNetwork");
        network->AddComponent<menus::ClientNetwork>();
        scene->Manager()->MarkPersistent(network);
    }
    Builder b{art, menus::MenuArt()};
    out.pages = frame.strip;
    out.page = frame.pages;

    BuildHeader(b, frame.header, settings, out);
    auto* bar = frame.bottomBar->AddComponent<menus::menu_bar>();
    out.bar = bar;
    bar->panels = frame.strip->GetComponent<engine::ui::RectTransform>();
    for (int i = 0; i < 5; ++i) bar->pages[i] = engine::ui::RectTransform::Of(frame.pages[i]);
    BuildBar(b, frame.bottomBar, bar);

    // The notices come first because the shop takes the gem notice while it is being built.
    out.noGem = Notice(b, frame.overlay, "NoGem", "جواهر کافی ندارید", "CloseNoGem");
    out.noCoin = Notice(b, frame.overlay, "NoCoin", engine::ui::Digits::In("برای بازی دست‌کم 50 سکه لازم است"), "CloseNoCoin");
    BuildShop(b, out.page[0], out.noGem, out);
    BuildLeaderboard(b, out.page[1], out);
    BuildHome(b, out.page[2], out);
    BuildSettings(b, out.page[3], out);
    BuildLinks(b, out.page[4], out.header);
    BuildWaiting(b, frame.overlay, art, out);
    // The notices above the waiting panel.
    for (SceneObject* o : {out.noGem, out.noCoin}) o->SetAsLastSibling();

    // Completes the search component made by BuildHome, now that the notice and the settings are
    // at hand.
    out.search->nocoin = out.noCoin;
    out.search->serverIp = settings.serverAddress;
    out.search->serverPort = settings.serverPort;
    out.search->connectionTimeout = settings.connectionTimeout;
    // This assignment replaces the whole list, so anything added earlier would be lost.
    // LinkActions appends the account's panels and must therefore run after Build.
    bar->blockSwipeObjects = {out.waitingPanel, out.noCoin, out.noGem};
    return out;
}

namespace {

// The menu's own parts in the menu scene's frame. The frame's two-layer
// background gives way to the menu's single-texture one (half the drawing).
void BuildMenuInScene(MenuSceneParts& parts) {
    // Without the art library nothing is built and no names are published from here.
    if (!parts.services || !parts.services->art) return;
    art::ArtLibrary& art = *parts.services->art;
    MenuFrame frame;
    frame.canvas = parts.canvas;
    frame.header = parts.header;
    frame.strip = parts.strip;
    frame.pages.assign(parts.pages.begin(), parts.pages.end());
    frame.bottomBar = parts.bottomBar;
    frame.overlay = parts.overlay;
    // The layers are hidden, not removed, and a frame that lacks one of them is accepted.
    for (const char* layer : {"Background", "SuitPattern"}) {
        if (SceneObject* o = parts.canvas->Find(layer)) o->SetActive(false);
    }
    Builder b{art, menus::MenuArt()};
    BuildBackground(b, parts.canvas);
    // Without stored settings the menu is built with the defaults of MenuSettings.
    menus::MenuSettings settings =
        parts.services->settings ? menus::MenuSettings::From(*parts.services->settings) : menus::MenuSettings();
    MenuPagesObjects menu = MenuPages::Build(frame, art, settings);
    if (!menu.bar) return;
    // Other scene builders reach these objects by name, as LinkActions does with "shop.panels", so
    // the strings must match on both sides.
    parts.named["leaderboard.content"] = menu.leaderboardContent;
    parts.named["leaderboard.list"] = menu.leaderboardList;
    parts.named["settings.page"] = menu.settingsPage;
    parts.named["shop.panels"] = menu.tabs->Object();
}

// A panel's rebuild, or nothing when the shop has no such panel.
template <class Panel>
std::function<void()> Redraw(const std::vector<Panel*>& found) {
    // Returning an empty function lets the caller assign the result unconditionally; whoever calls
    // it has to test it first. If several panels are found, only the first is used.
    if (found.empty()) return nullptr;
    Panel* panel = found.front();
    return [panel] { panel->setting_koli(); };
}

// The player actions redraw the shop panels after each refresh, tables first.
void LinkActions(MenuSceneParts& parts) {
    SceneObject* actionsObject = parts.Named("account.actions");
    SceneObject* shop = parts.Named("shop.panels");
    auto* actions = actionsObject ? actionsObject->GetComponent<account::MenuPlayerActionsManager>() : nullptr;
    // Either part may be absent from the scene, and then nothing is linked, including the click
    // sound and the swipe blocking below.
    if (!actions || !shop) return;
    actions->manager_select_table = Redraw(shop->GetComponentsInChildren<menus::manager_select_table>());
    actions->manager_select_character = Redraw(shop->GetComponentsInChildren<menus::manager_select_character>());
    actions->manager_select_cart = Redraw(shop->GetComponentsInChildren<menus::manager_select_cart>());
    actions->playClickSound = PlayClick;
    // The account's panels cover the pages: while one is open a swipe must not
    // move the pages under it.
    for (menus::menu_bar* bar : parts.canvas->GetComponentsInChildren<menus::menu_bar>(true))
        for (SceneObject* panel : {actions->logoutConfirmObject, actions->saveAccountPanel, actions->alreadySavedAccountObject,
                                   actions->changeUsernamePanel, actions->notEnoughGemsObject,
                                   actions->usernameChangeLimitObject})
            if (panel) bar->blockSwipeObjects.push_back(panel);
}

}  // namespace

// Only registers the builders; the objects are made when the scene runs them. The actions step
// needs both the shop published by the menu step and the swipe list it sets, so its number must
// keep it after the menu's.
void MenuPages::Install() {
    MenuScene::RemoveBuilder("profile");
    MenuScene::AddBuilder("menu", 10, BuildMenuInScene);
    MenuScene::AddBuilder("menu.actions", 300, LinkActions);
}

}  // namespace scenes
