#pragma once
// Puts the art where the UI finds it: images into the texture store under
// fixed names, sounds as audio clips. The five card designs are decks of
// Debian's card packages (the setting cards.decks), drawn at the size they
// are shown; a design whose deck is missing or unreadable shows generated
// faces instead, with one warning. A design is opened on first use, so a
// start-up pays only for what it shows.
//
// Texture names: "card/<design>/<card id>", "card/<design>/back", "card/back"
// (the generated back), "character/<id>", "table/<id>", "suit/<suit>"; sound
// names as SoundArt::ByName. Main thread only; the library lives as long as
// the app (the store keeps its drawing functions).
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/AudioDevice.h"
#include "engine/ui/TextureStore.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class Settings;
}  // namespace engine

namespace art {

class CardDeck;

class ArtLibrary {
public:
    static constexpr int kDesignCount = 5;
    // The nominal size of a card texture (what its sprite reports); decks are
    // drawn at the size they are shown, their own shape kept inside it.
    static constexpr int kCardWidth = 240;
    static constexpr int kCardHeight = 336;

    // cards.decks: the deck files of designs 1..5, comma-separated.
    static void DefineSettings(engine::Settings& settings);
    static std::vector<std::string> DefaultDeckFiles();

    explicit ArtLibrary(engine::ui::TextureStore& store = engine::ui::TextureStore::Global());
    ~ArtLibrary();
    ArtLibrary(const ArtLibrary&) = delete;
    ArtLibrary& operator=(const ArtLibrary&) = delete;

    // The deck files of designs 1..5 (an empty name, or fewer names: those
    // designs are generated). Takes effect for designs not used yet.
    void SetDeckFiles(std::vector<std::string> files);
    void Configure(const engine::Settings& settings);

    // The face of a card in a design (1..5); an invalid sprite for an
    // unknown design or id.
    engine::ui::Sprite CardFace(int design, int cardId);
    // The back of a design's deck (1..5; CardBack() is design 1's); the
    // generated back for a design without a deck.
    engine::ui::Sprite CardBack();
    engine::ui::Sprite CardBack(int design);
    // Whether the design shows its deck (false: generated faces). Opens it.
    bool DesignHasDeck(int design);
    engine::ui::Sprite Character(int id);
    // The character without its backdrop ("character-figure/N"), for seats
    // that tint an empty place into a silhouette.
    engine::ui::Sprite CharacterFigure(int id);
    engine::ui::Sprite Table(int id);
    engine::ui::Sprite SuitIcon(int suit);
    // A white strip of the four suits for repeating backgrounds ("suit/strip").
    engine::ui::Sprite SuitStrip();
    // A white square tile of the four suits, two by two ("suit/tile").
    engine::ui::Sprite SuitTile();
    // A generated sound; nullptr for an unknown name. Made once and shared.
    engine::ui::AudioClip Sound(const std::string& name);
    // The intro music of the given length (made once per length).
    engine::ui::AudioClip IntroMusic(double seconds);

    static std::string CardFaceName(int design, int cardId);

private:
    engine::ui::Sprite Add(const std::string& name, const class Bitmap& image);
    bool MakeDesign(int design);
    // The design's deck, opened on first use; nullptr when it has none.
    const CardDeck* Deck(int design);
    void AddDeckTexture(int design, const std::string& name, int card);
    // A scalable character texture named prefix + id, drawn by draw(id, scale).
    engine::ui::Sprite CharacterSprite(int id, const std::string& prefix, class Bitmap (*draw)(int, float));

    engine::ui::TextureStore& store_;
    std::map<std::string, engine::ui::AudioClip> clips_;
    std::vector<std::string> deckFiles_;
    std::array<std::shared_ptr<CardDeck>, kDesignCount> decks_;
    std::array<bool, kDesignCount> tried_{};
    bool checkedFiles_ = false;
};

}  // namespace art
