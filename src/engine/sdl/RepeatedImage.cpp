/*
 * Recognises a draw command whose quads are pieces of one repeated texture, and draws such an area
 * with a single copy. RepeatOf checks the quads through PlainQuad and reduces them to a Repeat:
 * area, tile size, tile origin and tint. RepeatedImageCache::Draw finds the image for that look by
 * LookKey, or has Make lay out the tinted tiles one tile larger than the area, then copies the
 * part that matches the current position. Scrolling thus moves only the source rectangle. The
 * cache owns its SDL textures and drops the least recently drawn one when full.
 */
#include "engine/sdl/RepeatedImage.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/ui/TextureStore.h"

namespace engine::sdl {

// Reads six vertices from first on, which the caller must know to exist. Corners are matched by
// exact float equality, so a rotated or skewed quad is refused. The outputs are written only on
// success; uv holds the smaller u and v, then the larger ones.
bool PlainQuad(const std::vector<ui::DrawVertex>& v, size_t first, float& x, float& y, float& w, float& h,
               float uv[4], bool& flipX, bool& flipY) {
    const ui::DrawVertex* q = &v[first];
    float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
    for (int i = 0; i < 6; ++i) {
        if (q[i].color.r != q[0].color.r || q[i].color.g != q[0].color.g || q[i].color.b != q[0].color.b ||
            q[i].color.a != q[0].color.a)
            return false;
        x0 = std::min(x0, q[i].x);
        x1 = std::max(x1, q[i].x);
        y0 = std::min(y0, q[i].y);
        y1 = std::max(y1, q[i].y);
    }
    // Beyond refusing empty quads, this makes the edges differ, so no vertex below counts as both
    // left and right or both top and bottom.
    if (x1 - x0 <= 0 || y1 - y0 <= 0) return false;
    // Every vertex on a corner, each corner with one uv, and the uv a function
    // of x alone (u) and y alone (v).
    float uAtX0 = 0, uAtX1 = 0, vAtY0 = 0, vAtY1 = 0;
    bool seenX0 = false, seenX1 = false, seenY0 = false, seenY1 = false;
    int corners = 0;
    bool seen[4] = {false, false, false, false};
    for (int i = 0; i < 6; ++i) {
        bool left = q[i].x == x0, right = q[i].x == x1, top = q[i].y == y0, bottom = q[i].y == y1;
        if ((!left && !right) || (!top && !bottom)) return false;
        // 0 is top left, 1 top right, 2 bottom left and 3 bottom right.
        int corner = (right ? 1 : 0) + (bottom ? 2 : 0);
        if (!seen[corner]) {
            seen[corner] = true;
            ++corners;
        }
        // The first vertex on an edge records its value; later ones on that edge must repeat it
        // exactly.
        auto match = [](bool& seenIt, float& value, float v) {
            if (!seenIt) {
                seenIt = true;
                value = v;
                return true;
            }
            return value == v;
        };
        if (!match(left ? seenX0 : seenX1, left ? uAtX0 : uAtX1, q[i].u)) return false;
        // 1 - v makes the value grow downwards with y, so an upright image is not reported as
        // flipped.
        if (!match(top ? seenY0 : seenY1, top ? vAtY0 : vAtY1, 1 - q[i].v)) return false;
    }
    if (corners != 4) return false;
    // The two triangles must cover the rectangle, not fold over one half.
    auto area = [&](int a, int b, int c) {
        return (q[b].x - q[a].x) * (q[c].y - q[a].y) - (q[c].x - q[a].x) * (q[b].y - q[a].y);
    };
    float covered = std::fabs(area(0, 1, 2)) + std::fabs(area(3, 4, 5));
    if (std::fabs(covered - 2 * (x1 - x0) * (y1 - y0)) > 0.01f * (x1 - x0) * (y1 - y0)) return false;
    x = x0;
    y = y0;
    w = x1 - x0;
    h = y1 - y0;
    // uv is sorted below, so the flags alone keep the direction of the mapping.
    flipX = uAtX1 < uAtX0;
    flipY = vAtY1 < vAtY0;
    uv[0] = std::min(uAtX0, uAtX1);
    uv[1] = std::min(vAtY0, vAtY1);
    uv[2] = std::max(uAtX0, uAtX1);
    uv[3] = std::max(vAtY0, vAtY1);
    return true;
}

namespace {

// v mod m in [0, m).
float PositiveMod(float v, float m) {
    // fmod keeps the sign of v: -3 with m 10 gives -3, which is moved up to 7.
    float r = std::fmod(v, m);
    return r < 0 ? r + m : r;
}

// How far apart two grid positions are, modulo the tile.
float GridDistance(float a, float b, float tile) {
    // Measured the shorter way round: 1 and 99 on a tile of 100 are 2 apart, not 98.
    float d = PositiveMod(a - b, tile);
    return std::min(d, tile - d);
}

}  // namespace

// Needs at least two quads, all of one colour and scale and on one tile grid. out may be partly
// filled when the result is false.
bool RepeatOf(const ui::DrawCommand& c, int texW, int texH, Repeat& out) {
    size_t n = c.vertices.size();
    if (c.texture == 0 || texW <= 0 || texH <= 0 || n < 12 || n % 6 != 0) return false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, scaleX = 0, scaleY = 0, gridX = 0, gridY = 0;
    double covered = 0;
    for (size_t i = 0; i < n; i += 6) {
        float x, y, w, h, uv[4];
        bool flipX, flipY;
        if (!PlainQuad(c.vertices, i, x, y, w, h, uv, flipX, flipY) || flipX || flipY) return false;
        const ui::Color32& col = c.vertices[i].color;
        const ui::Color32& first = c.vertices[0].color;
        if (col.r != first.r || col.g != first.g || col.b != first.b || col.a != first.a) return false;
        float texelsX = (uv[2] - uv[0]) * texW, texelsY = (uv[3] - uv[1]) * texH;
        if (texelsX <= 0 || texelsY <= 0) return false;
        // With a texture 64 wide, u from 0.25 to 0.75 covers 32 texels; drawn 64 pixels wide the
        // scale is 2, and a piece at x 100 belongs to a tile starting at 100 - 0.25 * 64 * 2 = 68.
        float sx = w / texelsX, sy = h / texelsY;
        // Where the tile this piece belongs to starts.
        float tileX = x - uv[0] * texW * sx, tileY = y - uv[1] * texH * sy;
        if (i == 0) {
            scaleX = sx;
            scaleY = sy;
            gridX = tileX;
            gridY = tileY;
            x0 = x, y0 = y, x1 = x + w, y1 = y + h;
        } else {
            // The first piece sets scale and grid. Others may differ by a thousandth in scale and
            // half a pixel in grid position, which leaves room for float rounding.
            if (std::fabs(sx - scaleX) > 1e-3f * scaleX || std::fabs(sy - scaleY) > 1e-3f * scaleY) return false;
            if (GridDistance(tileX, gridX, texW * scaleX) > 0.5f || GridDistance(tileY, gridY, texH * scaleY) > 0.5f)
                return false;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + w), y1 = std::max(y1, y + h);
        }
        covered += double(w) * h;
    }
    double whole = double(x1 - x0) * (y1 - y0);
    // The pieces tile the area: no gaps, no overlaps.
    if (whole <= 0 || std::fabs(covered - whole) > 0.01 * whole) return false;
    out.x = x0;
    out.y = y0;
    out.w = x1 - x0;
    out.h = y1 - y0;
    out.tileW = texW * scaleX;
    out.tileH = texH * scaleY;
    if (out.tileW < 1 || out.tileH < 1) return false;
    // Only the offset within one tile matters: with tiles of 128, starts at 68 and -60 both give
    // 68.
    out.originX = PositiveMod(gridX, out.tileW);
    out.originY = PositiveMod(gridY, out.tileH);
    out.color = c.vertices[0].color;
    return true;
}

// Position is left out, so a scrolling area keeps its image. The tile size counts in sixteenths of
// a pixel (33.5 becomes 536) and the area in whole pixels, so tiny float changes seldom force a
// new image.
uint64_t RepeatedImageCache::LookKey(ui::TextureId id, uint32_t version, const Repeat& r) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2))) * 1099511628211ull; };
    mix(id);
    mix(version);
    mix(uint64_t(r.color.r) | uint64_t(r.color.g) << 8 | uint64_t(r.color.b) << 16 | uint64_t(r.color.a) << 24);
    mix(uint64_t(std::lround(r.tileW * 16)) << 32 | uint64_t(std::lround(r.tileH * 16)));
    mix(uint64_t(std::lround(r.w)) << 32 | uint64_t(std::lround(r.h)));
    return h;
}

// Must run while the renderer still exists, since SDL_DestroyRenderer frees the renderer's
// textures itself.
RepeatedImageCache::~RepeatedImageCache() {
    for (Entry& e : entries_) SDL_DestroyTexture(e.texture);
}

// Returns a pointer into entries_, good only until the next Make changes the vector. On nullptr
// the cache is unchanged.
RepeatedImageCache::Entry* RepeatedImageCache::Make(ui::TextureId id, const Repeat& r, uint64_t key) {
    const ui::TextureData* data = textures_.Get(id);
    if (!data || data->width <= 0 || data->height <= 0 ||
        data->rgba.size() < size_t(data->width) * size_t(data->height) * 4)
        return nullptr;
    // The area plus one tile each way, so any scroll is one copy.
    int w = int(std::ceil(r.w)) + int(std::ceil(r.tileW)) + 1;
    // An area 300 high with tiles of 64 gets 365 rows: starting up to 64 rows down still leaves
    // the 300 to copy, with one spare for rounding.
    int h = int(std::ceil(r.h)) + int(std::ceil(r.tileH)) + 1;
    if (w > 8192 || h > 8192) return nullptr;
    // Each pixel shows the texel its centre falls on (nearest, as a copy at
    // this scale would); the tint is applied here.
    std::vector<int> column(static_cast<size_t>(w)), row(static_cast<size_t>(h));
    // For a texture 32 wide shown 64 wide, pixel 70 has its centre at 70.5, which is 6.5 into the
    // tile and falls on texel 3. The min guards against rounding up to one past the last texel.
    for (int x = 0; x < w; ++x)
        column[size_t(x)] = std::min(data->width - 1, int(PositiveMod(x + 0.5f, r.tileW) * data->width / r.tileW));
    for (int y = 0; y < h; ++y)
        row[size_t(y)] = std::min(data->height - 1, int(PositiveMod(y + 0.5f, r.tileH) * data->height / r.tileH));
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    const uint8_t* src = data->rgba.data();
    const ui::Color32 tint = r.color;
    for (int y = 0; y < h; ++y) {
        const uint8_t* texRow = src + size_t(row[size_t(y)]) * size_t(data->width) * 4;
        uint32_t* out = &pixels[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            const uint8_t* t = texRow + size_t(column[size_t(x)]) * 4;
            // A tint of 255 changes nothing; 128 turns 200 into 100. Colours are not multiplied by
            // alpha here, because the blend mode set below does that when drawing.
            uint32_t a = uint32_t(t[3]) * tint.a / 255;
            uint32_t cr = uint32_t(t[0]) * tint.r / 255, cg = uint32_t(t[1]) * tint.g / 255,
                     cb = uint32_t(t[2]) * tint.b / 255;
            out[x] = a << 24 | cr << 16 | cg << 8 | cb;
        }
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) {
        Log::Warning("[Render] repeated image of " + data->name + " could not be made: " + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    // Runs only once the new texture exists, so a failed creation costs no kept image.
    if (entries_.size() >= kMaxKept) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const Entry& a, const Entry& b) { return a.lastFrame < b.lastFrame; });
        SDL_DestroyTexture(oldest->texture);
        entries_.erase(oldest);
    }
    // The frame of 0 would make this the oldest entry; Draw stamps the real frame right after.
    entries_.push_back(Entry{key, texture, w, h, 0});
    return &entries_.back();
}

// False means nothing was drawn, and the area has to be drawn some other way.
bool RepeatedImageCache::Draw(ui::TextureId id, const Repeat& r, uint64_t frame) {
    const ui::TextureData* data = textures_.Get(id);
    if (!data) return false;
    uint64_t key = LookKey(id, data->version, r);
    Entry* entry = nullptr;
    for (Entry& e : entries_)
        if (e.key == key) entry = &e;
    if (!entry) entry = Make(id, r, key);
    if (!entry) return false;
    entry->lastFrame = frame;
    // Screen pixel x shows the tile at (x - origin) mod tile; the laid-out
    // tiles start with a tile's corner, so the copy starts that far in.
    int w = int(std::lround(r.w)), h = int(std::lround(r.h));
    // With x 100, origin 68 and tiles of 128, the copy starts 32 pixels into the image.
    SDL_Rect src{int(std::lround(PositiveMod(r.x - r.originX, r.tileW))),
                 int(std::lround(PositiveMod(r.y - r.originY, r.tileH))), w, h};
    // Keeps the source rectangle inside the image; a negative start means the area does not fit in
    // it.
    src.x = std::min(src.x, entry->width - w);
    src.y = std::min(src.y, entry->height - h);
    if (src.x < 0 || src.y < 0) return false;
    // Source and target share the rounded w and h, so pixels are copied one to one without
    // scaling.
    SDL_Rect dst{int(std::lround(r.x)), int(std::lround(r.y)), w, h};
    return SDL_RenderCopy(renderer_, entry->texture, &src, &dst) == 0;
}

}  // namespace engine::sdl
