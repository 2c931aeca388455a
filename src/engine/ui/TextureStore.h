#pragma once
// The process's textures as plain RGBA pixels, named and numbered. Generated
// art is added here (headless, no renderer needed); sprites refer to textures
// by id. A renderer uploads a texture on first use and again whenever its
// version changes.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/UiTypes.h"

namespace engine {

struct TextureData {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
    uint32_t version = 1;       // bumped by Replace
};

class TextureStore {
public:
    // The process-wide store.
    static TextureStore& Global();

    // Adds a texture, or replaces the pixels of the one with this name (same id).
    // Returns 0 when the size and byte count do not match.
    TextureId Add(const std::string& name, int width, int height, std::vector<uint8_t> rgba);
    // 0 when no texture has this name.
    TextureId Find(const std::string& name) const;
    // nullptr for an unknown id.
    const TextureData* Get(TextureId id) const;
    // A sprite showing the whole texture; an invalid sprite for an unknown name.
    Sprite WholeSprite(const std::string& name) const;
    size_t Count() const { return textures_.size(); }
    void Clear();

private:
    std::vector<TextureData> textures_;  // id = index + 1
    std::unordered_map<std::string, TextureId> byName_;
};

}  // namespace engine
