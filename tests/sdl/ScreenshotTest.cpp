// Renders a frame with Persian labels, a mixed Persian and number label, the
// four suit symbols and one card face in a real SDL window (offscreen driver
// or Xvfb), saves it as PNG with the test output and checks where the text
// pixels fall.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "art/CardArt.h"
#include "engine/Log.h"
#include "engine/sdl/SdlText.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TextureStore.h"

namespace {

std::string OutputDir() {
    const char* env = std::getenv("TEST_OUTPUT_DIR");
    std::string dir = env && *env ? env : HOKM_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    return dir;
}

const engine::ui::Color32 kBackground{20, 70, 50, 255};
const engine::ui::Color32 kInk{255, 255, 255, 255};

struct Label {
    std::string text;
    engine::ui::Rect rect;
    float size;
};

engine::ui::DrawCommand TextCommand(const Label& label) {
    engine::ui::DrawCommand c;
    c.kind = engine::ui::DrawKind::Text;
    c.text = label.text;
    c.rect = label.rect;
    c.fontSize = label.size;
    c.color = kInk;
    c.rightToLeft = true;
    c.alignment = engine::ui::TextAlignment::MiddleCenter;
    c.wrap = false;
    return c;
}

engine::ui::DrawCommand Quad(engine::ui::Rect r, engine::ui::TextureId texture, engine::ui::Color32 colour) {
    engine::ui::DrawCommand c;
    c.kind = engine::ui::DrawKind::Mesh;
    c.texture = texture;
    // uv v runs upwards: the top edge of the rectangle shows v = 1.
    engine::ui::DrawVertex a{r.x, r.y, colour, 0, 1}, b{r.XMax(), r.y, colour, 1, 1}, d{r.x, r.YMax(), colour, 0, 0},
        e{r.XMax(), r.YMax(), colour, 1, 0};
    c.vertices = {a, b, e, a, e, d};
    return c;
}

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::sdl::WindowOptions options;
        options.width = 480;
        options.height = 640;
        options.resizable = false;
        options.softwareRenderer = true;
        std::string error;
        ASSERT_TRUE(window.Open(options, error)) << error;
        ASSERT_EQ(window.DrawableWidth(), 480);
    }
    void TearDown() override { window.Close(); }

    // Loads a saved PNG as RGBA pixels.
    SDL_Surface* Load(const std::string& path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return nullptr;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        return rgba;
    }
    static engine::ui::Color32 Pixel(SDL_Surface* s, int x, int y) {
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static bool IsInk(engine::ui::Color32 c) { return c.r > 160 && c.g > 160 && c.b > 160; }
    static int InkIn(SDL_Surface* s, const engine::ui::Rect& r) {
        int n = 0;
        for (int y = int(r.y); y < int(r.YMax()); ++y)
            for (int x = int(r.x); x < int(r.XMax()); ++x) n += IsInk(Pixel(s, x, y)) ? 1 : 0;
        return n;
    }

    engine::sdl::SdlWindow window;
};

TEST_F(ScreenshotTest, PersianLabelsSuitsAndACardLandWhereTheyAreDrawn) {
    const std::vector<Label> labels = {
        {"شروع دوباره", {40, 40, 400, 70}, 40},
        {"امتیاز 12 از 15", {40, 130, 400, 60}, 32},
        {"♣ ♦ ♥ ♠", {40, 210, 400, 70}, 48},
    };
    for (const Label& l : labels)
        EXPECT_TRUE(window.Text().MissingGlyphs(l.text).empty()) << "the font lacks glyphs of " << l.text;

    art::Bitmap face = art::CardArt::Face(1, 13 * 2 + 12);  // the Ace of Hearts
    engine::ui::TextureId card = engine::ui::TextureStore::Global().Add("test.card", face.Width(), face.Height(),
                                                                face.Bytes());
    ASSERT_NE(card, 0u);
    const engine::ui::Rect cardRect{180, 320, float(face.Width()), float(face.Height())};

    engine::ui::DrawList list;
    list.screenWidth = 480;
    list.screenHeight = 640;
    list.clearColor = engine::ui::ToColor(kBackground);
    for (const Label& l : labels) list.commands.push_back(TextCommand(l));
    list.commands.push_back(Quad(cardRect, card, {255, 255, 255, 255}));

    const std::string path = OutputDir() + "/persian_labels_suits_card.png";
    std::filesystem::remove(path);
    window.Renderer().RequestScreenshot(path);
    window.Renderer().Draw(list);
    ASSERT_TRUE(window.Renderer().lastScreenshotOk) << window.Renderer().lastScreenshotError;

    SDL_Surface* shot = Load(path);
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    ASSERT_EQ(shot->w, 480);
    ASSERT_EQ(shot->h, 640);

    // Every label leaves ink inside its box, centred: both halves of the box
    // hold some of it.
    for (const Label& l : labels) {
        engine::ui::Rect left{l.rect.x, l.rect.y, l.rect.width / 2, l.rect.height};
        engine::ui::Rect right{l.rect.x + l.rect.width / 2, l.rect.y, l.rect.width / 2, l.rect.height};
        EXPECT_GT(InkIn(shot, left), 50) << l.text;
        EXPECT_GT(InkIn(shot, right), 50) << l.text;
    }
    // No ink anywhere else outside the labels and the card.
    int stray = 0;
    for (int y = 0; y < shot->h; ++y) {
        for (int x = 0; x < shot->w; ++x) {
            engine::ui::Vector2 p{float(x), float(y)};
            bool covered = cardRect.Contains(p);
            for (const Label& l : labels) covered = covered || l.rect.Contains(p);
            if (!covered && IsInk(Pixel(shot, x, y))) ++stray;
        }
    }
    EXPECT_EQ(stray, 0);
    // The card shows its art pixel for pixel where the art is opaque.
    int mismatched = 0;
    for (int y = 4; y < face.Height() - 4; y += 3) {
        for (int x = 4; x < face.Width() - 4; x += 3) {
            art::Rgba want = face.At(x, y);
            if (want.a != 255) continue;
            engine::ui::Color32 got = Pixel(shot, int(cardRect.x) + x, int(cardRect.y) + y);
            if (std::abs(got.r - want.r) > 3 || std::abs(got.g - want.g) > 3 || std::abs(got.b - want.b) > 3)
                ++mismatched;
        }
    }
    EXPECT_EQ(mismatched, 0);
    SDL_FreeSurface(shot);
}

// Columns of a text surface that hold ink.
std::vector<int> InkColumns(SDL_Surface* s) {
    std::vector<int> columns(size_t(s->w), 0);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            columns[size_t(x)] += static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3] > 128 ? 1 : 0;
    return columns;
}

// In a Persian line the number comes after the words when read right to left,
// so it is drawn at the left end, digits in their own order.
TEST_F(ScreenshotTest, NumberInAPersianLineIsDrawnAtItsLeftEnd) {
    engine::sdl::SdlText& text = window.Text();
    SDL_Surface* line = text.RenderBlock("امتیاز 12", 32, false, true, 0, 0);
    SDL_Surface* digits = text.RenderBlock("12", 32, false, false, 0, 0);
    SDL_Surface* reversed = text.RenderBlock("21", 32, false, false, 0, 0);
    ASSERT_TRUE(line && digits && reversed);
    std::vector<int> l = InkColumns(line), d = InkColumns(digits), r = InkColumns(reversed);
    ASSERT_GT(l.size(), d.size());
    std::vector<int> leftEnd(l.begin(), l.begin() + long(d.size()));
    EXPECT_EQ(leftEnd, d) << "the left end of the line does not show \"12\"";
    EXPECT_NE(leftEnd, r);
    SDL_FreeSurface(line);
    SDL_FreeSurface(digits);
    SDL_FreeSurface(reversed);
}

// Shaping joins Persian letters: the word differs from its letters drawn
// apart (a zero-width non-joiner between them keeps every letter isolated).
TEST_F(ScreenshotTest, PersianLettersAreJoined) {
    engine::sdl::SdlText& text = window.Text();
    SDL_Surface* joined = text.RenderBlock("شروع", 40, false, true, 0, 0);
    SDL_Surface* apart = text.RenderBlock("ش\u200Cر\u200Cو\u200Cع", 40, false, true, 0, 0);
    ASSERT_TRUE(joined && apart);
    EXPECT_NE(InkColumns(joined), InkColumns(apart));
    SDL_FreeSurface(joined);
    SDL_FreeSurface(apart);
}

TEST_F(ScreenshotTest, DejaVuSansCoversPersianLatinDigitsAndSuits) {
    const std::string persian = "ابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهیآ";
    const std::string latin = "AaZz09:+-%";
    const std::string persianDigits = "۰۱۲۳۴۵۶۷۸۹";
    const std::string suits = "♠♥♦♣";
    for (const std::string& s : {persian, latin, persianDigits, suits, std::string(engine::sdl::SdlText::kGameCharacters)})
        EXPECT_TRUE(window.Text().MissingGlyphs(s).empty()) << s;
    EXPECT_EQ(window.Text().MissingGlyphs("\u4E00").size(), 1u) << "a CJK character no font here has";
}

// A character no font has is reported once, however often it is drawn.
TEST_F(ScreenshotTest, MissingGlyphIsReportedOnce) {
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        SDL_Surface* s = window.Text().RenderBlock("حکم \u4E00", 30, false, true, 0, 0);
        ASSERT_NE(s, nullptr);
        SDL_FreeSurface(s);
    }
    EXPECT_EQ(log.Count("no font has a glyph for U+4E00"), 1);
}

// A main font without Persian (Latin only) is caught when the window opens.
TEST(TextFonts, FontsWithoutPersianAreReportedAtOpen) {
    engine::LogCapture log;
    engine::sdl::SdlText text;
    engine::sdl::FontFiles files;
    files.regular = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
    files.bold = "";
    files.fallbacks = {};
    std::string error;
    ASSERT_TRUE(text.Open(files, error)) << error;
    EXPECT_TRUE(log.Contains("the fonts lack")) << log.Joined();
    engine::sdl::FontFiles missing;
    missing.regular = "/nonexistent/font.ttf";
    EXPECT_FALSE(text.Open(missing, error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
}

// Ink pixels of a rendered block (alpha over half).
int Ink(SDL_Surface* s) {
    int n = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) n += static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3] > 128;
    return n;
}

// A run that no single font covers is split where the font changes: the
// Arabic-only main font draws the words, the Latin font the sign between them.
TEST(TextFonts, RunNeedingTwoFontsIsDrawnWithBoth) {
    engine::sdl::FontFiles files;
    files.regular = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
    files.bold = "";
    files.fallbacks = {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
    std::string error;
    {
        engine::sdl::SdlText arabicOnly;
        engine::sdl::FontFiles one = files;
        one.fallbacks.clear();
        ASSERT_TRUE(arabicOnly.Open(one, error)) << error;
        ASSERT_EQ(arabicOnly.MissingGlyphs("©").size(), 1u) << "the main font must lack the sign";
        ASSERT_EQ(arabicOnly.MissingGlyphs("حکم").size(), 0u);
    }
    engine::sdl::SdlText text;
    engine::LogCapture log;
    ASSERT_TRUE(text.Open(files, error)) << error;
    const std::string mixed = "حکم © حکم";
    ASSERT_TRUE(text.MissingGlyphs(mixed).empty());
    SDL_Surface* with = text.RenderBlock(mixed, 40, false, true, 0, 0);
    SDL_Surface* without = text.RenderBlock("حکم   حکم", 40, false, true, 0, 0);
    ASSERT_TRUE(with && without);
    EXPECT_GT(Ink(with), Ink(without) + 50) << "the sign is drawn";
    EXPECT_FALSE(log.Contains("no font has a glyph"));
    SDL_FreeSurface(with);
    SDL_FreeSurface(without);
}

TEST_F(ScreenshotTest, WrappedLabelBreaksBetweenWords) {
    SDL_Surface* one = window.Text().RenderBlock("شروع دوباره", 30, false, true, 0, 1);
    SDL_Surface* two = window.Text().RenderBlock("شروع دوباره", 30, false, true, float(one->w) - 10, 1);
    ASSERT_TRUE(one && two);
    EXPECT_LT(two->w, one->w);
    EXPECT_GE(two->h, 2 * window.Text().LineHeight(30, false) - 4);
    SDL_FreeSurface(one);
    SDL_FreeSurface(two);
}

}  // namespace

namespace {

// The same letters drawn: as wide, as much ink, the same ink rows, whatever
// line box each font's metrics give.
bool SameInk(SDL_Surface* a, SDL_Surface* b) {
    if (!a || !b || a->w != b->w) return false;
    auto rows = [](SDL_Surface* s) {
        std::vector<int> ink;
        for (int y = 0; y < s->h; ++y) {
            int n = 0;
            for (int x = 0; x < s->w; ++x) n += static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3] > 128;
            if (n > 0 || !ink.empty()) ink.push_back(n);
        }
        while (!ink.empty() && ink.back() == 0) ink.pop_back();
        return ink;
    };
    return rows(a) == rows(b);
}

// Persian runs are drawn in the Persian face; a sign it lacks comes from the
// main font on the same baseline, and Latin stays in the main font.
TEST(TextFonts, PersianRunsUseThePersianFace) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string noto = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
    engine::sdl::FontFiles plain;
    plain.regular = dejavu;
    plain.bold = "";
    plain.fallbacks = {};
    engine::sdl::FontFiles faced = plain;
    faced.persian = noto;
    engine::sdl::FontFiles notoOnly = plain;
    notoOnly.regular = noto;
    engine::sdl::SdlText withFace, without, onlyNoto;
    std::string error;
    ASSERT_TRUE(withFace.Open(faced, error)) << error;
    ASSERT_TRUE(without.Open(plain, error)) << error;
    ASSERT_TRUE(onlyNoto.Open(notoOnly, error)) << error;
    struct Case {
        std::string text;
        bool rtl;
        bool likeNoto, likeDejaVu;
    } cases[] = {
        {"حکم", true, true, false},
        {"بازی آنلاین حکم", true, true, false},
        {"Hokm 12", false, false, true},
    };
    for (const Case& c : cases) {
        SDL_Surface* f = withFace.RenderBlock(c.text, 40, false, c.rtl, 0, 0);
        SDL_Surface* d = without.RenderBlock(c.text, 40, false, c.rtl, 0, 0);
        SDL_Surface* n = onlyNoto.RenderBlock(c.text, 40, false, c.rtl, 0, 0);
        ASSERT_TRUE(f && d && n);
        EXPECT_EQ(SameInk(f, n), c.likeNoto) << c.text;
        EXPECT_EQ(SameInk(f, d), c.likeDejaVu) << c.text;
        SDL_FreeSurface(f);
        SDL_FreeSurface(d);
        SDL_FreeSurface(n);
    }
    // The ellipsis is not in the Persian face: it is drawn, from the main font.
    engine::LogCapture log;
    EXPECT_TRUE(withFace.MissingGlyphs("در حال بارگذاری…").empty());
    SDL_Surface* dots = withFace.RenderBlock("حکم…", 40, false, true, 0, 0);
    SDL_Surface* bare = withFace.RenderBlock("حکم", 40, false, true, 0, 0);
    ASSERT_TRUE(dots && bare);
    EXPECT_GT(dots->w, bare->w + 10);
    EXPECT_FALSE(log.Contains("no font has a glyph"));
    SDL_FreeSurface(dots);
    SDL_FreeSurface(bare);
}

}  // namespace
