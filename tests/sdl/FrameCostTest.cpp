// Frame cost in the window's renderer: a frame that shows nothing new is not
// drawn again, the unchanged leading layers come from a kept texture, and a
// gradient is drawn once; the pixels are the same as drawing everything.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/sdl/RepeatedImage.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TextureStore.h"

namespace {

engine::ui::DrawCommand Quad(float x, float y, float w, float h, engine::ui::Color32 top, engine::ui::Color32 bottom,
                         engine::ui::TextureId texture = 0) {
    engine::ui::DrawCommand c;
    c.texture = texture;
    engine::ui::DrawVertex a{x, y, top, 0, 1}, b{x + w, y, top, 1, 1}, d{x + w, y + h, bottom, 1, 0}, e{x, y + h, bottom, 0, 0};
    c.vertices = {a, b, d, a, d, e};
    return c;
}

engine::ui::DrawCommand Label(const std::string& text, float x, float y) {
    engine::ui::DrawCommand c;
    c.kind = engine::ui::DrawKind::Text;
    c.text = text;
    c.fontSize = 40;
    c.color = {255, 255, 255, 255};
    c.alignment = engine::ui::TextAlignment::MiddleCenter;
    c.rightToLeft = true;
    c.rect = {x, y, 400, 80};
    return c;
}

class FrameCost : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::sdl::WindowOptions o;
        o.width = 540;
        o.height = 960;
        o.resizable = false;
        o.softwareRenderer = true;
        std::string error;
        ASSERT_TRUE(window.Open(o, error)) << error;
        window.PollEvents();
        std::vector<uint8_t> dots(32 * 32 * 4, 0);
        for (int i = 0; i < 32 * 32; i += 5) dots[size_t(i) * 4 + 3] = dots[size_t(i) * 4] = 255;
        pattern = engine::ui::TextureStore::Global().Add("test/frame-cost-pattern", 32, 32, dots);
    }
    void TearDown() override { window.Close(); }

    // A background gradient, a patterned layer, a title, and a card that
    // moves `step` pixels a frame.
    engine::ui::DrawList Frame(int frame, float step) {
        engine::ui::DrawList list;
        list.screenWidth = 540;
        list.screenHeight = 960;
        list.clearColor = {0.1f, 0.1f, 0.1f, 1};
        list.commands.push_back(Quad(0, 0, 540, 960, {20, 60, 90, 255}, {5, 10, 30, 255}));
        for (int y = 0; y < 960; y += 96)
            for (int x = 0; x < 540; x += 96) list.commands.push_back(Quad(float(x), float(y), 96, 96, {255, 255, 255, 40}, {255, 255, 255, 40}, pattern));
        list.commands.push_back(Label("حکم", 70, 100));
        list.commands.push_back(Quad(100 + frame * step, 500, 120, 168, {250, 250, 250, 255}, {250, 250, 250, 255}));
        return list;
    }
    engine::sdl::SdlWindow window;
    engine::ui::TextureId pattern = 0;
};

// A saved frame as RGBA bytes; empty when it cannot be read.
std::vector<uint8_t> Load(const std::string& path) {
    std::vector<uint8_t> out;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return out;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    for (int y = 0; y < rgba->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        out.insert(out.end(), row, row + rgba->w * 4);
    }
    SDL_FreeSurface(rgba);
    return out;
}

TEST_F(FrameCost, UnchangedFramesAreLeftOutAndChangedOnesDrawn) {
    engine::sdl::SdlRenderer& r = window.Renderer();
    struct Step {
        int frame;
        float move;
        bool force;
        bool drawn;
    } steps[] = {{0, 5, false, true},  {0, 5, false, false}, {0, 5, false, false}, {1, 5, false, true},
                 {1, 5, true, true},   {1, 0.2f, false, true}, {2, 0.2f, false, false}, {3, 0.2f, false, true}};
    // Moving 0.2 px a frame: 0.4 px rounds to the same pixel as 0.2 px, 0.6 px does not.
    for (const Step& s : steps) EXPECT_EQ(r.DrawIfChanged(Frame(s.frame, s.move), s.force), s.drawn) << s.frame;
    std::filesystem::create_directories(HOKM_TEST_OUTPUT_DIR);
    r.RequestScreenshot(std::string(HOKM_TEST_OUTPUT_DIR) + "/frame-cost-forced.png");
    EXPECT_TRUE(r.DrawIfChanged(Frame(3, 0.2f), false)) << "a screenshot always draws";
    EXPECT_EQ(r.FramesSkipped(), 3u);
}

// A background scrolling by a fraction of a texel a frame shows the same
// picture until it has moved a whole texel.
TEST_F(FrameCost, ScrollingLessThanATexelIsNoChange) {
    engine::sdl::SdlRenderer& r = window.Renderer();
    auto scrolled = [&](float texels) {
        engine::ui::DrawList list = Frame(0, 0);
        for (engine::ui::DrawCommand& c : list.commands)
            if (c.texture == pattern)
                for (engine::ui::DrawVertex& v : c.vertices) v.u += texels / 32;  // the pattern is 32 texels wide
        return list;
    };
    struct Step {
        float texels;
        bool drawn;
    } steps[] = {{0, true}, {0.25f, false}, {0.45f, false}, {1.0f, true}, {1.2f, false}, {2.0f, true}};
    for (const Step& s : steps) EXPECT_EQ(r.DrawIfChanged(scrolled(s.texels), false), s.drawn) << s.texels;
}

TEST_F(FrameCost, KeptLayersDrawTheSamePixelsAsDrawingEverything) {
    std::filesystem::create_directories(HOKM_TEST_OUTPUT_DIR);
    engine::sdl::SdlRenderer& r = window.Renderer();
    std::vector<std::vector<uint8_t>> shots;
    for (bool kept : {true, false}) {
        r.cacheLayers = kept;
        uint64_t buildsBefore = r.LayerBuilds();
        std::string path = std::string(HOKM_TEST_OUTPUT_DIR) + "/frame-cost-" + (kept ? "kept" : "plain") + ".png";
        for (int f = 0; f < 6; ++f) {
            if (f == 5) r.RequestScreenshot(path);
            r.Draw(Frame(f, 7));
        }
        ASSERT_TRUE(r.lastScreenshotOk) << r.lastScreenshotError;
        shots.push_back(Load(path));
        ASSERT_EQ(shots.back().size(), size_t(540 * 960 * 4));
        if (kept) EXPECT_LE(r.LayerBuilds() - buildsBefore, 2u) << "the still layers are built once";
        else EXPECT_EQ(r.LayerBuilds(), buildsBefore);
    }
    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < shots[0].size(); ++i) {
        int d = std::abs(int(shots[0][i]) - int(shots[1][i]));
        differing += d > 1;
        largest = std::max(largest, d);
    }
    // The gradient's triangles meet on its diagonal; drawn into a texture a
    // few pixels there round one step apart.
    EXPECT_LE(largest, 2);
    EXPECT_LT(differing, 100u);
    // The card moved: frame 5 is not frame 0.
    r.RequestScreenshot(std::string(HOKM_TEST_OUTPUT_DIR) + "/frame-cost-first.png");
    r.Draw(Frame(0, 7));
    EXPECT_NE(Load(std::string(HOKM_TEST_OUTPUT_DIR) + "/frame-cost-first.png"), shots[1]);
}

}  // namespace

namespace {

// Frames of one command each, drawn alone with nothing kept, read back.
class OneCommand : public FrameCost {
protected:
    std::vector<uint8_t> Shot(engine::ui::DrawList list, const std::string& name, bool kept) {
        engine::sdl::SdlRenderer& r = window.Renderer();
        r.cacheLayers = kept;
        std::string path = std::string(HOKM_TEST_OUTPUT_DIR) + "/frame-cost-" + name + ".png";
        for (int f = 0; f < 3; ++f) {
            if (f == 2) r.RequestScreenshot(path);
            r.Draw(list);
        }
        EXPECT_TRUE(r.lastScreenshotOk) << r.lastScreenshotError;
        return Load(path);
    }
    engine::ui::DrawList Empty() {
        engine::ui::DrawList list;
        list.screenWidth = 540;
        list.screenHeight = 960;
        list.clearColor = {0.2f, 0.3f, 0.4f, 1};
        return list;
    }
    // The pattern's 32-texel tiles shown at 32 pixels over [x, x + w), cut
    // where the tiles meet and scrolled by `scroll` pixels, as a repeating
    // image comes from the UI: in one command, or one command per piece.
    std::vector<engine::ui::DrawCommand> Pieces(float x, float y, float w, float h, float scroll, bool oneCommand) {
        std::vector<engine::ui::DrawCommand> out(1);
        engine::ui::Color32 tint{255, 200, 120, 90};
        for (float px = x; px < x + w;) {
            float u0 = std::fmod(px - x + scroll, 32.0f) / 32;
            float pw = std::min(32 - u0 * 32, x + w - px);
            for (float py = y; py < y + h;) {
                float ph = std::min(32.0f, y + h - py);
                engine::ui::DrawCommand q = Quad(px, py, pw, ph, tint, tint, pattern);
                for (engine::ui::DrawVertex& v : q.vertices) {
                    v.u = v.x == px ? u0 : u0 + pw / 32;
                    v.v = v.y == py ? 1 : 1 - ph / 32;
                }
                if (oneCommand) out[0].vertices.insert(out[0].vertices.end(), q.vertices.begin(), q.vertices.end());
                else out.push_back(q);
                py += ph;
            }
            px += pw;
        }
        if (oneCommand) out[0].texture = pattern;
        else out.erase(out.begin());
        return out;
    }
};

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int largest = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

}  // namespace

// A repeated image in one command is drawn with one copy of its tiles laid
// out once: the same picture as its pieces drawn one by one (the tint is
// applied before the copy, so a channel may round one or two steps apart).
TEST_F(OneCommand, RepeatedImageIsOneCopyOfItsPiecesPicture) {
    std::filesystem::create_directories(HOKM_TEST_OUTPUT_DIR);
    engine::ui::DrawList whole = Empty(), pieces = Empty();
    whole.commands = Pieces(20, 40, 500, 300, 11, true);
    pieces.commands = Pieces(20, 40, 500, 300, 11, false);
    engine::sdl::Repeat repeat;
    ASSERT_TRUE(engine::sdl::RepeatOf(whole.commands[0], 32, 32, repeat));
    EXPECT_FLOAT_EQ(repeat.tileW, 32);
    EXPECT_FLOAT_EQ(repeat.w, 500);
    EXPECT_NEAR(repeat.originX, 32 - 11 + 20 - 32, 0.01f) << "a tile starts 11 pixels left of the area";
    EXPECT_LE(LargestDifference(Shot(whole, "repeat-whole", false), Shot(pieces, "repeat-pieces", false)), 2);
}

// It counts as changed when its grid moves a whole pixel, not before.
TEST_F(OneCommand, RepeatedImageChangesWhenItsGridMovesAPixel) {
    engine::sdl::SdlRenderer& r = window.Renderer();
    struct Step {
        float scroll;
        bool drawn;
    } steps[] = {{5, true}, {5.3f, false}, {5.45f, false}, {6, true}, {6, false}, {7.1f, true}};
    for (const Step& s : steps) {
        engine::ui::DrawList list = Empty();
        list.commands = Pieces(0, 0, 540, 960, s.scroll, true);
        EXPECT_EQ(r.DrawIfChanged(list, false), s.drawn) << s.scroll;
    }
}

// Meshes that are not one repeated image: drawn as before.
TEST(RepeatOfTest, RefusesWhatIsNotOneGrid) {
    auto quad = [](float x, float w, float u0, float u1, uint8_t alpha) {
        engine::ui::DrawCommand c = Quad(x, 0, w, 32, {255, 255, 255, alpha}, {255, 255, 255, alpha}, 7);
        for (engine::ui::DrawVertex& v : c.vertices) v.u = v.x == x ? u0 : u1;
        return c.vertices;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<engine::ui::DrawVertex>> pieces;
        bool repeat;
    } cases[] = {
        {"two pieces of one grid", {quad(0, 16, 0.5f, 1, 9), quad(16, 32, 0, 1, 9)}, true},
        {"one piece", {quad(0, 32, 0, 1, 9)}, false},
        {"two tints", {quad(0, 16, 0.5f, 1, 9), quad(16, 32, 0, 1, 8)}, false},
        {"second piece off the grid", {quad(0, 16, 0.5f, 1, 9), quad(20, 32, 0, 1, 9)}, false},
        {"second piece at another scale", {quad(0, 16, 0.5f, 1, 9), quad(16, 64, 0, 1, 9)}, false},
    };
    for (const Case& c : cases) {
        engine::ui::DrawCommand command;
        command.texture = 7;
        for (const auto& p : c.pieces) command.vertices.insert(command.vertices.end(), p.begin(), p.end());
        engine::sdl::Repeat r;
        EXPECT_EQ(engine::sdl::RepeatOf(command, 32, 32, r), c.repeat) << c.what;
    }
}

// A turned card that holds still is drawn once into a texture of its own
// and copied: the same picture (within two steps a channel) as drawing its
// triangles every frame, and kept only while it holds still.
TEST_F(OneCommand, TurnedImageHeldStillIsCopiedFromAKeptDrawing) {
    std::filesystem::create_directories(HOKM_TEST_OUTPUT_DIR);
    std::vector<uint8_t> face(64 * 90 * 4);
    for (size_t i = 0; i < face.size(); i += 4) {
        size_t p = i / 4;
        face[i] = uint8_t(p * 7), face[i + 1] = uint8_t(p / 64 * 3), face[i + 2] = 200;
        face[i + 3] = p % 64 < 4 ? 90 : 255;  // a soft left edge
    }
    engine::ui::TextureId card = engine::ui::TextureStore::Global().Add("test/frame-cost-card", 64, 90, face);
    engine::ui::DrawList list = Empty();
    list.commands = Frame(0, 0).commands;
    engine::ui::DrawCommand turned = Quad(200, 300, 128, 180, {255, 255, 255, 230}, {255, 255, 255, 230}, card);
    for (engine::ui::DrawVertex& v : turned.vertices) {  // 20 degrees about (264, 390)
        float dx = v.x - 264, dy = v.y - 390;
        v.x = 264 + dx * 0.9397f - dy * 0.3420f;
        v.y = 390 + dx * 0.3420f + dy * 0.9397f;
    }
    list.commands.push_back(turned);
    engine::sdl::SdlRenderer& r = window.Renderer();
    size_t before = r.KeptMeshes();
    std::vector<uint8_t> kept = Shot(list, "turned-kept", true);
    EXPECT_EQ(r.KeptMeshes(), before + 2) << "the gradient and the card";
    std::vector<uint8_t> plain = Shot(list, "turned-plain", false);
    EXPECT_LE(LargestDifference(kept, plain), 2);
    // Moving every frame, it is drawn directly and nothing more is kept.
    r.cacheLayers = true;
    size_t held = r.KeptMeshes();
    for (int f = 1; f < 4; ++f) {
        for (engine::ui::DrawVertex& v : list.commands.back().vertices) v.x += 3;
        r.Draw(list);
    }
    EXPECT_EQ(r.KeptMeshes(), held);
}

// A whole hand of turned cards that holds still is kept a few cards a frame,
// so no frame pays for keeping all of them.
TEST_F(OneCommand, TurnedImagesAreKeptAFewAFrame) {
    engine::ui::DrawList list = Empty();
    for (int i = 0; i < 7; ++i) {
        engine::ui::DrawCommand card = Quad(40 + 60 * i, 600, 100, 140, {255, 255, 255, 255}, {255, 255, 255, 255}, pattern);
        for (engine::ui::DrawVertex& v : card.vertices) {  // turned about its corner, each a little more
            float dx = v.x - (40 + 60 * i), dy = v.y - 600, a = 0.05f * (i + 1);
            v.x = 40 + 60 * i + dx * std::cos(a) - dy * std::sin(a);
            v.y = 600 + dx * std::sin(a) + dy * std::cos(a);
        }
        list.commands.push_back(card);
    }
    engine::sdl::SdlRenderer& r = window.Renderer();
    r.cacheLayers = true;
    r.maxKeptMeshesPerFrame = 4;
    size_t before = r.KeptMeshes();
    std::vector<size_t> kept;
    // Something under the cards moves, so they are drawn every frame (not from the kept layer).
    list.commands.insert(list.commands.begin(), Quad(0, 0, 50, 50, {9, 9, 9, 255}, {9, 9, 9, 255}));
    for (int f = 0; f < 4; ++f) {
        for (engine::ui::DrawVertex& v : list.commands[0].vertices) v.x += 2;
        r.Draw(list);
        kept.push_back(r.KeptMeshes() - before);
    }
    EXPECT_EQ(kept, (std::vector<size_t>{0, 4, 7, 7})) << "held still from the second frame on";
}
