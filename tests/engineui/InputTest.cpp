// Fingers fed into the tree reach the right element.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace {

using engine::SceneObject;
using engine::ui::Vector2;

class InputTest : public uitest::UiFixture {
protected:
    // The listener keeps the clicks pointer, so the counter must outlive every press of the
    // button.
    engine::ui::Button* MakeButton(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size, int* clicks) {
        SceneObject* o = ImageElement(parent, name, at, size);
        auto* button = o->AddComponent<engine::ui::Button>();
        button->onClick.AddListener([clicks] { ++*clicks; });
        return button;
    }
    // Takes canvas coordinates, with the origin at the centre, and returns names in raycast order,
    // front element first.
    std::vector<std::string> HitNames(Vector2 canvasPoint) {
        std::vector<std::string> names;
        for (const engine::ui::UiHit& hit : engine::ui::RaycastAll(scenes, Screen(canvasPoint))) names.push_back(hit.object->Name());
        return names;
    }
};

TEST_F(InputTest, TouchPhasesOfATapAndADrag) {
    // Press and release arrive before any frame. They must be spread out as Began, then Ended,
    // then no touch, or code that polls once per frame would miss the tap.
    input.FeedFingerDown(3, {10, 10});
    input.FeedFingerUp(3, {10, 10});
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, engine::ui::TouchPhase::Began);
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 1) << "a tap within one frame still ends on the next";
    EXPECT_EQ(input.GetTouch(0).phase, engine::ui::TouchPhase::Ended);
    input.BeginFrame();
    EXPECT_EQ(input.TouchCount(), 0);

    input.FeedMouseMove({5, 5});
    input.BeginFrame();
    EXPECT_EQ(input.TouchCount(), 0) << "a mouse without a held button is no finger";
    input.FeedMouseDown({5, 5});
    // Two frames are needed: the first reports the press itself, the second a finger that has not
    // moved since.
    input.BeginFrame();
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).phase, engine::ui::TouchPhase::Stationary);
    input.FeedMouseMove({25, 5});
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).phase, engine::ui::TouchPhase::Moved);
    // The delta covers the move since the previous frame: 25 - 5 = 20.
    EXPECT_FLOAT_EQ(input.GetTouch(0).deltaPosition.x, 20);
    EXPECT_EQ(input.GetTouch(0).fingerId, engine::ui::TouchInput::MouseFinger);
}

TEST_F(InputTest, HitsComeFrontToBackAcrossCanvases) {
    ImageElement(canvas, "back", {0, 0}, {400, 400});
    SceneObject* front = ImageElement(canvas, "front", {0, 0}, {200, 200});
    // The label lies under the tested point but opts out of raycasts, so it must be missing from
    // the expected list.
    ImageElement(front, "label", {0, 0}, {100, 50})->GetComponent<engine::ui::Image>()->raycastTarget = false;
    ImageElement(front, "icon", {0, 0}, {20, 20});
    SceneObject* overlay = scenes.ActiveScene().CreateObject("Overlay");
    overlay->AddComponent<engine::ui::RectTransform>();
    // The higher sorting order puts this whole canvas ahead of the other one, whatever the depth
    // of the elements there.
    overlay->AddComponent<engine::ui::Canvas>()->sortingOrder = 5;
    ImageElement(overlay, "popup", {0, 0}, {10, 10});
    EXPECT_EQ(HitNames({0, 0}), (std::vector<std::string>{"popup", "icon", "front", "back"}));
    // front reaches only 100 units from the centre and back reaches 200, so this point touches
    // back alone.
    EXPECT_EQ(HitNames({150, 150}), (std::vector<std::string>{"back"}));
    // Switching off front must take its child icon out of the hits too.
    front->SetActive(false);
    EXPECT_EQ(HitNames({0, 0}), (std::vector<std::string>{"popup", "back"}));
}

TEST_F(InputTest, MaskHidesClippedChildrenFromHits) {
    SceneObject* view = ImageElement(canvas, "view", {0, 0}, {200, 200});
    view->AddComponent<engine::ui::RectMask>();
    // The row spans y from 30 to 130 while the view ends at 100. A point at 120 is inside the row
    // but clipped away; one at 90 hits both.
    ImageElement(view, "row", {0, 80}, {200, 100});  // half inside the view
    EXPECT_EQ(HitNames({0, 120}), (std::vector<std::string>{}));
    EXPECT_EQ(HitNames({0, 90}), (std::vector<std::string>{"row", "view"}));
}

TEST_F(InputTest, TapReachesTheFrontButtonThroughItsLabel) {
    int back = 0, front = 0;
    MakeButton(canvas, "back", {0, 0}, {400, 400}, &back);
    engine::ui::Button* frontButton = MakeButton(canvas, "front", {100, 0}, {100, 100}, &front);
    // The label covers the button's centre, so the tap lands on the child and has to climb to the
    // parent's button. It must not fall through to the button behind.
    SceneObject* label = Element(frontButton->Object(), "label", {0, 0}, {80, 40});
    label->AddComponent<engine::ui::Text>()->text = "شروع";
    Tap({100, 0});
    EXPECT_EQ(front, 1);
    EXPECT_EQ(back, 0);
    // front spans x from 50 to 150, so -150 lies over back only.
    Tap({-150, 0});
    EXPECT_EQ(back, 1);
    EXPECT_EQ(front, 1);
}

TEST_F(InputTest, ButtonThatIsNotInteractableIgnoresTaps) {
    int clicks = 0;
    engine::ui::Button* button = MakeButton(canvas, "b", {0, 0}, {100, 100}, &clicks);
    button->interactable = false;
    Tap({0, 0});
    EXPECT_EQ(clicks, 0);
    // The programmatic press obeys interactable as well, not just touches.
    button->Press();
    EXPECT_EQ(clicks, 0);
    button->interactable = true;
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, ReleasingOutsideTheButtonIsNoClick) {
    int clicks = 0;
    MakeButton(canvas, "b", {0, 0}, {100, 100}, &clicks);
    input.FeedMouseDown(Screen({0, 0}));
    Frame();
    // The button ends at x = 50, so the finger is lifted well outside the element that took the
    // press.
    input.FeedMouseUp(Screen({300, 0}));
    Frame();
    EXPECT_EQ(clicks, 0);
}

TEST_F(InputTest, DraggingAScrollListMovesOnlyItsScrollingAxisAndCancelsTheClick) {
    SceneObject* view = ImageElement(canvas, "view", {0, 0}, {400, 400});
    view->AddComponent<engine::ui::RectMask>();
    auto* scroll = view->AddComponent<engine::ui::ScrollRect>();
    SceneObject* content = Element(view, "content", {0, 0}, {400, 1200});
    auto* crt = content->GetComponent<engine::ui::RectTransform>();
    // Anchor and pivot both sit at the top, which makes anchoredPosition.y the distance scrolled:
    // 0 at the top and 1200 - 400 = 800 at the bottom.
    crt->anchorMin = crt->anchorMax = {0.5f, 1};
    crt->pivot = {0.5f, 1};
    scroll->content = crt;
    scroll->horizontal = false;
    int clicks = 0;
    MakeButton(content, "row", {0, -100}, {400, 100}, &clicks);
    Frame();

    // The finger moves by (60, 200), but horizontal scrolling is off, so only the 200 reaches the
    // content.
    Drag({0, 50}, {60, 250}, 4);
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(crt->anchoredPosition.x, 0, 1e-3);
    EXPECT_NEAR(crt->anchoredPosition.y, 200, 1e-2);

    // Dragging past the end stops with the content's bottom at the view's bottom.
    Drag({0, -100}, {0, 1500}, 5);
    EXPECT_NEAR(crt->anchoredPosition.y, 800, 1e-2);
    EXPECT_NEAR(scroll->NormalizedPosition().y, 0, 1e-4);
    // Normalized y runs the other way from the offset: 1 is the top of the list and 0 the bottom.
    scroll->SetNormalizedPosition({0, 1});
    EXPECT_NEAR(crt->anchoredPosition.y, 0, 1e-2);
}

TEST_F(InputTest, SliderFollowsThePressAndTheDrag) {
    SceneObject* o = ImageElement(canvas, "slider", {0, 0}, {400, 40});
    auto* slider = o->AddComponent<engine::ui::Slider>();
    SceneObject* fill = ImageElement(o, "fill", {0, 0}, {0, 0});
    slider->fillRect = fill->GetComponent<engine::ui::RectTransform>();
    slider->minValue = 0;
    slider->maxValue = 10;
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&seen](float v) { seen.push_back(v); });
    // The track runs from -200 to 200, so x = 100 is 300 / 400 = 0.75 of the way and 0.75 * 10 =
    // 7.5. The press alone sets the value, without a drag.
    input.FeedFingerDown(1, Screen({100, 0}));  // three quarters along
    Frame();
    EXPECT_NEAR(slider->Value(), 7.5, 1e-3);
    EXPECT_NEAR(slider->fillRect->anchorMax.x, 0.75, 1e-4);
    // -300 lies left of the track's start at -200, so the raw fraction is negative.
    input.FeedFingerMove(1, Screen({-300, 0}));
    Frame();
    EXPECT_EQ(slider->Value(), 0) << "clamped at the start";
    input.FeedFingerUp(1, Screen({-300, 0}));
    Frame();
    slider->wholeNumbers = true;
    slider->SetValue(3.4f);
    EXPECT_EQ(slider->Value(), 3);
    // 9 must be absent from the list below. Lifting the finger at the unchanged value adds no
    // entry either.
    slider->SetValueWithoutNotify(9);
    EXPECT_EQ(seen, (std::vector<float>{7.5f, 0, 3}));
}

TEST_F(InputTest, TextInputTakesTypedTextWhileFocused) {
    SceneObject* o = ImageElement(canvas, "phone", {0, 200}, {400, 80});
    auto* field = o->AddComponent<engine::ui::InputField>();
    field->textComponent = Element(o, "text", {0, 0}, {380, 70})->AddComponent<engine::ui::Text>();
    // The limit counts characters, not bytes: the Persian digits take two bytes each in UTF-8, yet
    // four digits still fit.
    field->characterLimit = 4;
    field->contentType = engine::ui::InputContentType::IntegerNumber;
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&ended](const std::string& t) { ended.push_back(t); });

    // Text fed before the field has focus is dropped, not kept for later; otherwise the "12" would
    // use up half of the limit.
    input.FeedText("12");
    Frame();
    EXPECT_EQ(field->GetText(), "") << "no focus, no text";
    Tap({0, 200});
    EXPECT_TRUE(field->IsFocused());
    input.FeedText("0a9۱۲");  // a letter is dropped; Persian digits count as digits
    Frame();
    EXPECT_EQ(field->GetText(), "09۱۲");
    input.FeedKey(engine::ui::EditKey::Backspace);
    Frame();
    EXPECT_EQ(field->GetText(), "09۱") << "backspace removes a whole character";
    Tap({0, -300});  // a press elsewhere ends the edit
    EXPECT_FALSE(field->IsFocused());
    // The listener hears once, with the text as it stood when focus was lost.
    EXPECT_EQ(ended, (std::vector<std::string>{"09۱"}));

    // The new type takes effect on the text already entered, at the next frame, with one star per
    // character: three for the three digits left.
    field->contentType = engine::ui::InputContentType::Password;
    Frame();
    EXPECT_EQ(field->textComponent->text, "***");
}

TEST_F(InputTest, ButtonRemovedWhileHeldGetsNoClick) {
    int clicks = 0;
    engine::ui::Button* button = MakeButton(canvas, "b", {0, 0}, {100, 100}, &clicks);
    input.FeedMouseDown(Screen({0, 0}));
    Frame();
    EXPECT_TRUE(button->IsPressed());
    // The object goes away between press and release, so the input code must not deliver the
    // release to a button it remembers. The test checks the counter from here on and leaves the
    // button pointer alone.
    button->Object()->Destroy();
    Frame();
    input.FeedMouseUp(Screen({0, 0}));
    Frame();
    EXPECT_EQ(clicks, 0);
}

TEST_F(InputTest, CopiedButtonTintsItsOwnImageAndClicks) {
    int clicks = 0;
    SceneObject* templ = ImageElement(canvas, "template", {0, 300}, {100, 100});
    // The template stays inactive throughout, so although the copy sits at the same spot, the tap
    // below can reach only the copy.
    templ->SetActive(false);
    auto* button = templ->AddComponent<engine::ui::Button>();
    // This pointer leads into the template's own object. Instantiate() has to redirect it to the
    // matching image in the copy, or disabling the copy would tint the template.
    button->targetGraphic = templ->GetComponent<engine::ui::Image>();
    button->onClick.AddListener([&clicks] { ++clicks; });
    SceneObject* copy = engine::Instantiate(*templ, canvas);
    copy->SetActive(true);
    auto* copied = copy->GetComponent<engine::ui::Button>();
    EXPECT_EQ(copied->targetGraphic, copy->GetComponent<engine::ui::Image>());
    copied->interactable = false;
    // The disabled tint is applied during a frame, so the alpha values are read only after this.
    Frame();
    EXPECT_FLOAT_EQ(copy->GetComponent<engine::ui::Image>()->tint.a, copied->disabledColor.a);
    EXPECT_FLOAT_EQ(templ->GetComponent<engine::ui::Image>()->tint.a, 1);
    copied->interactable = true;
    Tap({0, 300});
    EXPECT_EQ(clicks, 1) << "the copy keeps the template's listeners";
}

}  // namespace
