/*
 * Makes the game's pictures and sounds on first request and hands them out by name. Cards,
 * portraits and tables go into the shared texture store under names such as "card/2/17"; a later
 * request finds the name there and draws nothing new. Faces from an SVG deck, portraits and tables
 * are registered as scalable, with a function that draws them at the size the store asks for,
 * while generated cards and suit pictures are stored as finished pixels. A design without a usable
 * deck falls back to generated faces and a shared back. Sounds are kept in the library's own map.
 */
#include "art/ArtLibrary.h"

#include <algorithm>
#include <cmath>

#include <filesystem>

#include "art/CardArt.h"
#include "art/CardDeck.h"
#include "art/CharacterArt.h"
#include "art/SoundArt.h"
#include "art/SuitIconArt.h"
#include "art/TableArt.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace art {

namespace {

// Wraps generated samples as a single-channel clip. No samples gives nullptr, which the callers
// below pass on without storing it.
engine::ui::AudioClip ToClip(const std::string& name, const art::Sound& sound) {
    if (sound.samples.empty()) return nullptr;
    auto clip = std::make_shared<engine::ui::AudioClipData>();
    clip->name = name;
    clip->sampleRate = sound.sampleRate;
    clip->channels = 1;
    clip->samples = sound.samples;
    return clip;
}

}  // namespace

ArtLibrary::ArtLibrary(engine::ui::TextureStore& store) : store_(store), deckFiles_(DefaultDeckFiles()) {}

ArtLibrary::~ArtLibrary() = default;

std::vector<std::string> ArtLibrary::DefaultDeckFiles() {
    // Chosen for indices and courts that read at a phone's card sizes, each with a back of its own.
    return {
        "/usr/share/aisleriot/cards/anglo_poker.svgz",
        "/usr/share/aisleriot/cards/tigullio.svgz",
        "/usr/share/aisleriot/cards/tango_nuevo.svgz",
        "/usr/share/aisleriot/cards/orell.svgz",
        "/usr/share/aisleriot/cards/simplistic.svgz",
    };
}

void ArtLibrary::DefineSettings(engine::Settings& settings) {
    std::string files;
    // Joined with commas because the setting is one string, which Configure reads back as a list.
    for (const std::string& f : DefaultDeckFiles()) files += (files.empty() ? "" : ",") + f;
    settings.DefineString("cards.decks", files,
                          "SVG card decks of the five card designs, in order (a missing one: generated faces)");
}

void ArtLibrary::Configure(const engine::Settings& settings) {
    // Where the setting was never defined, the default decks from the constructor stay.
    if (settings.Has("cards.decks")) SetDeckFiles(settings.GetList("cards.decks"));
}

// Makes the next Deck call look for the files again. Designs already tried keep their result, so
// the list should be set before the first card is asked for.
void ArtLibrary::SetDeckFiles(std::vector<std::string> files) {
    deckFiles_ = std::move(files);
    checkedFiles_ = false;
}

// Opens a design's deck on first use and keeps the outcome in tried_ and decks_, so a file that is
// missing or broken is reported once and not on every card. Returns nullptr for a design out of
// range or without a usable deck; callers then use generated art.
const CardDeck* ArtLibrary::Deck(int design) {
    if (design < 1 || design > kDesignCount) return nullptr;
    if (!checkedFiles_) {
        // One warning for every deck file that is not there (a package not installed).
        checkedFiles_ = true;
        std::string missing;
        for (int d = 1; d <= kDesignCount; ++d) {
            if (tried_[d - 1]) continue;
            // A list shorter than the number of designs is allowed: with three files, designs 4
            // and 5 count as having none.
            std::string file = size_t(d - 1) < deckFiles_.size() ? deckFiles_[d - 1] : "";
            std::error_code ec;
            if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
                tried_[d - 1] = true;
                // Builds one text for the warning: a missing a.svg for design 2 and no entry for
                // design 5 give "2 (a.svg), 5".
                missing += (missing.empty() ? "" : ", ") + std::to_string(d) + (file.empty() ? "" : " (" + file + ")");
            }
        }
        if (!missing.empty())
            engine::Log::Warning("[Art] no card deck for design " + missing +
                                 ": generated faces are shown (install kdegames-card-data-kf5 and gnome-cards-data)");
    }
    int i = design - 1;
    if (!tried_[i]) {
        tried_[i] = true;
        auto deck = std::make_shared<CardDeck>();
        std::string error;
        // The index is in range here: the check above marked as tried every design that has no
        // entry in the list.
        if (deck->Open(deckFiles_[i], error)) {
            decks_[i] = deck;
        } else {
            engine::Log::Warning("[Art] card deck " + deckFiles_[i] + " of design " + std::to_string(design) +
                                 " cannot be used: " + error + "; generated faces are shown");
        }
    }
    return decks_[i].get();
}

bool ArtLibrary::DesignHasDeck(int design) { return Deck(design) != nullptr; }

// Only for a design whose Deck is not null. The drawing function holds its own shared_ptr, so the
// deck stays open for as long as the store may still ask for a size.
void ArtLibrary::AddDeckTexture(int design, const std::string& name, int card) {
    std::shared_ptr<CardDeck> deck = decks_[design - 1];
    store_.AddScalable(name, kCardWidth, kCardHeight, [deck, card](int w, int h, std::vector<uint8_t>& rgba) {
        return deck->Draw(card, w, h, rgba);
    });
}

std::string ArtLibrary::CardFaceName(int design, int cardId) {
    return "card/" + std::to_string(design) + "/" + std::to_string(cardId);
}

engine::ui::Sprite ArtLibrary::Add(const std::string& name, const Bitmap& image) {
    // Nothing is stored for an empty drawing, so its name stays free and the next request tries
    // again.
    if (image.Empty()) return {};
    store_.Add(name, image.Width(), image.Height(), image.Bytes());
    return store_.WholeSprite(name);
}

bool ArtLibrary::MakeDesign(int design) {
    if (design < 1 || design > CardArt::kDesignCount) return false;
    // Face 0 stands for the whole design, since the 52 faces are added together.
    if (store_.Find(CardFaceName(design, 0)) != 0) return true;
    if (Deck(design)) {
        // Nothing is drawn until a face is shown, at the size it is shown.
        for (int id = 0; id < 52; ++id) AddDeckTexture(design, CardFaceName(design, id), id);
        return true;
    }
    // Generated faces are drawn all at once and at one size, so the first card of such a design
    // costs 52 drawings.
    for (int id = 0; id < 52; ++id) Add(CardFaceName(design, id), CardArt::Face(design, id));
    return true;
}

engine::ui::Sprite ArtLibrary::CardFace(int design, int cardId) {
    // Card ids run from 0 to 51. The design is checked by MakeDesign, which also makes sure the
    // faces are in the store.
    if (cardId < 0 || cardId > 51 || !MakeDesign(design)) return {};
    return store_.WholeSprite(CardFaceName(design, cardId));
}

engine::ui::Sprite ArtLibrary::CardBack() { return CardBack(1); }

engine::ui::Sprite ArtLibrary::CardBack(int design) {
    // Designs without a deck, and numbers out of range, share one generated back under
    // "card/back"; a deck's own back has the design in its name, as in "card/3/back".
    if (design < 1 || design > kDesignCount || !Deck(design)) {
        if (store_.Find("card/back") == 0) return Add("card/back", CardArt::Back());
        return store_.WholeSprite("card/back");
    }
    std::string name = "card/" + std::to_string(design) + "/back";
    if (store_.Find(name) == 0) AddDeckTexture(design, name, CardDeck::kBack);
    return store_.WholeSprite(name);
}

namespace {

// Resamples a drawing to exactly width x height (bilinear): a drawing made
// at a capped size, or a pixel off by rounding, still fills the size asked.
bool ResampleToSize(const Bitmap& image, int width, int height, std::vector<uint8_t>& rgba) {
    // False leaves rgba as it was and tells the store that there is no picture.
    if (image.Empty() || width <= 0 || height <= 0) return false;
    rgba.resize(size_t(width) * size_t(height) * 4);
    const std::vector<uint8_t>& from = image.Bytes();
    const int iw = image.Width(), ih = image.Height();
    const float sx = float(iw) / float(width), sy = float(ih) / float(height);
    for (int y = 0; y < height; ++y) {
        // Maps the centre of an output row to the source and clamps it at the edges. From 2 rows
        // to 4, sy is 0.5: row 0 gives -0.25, clamped to 0; row 1 gives 0.25, a quarter of the way
        // from row 0 to row 1; row 3 gives 1.25, clamped to 1.
        float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.0f, float(ih - 1));
        // On the last row y1 equals y0, so nothing is read past the end of the image.
        int y0 = int(fy), y1 = std::min(y0 + 1, ih - 1);
        float ty = fy - float(y0);
        for (int x = 0; x < width; ++x) {
            float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.0f, float(iw - 1));
            int x0 = int(fx), x1 = std::min(x0 + 1, iw - 1);
            float tx = fx - float(x0);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) { return float(from[(size_t(py) * size_t(iw) + size_t(px)) * 4 + c]); };
                float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
                float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
                // A blend of byte values stays between 0 and 255, so the rounded result fits the
                // byte.
                rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + c] = uint8_t(std::lround(top + (bottom - top) * ty));
            }
        }
    }
    return true;
}

}  // namespace

// Portraits and tables are drawn at their shown size up to these sizes (a
// drawing takes tens of milliseconds there, once per size); larger views get
// the drawing at this size, resampled, rather than stall a frame for a second.
constexpr int kMaxPortraitHeight = 600;
constexpr int kMaxTableSize = 512;

engine::ui::Sprite ArtLibrary::Character(int id) { return CharacterSprite(id, "character/", CharacterArt::Portrait); }

engine::ui::Sprite ArtLibrary::CharacterFigure(int id) {
    return CharacterSprite(id, "character-figure/", CharacterArt::Figure);
}

// Shared by portraits and figures. The prefix keeps the two pictures of one id apart in the store,
// and draw is a plain function pointer, so the stored lambda depends on nothing in this object.
engine::ui::Sprite ArtLibrary::CharacterSprite(int id, const std::string& prefix, Bitmap (*draw)(int, float)) {
    if (id < 1 || id > CharacterArt::kCount) return {};
    std::string name = prefix + std::to_string(id);
    if (store_.Find(name) == 0) {
        // Drawn at the size it is shown, like the card faces.
        store_.AddScalable(name, CharacterArt::kWidth, CharacterArt::kHeight,
                           [id, draw](int w, int h, std::vector<uint8_t>& rgba) {
                               // The scale follows the height alone, and a view 900 high is drawn
                               // at 600 and then enlarged. ResampleToSize also settles the width,
                               // which need not match the drawing's.
                               float scale = float(std::min(h, kMaxPortraitHeight)) / float(CharacterArt::kHeight);
                               return ResampleToSize(draw(id, scale), w, h, rgba);
                           });
    }
    return store_.WholeSprite(name);
}

engine::ui::Sprite ArtLibrary::Table(int id) {
    if (id < 1 || id > TableArt::kCount) return {};
    std::string name = "table/" + std::to_string(id);
    if (store_.Find(name) == 0) {
        store_.AddScalable(name, TableArt::kSize, TableArt::kSize, [id](int w, int h, std::vector<uint8_t>& rgba) {
            // The longer side decides: a view of 800 by 400 is drawn at 512 and then resampled to
            // both sides.
            float scale = float(std::min(std::max(w, h), kMaxTableSize)) / float(TableArt::kSize);
            return ResampleToSize(TableArt::Table(id, scale), w, h, rgba);
        });
    }
    return store_.WholeSprite(name);
}

engine::ui::Sprite ArtLibrary::SuitIcon(int suit) {
    std::string name = "suit/" + std::to_string(suit);
    // Drawn at once as finished pixels, unlike tables and portraits, so the store scales this one
    // picture for every size shown.
    if (store_.Find(name) == 0) return Add(name, SuitIconArt::Icon(suit));
    return store_.WholeSprite(name);
}

engine::ui::Sprite ArtLibrary::SuitStrip() {
    if (store_.Find("suit/strip") == 0) return Add("suit/strip", SuitIconArt::Strip(96, {255, 255, 255, 255}));
    return store_.WholeSprite("suit/strip");
}

engine::ui::Sprite ArtLibrary::SuitTile() {
    if (store_.Find("suit/tile") == 0) return Add("suit/tile", SuitIconArt::Tile(96, {255, 255, 255, 255}));
    return store_.WholeSprite("suit/tile");
}

engine::ui::AudioClip ArtLibrary::Sound(const std::string& name) {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    engine::ui::AudioClip clip = ToClip(name, SoundArt::ByName(name));
    // Only real clips are remembered; a name that yields no sound is looked up again each time.
    if (clip) clips_[name] = clip;
    return clip;
}

engine::ui::AudioClip ArtLibrary::IntroMusic(double seconds) {
    // The length is part of the key, so each length gets its own clip. to_string writes six
    // decimals, and 12.5 becomes "intro/12.500000".
    std::string key = "intro/" + std::to_string(seconds);
    auto it = clips_.find(key);
    if (it != clips_.end()) return it->second;
    engine::ui::AudioClip clip = ToClip("intro", SoundArt::IntroMusic(seconds));
    if (clip) clips_[key] = clip;
    return clip;
}

}  // namespace art
