#pragma once
// Small builders shared by the client's scene data: elements with a layout
// rectangle, labels, rounded boxes, buttons with a pressed look, dimmed modal
// overlays, the scaled canvas and the drifting background. They only create
// objects; the scene owns what they make. Main loop only.
#include <string>

#include "engine/ui/UiTypes.h"
#include "menus/MenuArt.h"

namespace art {
class ArtLibrary;
}
namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace engine::ui {
class Button;
class Image;
class InputField;
class Text;
}  // namespace engine::ui

namespace scenes {

class SceneKit {
public:
    static constexpr float kWidth = 1080;
    static constexpr float kHeight = 1920;
    static const engine::ui::Color kWhite, kGold, kPanel, kGreen, kRed, kBlue, kDim;

    static engine::SceneObject* Element(engine::SceneObject* parent, const std::string& name, engine::ui::Vector2 at,
                                        engine::ui::Vector2 size);
    static engine::ui::Text* Label(engine::SceneObject* parent, const std::string& name, const std::string& text,
                               engine::ui::Vector2 at, engine::ui::Vector2 size, float fontSize,
                               engine::ui::Color colour = kWhite, bool bold = false);
    // A box of one colour, rounded when radius > 0.
    static engine::ui::Image* Box(engine::SceneObject* parent, const std::string& name, engine::ui::Vector2 at,
                              engine::ui::Vector2 size, engine::ui::Color colour, int radius = 0);
    // A rounded button with a caption; `operation` names what it starts. It
    // darkens while pressed and greys out while not interactable.
    static engine::ui::Button* Button(engine::SceneObject* parent, const std::string& name, const std::string& caption,
                                  engine::ui::Vector2 at, engine::ui::Vector2 size, engine::ui::Color colour,
                                  const std::string& operation, float fontSize = 52);
    // A full-screen dimmed layer (it catches presses) with a centred card;
    // returns the layer, hidden, and sets `card`.
    static engine::SceneObject* Modal(engine::SceneObject* parent, const std::string& name, engine::ui::Vector2 cardSize,
                                      engine::SceneObject*& card);
    // A text input on a dark rounded field with a placeholder.
    static engine::ui::InputField* Input(engine::SceneObject* parent, const std::string& name,
                                           const std::string& placeholder, engine::ui::Vector2 at, engine::ui::Vector2 size);
    // A spinning waiting indicator (a ring of dots), hidden or shown as given.
    static engine::SceneObject* Spinner(engine::SceneObject* parent, const std::string& name, engine::ui::Vector2 at,
                                        float size);
    // The scene's canvas at the 1080x1920 reference, scaled by the aspect rule.
    static engine::SceneObject* Canvas(engine::Scene& scene, const std::string& sceneName);
    // A full-screen gradient with the suits drifting across it.
    static void Background(engine::SceneObject* canvas, art::ArtLibrary& art, engine::ui::Color top, engine::ui::Color bottom);
};

}  // namespace scenes
