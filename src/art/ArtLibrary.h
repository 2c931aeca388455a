#pragma once
// Puts the generated art where the UI finds it: images into the texture store
// under fixed names, sounds as audio clips. Card designs are made on first
// use, one design at a time, so a start-up pays only for what it shows.
//
// Texture names: "card/<design>/<card id>", "card/back", "character/<id>",
// "table/<id>", "suit/<suit>"; sound names as SoundArt::ByName.
#include <map>
#include <string>

#include "engine/ui/AudioDevice.h"
#include "engine/ui/TextureStore.h"
#include "engine/ui/UiTypes.h"

namespace art {

class ArtLibrary {
public:
    explicit ArtLibrary(engine::TextureStore& store = engine::TextureStore::Global()) : store_(store) {}

    // The face of a card in a design (1..5); an invalid sprite for an
    // unknown design or id.
    engine::Sprite CardFace(int design, int cardId);
    engine::Sprite CardBack();
    engine::Sprite Character(int id);
    engine::Sprite Table(int id);
    engine::Sprite SuitIcon(int suit);
    // A white strip of the four suits for repeating backgrounds ("suit/strip").
    engine::Sprite SuitStrip();
    // A generated sound; nullptr for an unknown name. Made once and shared.
    engine::AudioClip Sound(const std::string& name);
    // The intro music of the given length (made once per length).
    engine::AudioClip IntroMusic(double seconds);

    static std::string CardFaceName(int design, int cardId);

private:
    engine::Sprite Add(const std::string& name, const class Image& image);
    bool MakeDesign(int design);

    engine::TextureStore& store_;
    std::map<std::string, engine::AudioClip> clips_;
};

}  // namespace art
