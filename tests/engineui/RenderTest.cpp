// The draw list the UI tree produces for the renderer.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"

namespace {

using engine::ui::DrawKind;

// Builds UI objects under the fixture's canvas and checks the draw list made from them: command
// order, vertex positions, texture coordinates, clipping and text direction. A test first sets up
// its elements, then calls Build, which refills the shared list from the scenes, and then reads
// the commands by index. No frame is run in between, so the list reflects the objects exactly as
// the test left them. The text direction cases at the end call their function directly and need no
// scene.
class RenderTest : public uitest::UiFixture {
protected:
    engine::ui::DrawList list;
    void Build() {
        list.Clear();
        engine::ui::UiRenderer::Build(scenes, list);
    }
};

TEST_F(RenderTest, ImageBecomesAMeshInWindowPixelsWithYDown) {
    engine::ui::Screen::SetSize(540, 960);  // scale 0.5
    engine::SceneObject* o = ImageElement(canvas, "box", {0, 400}, {200, 100});
    o->GetComponent<engine::ui::Image>()->color = {1, 0, 0, 1};
    Build();
    ASSERT_EQ(list.commands.size(), 1u);
    const engine::ui::DrawCommand& cmd = list.commands[0];
    EXPECT_EQ(cmd.kind, DrawKind::Mesh);
    ASSERT_EQ(cmd.vertices.size(), 6u);
    // The first vertex is the bottom-left corner: canvas (-100, 350) from the centre.
    EXPECT_NEAR(cmd.vertices[0].x, 270 - 50, 1e-3);
    // The centre is 400 up and the box 100 high, so its bottom edge is at 350, or 175 pixels at
    // scale 0.5. It is subtracted from 480 because window y grows downwards, giving 305.
    EXPECT_NEAR(cmd.vertices[0].y, 480 - 175, 1e-3);
    EXPECT_EQ(cmd.vertices[0].color.r, 255);
    EXPECT_EQ(cmd.vertices[0].color.g, 0);
}

TEST_F(RenderTest, RepeatingImageSplitsIntoTilesWithUvInsideTheTexture) {
    engine::SceneObject* o = ImageElement(canvas, "scroll", {0, 0}, {100, 100});
    auto* image = o->GetComponent<engine::ui::Image>();
    image->repeat = true;
    // Starts at u 0.75 and is 1 wide, so it runs to 1.75 and crosses the texture edge once: one
    // tile covers 0.75..1 and the other 0..0.75, at six vertices each.
    image->uvRect = {0.75f, 0, 1, 1};
    Build();
    ASSERT_EQ(list.commands.size(), 1u);
    const auto& v = list.commands[0].vertices;
    ASSERT_EQ(v.size(), 12u) << "two tiles";
    for (const auto& vertex : v) {
        EXPECT_GE(vertex.u, 0);
        EXPECT_LE(vertex.u, 1);
    }
    // The first tile shows 0.75..1 over the left quarter of the element.
    EXPECT_NEAR(v[0].u, 0.75, 1e-5);
    EXPECT_NEAR(v[4].x - v[0].x, 25, 1e-3);
}

TEST_F(RenderTest, TextMaskAndOrder) {
    engine::SceneObject* view = ImageElement(canvas, "view", {0, 0}, {400, 400});
    view->AddComponent<engine::ui::RectMask>();
    auto* label = Element(view, "label", {0, 0}, {300, 60})->AddComponent<engine::ui::Text>();
    label->text = "شروع دوباره";
    label->fontSize = 40;
    auto* latin = Element(view, "latin", {0, 100}, {300, 60})->AddComponent<engine::ui::Text>();
    latin->text = "12 امتیاز";  // digits are weak: the first strong letter is Persian
    // Deactivated before its image is added, so it must add no second Mesh to the list below.
    Element(view, "hidden", {0, 0}, {10, 10})->SetActive(false);
    view->Find("hidden")->AddComponent<engine::ui::Image>();
    Build();
    std::vector<DrawKind> kinds;
    for (const auto& c : list.commands) kinds.push_back(c.kind);
    // The view's own mesh comes before PushClip, so the mask clips its children and not its own
    // image. PopClip follows the last child.
    EXPECT_EQ(kinds, (std::vector<DrawKind>{DrawKind::Mesh, DrawKind::PushClip, DrawKind::Text, DrawKind::Text,
                                            DrawKind::PopClip}));
    const engine::ui::DrawCommand& text = list.commands[2];
    EXPECT_TRUE(text.rightToLeft);
    EXPECT_TRUE(list.commands[3].rightToLeft);
    EXPECT_FLOAT_EQ(text.fontSize, 40);
    // At scale 1 the 300x60 label is centred in the window, so its rect starts at the top-left
    // corner (390, 930).
    EXPECT_NEAR(text.rect.x, 540 - 150, 1e-3);
    EXPECT_NEAR(text.rect.y, 960 - 30, 1e-3);
    EXPECT_NEAR(list.commands[1].rect.width, 400, 1e-3);
}

TEST(TextDirectionTest, FirstStrongCharacterDecides) {
    EXPECT_TRUE(engine::ui::StartsRightToLeft("سلام"));
    EXPECT_FALSE(engine::ui::StartsRightToLeft("Hokm حکم"));
    EXPECT_TRUE(engine::ui::StartsRightToLeft("۱۲ حکم"));
    // With no strong letter at all the answer is left to right, and the same goes for bytes that
    // are not valid UTF-8.
    EXPECT_FALSE(engine::ui::StartsRightToLeft("42"));
    EXPECT_FALSE(engine::ui::StartsRightToLeft("\xff\xfe"));
}

}  // namespace
