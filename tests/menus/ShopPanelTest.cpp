// The shop panels on the real menu pages: each tile's markers, frame, price
// and what its button does, as tables over profiles; rebuilds only when
// asked; the tab switcher.
#include "MenuFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "menus/costomize_panel_manager.h"
#include "menus/manager_select_cart.h"
#include "menus/manager_select_character.h"
#include "menus/manager_select_table.h"

namespace menutest {
namespace {

enum class Marker { Locked, Owned, Selected };
// What pressing a tile does: the recorded action, "no_gem" for the panel, "" for nothing.
struct TileWant {
    Marker marker;
    bool frame;
    std::string press;
};

class ShopPanelTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        BuildMenu();
    }
    static engine::SceneObject* Markers(engine::SceneObject* tile) { return tile->Child(0)->Child(1); }
    static Marker Shown(engine::SceneObject* tile) {
        engine::SceneObject* m = Markers(tile);
        int on = m->Child(0)->ActiveSelf() + m->Child(1)->ActiveSelf() + m->Child(2)->ActiveSelf();
        EXPECT_EQ(on, 1) << tile->Name();
        return m->Child(2)->ActiveSelf() ? Marker::Selected : m->Child(1)->ActiveSelf() ? Marker::Owned : Marker::Locked;
    }
    static std::string Price(engine::SceneObject* tile) {
        return Markers(tile)->Child(0)->Child(0)->GetComponent<engine::ui::Text>()->text;
    }
    // Presses the tile's button and tells what happened.
    std::string Press(engine::SceneObject* tile) {
        account.actions.clear();
        menu.noGem->SetActive(false);
        tile->Child(0)->GetComponent<engine::ui::Button>()->Press();
        std::string what = menu.noGem->ActiveSelf() ? "no_gem" : "";
        for (const std::string& a : account.actions) what += (what.empty() ? "" : ";") + a;
        return what;
    }
    void Check(menus::ShopPanel& panel, const std::vector<TileWant>& want, const std::string& label) {
        ASSERT_EQ(panel.tabels.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            engine::SceneObject* tile = panel.tabels[i];
            EXPECT_EQ(Shown(tile), want[i].marker) << label << " tile " << i + 1;
            EXPECT_EQ(tile->GetComponent<engine::ui::Image>()->Enabled(), want[i].frame) << label << " tile " << i + 1;
            EXPECT_EQ(Price(tile), std::to_string(panel.price_table[i])) << label << " tile " << i + 1;
            EXPECT_EQ(Press(tile), want[i].press) << label << " tile " << i + 1;
        }
    }
};

TEST_F(ShopPanelTest, TilesFollowOwnershipSelectionAndGems) {
    struct Case {
        std::string list;
        int selected;
        int gems;
        std::vector<TileWant> tiles;
    };
    using M = Marker;
    const Case cases[] = {
        // Owned 1 and 3, 3 selected, 250 gems over prices 0..400.
        {"1,3", 3, 250,
         {{M::Owned, false, "SelectCard 1"}, {M::Locked, false, "BuyCard 2 100"}, {M::Selected, true, ""},
          {M::Locked, false, "no_gem"}, {M::Locked, false, "no_gem"}}},
        // Spaces around the numbers and an empty piece between two commas.
        {" 1 ,, 2 , 4", 1, 0,
         {{M::Selected, true, ""}, {M::Owned, false, "SelectCard 2"}, {M::Locked, false, "no_gem"},
          {M::Owned, false, "SelectCard 4"}, {M::Locked, false, "no_gem"}}},
        // A price equal to the balance is affordable.
        {"1", 1, 300,
         {{M::Selected, true, ""}, {M::Locked, false, "BuyCard 2 100"}, {M::Locked, false, "BuyCard 3 200"},
          {M::Locked, false, "BuyCard 4 300"}, {M::Locked, false, "no_gem"}}},
        // The selected item is missing from the list: selected marker, not-owned button.
        {"1", 2, 50,
         {{M::Owned, false, "SelectCard 1"}, {M::Selected, true, "no_gem"}, {M::Locked, false, "no_gem"},
          {M::Locked, false, "no_gem"}, {M::Locked, false, "no_gem"}}},
        // Pieces that are not numbers and ids outside the tiles are skipped; a
        // selection outside the tiles selects nothing.
        {"x,2,9,-1,3b, 5", 7, 0,
         {{M::Locked, false, "BuyCard 1 0"}, {M::Owned, false, "SelectCard 2"}, {M::Locked, false, "no_gem"},
          {M::Locked, false, "no_gem"}, {M::Owned, false, "SelectCard 5"}}},
    };
    for (const Case& c : cases) {
        account.player.unlocked_cards = c.list;
        account.player.selected_card = c.selected;
        account.player.gems = c.gems;
        menu.cards->setting_koli();
        Check(*menu.cards, c.tiles, "'" + c.list + "'");
    }
}

TEST_F(ShopPanelTest, EachKindReadsItsOwnFieldsAndSendsItsOwnActions) {
    account.player.unlocked_characters = "1,2";
    account.player.selected_character = 2;
    account.player.unlocked_tables = "1,4";
    account.player.selected_table = 4;
    account.player.gems = 100;
    menu.characters->setting_koli();
    menu.tables->setting_koli();
    using M = Marker;
    menu.tabs->select_costomize(2);  // a hidden tab's buttons take no presses
    Check(*menu.characters,
          {{M::Owned, false, "SelectCharacter 1"}, {M::Selected, true, ""}, {M::Locked, false, "no_gem"},
           {M::Locked, false, "no_gem"}, {M::Locked, false, "no_gem"}},
          "characters");
    menu.tabs->select_costomize(3);
    Check(*menu.tables,
          {{M::Owned, false, "SelectTable 1"}, {M::Locked, false, "BuyTable 2 100"}, {M::Locked, false, "no_gem"},
           {M::Selected, true, ""}, {M::Locked, false, "no_gem"}},
          "tables");
    // The card panel still shows the card fields: only design 1, selected.
    EXPECT_EQ(Shown(menu.cards->tabels[0]), M::Selected);
    EXPECT_EQ(Shown(menu.cards->tabels[1]), M::Locked);
}

TEST_F(ShopPanelTest, PreviewsShowTheSelectedItems) {
    account.player.selected_card = 4;
    account.player.selected_character = 2;
    account.player.selected_table = 5;
    menu.cards->setting_koli();
    menu.characters->setting_koli();
    menu.tables->setting_koli();
    auto sprite = [](engine::SceneObject* o) { return o->GetComponent<engine::ui::Image>()->sprite.texture; };
    EXPECT_EQ(sprite(menu.cards->img_cart), menu.cards->table_sprite[3].texture);
    EXPECT_EQ(sprite(menu.characters->chara2), menu.characters->table_sprite[1].texture);
    EXPECT_EQ(sprite(menu.tables->img_table), menu.tables->table_sprite[4].texture);
    // Every tile shows its own item's picture.
    for (size_t i = 0; i < menu.tables->tabels.size(); ++i)
        EXPECT_EQ(sprite(menu.tables->tabels[i]->Child(0)->Child(0)), menu.tables->table_sprite[i].texture);
}

TEST_F(ShopPanelTest, AProfileChangeShowsOnlyAfterTheRebuild) {
    account.player.unlocked_cards = "1";
    account.player.selected_card = 1;
    account.player.gems = 500;
    menu.cards->setting_koli();
    EXPECT_EQ(Press(menu.cards->tabels[1]), "BuyCard 2 100");
    // The backend accepted: the refreshed profile owns and selects 2.
    account.player.unlocked_cards = "1,2";
    account.player.selected_card = 2;
    account.player.gems = 400;
    Frames(3);
    EXPECT_EQ(Shown(menu.cards->tabels[1]), Marker::Locked);
    EXPECT_EQ(Press(menu.cards->tabels[1]), "BuyCard 2 100");
    menu.cards->setting_koli();
    EXPECT_EQ(Shown(menu.cards->tabels[1]), Marker::Selected);
    EXPECT_EQ(Press(menu.cards->tabels[1]), "");
    EXPECT_EQ(Press(menu.cards->tabels[0]), "SelectCard 1");
}

TEST_F(ShopPanelTest, TabSwitcherShowsOnlyTheChosenPanelAndHighlight) {
    menus::costomize_panel_manager* tabs = menu.tabs;
    EXPECT_EQ(tabs->index_select, 1);
    for (int index : {3, 1, 4, 2}) {
        tabs->select_costomize(index);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(tabs->costomizes[i]->ActiveSelf(), i == index - 1) << index;
            EXPECT_EQ(tabs->back_select[i]->Enabled(), i == index - 1) << index;
        }
    }
    tabs->select_costomize(9);
    EXPECT_EQ(tabs->index_select, 2);
}

// Each card design's tile shows that design's king of hearts, whose court
// tells the styles apart.
TEST_F(ShopPanelTest, CardTilesPreviewEachDesignWithItsKing) {
    constexpr int kKingOfHearts = 13 * 2 + 11;
    for (int design = 1; design <= 5; ++design) {
        auto* picture = menu.cards->tabels[size_t(design - 1)]->Find("Button/Picture")->GetComponent<engine::ui::Image>();
        EXPECT_EQ(picture->sprite.texture, art.CardFace(design, kKingOfHearts).texture) << design;
    }
}

// The home page draws the player's own table and card design, and follows a
// new selection; an id the art does not have shows the first.
TEST_F(ShopPanelTest, TheHomePageShowsTheOwnTableAndCardDesign) {
    engine::SceneObject* home = menu.page[2];
    struct Case {
        int table, card, shownTable, shownCard;
    } cases[] = {{3, 2, 3, 2}, {5, 4, 5, 4}, {9, 0, 1, 1}, {1, 5, 1, 5}};
    for (const Case& c : cases) {
        account.player.selected_table = c.table;
        account.player.selected_card = c.card;
        Frame();
        EXPECT_EQ(home->Find("Table")->GetComponent<engine::ui::Image>()->sprite.texture, art.Table(c.shownTable).texture)
            << c.table;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(home->Find("Card" + std::to_string(i))->GetComponent<engine::ui::Image>()->sprite.texture,
                      art.CardFace(c.shownCard, 13 * i + 12).texture)
                << c.card << " card " << i;
    }
}

// The header's trophy pill sits on the coins' row; the waiting panel's slots
// sit on the sides the match table gives the same seats (the next opponent on
// the right, the partner on top, the other opponent on the left).
TEST_F(ShopPanelTest, HeaderRowsAndWaitingSlotsLineUp) {
    auto y = [](engine::SceneObject* o) { return engine::ui::RectTransform::Of(o)->ScreenBounds().y; };
    auto centreX = [](engine::SceneObject* o) {
        engine::ui::Rect r = engine::ui::RectTransform::Of(o)->ScreenBounds();
        return r.x + r.width / 2 - 540;
    };
    engine::SceneObject* header = canvas->Find("Header");
    ASSERT_NE(header, nullptr);
    engine::SceneObject* coins = menu.header->coin->Object()->Parent();
    engine::SceneObject* trophies = menu.header->cup->Object()->Parent();
    EXPECT_FLOAT_EQ(y(coins), y(trophies));
    const auto& slots = menu.waiting->players;
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_NEAR(centreX(slots[0]), 0, 1);
    EXPECT_GT(centreX(slots[1]), 100) << "the next opponent, on the right";
    EXPECT_NEAR(centreX(slots[2]), 0, 1);
    EXPECT_LT(centreX(slots[3]), -100) << "the other opponent, on the left";
    EXPECT_GT(y(slots[2]), y(slots[0]));
}

}  // namespace
}  // namespace menutest
