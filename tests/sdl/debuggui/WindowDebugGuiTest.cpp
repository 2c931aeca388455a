// The debug GUI's window form. A program of its own: it links only the
// interface the training tools draw with, not the UI layer's renderer.
#include <gtest/gtest.h>

#include "engine/sdl/WindowDebugGui.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TouchInput.h"

namespace {

class WindowDebugGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ui::Screen::SetSize(800, 600);
        engine::ui::TouchInput::Global().Reset();
    }
    void TearDown() override { engine::ui::TouchInput::Global().Reset(); }
    // Window pixels from the top-left to touch input's bottom-left points.
    static engine::ui::Vector2 At(float x, float y) { return {x, 600 - y}; }
    // One frame of a GUI with a box and one button; whether the button was clicked.
    bool Frame() {
        engine::ui::TouchInput::Global().BeginFrame();
        gui.BeginFrame();
        gui.SetFontSize(14);
        gui.BeginBox({10, 10, 200, 120});
        gui.Label("دست 3 از 10");
        bool clicked = gui.Button("Next hand", 30);
        gui.EndBox();
        return clicked;
    }
    engine::sdl::WindowDebugGui gui;
};

TEST_F(WindowDebugGuiTest, DrawsBoxLabelAndButtonWhereTheLayoutPutsThem) {
    Frame();
    const auto& commands = gui.Commands();
    ASSERT_EQ(commands.size(), 4u);  // box, label, button face, button text
    EXPECT_EQ(commands[0].kind, engine::ui::DrawKind::Mesh);
    EXPECT_EQ(commands[0].vertices[0].x, 10);
    EXPECT_EQ(commands[0].vertices[0].y, 10);
    const engine::ui::DrawCommand& label = commands[1];
    EXPECT_EQ(label.kind, engine::ui::DrawKind::Text);
    EXPECT_EQ(label.text, "دست 3 از 10");
    EXPECT_TRUE(label.rightToLeft);
    EXPECT_FLOAT_EQ(label.fontSize, 14);
    EXPECT_FLOAT_EQ(label.rect.x, 10 + engine::DebugGui::kPadding);
    EXPECT_FLOAT_EQ(label.rect.y, 10 + engine::DebugGui::kPadding);
    EXPECT_FLOAT_EQ(label.rect.height, 14 + engine::DebugGui::kLabelExtra);
    EXPECT_EQ(commands[3].text, "Next hand");
    EXPECT_FALSE(commands[3].rightToLeft);
    EXPECT_GT(commands[3].rect.y, label.rect.y + label.rect.height - 0.01f) << "the button stacks below the label";
    Frame();
    EXPECT_EQ(gui.Commands().size(), 4u) << "each frame starts afresh";
}

TEST_F(WindowDebugGuiTest, ButtonClicksOnlyWhenPressedAndReleasedInside) {
    Frame();
    engine::ui::Rect button = gui.Commands()[3].rect;
    engine::ui::Vector2 inside = At(button.x + 5, button.y + 5);
    engine::ui::Vector2 outside = At(button.x + 5, button.y + button.height + 40);
    engine::ui::TouchInput& input = engine::ui::TouchInput::Global();

    input.FeedMouseDown(inside);
    EXPECT_FALSE(Frame()) << "a press alone is no click";
    input.FeedMouseUp(inside);
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame()) << "one click, one true";

    input.FeedMouseDown(outside);
    Frame();
    input.FeedMouseMove(inside);
    Frame();
    input.FeedMouseUp(inside);
    EXPECT_FALSE(Frame()) << "pressed outside the button";

    input.FeedMouseDown(inside);
    Frame();
    input.FeedMouseUp(outside);
    EXPECT_FALSE(Frame()) << "released outside the button";
}

}  // namespace
