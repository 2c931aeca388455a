// The header kept in step with the profile, and the five links handed to
// the platform bridge.
#include "MenuFixture.h"
#include "engine/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Digits.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "menus/manager_menu.h"

namespace menutest {
namespace {

// Adds nothing to MenuFixture; its own name groups these tests and keeps them apart from the other
// menu suites.
class HeaderLinksTest : public MenuFixture {};

TEST_F(HeaderLinksTest, HeaderKeepsItsTextsWithoutAProfileAndFollowsItWithinAFrame) {
    account.present = false;
    BuildMenu();
    menus::manager_menu* h = menu.header;
    // A marker text no profile supplies: if it survives a frame, the header wrote nothing while
    // the profile was absent.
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
    // The bar called level_slider shows the hp, 3 of 5; the level, 6 here, appears only as text.
    EXPECT_FLOAT_EQ(h->level_slider->maxValue, 5);
    EXPECT_FLOAT_EQ(h->level_slider->Value(), 3);
    // A later change (a buy with gems) shows on the next frame.
    account.player.gems = 0;
    Frame();
    EXPECT_EQ(h->gem->text, "0");
}

// A name longer than the header's one line holds ends in an ellipsis; a
// short one, Latin or Persian, shows whole.
TEST_F(HeaderLinksTest, ALongNameEndsInAnEllipsisOnTheHeadersLine) {
    BuildMenu();
    menus::manager_menu* h = menu.header;
    // Without a limit from the built scene the cutting cases would test nothing.
    ASSERT_GT(h->usernameMaxChars, 0u);
    // Eleven characters stay before the ellipsis, in Latin and Persian alike, so the limit counts
    // characters, not UTF-8 bytes. The seats of a private table have less room and keep nine.
    const std::pair<std::string, std::string> cases[] = {
        {"AVeryLongPlayerName2027", "AVeryLongPl\u2026"},
        {"علیرضا محمدی‌نژاد خراسانی", "علیرضا محمد\u2026"},
        {"Guest1", "Guest1"},
        {"سارا", "سارا"},
    };
    for (const auto& [name, shown] : cases) {
        account.player.username = name;
        Frame();
        EXPECT_EQ(h->username->text, shown) << name;
    }
}

TEST_F(HeaderLinksTest, LinksGoToTheConfiguredAddressesAndTheStoresByIntent) {
    // The links are set before BuildMenu because the links page gives an empty link no button, and
    // the presses below would then find nothing.
    settings.telegramLink = "https://t.me/example";
    settings.instagramLink = "https://instagram.com/example";
    settings.rubikaLink = "https://rubika.ir/joinc/EXAMPLE";
    settings.bazaarDetailsPrefix = "bazaar://details?id=";
    settings.myketCommentPrefix = "myket://comment?id=";
    BuildMenu();
    // The buttons of the links page, by their operations.
    auto press = [this](const std::string& operation) {
        for (engine::ui::Button* b : menu.page[4]->GetComponentsInChildren<engine::ui::Button>()) {
            if (b->operation == operation) return b->Press(), true;
        }
        return false;
    };
    // ChangeMenu counts pages from 1 and menu.page from 0, so page 5 is the page[4] searched
    // above. The frames after it give the page change time to run.
    menu.bar->ChangeMenu(5);
    Frames(40);
    for (const char* op : {"telegram", "instagram", "rubika", "OpenBazaarComments", "OpenMyketRating"})
        ASSERT_TRUE(press(op)) << op;
    // The web links open as plain addresses in the order pressed, while the two stores go through
    // intents and must not appear in this list.
    EXPECT_EQ(bridge.openedUrls,
              (std::vector<std::string>{settings.telegramLink, settings.instagramLink, settings.rubikaLink}));
    ASSERT_EQ(bridge.intents.size(), 2u);
    EXPECT_EQ(bridge.intents[0].action, "android.intent.action.EDIT");
    // The data is the configured prefix followed by the app's package id. Bazaar's also asks for
    // all reviews and names the store's package; Myket's intent leaves the package empty.
    EXPECT_EQ(bridge.intents[0].data, "bazaar://details?id=com.lumeto.pelorin&showAllReviews=true");
    EXPECT_EQ(bridge.intents[0].package, "com.farsitel.bazaar");
    EXPECT_EQ(bridge.intents[1].action, "android.intent.action.VIEW");
    EXPECT_EQ(bridge.intents[1].data, "myket://comment?id=com.lumeto.pelorin");
    EXPECT_EQ(bridge.intents[1].package, "");
}

TEST_F(HeaderLinksTest, MissingMyketLogsOneErrorAndTheMenuStaysUsable) {
    BuildMenu();
    bridge.intentResult = false;
    // Capturing starts after the menu is built, so only lines from the two calls below are
    // counted.
    engine::LogCapture capture;
    menu.header->OpenMyketRating();
    menu.header->OpenBazaarComments();
    int lines = 0;
    // rfind with position 0 matches only at the start of a line, and each match adds 1. Both
    // intents fail here, yet only the Myket call may log this message.
    for (const auto& line : capture.Lines()) lines += line.text.rfind("Error opening Myket rating page: ", 0) == 0;
    EXPECT_EQ(lines, 1);
    // A leftward swipe must still change the page after the failures.
    Swipe({0, 150}, {-300, 150});
    EXPECT_EQ(menu.bar->index_menu, 4);
}

// Links the deployment left empty have no button (the others close up); a
// link that cannot be opened says so for a moment.
TEST_F(HeaderLinksTest, EmptyLinksAreHiddenAndALinkThatFailsShowsANotice) {
    // The only web link given here; the telegram and rubika buttons must be missing from the list
    // below.
    settings.instagramLink = "https://instagram.com/example";
    BuildMenu();
    menu.bar->ChangeMenu(5);
    Settle();
    std::vector<std::string> shown;
    for (engine::ui::Button* b : menu.page[4]->GetComponentsInChildren<engine::ui::Button>()) shown.push_back(b->operation);
    EXPECT_EQ(shown, (std::vector<std::string>{"instagram", "OpenBazaarComments", "OpenMyketRating"}));
    engine::SceneObject* notice = menu.page[4]->Find("link_notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->ActiveSelf());

    // Web links depend on urlWorks and the store buttons on intentWorks. Each failing store case
    // leaves the other switch on, so the notice must come from the call that the button really
    // makes.
    struct Case {
        const char* operation;
        bool urlWorks, intentWorks, noticeShown;
    } cases[] = {
        {"instagram", true, true, false},
        {"instagram", false, true, true},
        {"OpenBazaarComments", true, false, true},
        {"OpenMyketRating", true, false, true},
        {"OpenMyketRating", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + (c.noticeShown ? " failing" : " working"));
        bridge.urlResult = c.urlWorks;
        bridge.intentResult = c.intentWorks;
        engine::SceneObject* button = nullptr;
        for (engine::ui::Button* b : menu.page[4]->GetComponentsInChildren<engine::ui::Button>())
            if (b->operation == c.operation) button = b->Object();
        ASSERT_NE(button, nullptr);
        // A tap on the screen rather than a direct Press, so the button must also be reachable
        // where the page draws it.
        TapOn(button);
        EXPECT_EQ(notice->ActiveSelf(), c.noticeShown);
        if (c.noticeShown) {
            EXPECT_EQ(notice->Find("Text")->GetComponent<engine::ui::Text>()->text, "باز کردن پیوند ممکن نشد");
        }
        // One long frame of three seconds passes the notice's time, and the next frame lets the
        // change settle. Every case thus starts with the notice hidden again.
        Frame(3.0);  // the notice goes after a moment
        Frame();
        EXPECT_FALSE(notice->ActiveSelf());
    }
    // None of the taps was taken for a page change.
    EXPECT_EQ(menu.bar->index_menu, 5);
}

// Numbers the app formats come in Persian digits when the setting asks for
// them; the fixed texts around them stay as they are.
TEST_F(HeaderLinksTest, PersianDigitsForTheNumbersTheAppFormats) {
    struct Case {
        bool persian;
        const char* coins;
        const char* level;
        const char* price;
    } cases[] = {
        {false, "1250", "6", "100"},
        {true, "۱۲۵۰", "۶", "۱۰۰"},
    };
    account.player.coins = 1250;
    account.player.level = 6;
    BuildMenu();
    for (const Case& c : cases) {
        // The switch is flipped after the menu is built, so texts already drawn must follow: the
        // header on the next frame, the card prices when setting_koli runs.
        engine::ui::Digits::persian = c.persian;
        Frame();
        menu.cards->setting_koli();
        EXPECT_EQ(menu.header->coin->text, c.coins);
        EXPECT_EQ(menu.header->level->text, c.level);
        engine::SceneObject* price = menu.cards->tabels[1]->Find("Button/State/Locked/Price");
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->GetComponent<engine::ui::Text>()->text, c.price);
    }
    engine::ui::Digits::persian = false;
    // Only the digits are converted: the minus sign stays in front in both forms, and In() leaves
    // the words around a number alone.
    EXPECT_EQ(engine::ui::Digits::Of(-907), "-907");
    engine::ui::Digits::persian = true;
    EXPECT_EQ(engine::ui::Digits::Of(-907), "-۹۰۷");
    EXPECT_EQ(engine::ui::Digits::In("ورودی 50"), "ورودی ۵۰");
    // The flag is static and would carry over into later tests, so it is put back to Latin digits.
    engine::ui::Digits::persian = false;
}

}  // namespace
}  // namespace menutest
