// The card designs, the background pattern and Persian labels in a real
// window at a phone's 1080x1920 and at a landscape 1920x1080: each card is
// its deck's own drawing at the size it is shown, the pattern's tiles are
// square, and text pixels stay inside their boxes. Frames are saved with the
// test output.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

#include "art/ArtLibrary.h"
#include "art/CardDeck.h"
#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"
#include "ui/PatternTiling.h"

namespace {

// One run's window size in pixels. The layout is scaled by height from 1920 units, so 1080x1920
// shows it at 1 and 1920x1080 at 1080 / 1920 = 0.5625.
struct WindowSize {
    int width, height;
};

// Printed by name: the raw bytes of the case would change with every build.
void PrintTo(const WindowSize& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class DeckScreenshot : public ::testing::TestWithParam<WindowSize> {};

// Every element gets its RectTransform here, so callers can stretch it, add an image or text, and
// later pass it to WindowRect.
engine::SceneObject* Element(engine::SceneObject* parent, const std::string& name, engine::ui::Vector2 at,
                             engine::ui::Vector2 size) {
    engine::SceneObject* o = parent->CreateChild(name);
    auto* rt = o->AddComponent<engine::ui::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
}

// An element's rectangle in window pixels from the top-left.
engine::ui::Rect WindowRect(engine::SceneObject* o) {
    engine::ui::Rect r = o->GetComponent<engine::ui::RectTransform>()->ScreenBounds();
    // ScreenBounds counts y upwards, image rows count downwards, so the top row is the height
    // minus YMax. In the tall window a card spans 656 to 944 from the bottom, and its top row is
    // 1920 - 944 = 976.
    return {r.x, engine::ui::Screen::Height() - r.YMax(), r.width, r.height};
}

TEST_P(DeckScreenshot, CardsAreTheirDecksOwnDrawingPatternTilesAreSquareTextStaysInItsBoxes) {
    const WindowSize size = GetParam();
    // Must come before the window opens, as SDL picks its video driver when it starts. A driver or
    // display already set in the environment is kept.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::sdl::SdlWindow window;
    engine::sdl::WindowOptions options;
    options.width = size.width;
    options.height = size.height;
    options.resizable = false;
    options.softwareRenderer = true;
    options.fonts.persian = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
    std::string error;
    ASSERT_TRUE(window.Open(options, error)) << error;
    // Polling sets the screen size from the window; the layout and WindowRect depend on it.
    window.PollEvents();
    ASSERT_EQ(engine::ui::Screen::Width(), size.width);

    engine::ManualClock clock;
    engine::MainLoop loop(clock);
    engine::SceneManager scenes(loop);
    art::ArtLibrary art;
    engine::SceneObject* canvas = scenes.ActiveScene().CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    auto* scaler = canvas->AddComponent<engine::ui::UiScaler>();
    scaler->referenceResolution = {1080, 1920};
    scaler->matchWidthOrHeight = 1;
    auto* background = Element(canvas, "Background", {0, 0}, {0, 0});
    // Stretching replaces the zero size. A fixed 1080 units would cover only about 607 of the wide
    // window's 1920 pixels.
    background->GetComponent<engine::ui::RectTransform>()->Stretch();
    background->AddComponent<engine::ui::Image>()->color = {0.05f, 0.12f, 0.2f, 1};
    engine::SceneObject* pattern = Element(canvas, "SuitPattern", {0, 0}, {0, 0});
    pattern->GetComponent<engine::ui::RectTransform>()->Stretch();
    auto* tiles = pattern->AddComponent<engine::ui::Image>();
    tiles->sprite = art.SuitTile();
    tiles->repeat = true;
    // Faint enough to stay out of the light pixel count below: white at 0.07 over the background's
    // blue of 51 gives about 65, far under 200.
    tiles->color = {1, 1, 1, 0.07f};
    pattern->AddComponent<ui::PatternTiling>()->tileSize = 180;

    std::vector<engine::SceneObject*> labels;
    const char* texts[] = {"شروع دوباره", "امتیاز ۱۲ از 7"};
    for (int i = 0; i < 2; ++i) {
        // Centres at 700 and 500 with a height of 160 leave a gap of 40 units, so no pixel counts
        // for both labels.
        auto* t = Element(canvas, "Label" + std::to_string(i), {0, 700.0f - i * 200}, {900, 160})->AddComponent<engine::ui::Text>();
        t->text = texts[i];
        t->fontSize = 80;
        t->alignment = engine::ui::TextAlignment::MiddleCenter;
        labels.push_back(t->Object());
    }
    // One card of each design, at whole pixels at both sizes.
    const int cards[] = {37, 49, 12, 22, 8};
    std::vector<engine::SceneObject*> shown;
    for (int d = 1; d <= art::ArtLibrary::kDesignCount; ++d) {
        // Design 3 sits in the middle, its neighbours 208 units apart, leaving gaps of 16. At
        // 0.5625 the step is 117 pixels and the card 108x162, still whole numbers.
        engine::SceneObject* card = Element(canvas, "Card" + std::to_string(d), {-624.0f + 208 * d, -160}, {192, 288});
        card->AddComponent<engine::ui::Image>()->sprite = art.CardFace(d, cards[d - 1]);
        shown.push_back(card);
    }

    // A few frames: a card is drawn at its shown size once that size has held.
    engine::ui::DrawList list;
    const char* outDir = std::getenv("TEST_OUTPUT_DIR");
    std::string dir = outDir && *outDir ? outDir : HOKM_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    // The size is in the name so that the two runs do not overwrite each other's picture.
    std::string path = dir + "/decks_" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
    for (int frame = 0; frame < 3; ++frame) {
        clock.Advance(1.0 / 60);
        loop.RunFrame();
        list.Clear();
        engine::ui::UiRenderer::Build(scenes, list);
        // Asked for before the last Draw, which saves the picture. The list keeps that same
        // frame's commands for the tile check below.
        if (frame == 2) window.Renderer().RequestScreenshot(path);
        window.Renderer().Draw(list);
    }
    ASSERT_TRUE(window.Renderer().lastScreenshotOk) << window.Renderer().lastScreenshotError;

    // The pattern's whole tiles are square on the screen.
    int wholeTiles = 0;
    for (const engine::ui::DrawCommand& c : list.commands) {
        if (c.source != "SuitPattern") continue;
        // Six vertices make one tile, two triangles, so its bounds are taken over each group of
        // six.
        for (size_t q = 0; q + 6 <= c.vertices.size(); q += 6) {
            float u0 = 2, u1 = -1, v0 = 2, v1 = -1, x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (size_t k = q; k < q + 6; ++k) {
                const engine::ui::DrawVertex& v = c.vertices[k];
                u0 = std::min(u0, v.u), u1 = std::max(u1, v.u), v0 = std::min(v0, v.v), v1 = std::max(v1, v.v);
                x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
            }
            // A cut tile shows less than the full 0 to 1 of the texture and need not be square.
            if (u1 - u0 < 0.999f || v1 - v0 < 0.999f) continue;  // a tile cut at the edge
            ++wholeTiles;
            EXPECT_NEAR(x1 - x0, y1 - y0, 0.5f) << "tile at " << x0 << "," << y0;
        }
    }
    // Without this the check would pass with no pattern drawn at all.
    EXPECT_GT(wholeTiles, 20);

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(shot->w, size.width);
    // Rows are stepped by pitch, which may be larger than width * 4.
    auto pixel = [&](int x, int y) { return static_cast<const Uint8*>(shot->pixels) + y * shot->pitch + x * 4; };

    // Each card is its deck's own drawing at the size shown.
    std::vector<engine::ui::Rect> cardBoxes;
    for (int d = 1; d <= art::ArtLibrary::kDesignCount; ++d) {
        engine::ui::Rect box = WindowRect(shown[d - 1]);
        cardBoxes.push_back(box);
        int w = int(std::lround(box.width)), h = int(std::lround(box.height));
        EXPECT_NEAR(box.x, std::round(box.x), 1e-3) << "placed on whole pixels";
        art::CardDeck deck;
        ASSERT_TRUE(deck.Open(art::ArtLibrary::DefaultDeckFiles()[d - 1], error)) << error;
        std::vector<uint8_t> own;
        ASSERT_TRUE(deck.Draw(cards[d - 1], w, h, own));
        int compared = 0, mismatched = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* want = &own[(size_t(y) * w + x) * 4];
                // Pixels that are not fully opaque mix with the background in the window, so they
                // cannot be compared with the deck's drawing.
                if (want[3] != 255) continue;
                const Uint8* got = pixel(int(box.x) + x, int(box.y) + y);
                ++compared;
                if (std::abs(got[0] - want[0]) > 3 || std::abs(got[1] - want[1]) > 3 || std::abs(got[2] - want[2]) > 3)
                    ++mismatched;
            }
        // An almost empty drawing would otherwise match trivially.
        EXPECT_GT(compared, w * h / 2) << "design " << d;
        // One pixel in 500 may differ: for a fully opaque 192x288 card, 55296 / 500 allows 110.
        EXPECT_LE(mismatched, compared / 500) << "design " << d << " at " << w << "x" << h;
    }

    // Light text pixels only inside the label boxes (the cards are white paper).
    std::vector<engine::ui::Rect> labelBoxes;
    for (engine::SceneObject* l : labels) labelBoxes.push_back(WindowRect(l));
    std::vector<int> inside(labelBoxes.size(), 0);
    int stray = 0;
    for (int y = 0; y < shot->h; ++y)
        for (int x = 0; x < shot->w; ++x) {
            const Uint8* p = pixel(x, y);
            if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
            // The pixel's centre is tested, so a pixel on a box's edge belongs to the side holding
            // its middle.
            engine::ui::Vector2 at{x + 0.5f, y + 0.5f};
            bool covered = false;
            for (size_t i = 0; i < labelBoxes.size(); ++i)
                if (labelBoxes[i].Contains(at)) ++inside[i], covered = true;
            // Card pixels are excused as covered but not counted for any label.
            for (const engine::ui::Rect& b : cardBoxes) covered = covered || b.Contains(at);
            stray += covered ? 0 : 1;
        }
    for (size_t i = 0; i < inside.size(); ++i) EXPECT_GT(inside[i], 150) << labels[i]->Name();
    EXPECT_EQ(stray, 0);
    SDL_FreeSurface(shot);
    window.Close();
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeckScreenshot, ::testing::Values(WindowSize{1080, 1920}, WindowSize{1920, 1080}),
                         [](const ::testing::TestParamInfo<WindowSize>& i) {
                             // Becomes part of the test's name, where GoogleTest accepts only
                             // letters, digits and underscores, hence the plain x.
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

}  // namespace
