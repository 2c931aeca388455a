// Frame cost in the window's renderer: a frame that shows nothing new is not
// drawn again, the unchanged leading layers come from a kept texture, and a
// gradient is drawn once; the pixels are the same as drawing everything.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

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
