// The swipe menu bar on the real menu pages: swipes measured in pixels, the
// ends of the strip, a vertical list under the finger, a blocking panel
// opened mid-drag, the eased animation and each page's resting targets.
#include <cmath>

#include "MenuFixture.h"
#include "account/MenuPlayerActionsManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "menus/menu_bar.h"
#include "menus/music_manager.h"

namespace menutest {
namespace {

// The menu rests on page 3 after SetUp, which the tests that begin without ChangeMenu depend on.
// Dragging left leads to the next page and dragging right to the previous one.
class MenuBarTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        BuildMenu();
        bar = menu.bar;
    }
    // The strip's real position in canvas units, 0 on page 3 and one page width more for each page
    // to the left: 2160 on page 1 and -2160 on page 5 at a width of 1080. The static function of
    // the same name in menu_bar gives the resting position to compare it with.
    float StripX() const { return bar->panels->anchoredPosition.x; }
    menus::menu_bar* bar = nullptr;
    // A point of the page area with no list or button under it.
    const engine::ui::Vector2 open{0, 150};
};

// A swipe of dx canvas units starting from a page, both numbered from 1, and the page it should
// end on.
struct SwipeCase {
    int page;
    float dx;
    int expected;
};

// A drag that starts on a volume slider moves the slider, never the pages:
// 300 px is far past the swipe sensitivity.
TEST_F(MenuBarTest, ADragOnAVolumeSliderKeepsTheSettingsPage) {
    bar->ChangeMenu(4);
    Settle();
    for (engine::ui::Slider* slider : {menu.music->music_slider, menu.music->sound_slider}) {
        float before = slider->Value();
        engine::ui::Vector2 from = CanvasCentre(slider->Object());
        Down(from);
        for (int i = 1; i <= 6; ++i) {
            Move({from.x - 50.0f * i, from.y});
            // Checked at each 50 px step, because a strip that followed the finger and then sprang
            // back would look right once settled.
            EXPECT_FLOAT_EQ(StripX(), -1080) << "the strip stays put during the drag";
        }
        Up({from.x - 300, from.y});
        Settle();
        EXPECT_EQ(bar->index_menu, 4);
        EXPECT_FLOAT_EQ(StripX(), -1080);
        EXPECT_LT(slider->Value(), before) << "the slider took the drag";
    }
    // The same drag beside the sliders still changes the page.
    Swipe(open, {open.x + 300, open.y});
    // This shows that the page stayed because of the sliders and not because swiping was off: 300
    // px to the right on open ground goes from page 4 to 3.
    EXPECT_EQ(bar->index_menu, 3);
}

// The logout question covers the pages: a swipe while it is open leaves them.
TEST_F(MenuBarTest, ASwipeUnderTheLogoutQuestionKeepsThePage) {
    bar->ChangeMenu(4);
    Settle();
    ASSERT_TRUE(account::MenuPlayerActionsManager::Instance());
    account::MenuPlayerActionsManager::Instance()->RequestLogout();
    engine::SceneObject* question = canvas->Find("Overlay/logout_confirm");
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(question->ActiveSelf());
    // At 300 px this is well past the sensitivity, so only the open question can keep page 4. The
    // same distance turns the page once the question is closed.
    Swipe({0, 700}, {-300, 700});
    EXPECT_EQ(bar->index_menu, 4);
    TapOn(question->Find("Card/Stay"));
    EXPECT_FALSE(question->ActiveSelf());
    Frames(2);  // the finger is off the glass for a moment
    Swipe(open, {open.x - 300, open.y});
    EXPECT_EQ(bar->index_menu, 5);
}

TEST_F(MenuBarTest, SwipeChangesPageOnlyFromTheSensitivityOnAndNeverPastTheEnds) {
    // The sensitivity is inclusive: from page 3, -119 stays and -120 goes to page 4. A long swipe
    // still moves one page, and at pages 1 and 5 an outward swipe of 400 changes nothing.
    const SwipeCase cases[] = {
        {3, -119, 3}, {3, -120, 4}, {3, 119, 3}, {3, 120, 2},  {5, -400, 5},
        {1, 400, 1},  {1, -300, 2}, {5, 300, 4}, {2, -121, 3}, {4, 0, 4},
    };
    for (const SwipeCase& c : cases) {
        bar->ChangeMenu(c.page);
        Settle();
        // The swipe is centred on the open point, so even the longest one reaches only 200 units
        // to either side of it.
        Swipe({open.x - c.dx / 2, open.y}, {open.x + c.dx / 2, open.y});
        EXPECT_EQ(bar->index_menu, c.expected) << "page " << c.page << " dx " << c.dx;
        EXPECT_FLOAT_EQ(StripX(), menus::menu_bar::StripX(c.expected, 1080)) << "page " << c.page << " dx " << c.dx;
    }
}

TEST_F(MenuBarTest, StripFollowsTheFingerButNotPastEitherEnd) {
    struct Case {
        int page;
        float dx;
        float expectedX;
    };
    // The strip should stand at its resting position plus dx, held between -2160 and 2160. Page 1
    // dragged by -90 gives 2160 - 90 = 2070, while page 5 dragged by -200 stays at -2160.
    const Case cases[] = {{3, -80, -80}, {3, 60, 60}, {5, -200, -2160}, {1, 200, 2160}, {1, -90, 2070}};
    for (const Case& c : cases) {
        bar->ChangeMenu(c.page);
        Settle();
        Down(open);
        Move({open.x + c.dx / 2, open.y});
        Move({open.x + c.dx, open.y});
        EXPECT_FLOAT_EQ(StripX(), c.expectedX) << "page " << c.page << " dx " << c.dx;
        // The highlight moves one button step against the finger per page width.
        float barX = menus::menu_bar::HighlightX(c.page) + (c.expectedX - menus::menu_bar::StripX(c.page, 1080)) *
                                                                (-262.0f / 1080);
        // On page 3 a drag of -80 puts the highlight at -80 * -262 / 1080, about 19.4. At either
        // end the strip is held, so the highlight must stay at rest as well.
        EXPECT_NEAR(bar->back_bar->anchoredPosition.x, barX, 1e-3) << "page " << c.page;
        Up({open.x + c.dx, open.y});
        Settle();
    }
}

TEST_F(MenuBarTest, VerticalListTakesVerticalDragsAndLeavesHorizontalOnesToTheStrip) {
    bar->ChangeMenu(2);
    Settle();
    // The season list as it shows once loaded, with rows enough to scroll.
    menu.leaderboardList->SetActive(true);
    engine::ui::RectTransform* content = menu.leaderboardContent->GetComponent<engine::ui::RectTransform>();
    // The content has to be taller than its view or there is nothing to scroll. The frame after it
    // lets the new height take effect before the starting position is read.
    content->SetHeight(4000);
    Frame();
    float contentY = content->anchoredPosition.y;
    // Vertical: the list scrolls, the strip stays.
    Down({0, -200});
    for (int i = 1; i <= 5; ++i) {
        // The finger climbs 60 units a step and strays only 4 sideways in all, so the drag counts
        // as vertical and the strip has to stay at page 2's 1080.
        Move({4, -200 + 60.0f * i});
        EXPECT_FLOAT_EQ(StripX(), 1080) << "step " << i;
    }
    Up({4, 100});
    Settle();
    EXPECT_EQ(bar->index_menu, 2);
    // The finger travels 300 units, but only a move of more than 100 is asked for, so the exact
    // scrolling distance isn't fixed here.
    EXPECT_GT(content->anchoredPosition.y, contentY + 100);
    // Horizontal on the same list: the strip moves and the page changes.
    Down({200, -200});
    // 100 units left against 5 up makes the drag horizontal, and the strip goes from 1080 to 980.
    // The whole drag is 300 units, enough for page 3.
    Move({100, -195});
    EXPECT_FLOAT_EQ(StripX(), 980);
    Move({-100, -190});
    Up({-100, -190});
    Settle();
    EXPECT_EQ(bar->index_menu, 3);
}

TEST_F(MenuBarTest, BlockingPanelMidDragSnapsBackAndNothingMovesUntilTheFingerIsLifted) {
    Down(open);
    // 150 units is already past the sensitivity, so a normal lift here would turn the page. The
    // panel has to cancel the drag, not merely pause it.
    Move({open.x - 150, open.y});
    EXPECT_FLOAT_EQ(StripX(), -150);
    menu.noCoin->SetActive(true);
    Frame();
    EXPECT_FALSE(bar->isDragging);
    Settle();
    EXPECT_FLOAT_EQ(StripX(), 0);
    // The panel closes while the finger is still down: the same touch moves nothing.
    menu.noCoin->SetActive(false);
    // These moves go far enough for a page change and the panel is gone, so page 3 can hold only
    // if the cancelled touch stays ignored until it is lifted.
    Move({open.x - 400, open.y});
    Move({open.x - 500, open.y});
    Up({open.x - 500, open.y});
    Settle();
    EXPECT_FLOAT_EQ(StripX(), 0);
    EXPECT_EQ(bar->index_menu, 3);
    // Lifted and put down again: swiping works.
    Swipe(open, {open.x - 300, open.y});
    EXPECT_EQ(bar->index_menu, 4);
}

TEST_F(MenuBarTest, HalfwayThroughTheChangeEveryValueIs87AndAHalfPercentOfTheWay) {
    // The menu has to be at rest first, since the highlight's colour is read as the starting value
    // for the comparisons below.
    Settle();
    engine::ui::Image* highlight = bar->back_bar->Object()->GetComponent<engine::ui::Image>();
    engine::ui::Color from = highlight->color;
    bar->ChangeMenu(4);
    Frame(0.25);  // t = 0.5 of a 0.5 s change
    EXPECT_FLOAT_EQ(bar->t, 0.5f);
    auto expect = [](float start, float target, float value, const char* what) {
        // Halfway in time is 0.875 of the way, which equals 1 - 0.5 cubed, so the change starts
        // fast and slows down. The strip, going from 0 to -1080, should be at -945.
        EXPECT_NEAR(value, start + (target - start) * 0.875f, 1e-3) << what;
    };
    expect(0, -1080, StripX(), "strip");
    expect(0, 262, bar->back_bar->anchoredPosition.x, "highlight");
    engine::ui::Color to = menus::menu_bar::ParseColor("#77FF4C");
    expect(from.r, to.r, highlight->color.r, "red");
    expect(from.g, to.g, highlight->color.g, "green");
    expect(from.b, to.b, highlight->color.b, "blue");
    expect(203.5f, 58, bar->lines[2]->anchoredPosition.x, "line 3");
    expect(0, -75.36f, bar->buttons[2]->anchoredPosition.x, "button 3 x");
    expect(-66.7f, 41.7f, bar->buttons[2]->anchoredPosition.y, "button 3 y");
    // The buttons have a negative y scale at rest, so shrinking button 3 takes it from -2.3 up to
    // -1.8, while the x scale of button 4 grows from 1.8 to 2.3.
    expect(-2.3f, -1.8f, bar->buttons[2]->localScale.y, "button 3 y scale");
    expect(1.8f, 2.3f, bar->buttons[3]->localScale.x, "button 4 x scale");
    // Labels change only at the end.
    EXPECT_TRUE(bar->buttons[2]->Object()->Child(0)->ActiveSelf());
    EXPECT_FALSE(bar->buttons[3]->Object()->Child(0)->ActiveSelf());
    // The second quarter second completes the 0.5 s change. Only now does the label pass from
    // button 3 to button 4.
    Frame(0.25);
    EXPECT_FALSE(bar->isMoving);
    EXPECT_FALSE(bar->buttons[2]->Object()->Child(0)->ActiveSelf());
    EXPECT_TRUE(bar->buttons[3]->Object()->Child(0)->ActiveSelf());
}

TEST_F(MenuBarTest, EachPageRestsOnItsTargets) {
    struct Page {
        int page;
        float stripX, highlightX;
        const char* colour;
        float lines[4];
        float buttons[5];
    };
    // The rows mirror each other about page 3: page 5 is page 1 with signs and order reversed, and
    // page 4 likewise for page 2. The strip moves 1080 a page and the highlight 262 the other way,
    // so a changed value usually needs its mirror changed too.
    const Page pages[] = {
        {1, 2160, -524, "F4FF56", {-319.5f, -58, 203.5f, 465}, {-519.28f, -184.28f, 75.36f, 335, 594.64f}},
        {2, 1080, -262, "1B34FD", {-465, -58, 203.5f, 465}, {-594.64f, -259.64f, 75.36f, 335, 594.64f}},
        {3, 0, 0, "FF2845", {-465, -203.5f, 203.5f, 465}, {-594.64f, -335, 0, 335, 594.64f}},
        {4, -1080, 262, "77FF4C", {-465, -203.5f, 58, 465}, {-594.64f, -335, -75.36f, 259.64f, 594.64f}},
        {5, -2160, 524, "B558FF", {-465, -203.5f, 58, 319.5f}, {-594.64f, -335, -75.36f, 184.28f, 519.28f}},
    };
    for (const Page& p : pages) {
        // The page is chosen by pressing its bar button rather than by calling ChangeMenu, so this
        // also checks that each button leads to its own page. Pages count from 1 and buttons from
        // 0.
        bar->buttons[p.page - 1]->Object()->GetComponent<engine::ui::Button>()->Press();
        Settle();
        EXPECT_EQ(bar->index_menu, p.page);
        EXPECT_FLOAT_EQ(StripX(), p.stripX) << p.page;
        EXPECT_FLOAT_EQ(bar->panels->anchoredPosition.y, 0) << p.page;
        EXPECT_FLOAT_EQ(bar->back_bar->anchoredPosition.x, p.highlightX) << p.page;
        engine::ui::Color c = bar->back_bar->Object()->GetComponent<engine::ui::Image>()->color;
        engine::ui::Color want = menus::menu_bar::ParseColor(std::string("#") + p.colour);
        EXPECT_FLOAT_EQ(c.r, want.r) << p.page;
        EXPECT_FLOAT_EQ(c.g, want.g) << p.page;
        EXPECT_FLOAT_EQ(c.b, want.b) << p.page;
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(bar->lines[i]->anchoredPosition.x, p.lines[i]) << p.page << " line " << i;
        for (int i = 0; i < 5; ++i) {
            bool selected = i == p.page - 1;
            engine::ui::RectTransform* b = bar->buttons[i];
            EXPECT_FLOAT_EQ(b->anchoredPosition.x, p.buttons[i]) << p.page << " button " << i;
            EXPECT_FLOAT_EQ(b->anchoredPosition.y, selected ? -66.7f : 41.7f) << p.page << " button " << i;
            EXPECT_FLOAT_EQ(b->localScale.x, selected ? 2.3f : 1.8f) << p.page << " button " << i;
            EXPECT_FLOAT_EQ(b->localScale.y, selected ? -2.3f : -1.8f) << p.page << " button " << i;
            EXPECT_EQ(b->Object()->Child(0)->ActiveSelf(), selected) << p.page << " button " << i;
        }
    }
}

TEST_F(MenuBarTest, PageThreeIsRedWithTheMiddleButtonDroppedAndGrown) {
    // Nothing has been tapped or settled yet, so these are the values the bar takes up when the
    // menu is built.
    engine::ui::Color c = bar->back_bar->Object()->GetComponent<engine::ui::Image>()->color;
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_NEAR(c.g, 0x28 / 255.0f, 1e-6);
    EXPECT_NEAR(c.b, 0x45 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(bar->buttons[2]->anchoredPosition.x, 0);
    EXPECT_FLOAT_EQ(bar->buttons[2]->anchoredPosition.y, -66.7f);
    EXPECT_FLOAT_EQ(bar->buttons[2]->localScale.x, 2.3f);
    EXPECT_FLOAT_EQ(bar->buttons[2]->localScale.y, -2.3f);
    auto states = menus::menu_bar::ButtonStates(3);
    EXPECT_FLOAT_EQ(states[2].scale[2], 2.3f);
}

TEST_F(MenuBarTest, MouseDragSwipesAndABarTapSelectsItsPage) {
    // Each mouse event gets its own frame, so the press, both moves and the release are handled
    // one after another. Px turns canvas points into the pixels that the input expects.
    input.FeedMouseDown(Px(open));
    Frame();
    input.FeedMouseMove(Px({open.x + 100, open.y}));
    Frame();
    input.FeedMouseMove(Px({open.x + 200, open.y}));
    Frame();
    input.FeedMouseUp(Px({open.x + 200, open.y}));
    Frame();
    Settle();
    EXPECT_EQ(bar->index_menu, 2);
    // A tap on the middle of button 5 of the bar, where it rests on page 2.
    auto c = bar->buttons[4]->ScreenCorners();
    // The average of two opposite corners is the centre, even with the button's negative y scale.
    // The corners are already in screen pixels, so Px isn't applied.
    engine::ui::Vector2 at{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    input.FeedMouseDown(at);
    Frame();
    input.FeedMouseUp(at);
    Frame();
    Settle();
    EXPECT_EQ(bar->index_menu, 5);
}

TEST_F(MenuBarTest, OnAScreenWiderThanTheReferenceEachPageStillFillsTheScreen) {
    // A tablet: 1440 x 1920 pixels shows a canvas wider than 1080 units.
    engine::ui::Screen::SetSize(1440, 1920);
    Frames(3);
    float width = bar->PageWidth();
    // Makes sure that the canvas really is wider than the 1080 reference; otherwise the checks
    // below would pass with a fixed page width.
    ASSERT_GT(width, 1081);
    Swipe({0, 150}, {-300, 150});
    EXPECT_EQ(bar->index_menu, 4);
    EXPECT_FLOAT_EQ(StripX(), -width);
    for (int i = 0; i < 5; ++i) {
        engine::ui::RectTransform* page = bar->pages[i];
        // Page 3 is at the strip's centre and the others lie whole widths away, from -2 to 2. Page
        // 4 sits at +width, which the strip's -width brings to the middle of the screen.
        EXPECT_FLOAT_EQ(page->anchoredPosition.x, (i - 2) * width) << i;
        EXPECT_FLOAT_EQ(page->Size().x, width) << i;
    }
}

TEST_F(MenuBarTest, OutOfRangePagesAreClampedAndBadColoursAreWhite) {
    bar->ChangeMenu(0);
    Settle();
    EXPECT_EQ(bar->index_menu, 1);
    bar->ChangeMenu(9);
    Settle();
    EXPECT_EQ(bar->index_menu, 5);
    // One case for each way to be malformed: empty, five digits, letters that aren't hexadecimal,
    // no leading #, and seven digits. Each gives opaque white.
    for (const char* bad : {"", "#12345", "#GG0000", "12345678", "#1234567"}) {
        engine::ui::Color c = menus::menu_bar::ParseColor(bad);
        EXPECT_TRUE(c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1) << bad;
    }
    engine::ui::Color c = menus::menu_bar::ParseColor("#1B34FD");
    EXPECT_NEAR(c.b, 0xFD / 255.0f, 1e-6);
    EXPECT_NEAR(c.g, 0x34 / 255.0f, 1e-6);
}

}  // namespace
}  // namespace menutest
