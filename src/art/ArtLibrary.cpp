#include "art/ArtLibrary.h"

#include "art/CardArt.h"
#include "art/CharacterArt.h"
#include "art/SoundArt.h"
#include "art/SuitIconArt.h"
#include "art/TableArt.h"

namespace art {

namespace {

engine::AudioClip ToClip(const std::string& name, const art::Sound& sound) {
    if (sound.samples.empty()) return nullptr;
    auto clip = std::make_shared<engine::AudioClipData>();
    clip->name = name;
    clip->sampleRate = sound.sampleRate;
    clip->channels = 1;
    clip->samples = sound.samples;
    return clip;
}

}  // namespace

std::string ArtLibrary::CardFaceName(int design, int cardId) {
    return "card/" + std::to_string(design) + "/" + std::to_string(cardId);
}

engine::Sprite ArtLibrary::Add(const std::string& name, const Image& image) {
    if (image.Empty()) return {};
    store_.Add(name, image.Width(), image.Height(), image.Bytes());
    return store_.WholeSprite(name);
}

bool ArtLibrary::MakeDesign(int design) {
    if (design < 1 || design > CardArt::kDesignCount) return false;
    if (store_.Find(CardFaceName(design, 0)) != 0) return true;
    for (int id = 0; id < 52; ++id) Add(CardFaceName(design, id), CardArt::Face(design, id));
    return true;
}

engine::Sprite ArtLibrary::CardFace(int design, int cardId) {
    if (cardId < 0 || cardId > 51 || !MakeDesign(design)) return {};
    return store_.WholeSprite(CardFaceName(design, cardId));
}

engine::Sprite ArtLibrary::CardBack() {
    if (store_.Find("card/back") == 0) return Add("card/back", CardArt::Back());
    return store_.WholeSprite("card/back");
}

engine::Sprite ArtLibrary::Character(int id) {
    std::string name = "character/" + std::to_string(id);
    if (store_.Find(name) == 0) return Add(name, CharacterArt::Portrait(id));
    return store_.WholeSprite(name);
}

engine::Sprite ArtLibrary::Table(int id) {
    std::string name = "table/" + std::to_string(id);
    if (store_.Find(name) == 0) return Add(name, TableArt::Table(id));
    return store_.WholeSprite(name);
}

engine::Sprite ArtLibrary::SuitIcon(int suit) {
    std::string name = "suit/" + std::to_string(suit);
    if (store_.Find(name) == 0) return Add(name, SuitIconArt::Icon(suit));
    return store_.WholeSprite(name);
}

engine::Sprite ArtLibrary::SuitStrip() {
    if (store_.Find("suit/strip") == 0) return Add("suit/strip", SuitIconArt::Strip(96, {255, 255, 255, 255}));
    return store_.WholeSprite("suit/strip");
}

engine::AudioClip ArtLibrary::Sound(const std::string& name) {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    engine::AudioClip clip = ToClip(name, SoundArt::ByName(name));
    if (clip) clips_[name] = clip;
    return clip;
}

engine::AudioClip ArtLibrary::IntroMusic(double seconds) {
    std::string key = "intro/" + std::to_string(seconds);
    auto it = clips_.find(key);
    if (it != clips_.end()) return it->second;
    engine::AudioClip clip = ToClip("intro", SoundArt::IntroMusic(seconds));
    if (clip) clips_[key] = clip;
    return clip;
}

}  // namespace art
