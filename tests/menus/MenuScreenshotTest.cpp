// Every page of the menu and the waiting panel with its slots drawn in a real
// 1080 x 1920 window (offscreen driver) and saved as PNG with the test
// output; the bar's highlight must show each page's colour under the
// selected button.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>

#include "MenuFixture.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/UiRenderer.h"
#include "menus/MainMenuUI.h"
#include "menus/costomize_panel_manager.h"
#include "menus/matching_manager.h"
#include "menus/menu_bar.h"

namespace menutest {
namespace {

// Checks pixels read back from the saved pictures, so a fault in drawing shows up even when the
// components hold the right state.
class MenuScreenshotTest : public MenuFixture {
protected:
    void SetUp() override {
        // Must come before the window opens, since SDL picks its video driver when video starts. A
        // driver or display already set in the environment is kept.
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        MenuFixture::SetUp();
        engine::sdl::WindowOptions options;
        options.width = 1080;
        options.height = 1920;
        options.resizable = false;
        options.softwareRenderer = true;
        std::string error;
        // A fatal failure here leaves SetUp at once: the test body is skipped but TearDown still
        // runs, with the menu never built.
        ASSERT_TRUE(window.Open(options, error)) << error;
        window.PollEvents();
        // The tests turn canvas corners straight into picture pixels, which holds only if the
        // window really got the requested width.
        ASSERT_EQ(engine::ui::Screen::Width(), 1080);
        account.player.username = "سارا";
        account.player.coins = 1250;
        account.player.gems = 250;
        account.player.trophies = 38;
        account.player.level = 7;
        account.player.hp_level = 3;
        account.player.hp_max = 5;
        account.player.hp_text = "3/5";
        account.player.unlocked_cards = "1,3";
        account.player.selected_card = 3;
        account.player.unlocked_characters = "1,2";
        account.player.selected_character = 2;
        account.player.unlocked_tables = "1";
        // Comes after the profile is filled in, so the panels are built from these values and need
        // no rebuild.
        BuildMenu();
    }
    void TearDown() override {
        window.Close();
        MenuFixture::TearDown();
    }
    // Draws the current frame and reads it back.
    SDL_Surface* Shot(const std::string& name) {
        // Runs no frame of its own, so the caller must run one after a change for it to be laid
        // out. The returned surface belongs to the caller, who frees it; null means the picture
        // could not be loaded.
        engine::ui::DrawList list;
        engine::ui::UiRenderer::Build(*scenes, list);
        const char* outDir = std::getenv("TEST_OUTPUT_DIR");
        // An unset or an empty variable both fall back to the folder fixed at build time.
        std::string out = outDir && *outDir ? outDir : HOKM_TEST_OUTPUT_DIR;
        std::filesystem::create_directories(out);
        std::string path = out + "/" + name + ".png";
        // The request has to be made before Draw, which is the call that takes the picture; the
        // result is checked straight after it.
        window.Renderer().RequestScreenshot(path);
        window.Renderer().Draw(list);
        EXPECT_TRUE(window.Renderer().lastScreenshotOk) << window.Renderer().lastScreenshotError;
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return nullptr;
        // This format puts the bytes in the order red, green, blue, alpha on any machine, which
        // Pixel relies on.
        SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        return shot;
    }
    static engine::ui::Color Pixel(SDL_Surface* s, int x, int y) {
        // Rows are stepped by pitch because a row may be longer than its pixels. There is no range
        // check, so x and y must lie inside the picture, counted from the top left.
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
    engine::sdl::SdlWindow window;
};

TEST_F(MenuScreenshotTest, EachPageAndTheWaitingPanel) {
    const char* names[] = {"menu_page1_shop", "menu_page2_leaderboard", "menu_page3_home", "menu_page4_settings",
                           "menu_page5_links"};
    for (int page = 1; page <= 5; ++page) {
        menu.bar->ChangeMenu(page);
        Settle();
        SDL_Surface* shot = Shot(names[page - 1]);
        ASSERT_NE(shot, nullptr);
        // The highlight's left edge at half its height, beside the selected button.
        auto corners = menu.bar->back_bar->ScreenCorners();
        // Six percent in from the left edge: with corners at x 400 and 600 this reads x 412.
        int x = int(corners[0].x + (corners[2].x - corners[0].x) * 0.06f);
        // Screen corners count y upwards while picture rows count downwards, so a middle at y 100
        // is row 1820.
        int y = 1920 - int((corners[0].y + corners[2].y) / 2);
        engine::ui::Color got = Pixel(shot, x, y);
        engine::ui::Color want = menus::menu_bar::ParseColor(std::string("#") + menus::menu_bar::HighlightColor(page));
        // The tolerance of 0.02 is about five of the 255 colour levels, enough for rounding but
        // not for another page's colour to pass unnoticed on a clear difference.
        EXPECT_NEAR(got.r, want.r, 0.02) << page;
        EXPECT_NEAR(got.g, want.g, 0.02) << page;
        EXPECT_NEAR(got.b, want.b, 0.02) << page;
        SDL_FreeSurface(shot);
    }
    menu.bar->ChangeMenu(1);
    Settle();
    menu.tabs->select_costomize(2);
    Frame();
    // Only the picture is kept here, with no pixel checked.
    SDL_FreeSurface(Shot("menu_page1_shop_characters"));

    menu.bar->ChangeMenu(3);
    Settle();
    // Three names and three ids for four slots leave the slot at index 3 empty, which is the one
    // examined below.
    std::vector<std::string> waiting{"Bot Ali", "سارا", "Reza"};
    std::vector<int> ids{1, 2, 4};
    menu.search->UpdateMatchmakingPlayers(&waiting, &ids);
    Frame();
    SDL_Surface* shot = Shot("menu_waiting_panel");
    ASSERT_NE(shot, nullptr);
    // The empty fourth slot is a black silhouette.
    auto corners = menu.waiting->players[3]->GetComponent<engine::ui::RectTransform>()->ScreenCorners();
    int cx = int((corners[0].x + corners[2].x) / 2), cy = 1920 - int((corners[0].y + corners[2].y) / 2);
    engine::ui::Color centre = Pixel(shot, cx, cy);
    // The three channels together must stay below 0.1, about 25 levels out of 765.
    EXPECT_LT(centre.r + centre.g + centre.b, 0.1f);
    SDL_FreeSurface(shot);
}

}  // namespace
}  // namespace menutest
