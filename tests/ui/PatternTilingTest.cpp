// A repeating background keeps its tile's shape at any element size; the
// scroll moves only the offset.
#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/InfiniteUIImageScroll.h"
#include "ui/PatternTiling.h"

namespace {

// Each case builds a fresh scene holding one repeating image, lets the tiling and scroll
// components run together for four frames, then works the tile size back out of the image's
// uvRect. The rect's width and height say how many copies fit, while its x carries the scroll, so
// both components write to the same rect without undoing each other.
TEST(PatternTiling, TilesKeepTheSpritesShapeAtAnySize) {
    struct Case {
        float width, height;  // the element, canvas units
        int spriteW, spriteH;
        float tile;
    } cases[] = {{1080, 1920, 192, 192, 180}, {3413, 1920, 192, 192, 180}, {1080, 2400, 384, 96, 360}, {500, 500, 100, 50, 50}};
    for (const Case& c : cases) {
        engine::ManualClock clock;
        engine::MainLoop loop(clock);
        engine::SceneManager scenes(loop);
        engine::SceneObject* o = scenes.ActiveScene().CreateObject("Pattern");
        o->AddComponent<engine::ui::RectTransform>()->sizeDelta = {c.width, c.height};
        auto* image = o->AddComponent<engine::ui::Image>();
        image->repeat = true;
        image->sprite.texture = 1;
        image->sprite.pixelWidth = c.spriteW;
        image->sprite.pixelHeight = c.spriteH;
        o->AddComponent<ui::PatternTiling>()->tileSize = c.tile;
        o->AddComponent<ui::InfiniteUIImageScroll>()->speed = 0.5f;
        for (int i = 0; i < 4; ++i) {
            // Four steps of 0.25 make one second, so a speed of 0.5 ends at offset 0.5.
            clock.Advance(0.25);
            loop.RunFrame();
        }
        // One copy of the sprite on screen, in canvas units.
        float tileW = c.width / image->uvRect.width, tileH = c.height / image->uvRect.height;
        // For 1080x2400 with a 384x96 sprite and tile 360, three copies fit across and each is 90
        // high.
        EXPECT_NEAR(tileW, c.tile, 1e-3) << c.width << "x" << c.height;
        EXPECT_NEAR(tileW / tileH, float(c.spriteW) / c.spriteH, 1e-4) << c.width << "x" << c.height;
        EXPECT_NEAR(image->uvRect.x, 0.5f, 1e-5) << "the scroll still moves the offset";
    }
}

}  // namespace
