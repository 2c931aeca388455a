#include "engine/ui/TextureStore.h"

#include <cmath>
#include <cstdlib>

namespace engine::ui {

TextureStore& TextureStore::Global() {
    static TextureStore store;
    return store;
}

TextureId TextureStore::Add(const std::string& name, int width, int height, std::vector<uint8_t> rgba) {
    // Widening to size_t before multiplying keeps a large size from overflowing int. A 2x2 texture
    // needs exactly 16 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return 0;
    auto it = byName_.find(name);
    if (it != byName_.end()) {
        TextureData& data = textures_[it->second - 1];
        data.width = width;
        data.height = height;
        data.rgba = std::move(rgba);
        ++data.version;
        // The id stays, so existing sprites show the new pixels; the fresh version and serial tell
        // a renderer that its upload is stale.
        data.serial = nextSerial_++;
        // Kept sizes still show the old art, so they go and their bytes are given back. With its
        // entry erased the texture counts as plain, until AddScalable puts a new one in.
        if (auto s = scalable_.find(it->second); s != scalable_.end()) {
            for (auto& d : s->second.sizes) scaledBytes_ -= d->rgba.size();
            scalable_.erase(s);
        }
        return it->second;
    }
    // Growing the vector may move its entries, so a pointer to one, as Get returns, must not be
    // held across an Add of a new name.
    textures_.push_back(TextureData{name, width, height, std::move(rgba), 1, nextSerial_++});
    TextureId id = static_cast<TextureId>(textures_.size());
    byName_[name] = id;
    return id;
}

TextureId TextureStore::AddScalable(const std::string& name, int width, int height, TextureSource source) {
    if (width <= 0 || height <= 0 || !source) return 0;
    TextureId id = Add(name, 1, 1, std::vector<uint8_t>(4, 0));
    TextureData& data = textures_[id - 1];
    data.width = width;
    data.height = height;
    data.rgba.clear();  // drawn when first asked for
    Scalable& s = scalable_[id];
    for (auto& d : s.sizes) scaledBytes_ -= d->rgba.size();
    s = Scalable{std::move(source), {}, {}};
    if (auto w = waiting_.find(name); w != waiting_.end()) {
        std::vector<WaitingDrawing> drawings = std::move(w->second);
        waiting_.erase(w);
        for (WaitingDrawing& d : drawings) KeepDrawing(id, d.width, d.height, std::move(d.rgba));
    }
    return id;
}

void TextureStore::AddKeptDrawing(const std::string& name, int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || rgba.size() != size_t(width) * height * 4) return;
    TextureId id = Find(name);
    if (id != 0 && IsScalable(id)) {
        KeepDrawing(id, width, height, std::move(rgba));
        return;
    }
    if (id == 0) waiting_[name].push_back(WaitingDrawing{width, height, std::move(rgba)});
}

void TextureStore::KeepDrawing(TextureId id, int width, int height, std::vector<uint8_t> rgba) {
    TextureData& nominal = textures_[id - 1];
    if (width == nominal.width && height == nominal.height) {
        if (nominal.rgba.empty()) nominal.rgba = std::move(rgba);
        return;
    }
    if (HasSize(id, width, height)) return;
    Scalable& s = scalable_[id];
    if (s.sizes.size() >= maxSizesPerTexture) return;
    auto drawing = std::make_unique<TextureData>();
    drawing->name = nominal.name + "@" + std::to_string(width) + "x" + std::to_string(height);
    drawing->width = width;
    drawing->height = height;
    drawing->rgba = std::move(rgba);
    drawing->serial = nextSerial_++;
    scaledBytes_ += drawing->rgba.size();
    s.sizes.push_back(std::move(drawing));
    s.lastUse.push_back(++useClock_);
    TrimScaled();
}

void TextureStore::ForEachPicture(const std::function<void(const std::string&, int, int, bool,
                                                           const std::vector<uint8_t>&)>& visit) const {
    for (size_t i = 0; i < textures_.size(); ++i) {
        const TextureData& d = textures_[i];
        auto s = scalable_.find(TextureId(i + 1));
        if (s == scalable_.end()) {
            if (!d.rgba.empty()) visit(d.name, d.width, d.height, false, d.rgba);
            continue;
        }
        if (!d.rgba.empty()) visit(d.name, d.width, d.height, true, d.rgba);
        for (const auto& size : s->second.sizes) visit(d.name, size->width, size->height, true, size->rgba);
    }
    // Kept drawings whose texture was not made in this run stay kept.
    for (const auto& [name, drawings] : waiting_)
        for (const WaitingDrawing& d : drawings) visit(name, d.width, d.height, true, d.rgba);
}

// Needs a valid id, which callers check first. It fills pixels although const, which works because
// textures_ is mutable. Empty rgba is the mark of a nominal size not drawn yet.
bool TextureStore::DrawNominal(TextureId id) const {
    TextureData& data = textures_[id - 1];
    if (!data.rgba.empty()) return true;
    auto it = scalable_.find(id);
    if (it == scalable_.end()) return false;
    std::vector<uint8_t> rgba;
    ++drawings_;
    if (!it->second.source(data.width, data.height, rgba) || rgba.size() != size_t(data.width) * data.height * 4) {
        rgba.assign(size_t(data.width) * data.height * 4, 0);  // drawn as transparent, asked again never
    }
    data.rgba = std::move(rgba);
    return true;
}

const TextureData* TextureStore::AtSize(TextureId id, int width, int height) {
    if (id == 0 || id > textures_.size()) return nullptr;
    auto it = scalable_.find(id);
    if (it == scalable_.end()) return &textures_[id - 1];
    TextureData& nominal = textures_[id - 1];
    // Sizes outside 1..4096 get the nominal drawing. The nominal size itself is answered here too,
    // since it lives in textures_ and not among the kept sizes.
    if (width < 1 || height < 1 || width > 4096 || height > 4096 || (width == nominal.width && height == nominal.height)) {
        DrawNominal(id);
        return &nominal;
    }
    Scalable& s = it->second;
    ++useClock_;
    for (size_t i = 0; i < s.sizes.size(); ++i) {
        if (s.sizes[i]->width == width && s.sizes[i]->height == height) {
            s.lastUse[i] = useClock_;
            return s.sizes[i].get();
        }
    }
    auto drawing = std::make_unique<TextureData>();
    drawing->name = nominal.name + "@" + std::to_string(width) + "x" + std::to_string(height);
    drawing->width = width;
    drawing->height = height;
    drawing->serial = nextSerial_++;
    ++drawings_;
    // A failed size is not kept, so the next request for it runs the source again.
    if (!s.source(width, height, drawing->rgba) || drawing->rgba.size() != size_t(width) * height * 4) {
        DrawNominal(id);
        return &nominal;
    }
    // Makes room before adding: with a limit of 3 and last uses 5, 9 and 7, the drawing used at 5
    // goes. sizes and lastUse run in parallel and must be erased at the same index.
    if (s.sizes.size() >= maxSizesPerTexture && !s.sizes.empty()) {
        size_t oldest = 0;
        for (size_t i = 1; i < s.sizes.size(); ++i)
            if (s.lastUse[i] < s.lastUse[oldest]) oldest = i;
        scaledBytes_ -= s.sizes[oldest]->rgba.size();
        s.sizes.erase(s.sizes.begin() + oldest);
        s.lastUse.erase(s.lastUse.begin() + oldest);
    }
    scaledBytes_ += drawing->rgba.size();
    s.sizes.push_back(std::move(drawing));
    s.lastUse.push_back(useClock_);
    // The drawing sits on the heap behind a unique_ptr, so this pointer stays good while trimming
    // shifts the vectors. It holds until a later call drops that size.
    const TextureData* result = s.sizes.back().get();
    TrimScaled();
    return result;
}

void TextureStore::TrimScaled() {
    // Drops the least recently used drawings of any texture until the bytes
    // fit, never the one just made.
    while (scaledBytes_ > maxScaledBytes) {
        Scalable* owner = nullptr;
        size_t index = 0;
        // Starting at the current clock with a strict comparison spares the drawing just made,
        // whose use equals useClock_. With the clock at 9 and uses 4, 9 and 6, first 4 and then 6
        // can go. If only the newest is left, no owner is found and the loop ends even over the
        // limit.
        uint64_t oldest = useClock_;
        for (auto& [id, s] : scalable_) {
            for (size_t i = 0; i < s.sizes.size(); ++i) {
                if (s.lastUse[i] < oldest) {
                    oldest = s.lastUse[i];
                    owner = &s;
                    index = i;
                }
            }
        }
        if (!owner) return;
        scaledBytes_ -= owner->sizes[index]->rgba.size();
        owner->sizes.erase(owner->sizes.begin() + index);
        owner->lastUse.erase(owner->lastUse.begin() + index);
    }
}

bool TextureStore::HasSize(TextureId id, int width, int height) const {
    auto it = scalable_.find(id);
    if (it == scalable_.end()) return id != 0 && id <= textures_.size();
    const TextureData& nominal = textures_[id - 1];
    if (width == nominal.width && height == nominal.height) return !nominal.rgba.empty();
    for (const auto& d : it->second.sizes)
        if (d->width == width && d->height == height) return true;
    return false;
}

bool TextureStore::Size(TextureId id, int& width, int& height) const {
    if (id == 0 || id > textures_.size()) return false;
    width = textures_[id - 1].width;
    height = textures_[id - 1].height;
    return true;
}

bool TextureStore::HasAnyDrawing(TextureId id) const {
    if (id == 0 || id > textures_.size()) return false;
    auto it = scalable_.find(id);
    return !textures_[id - 1].rgba.empty() || (it != scalable_.end() && !it->second.sizes.empty());
}

const TextureData* TextureStore::NearestSize(TextureId id, int width, int height) {
    auto it = scalable_.find(id);
    if (it == scalable_.end()) return Get(id);
    const TextureData* best = nullptr;
    double bestDistance = 0;
    auto consider = [&](const TextureData* d) {
        // Summed log ratios make twice as large and half as large equally far: for a request of
        // 100x100, both 200x200 and 50x50 score about 1.39. On a tie the one considered first
        // stays.
        double distance = std::fabs(std::log(double(d->width) / width)) + std::fabs(std::log(double(d->height) / height));
        if (!best || distance < bestDistance) {
            best = d;
            bestDistance = distance;
        }
    };
    for (const auto& d : it->second.sizes) consider(d.get());
    const TextureData& nominal = textures_[id - 1];
    if (!nominal.rgba.empty() || !best) {
        DrawNominal(id);
        consider(&nominal);
    }
    return best;
}

TextureId TextureStore::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? 0 : it->second;
}

const TextureData* TextureStore::Get(TextureId id) const {
    if (id == 0 || id > textures_.size()) return nullptr;
    DrawNominal(id);
    return &textures_[id - 1];
}

Sprite TextureStore::WholeSprite(const std::string& name) const {
    Sprite sprite;
    TextureId id = Find(name);
    if (id == 0) return sprite;
    const TextureData* data = &textures_[id - 1];  // sizes only: nothing is drawn
    sprite.texture = id;
    sprite.pixelWidth = data->width;
    sprite.pixelHeight = data->height;
    return sprite;
}

void TextureStore::Clear() {
    textures_.clear();
    byName_.clear();
    scalable_.clear();
    waiting_.clear();
    scaledBytes_ = 0;
}

}  // namespace engine::ui
