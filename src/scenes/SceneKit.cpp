/*
 * Assembles interface objects from a few layers of helpers. Element makes a child with a layout
 * rectangle, Label and Box put one graphic on it, and Button, Modal and Input combine those into
 * controls. Canvas makes the root the others hang from, and Background fills it. Children are
 * created back to front, so the order of calls decides what covers what.
 */
#include "scenes/SceneKit.h"

#include <cmath>

#include "account/WaitingSpinner.h"
#include "art/ArtLibrary.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/InfiniteUIImageScroll.h"
#include "ui/PatternTiling.h"
#include "ui/ScreenInfo.h"
#include "ui/UIGradientImage.h"
#include "ui/background_sezer.h"
#include "ui/canvas_scaler.h"

namespace scenes {

using engine::ui::Color;
using engine::SceneObject;
using engine::ui::Vector2;

const Color SceneKit::kWhite{1, 1, 1, 1};
const Color SceneKit::kGold{1.0f, 0.78f, 0.2f, 1};
const Color SceneKit::kPanel{0.07f, 0.12f, 0.22f, 0.94f};
const Color SceneKit::kGreen{0.18f, 0.72f, 0.35f, 1};
const Color SceneKit::kRed{0.86f, 0.2f, 0.25f, 1};
const Color SceneKit::kBlue{0.16f, 0.42f, 0.85f, 1};
const Color SceneKit::kDim{0, 0, 0, 0.62f};

SceneObject* SceneKit::Element(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size) {
    SceneObject* o = parent->CreateChild(name);
    auto* rt = o->AddComponent<engine::ui::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
}

// Labels take no presses, so a tap on a caption or on typed text reaches the button or field
// behind it.
engine::ui::Text* SceneKit::Label(SceneObject* parent, const std::string& name, const std::string& text, Vector2 at,
                              Vector2 size, float fontSize, Color colour, bool bold) {
    auto* t = Element(parent, name, at, size)->AddComponent<engine::ui::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = engine::ui::TextAlignment::MiddleCenter;
    t->color = colour;
    t->bold = bold;
    t->raycastTarget = false;
    return t;
}

// The rounded sprite is requested at the box's size in whole units, with fractions cut off. With
// radius 0 no sprite is set and the image is just its colour. The box keeps the image's default
// press handling, so decorative callers switch raycastTarget off themselves.
engine::ui::Image* SceneKit::Box(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size, Color colour,
                             int radius) {
    auto* image = Element(parent, name, at, size)->AddComponent<engine::ui::Image>();
    image->color = colour;
    if (radius > 0) image->sprite = menus::MenuArt().Panel(int(size.x), int(size.y), radius);
    return image;
}

// The rim is a sibling of the face, created first so that it lies behind and shows 8 units below.
// Code that moves or hides the returned button must treat the object named with the suffix "Rim"
// as well. The corner radius follows the height: a button 100 high gets 30.
engine::ui::Button* SceneKit::Button(SceneObject* parent, const std::string& name, const std::string& caption, Vector2 at,
                                 Vector2 size, Color colour, const std::string& operation, float fontSize) {
    // A darker rim under the face gives the button depth.
    Box(parent, name + "Rim", {at.x, at.y - 8}, size, {colour.r * 0.55f, colour.g * 0.55f, colour.b * 0.55f, 1},
        int(size.y * 0.3f))
        ->raycastTarget = false;
    engine::ui::Image* face = Box(parent, name, at, size, colour, int(size.y * 0.3f));
    auto* button = face->Object()->AddComponent<engine::ui::Button>();
    button->targetGraphic = face;
    button->pressedColor = {0.7f, 0.7f, 0.7f, 1};
    button->disabledColor = {0.6f, 0.6f, 0.6f, 0.6f};
    button->operation = operation;
    if (!caption.empty()) Label(face->Object(), "Caption", caption, {0, 0}, size, fontSize, kWhite, true);
    return button;
}

// The layer is returned inactive, so the caller fills the card and activates the layer to show it.
// Its image is left able to take presses, which keeps them from what lies behind.
SceneObject* SceneKit::Modal(SceneObject* parent, const std::string& name, Vector2 cardSize, SceneObject*& card) {
    engine::ui::Image* dim = Box(parent, name, {0, 0}, {kWidth, kHeight}, kDim);
    dim->GetRectTransform()->Stretch();
    card = Box(dim->Object(), "Card", {0, 0}, cardSize, {0.09f, 0.15f, 0.28f, 1}, 48)->Object();
    // The gold line is inset by the card's corner radius of 48 on both sides, so it stays on the
    // straight part of the top edge. On a card 900 by 1000 it is 804 wide at y 492.
    Box(card, "Rim", {0, cardSize.y / 2 - 8}, {cardSize.x - 96, 8}, kGold, 4)->raycastTarget = false;
    dim->Object()->SetActive(false);
    return dim->Object();
}

// The element's name doubles as the operation the field starts, so renaming one renames the other.
// Text and placeholder share a rectangle 30 units in from either side.
engine::ui::InputField* SceneKit::Input(SceneObject* parent, const std::string& name, const std::string& placeholder,
                                    Vector2 at, Vector2 size) {
    engine::ui::Image* field = Box(parent, name, at, size, {0.02f, 0.05f, 0.11f, 1}, int(size.y * 0.25f));
    auto* input = field->Object()->AddComponent<engine::ui::InputField>();
    input->targetGraphic = field;
    input->operation = name;
    Vector2 inner{size.x - 60, size.y};
    input->textComponent = Label(field->Object(), "Text", "", {0, 0}, inner, size.y * 0.42f);
    input->placeholder = Label(field->Object(), "Placeholder", placeholder, {0, 0}, inner, size.y * 0.38f,
                               {1, 1, 1, 0.4f});
    return input;
}

SceneObject* SceneKit::Spinner(SceneObject* parent, const std::string& name, Vector2 at, float size) {
    SceneObject* ring = Element(parent, name, at, {size, size});
    engine::ui::Sprite disc = menus::MenuArt().Disc();
    const int dots = 8;
    for (int i = 0; i < dots; ++i) {
        float a = float(i) * 6.2831853f / dots;
        // The float factor is multiplied by i before the division; i / dots alone would be integer
        // division and give 0 for every dot.
        float d = size * 0.14f * (0.6f + 0.4f * i / dots);
        auto* dot = Element(ring, "Dot" + std::to_string(i), {std::cos(a) * size * 0.4f, std::sin(a) * size * 0.4f},
                            {d, d})
                        ->AddComponent<engine::ui::Image>();
        dot->sprite = disc;
        dot->color = {1, 0.85f, 0.35f, 0.3f + 0.7f * i / dots};
        dot->raycastTarget = false;
    }
    ring->AddComponent<account::WaitingSpinner>();
    return ring;
}

// The chooser and the ScreenInfo both hold this same scaler, so it must exist before they are set
// up. The object is called "Canvas" in every scene; sceneName goes only to the chooser.
SceneObject* SceneKit::Canvas(engine::Scene& scene, const std::string& sceneName) {
    SceneObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    auto* scaler = canvas->AddComponent<engine::ui::UiScaler>();
    scaler->referenceResolution = {kWidth, kHeight};
    scaler->matchWidthOrHeight = 1;
    auto* chooser = canvas->AddComponent<ui::canvas_scaler>();
    chooser->_canvas_scaler = {scaler};
    chooser->scene_name = sceneName;
    canvas->AddComponent<ui::ScreenInfo>()->scaler = scaler;
    return canvas;
}

// Call this before adding other content to the canvas, since its two layers have to be the
// rearmost children. Neither takes presses.
void SceneKit::Background(SceneObject* canvas, art::ArtLibrary& art, Color top, Color bottom) {
    SceneObject* bg = Element(canvas, "Background", {0, 0}, {kWidth, kHeight});
    bg->AddComponent<engine::ui::Image>()->raycastTarget = false;
    bg->AddComponent<ui::background_sezer>();
    auto* gradient = bg->AddComponent<ui::UIGradientImage>();
    gradient->mode = ui::GradientMode::Vertical;
    // The vertical gradient runs upwards from colorA to colorB, hence the bottom colour goes
    // first.
    gradient->colorA = bottom;
    gradient->colorB = top;

    SceneObject* pattern = Element(canvas, "SuitPattern", {0, 0}, {kWidth, kHeight});
    auto* image = pattern->AddComponent<engine::ui::Image>();
    image->sprite = art.SuitTile();
    image->repeat = true;
    image->color = {1, 1, 1, 0.07f};
    image->raycastTarget = false;
    pattern->AddComponent<ui::background_sezer>();
    // Square tiles of two by two 90-unit cells at any window shape.
    pattern->AddComponent<ui::PatternTiling>()->tileSize = 180;
    pattern->AddComponent<ui::InfiniteUIImageScroll>()->speed = 0.08f;
}

}  // namespace scenes
