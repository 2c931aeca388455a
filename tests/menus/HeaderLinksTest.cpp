// The header kept in step with the profile, and the five links handed to
// the platform bridge.
#include "MenuFixture.h"
#include "engine/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/manager_menu.h"

namespace menutest {
namespace {

// Checks that the menu header shows the account's player in its texts and level slider, and that
// the links reach the platform bridge as opened URLs or intents. Each test sets up the fixture's
// account, settings or bridge, builds the menu, then runs frames or calls the header and reads the
// outcome from the widgets, the bridge's records or the log. The link settings are filled in
// before BuildMenu.
class HeaderLinksTest : public MenuFixture {};

TEST_F(HeaderLinksTest, HeaderKeepsItsTextsWithoutAProfileAndFollowsItWithinAFrame) {
    account.present = false;
    BuildMenu();
    menus::manager_menu* h = menu.header;
    // A marker text: it outlives the frame only if the header leaves its texts alone while no
    // profile is present.
    h->username->text = "...";
    Frame();
    EXPECT_EQ(h->username->text, "...");
    account.present = true;
    account.player.username = "نیما";
    account.player.coins = 1250;
    account.player.gems = 40;
    account.player.trophies = 17;
    account.player.level = 6;
    account.player.hp_text = "3/5";
    account.player.hp_max = 5;
    account.player.hp_level = 3;
    Frame();
    EXPECT_EQ(h->username->text, "نیما");
    EXPECT_EQ(h->coin->text, "1250");
    EXPECT_EQ(h->gem->text, "40");
    EXPECT_EQ(h->cup->text, "17");
    EXPECT_EQ(h->level->text, "6");
    EXPECT_EQ(h->hp->text, "3/5");
    // hp_max sets the slider's range and hp_level its position, while hp_text is shown unchanged.
    EXPECT_FLOAT_EQ(h->level_slider->maxValue, 5);
    EXPECT_FLOAT_EQ(h->level_slider->Value(), 3);
    // A later change (a buy with gems) shows on the next frame.
    account.player.gems = 0;
    Frame();
    EXPECT_EQ(h->gem->text, "0");
}

TEST_F(HeaderLinksTest, LinksGoToTheConfiguredAddressesAndTheStoresByIntent) {
    settings.telegramLink = "https://t.me/example";
    settings.instagramLink = "https://instagram.com/example";
    settings.rubikaLink = "https://rubika.ir/joinc/EXAMPLE";
    settings.bazaarDetailsPrefix = "bazaar://details?id=";
    settings.myketCommentPrefix = "myket://comment?id=";
    BuildMenu();
    // The buttons of the links page, by their operations.
    auto press = [this](const std::string& operation) {
        // The pages are indexed from 0, so page[4] is the one that ChangeMenu(5) brings up.
        for (engine::ui::Button* b : menu.page[4]->GetComponentsInChildren<engine::ui::Button>()) {
            if (b->operation == operation) return b->Press(), true;
        }
        return false;
    };
    menu.bar->ChangeMenu(5);
    Frames(40);
    for (const char* op : {"telegram", "instagram", "rubika", "OpenBazaarComments", "OpenMyketRating"})
        ASSERT_TRUE(press(op)) << op;
    EXPECT_EQ(bridge.openedUrls,
              (std::vector<std::string>{settings.telegramLink, settings.instagramLink, settings.rubikaLink}));
    // Must be an ASSERT, since the lines below index both entries.
    ASSERT_EQ(bridge.intents.size(), 2u);
    EXPECT_EQ(bridge.intents[0].action, "android.intent.action.EDIT");
    EXPECT_EQ(bridge.intents[0].data, "bazaar://details?id=com.lumeto.pelorin&showAllReviews=true");
    EXPECT_EQ(bridge.intents[0].package, "com.farsitel.bazaar");
    EXPECT_EQ(bridge.intents[1].action, "android.intent.action.VIEW");
    EXPECT_EQ(bridge.intents[1].data, "myket://comment?id=com.lumeto.pelorin");
    EXPECT_EQ(bridge.intents[1].package, "");
}

TEST_F(HeaderLinksTest, MissingMyketLogsOneErrorAndTheMenuStaysUsable) {
    BuildMenu();
    bridge.intentResult = false;
    engine::LogCapture capture;
    menu.header->OpenMyketRating();
    menu.header->OpenBazaarComments();
    int lines = 0;
    // rfind with position 0 matches only at the start of the line, and the comparison adds 0 or 1.
    for (const auto& line : capture.Lines()) lines += line.text.rfind("Error opening Myket rating page: ", 0) == 0;
    EXPECT_EQ(lines, 1);
    Swipe({0, 150}, {-300, 150});
    EXPECT_EQ(menu.bar->index_menu, 4);
}

}  // namespace
}  // namespace menutest
