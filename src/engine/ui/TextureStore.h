#pragma once
// The process's textures as plain RGBA pixels, named and numbered. Generated
// art is added here (headless, no renderer needed); sprites refer to textures
// by id. A renderer uploads a texture on first use and again whenever its
// version changes.
//
// Scalable textures (vector art such as card decks) have a nominal size and a
// source that draws them at any size. A renderer asks for the size a texture
// is shown at (AtSize); each size is drawn once and kept, a few sizes per
// texture and a bounded number of bytes in all, the least recently used
// dropped first. Nothing is drawn until something asks, so headless runs
// never draw them. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/UiTypes.h"

namespace engine::ui {

struct TextureData {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
    uint32_t version = 1;       // bumped by Replace
    uint64_t serial = 0;        // unique for every drawing the store holds (renderer cache key)
};

// Draws a scalable texture at width x height into rgba (rows top to bottom);
// false when it cannot.
using TextureSource = std::function<bool(int width, int height, std::vector<uint8_t>& rgba)>;

class TextureStore {
public:
    // The process-wide store.
    static TextureStore& Global();

    // Adds a texture, or replaces the pixels of the one with this name (same id).
    // Returns 0 when the size and byte count do not match.
    TextureId Add(const std::string& name, int width, int height, std::vector<uint8_t> rgba);
    // Adds (or replaces) a scalable texture of the nominal size. Its pixels
    // are drawn when first asked for (Get or AtSize).
    TextureId AddScalable(const std::string& name, int width, int height, TextureSource source);
    bool IsScalable(TextureId id) const { return scalable_.count(id) != 0; }
    // The texture drawn at width x height (a scalable one; drawn now unless
    // that size is kept); the texture itself for plain ones, or when the
    // drawing fails. nullptr for an unknown id.
    const TextureData* AtSize(TextureId id, int width, int height);
    // Whether AtSize would answer without drawing.
    bool HasSize(TextureId id, int width, int height) const;
    // The texture's (nominal) size without drawing it; false for an unknown id.
    bool Size(TextureId id, int& width, int& height) const;
    // Whether any size of the texture is drawn and kept.
    bool HasAnyDrawing(TextureId id) const;
    // The kept drawing nearest in size (never draws, except the nominal one
    // when nothing is kept).
    const TextureData* NearestSize(TextureId id, int width, int height);
    // Set by a window's renderer: drawings made ahead of time are of use only then.
    bool shownInAWindow = false;
    // Sizes kept per scalable texture, and bytes of drawings in all.
    size_t maxSizesPerTexture = 3;
    size_t maxScaledBytes = 128u * 1024 * 1024;
    size_t ScaledBytes() const { return scaledBytes_; }
    // Drawings made so far (for tests and figures).
    uint64_t Drawings() const { return drawings_; }

    // A drawing of the scalable texture `name` at width x height, made
    // elsewhere (kept between starts): kept as if drawn here. When no
    // scalable texture has that name yet, it waits for AddScalable of it.
    void AddKeptDrawing(const std::string& name, int width, int height, std::vector<uint8_t> rgba);
    // Every picture with pixels: plain textures, and drawings of scalable
    // ones (`drawing` true, the scalable texture's name), kept ones waiting
    // for their texture included.
    void ForEachPicture(const std::function<void(const std::string& name, int width, int height, bool drawing,
                                                 const std::vector<uint8_t>& rgba)>& visit) const;

    // 0 when no texture has this name.
    TextureId Find(const std::string& name) const;
    // nullptr for an unknown id. A scalable texture is drawn at its nominal
    // size on first Get.
    const TextureData* Get(TextureId id) const;
    // A sprite showing the whole texture; an invalid sprite for an unknown name.
    Sprite WholeSprite(const std::string& name) const;
    size_t Count() const { return textures_.size(); }
    void Clear();

private:
    struct Scalable {
        TextureSource source;
        std::vector<std::unique_ptr<TextureData>> sizes;  // drawings other than the nominal one
        std::vector<uint64_t> lastUse;                    // per size, from useClock_
    };
    bool DrawNominal(TextureId id) const;
    void KeepDrawing(TextureId id, int width, int height, std::vector<uint8_t> rgba);
    struct WaitingDrawing {
        int width, height;
        std::vector<uint8_t> rgba;
    };
    std::unordered_map<std::string, std::vector<WaitingDrawing>> waiting_;  // by scalable name
    void TrimScaled();

    mutable std::vector<TextureData> textures_;  // id = index + 1
    std::unordered_map<std::string, TextureId> byName_;
    std::unordered_map<TextureId, Scalable> scalable_;
    mutable uint64_t nextSerial_ = 1;
    uint64_t useClock_ = 0;
    size_t scaledBytes_ = 0;
    mutable uint64_t drawings_ = 0;
};

}  // namespace engine::ui
