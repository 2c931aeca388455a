/*
 * Checks the debug GUI through its recording form: where controls land inside a box, computed from
 * the GUI's own padding and gap constants, and how a simulated press reaches a button.
 */
#include <gtest/gtest.h>

#include "engine/DebugGui.h"

using engine::GuiRect;
using engine::RecordingDebugGui;

// Controls stack inside the box's padding, each as wide as the box allows.
TEST(DebugGuiTest, BoxLayoutStacksControls) {
    RecordingDebugGui gui;
    gui.SetFontSize(12);
    gui.BeginBox({10, 20, 200, 100});
    gui.Label("a");
    gui.Space(6);
    bool pressed = gui.Button("b", 28);
    gui.EndBox();
    EXPECT_FALSE(pressed);

    const auto& calls = gui.Calls();
    // Box, label, space and button are recorded; EndBox adds no entry.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].rect, (GuiRect{10, 20, 200, 100}));
    float x = 10 + RecordingDebugGui::kPadding;
    float w = 200 - 2 * RecordingDebugGui::kPadding;
    float y = 20 + RecordingDebugGui::kPadding;
    EXPECT_EQ(calls[1].rect, (GuiRect{x, y, w, 12 + RecordingDebugGui::kLabelExtra}));
    y += 12 + RecordingDebugGui::kLabelExtra + RecordingDebugGui::kGap;
    EXPECT_EQ(calls[2].rect, (GuiRect{x, y, w, 6}));
    // A space moves on by exactly its height, with no kGap after it, unlike the label above.
    y += 6;
    EXPECT_EQ(calls[3].rect, (GuiRect{x, y, w, 28}));
    EXPECT_EQ(calls[3].fontSize, 12);
}

TEST(DebugGuiTest, PressAnswersOneButtonOnce) {
    RecordingDebugGui gui;
    // Queued before any button exists, so it must wait, and survive the call for "stay".
    gui.PressButton("go");
    EXPECT_FALSE(gui.Button("stay", 20));
    EXPECT_TRUE(gui.Button("go", 20));
    EXPECT_FALSE(gui.Button("go", 20)) << "a press is used up by the button that reported it";
}
