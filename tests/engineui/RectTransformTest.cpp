// Rect transforms and canvas scaling: where elements land on the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"

namespace {

using engine::ui::Vector2;

// Compares each axis on its own with a tolerance of 0.001; the label tells which of several points
// failed.
void ExpectNear(Vector2 actual, Vector2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

// One row of the scaling table: match 0 follows the width, 1 follows the height, and values
// between blend the two.
struct ScaleCase {
    const char* name;
    int width, height;
    float match;
    float expected;
};

// Printed by name: the raw bytes of the case would change with every build.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class CanvasScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasScaleTest, BlendsWidthAndHeightFitInLogSpace) {
    const ScaleCase& c = GetParam();
    // The blend is (width / 1080)^(1 - match) * (height / 1920)^match. With equal fits, as in 1440
    // by 2560, the match makes no difference: both are 4/3.
    EXPECT_NEAR(engine::ui::UiScaler::ScaleFactorFor(c.width, c.height, {1080, 1920}, c.match), c.expected, 1e-5);
}

// The last case passes 7 and expects the result of match 1. Case names become part of the test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasScaleTest,
    ::testing::Values(ScaleCase{"fit_width", 540, 2000, 0, 0.5f}, ScaleCase{"fit_height", 540, 2000, 1, 2000 / 1920.0f},
                      ScaleCase{"half_way", 1440, 2560, 0.5f, 4 / 3.0f},
                      // sqrt(0.5 * 2): the geometric mean of the two fits.
                      ScaleCase{"geometric_mean", 540, 3840, 0.5f, 1.0f},
                      ScaleCase{"match_clamped", 540, 2000, 7, 2000 / 1920.0f}),
    [](const auto& info) { return std::string(info.param.name); });

class RectTransformTest : public uitest::UiFixture {};

TEST_F(RectTransformTest, AnchorsPivotAndPositionPlaceTheRectangle) {
    // Both fits are 0.5 here, so the canvas stays 1080 by 1920 units and each unit covers half a
    // pixel.
    engine::ui::Screen::SetSize(540, 960);  // scale 0.5
    engine::SceneObject* panel = Element(canvas, "panel", {0, 0}, {0, 0});
    auto* prt = panel->GetComponent<engine::ui::RectTransform>();
    prt->Stretch();
    engine::SceneObject* bar = Element(panel, "bar", {0, 0}, {0, 100});
    auto* rt = bar->GetComponent<engine::ui::RectTransform>();
    // A full-width bar along the top edge, pivot at its top.
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->anchoredPosition = {0, -20};
    // The size is the anchor span plus sizeDelta: 1080 + 0 wide and 0 + 100 tall.
    ExpectNear(rt->Size(), {1080, 100}, "size in canvas units");
    // Corner 0 is the bottom-left and corner 2 the top-right. The bar's top is at 1920 - 20 = 1900
    // units, or 950 pixels, and its bottom at 1800 units, or 900.
    auto corners = rt->ScreenCorners();
    ExpectNear(corners[0], {0, (1920 - 120) * 0.5f}, "bottom-left");
    ExpectNear(corners[2], {540, (1920 - 20) * 0.5f}, "top-right");

    // The anchors still span the full width, so SetSize() has to store the difference, 500 - 1080
    // = -580, and not 500 itself.
    rt->SetSize({500, 40});
    ExpectNear(rt->Size(), {500, 40}, "SetSize under stretched anchors");
    EXPECT_NEAR(rt->sizeDelta.x, 500 - 1080, 1e-3);
}

TEST_F(RectTransformTest, NegativeScaleMirrorsAndRotationTurnsAboutThePivot) {
    engine::SceneObject* card = Element(canvas, "card", {100, 0}, {40, 60});
    auto* rt = card->GetComponent<engine::ui::RectTransform>();
    rt->localScale = {-1, 1};
    // Corners keep their index under mirroring: local (-20, -30) becomes (20, -30), which is (120,
    // -30) on the canvas.
    auto mirrored = rt->ScreenCorners();
    // The left corners of the unscaled card are now on the right.
    ExpectNear(mirrored[0], Screen({120, -30}), "bottom-left after mirroring");

    // The mirror is undone first, so the next check sees the rotation alone.
    rt->localScale = {1, 1};
    rt->rotation = 90;
    auto turned = rt->ScreenCorners();
    // Counter-clockwise: the bottom-left corner (-20, -30) goes to (30, -20).
    ExpectNear(turned[0], Screen({130, -20}), "bottom-left after turning");
    // Its upright bounds are the turned card's: 60 units wide, 40 tall.
    engine::ui::Rect bounds = rt->ScreenBounds();
    ExpectNear({bounds.x, bounds.y}, Screen({70, -20}), "bounds' bottom-left after turning");
    ExpectNear({bounds.XMax(), bounds.YMax()}, Screen({130, 20}), "bounds' top-right after turning");
    // After the turn the card reaches 30 units sideways but only 20 up, so 29 is inside along x
    // and outside along y. Unturned, it would be the other way round.
    EXPECT_TRUE(rt->ContainsScreenPoint(Screen({100 + 29, 0})));
    EXPECT_FALSE(rt->ContainsScreenPoint(Screen({100, 29})));
}

TEST_F(RectTransformTest, FlatScaleTakesNoHits) {
    engine::SceneObject* o = Element(canvas, "flat", {0, 0}, {100, 100});
    // A zero scale squeezes the element to a line that has no inverse mapping, so even its exact
    // centre must count as a miss.
    o->GetComponent<engine::ui::RectTransform>()->localScale = {0, 1};
    EXPECT_FALSE(o->GetComponent<engine::ui::RectTransform>()->ContainsScreenPoint(Screen({0, 0})));
}

}  // namespace
