#include "engine/ui/TextureStore.h"

namespace engine {

TextureStore& TextureStore::Global() {
    static TextureStore store;
    return store;
}

TextureId TextureStore::Add(const std::string& name, int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return 0;
    auto it = byName_.find(name);
    if (it != byName_.end()) {
        TextureData& data = textures_[it->second - 1];
        data.width = width;
        data.height = height;
        data.rgba = std::move(rgba);
        ++data.version;
        return it->second;
    }
    textures_.push_back(TextureData{name, width, height, std::move(rgba), 1});
    TextureId id = static_cast<TextureId>(textures_.size());
    byName_[name] = id;
    return id;
}

TextureId TextureStore::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? 0 : it->second;
}

const TextureData* TextureStore::Get(TextureId id) const {
    if (id == 0 || id > textures_.size()) return nullptr;
    return &textures_[id - 1];
}

Sprite TextureStore::WholeSprite(const std::string& name) const {
    Sprite sprite;
    TextureId id = Find(name);
    const TextureData* data = Get(id);
    if (!data) return sprite;
    sprite.texture = id;
    sprite.pixelWidth = data->width;
    sprite.pixelHeight = data->height;
    return sprite;
}

void TextureStore::Clear() {
    textures_.clear();
    byName_.clear();
}

}  // namespace engine
