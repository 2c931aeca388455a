#pragma once
// Repeated images in a draw list, and the copies that draw them at once.
//
// A repeating UI image reaches the renderer as one mesh of many straight
// quads, each showing a piece of one tile of its texture (a full-screen suit
// pattern is about 80 of them). Drawn one by one, each piece is a scaled,
// tinted copy; scrolled, they all move every frame. RepeatOf recognises such
// a mesh (one texture, one colour, one scale, every piece in step with one
// grid) and describes it as an area, a tile size and where the grid lies.
//
// RepeatedImageCache keeps, per texture, tint, tile size and area, the tiles
// laid out once over the area plus one tile each way, with the tint already
// applied to the pixels (so the renderer's plain per-pixel-alpha copy draws
// them, not its slower tinting one). Drawing the image at any scroll is then
// one copy from that texture at an offset. A few such textures are kept, the
// least recently drawn dropped first. Main thread only (the renderer's).
#include <cstdint>
#include <vector>

#include "engine/ui/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine::ui {
class TextureStore;
}  // namespace engine::ui

namespace engine::sdl {

// When the six vertices from `first` are two triangles covering an
// axis-aligned rectangle in one colour, with uvs that map it straight (u by x
// only, v by y only), fills the rectangle (window pixels), its uv corners
// (u0, v0, u1, v1 with v counted from the top) and whether it is mirrored.
bool PlainQuad(const std::vector<ui::DrawVertex>& v, size_t first, float& x, float& y, float& w, float& h,
               float uv[4], bool& flipX, bool& flipY);

struct Repeat {
    float x = 0, y = 0, w = 0, h = 0;  // the area covered, window pixels
    float tileW = 0, tileH = 0;        // one tile of the texture on screen, pixels
    float originX = 0, originY = 0;    // where a tile's top-left corner lies, in [0, tile)
    ui::Color32 color;
};

// Whether `c` (a mesh of `texture`, `texW` x `texH` texels) is a repeated
// image of at least two pieces, and which.
bool RepeatOf(const ui::DrawCommand& c, int texW, int texH, Repeat& out);

class RepeatedImageCache {
public:
    RepeatedImageCache(SDL_Renderer* renderer, ui::TextureStore& textures) : renderer_(renderer), textures_(textures) {}
    ~RepeatedImageCache();
    RepeatedImageCache(const RepeatedImageCache&) = delete;
    RepeatedImageCache& operator=(const RepeatedImageCache&) = delete;

    // Draws `r` of texture `id` with one copy; false (nothing drawn) when the
    // texture has no pixels here or the laid-out tiles cannot be made.
    bool Draw(ui::TextureId id, const Repeat& r, uint64_t frame);
    // The key of what a repeat shows, apart from where its grid lies.
    static uint64_t LookKey(ui::TextureId id, uint32_t version, const Repeat& r);

    size_t Kept() const { return entries_.size(); }
    static constexpr size_t kMaxKept = 2;

private:
    struct Entry {
        uint64_t key = 0;
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        uint64_t lastFrame = 0;
    };
    Entry* Make(ui::TextureId id, const Repeat& r, uint64_t key);

    SDL_Renderer* renderer_;
    ui::TextureStore& textures_;
    std::vector<Entry> entries_;
};

}  // namespace engine::sdl
