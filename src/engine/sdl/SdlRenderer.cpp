/*
 * Paints a list of draw commands (meshes, texts, nested clips) through SDL while avoiding work
 * that would repeat the same picture. DrawIfChanged hashes the list and skips the frame when the
 * signature equals the last one; otherwise Draw hashes each command, copies the unchanged leading
 * ones from a layer texture and runs the rest through DrawOne. Scaled images, still meshes and
 * labels are kept as textures stamped with frame_, and the stale ones are dropped after the frame
 * is presented. Hashes must be filled before commands run, and clips_ must mirror the clip set on
 * the current target.
 */
#include "engine/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/sdl/RepeatedImage.h"
#include "engine/sdl/SdlText.h"
#include "engine/ui/TextureStore.h"

namespace engine::sdl {

namespace {

// Above half this number DropStaleLabels sweeps on every drawn frame; above the number itself it
// also drops labels the current frame did not use.
constexpr size_t kMaxLabels = 512;
// Counted in drawn frames, not time: a frame skipped by DrawIfChanged does not age anything.
constexpr uint64_t kLabelLifetimeFrames = 300;

Uint8 Channel(float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// 0 is left, 1 centre, 2 right. DrawText puts the digit into the label key and uses it to place
// the finished label in its box.
int HorizontalOf(ui::TextAlignment a) {
    switch (a) {
        case ui::TextAlignment::UpperLeft:
        case ui::TextAlignment::MiddleLeft:
        case ui::TextAlignment::LowerLeft: return 0;
        case ui::TextAlignment::UpperCenter:
        case ui::TextAlignment::MiddleCenter:
        case ui::TextAlignment::LowerCenter: return 1;
        default: return 2;
    }
}

// 0 is top, 1 middle, 2 bottom. It only moves the finished label, so it is not part of the label
// key.
int VerticalOf(ui::TextAlignment a) {
    switch (a) {
        case ui::TextAlignment::UpperLeft:
        case ui::TextAlignment::UpperCenter:
        case ui::TextAlignment::UpperRight: return 0;
        case ui::TextAlignment::MiddleLeft:
        case ui::TextAlignment::MiddleCenter:
        case ui::TextAlignment::MiddleRight: return 1;
        default: return 2;
    }
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SdlText& text, ui::TextureStore& textures)
    : renderer_(renderer), text_(text), textures_(textures),
      repeats_(std::make_unique<RepeatedImageCache>(renderer, textures)) {
    textures.shownInAWindow = true;
}

// The textures belong to the SDL renderer, so this must run while that renderer still exists.
SdlRenderer::~SdlRenderer() {
    for (auto& entry : uploaded_) SDL_DestroyTexture(entry.second.texture);
    for (auto& entry : scaled_) SDL_DestroyTexture(entry.second.texture);
    for (auto& entry : meshes_) SDL_DestroyTexture(entry.second.texture);
    if (layer_) SDL_DestroyTexture(layer_);
    for (auto& entry : labels_) SDL_DestroyTexture(entry.second.texture);
}

uint32_t SdlRenderer::LayerFormat() {
    // The window's own format where the renderer can draw into it: copying
    // the layer to the window is then a plain copy, not a conversion.
    if (layerFormat_ != 0) return layerFormat_;
    // The fallback, kept when there is no window or its format is not among those the renderer
    // lists for textures. Being non-zero, the answer is also remembered and the search runs once.
    layerFormat_ = SDL_PIXELFORMAT_RGBA32;
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    Uint32 own = window ? SDL_GetWindowPixelFormat(window) : Uint32(SDL_PIXELFORMAT_UNKNOWN);
    SDL_RendererInfo info{};
    if (own != SDL_PIXELFORMAT_UNKNOWN && SDL_GetRendererInfo(renderer_, &info) == 0)
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == own) layerFormat_ = own;
    return layerFormat_;
}

// Returns the texture for an image at its stored size, or null for id 0, an unknown id or an empty
// image. There is one upload per id, replaced when the store's version number moves on, because
// the new pixels may have another size.
SDL_Texture* SdlRenderer::TextureOf(ui::TextureId id) {
    if (id == 0) return nullptr;
    const ui::TextureData* data = textures_.Get(id);
    if (!data || data->width <= 0 || data->height <= 0) return nullptr;
    Uploaded& up = uploaded_[id];
    if (up.texture && up.version == data->version) return up.texture;
    if (up.texture) SDL_DestroyTexture(up.texture);
    up.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, data->width,
                                   data->height);
    up.version = data->version;
    // The entry stays with a null texture, so the next call tries to create it again even though
    // the version already matches.
    if (!up.texture) {
        Log::Warning("[Render] texture " + data->name + " could not be created: " + SDL_GetError());
        return nullptr;
    }
    // Rows are tightly packed, four bytes a pixel, hence a pitch of width * 4.
    SDL_UpdateTexture(up.texture, nullptr, data->rgba.data(), data->width * 4);
    SDL_SetTextureBlendMode(up.texture, SDL_BLENDMODE_BLEND);
    return up.texture;
}

// Returns a texture of a scalable image for the size shown. Drawing an image at a new size is
// rationed: an exact match is used at once, a new size is drawn when it has held for a frame (or
// the image has no drawing yet) and the frame's budget allows it, and otherwise the nearest
// existing size is stretched. An image that grows every frame is thus not redrawn at every step.
SDL_Texture* SdlRenderer::ScaledTextureOf(ui::TextureId id, int w, int h) {
    w = std::clamp(w, 1, 4096);
    h = std::clamp(h, 1, 4096);
    // The clamp above keeps both sides within 13 bits (4096 is 1 << 12), so height fills bits 0 to
    // 12, width bits 13 to 25, and the id starts at 26 without overlap.
    uint64_t key = (uint64_t(id) << 26) ^ (uint64_t(w) << 13) ^ uint64_t(h);
    auto seen = sizeSeen_.find(key);
    // Held means this size was also asked for in the previous drawn frame or earlier in this one:
    // last seen in 10, it is held in 11 (10 + 1 >= 11) but not in 12. This must be read before the
    // stamp below overwrites it.
    bool held = seen != sizeSeen_.end() && seen->second + 1 >= frame_;
    sizeSeen_[key] = frame_;
    const ui::TextureData* data = nullptr;
    if (textures_.HasSize(id, w, h)) {
        data = textures_.AtSize(id, w, h);
    } else if ((held || !textures_.HasAnyDrawing(id)) && drawsThisFrame_ < maxScaledDrawsPerFrame) {
        ++drawsThisFrame_;
        data = textures_.AtSize(id, w, h);
    } else {
        data = textures_.NearestSize(id, w, h);
    }
    if (!data || data->rgba.empty()) return nullptr;
    // Keyed by the drawing's serial, not by the size asked for, so several requests answered with
    // the same nearest drawing share one upload.
    ScaledUpload& up = scaled_[data->serial];
    up.lastFrame = frame_;
    if (up.texture) return up.texture;
    up.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, data->width,
                                   data->height);
    if (!up.texture) {
        Log::Warning("[Render] texture " + data->name + " could not be created: " + SDL_GetError());
        // The lookup above inserted an empty entry; it is removed so that a failed creation leaves
        // nothing behind.
        scaled_.erase(data->serial);
        return nullptr;
    }
    SDL_UpdateTexture(up.texture, nullptr, data->rgba.data(), data->width * 4);
    SDL_SetTextureBlendMode(up.texture, SDL_BLENDMODE_BLEND);
    // Shown at its own size it maps pixel to pixel; turned or in between sizes, smooth.
    SDL_SetTextureScaleMode(up.texture, SDL_ScaleModeLinear);
    return up.texture;
}

// Sweeps the per-frame records every 30th frame, which is often enough since the limits are ages
// in frames. Everything used in the current frame has age 0 and survives.
void SdlRenderer::DropStaleScaled() {
    if (frame_ % 30 != 0) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // DropMesh erases the element, so the following position is taken before the call.
        auto next = std::next(it);
        if (frame_ - it->second.lastFrame > 120) DropMesh(it);
        it = next;
    }
    // HeldStill looks back one frame only, so older sightings have no further use. They would
    // otherwise pile up, since a moving image leaves a new hash each frame.
    for (auto it = stillSeen_.begin(); it != stillSeen_.end();) {
        if (frame_ - it->second > 2) it = stillSeen_.erase(it);
        else ++it;
    }
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (frame_ - it->second.lastFrame > 60) {
            SDL_DestroyTexture(it->second.texture);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = sizeSeen_.begin(); it != sizeSeen_.end();) {
        if (frame_ - it->second > 60) it = sizeSeen_.erase(it);
        else ++it;
    }
}

namespace {

// The size in pixels the whole texture (uv 0..1) would have on screen, from
// one triangle's positions and uvs; false for a triangle that shows no area
// of the texture.
bool ShownTextureSize(const ui::DrawVertex* t, float& width, float& height) {
    // Solves for the on-screen step per unit of u and of v; the lengths of those two steps are the
    // size of the whole texture, whatever the rotation. For corners (0,0), (100,0), (0,50) with
    // uvs (0,0), (0.5,0), (0,1), det is 0.5, the u step is 1 * 100 / 0.5 = 200 and the v step 0.5
    // * 50 / 0.5 = 50, so the texture shows at 200 x 50.
    float du1 = t[1].u - t[0].u, dv1 = t[1].v - t[0].v, du2 = t[2].u - t[0].u, dv2 = t[2].v - t[0].v;
    float det = du1 * dv2 - du2 * dv1;
    // Uvs that lie on one line or in one point give no solution, and dividing by det would yield
    // infinities.
    if (std::fabs(det) < 1e-9f) return false;
    float ex1 = t[1].x - t[0].x, ey1 = t[1].y - t[0].y, ex2 = t[2].x - t[0].x, ey2 = t[2].y - t[0].y;
    float dxu = (dv2 * ex1 - dv1 * ex2) / det, dyu = (dv2 * ey1 - dv1 * ey2) / det;
    float dxv = (du1 * ex2 - du2 * ex1) / det, dyv = (du1 * ey2 - du2 * ey1) / det;
    width = std::sqrt(dxu * dxu + dyu * dyu);
    height = std::sqrt(dxv * dxv + dyv * dyv);
    return width >= 0.5f && height >= 0.5f;
}

}  // namespace

namespace {

constexpr uint64_t kFnvOffset = 1469598103934665603ull;

// Folds one value into a running hash. The shifts of h make order count, so the same commands in
// another order are expected to give another result. Hashes are compared without looking at the
// contents, so equal hashes are taken to mean equal pictures.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 1099511628211ull;
}

// Goes through a signed integer so that negative positions, such as an image partly off the left
// edge, convert in a defined way.
uint64_t MixFloat(uint64_t h, float v) { return Mix(h, uint64_t(int64_t(std::lround(v)))); }

uint64_t MixColor(uint64_t h, const ui::Color32& c) {
    return Mix(h, uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16 | uint64_t(c.a) << 24);
}

// The length is mixed in last, after the bytes.
uint64_t MixText(uint64_t h, const std::string& s) {
    for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
    return Mix(h, s.size());
}

// A large opaque mesh in more than one colour (a gradient): worth drawing once.
bool IsCachedGradient(const ui::DrawCommand& c, int screenW, int screenH) {
    // Reads vertices[0] below, so the size test also guards against an empty mesh.
    if (c.texture != 0 || c.vertices.size() < 6) return false;
    bool varied = false;
    float x0 = c.vertices[0].x, x1 = x0, y0 = c.vertices[0].y, y1 = y0;
    for (const ui::DrawVertex& v : c.vertices) {
        if (v.color.a != 255) return false;
        const ui::Color32& f = c.vertices[0].color;
        varied = varied || v.color.r != f.r || v.color.g != f.g || v.color.b != f.b;
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    // The bounding box must cover at least an eighth of the screen: at 1920 x 1080 that is 259200
    // pixels, for example a full-width band 135 high. Smaller gradients are left to the ordinary
    // path.
    return varied && (x1 - x0) * (y1 - y0) * 8 >= float(screenW) * screenH;
}

// Looks at the first six vertices only; DrawMesh asks it about meshes of exactly six.
bool IsPlainQuad(const ui::DrawCommand& c) {
    SDL_FRect dst;
    float uv[4];
    bool flipX = false, flipY = false;
    return PlainQuad(c.vertices, 0, dst.x, dst.y, dst.w, dst.h, uv, flipX, flipY);
}

}  // namespace

// Reduces a command to a number that stands for the pixels it gives. Whatever affects those pixels
// has to be mixed in here: DrawIfChanged, the layer and the kept meshes all rely on it, and a
// property left out would leave an old picture on screen when only that property changes.
uint64_t SdlRenderer::CommandHash(const ui::DrawCommand& c) {
    // Geometry to the pixel: a move of less than half a pixel is no change.
    uint64_t h = Mix(kFnvOffset, uint64_t(c.kind));
    switch (c.kind) {
        case ui::DrawKind::Mesh: {
            h = Mix(h, c.texture);
            // Texture coordinates to the texel: a background scrolling a
            // quarter of a texel a frame is the same picture for a few frames.
            int texW = 4096, texH = 4096;
            if (c.texture != 0) textures_.Size(c.texture, texW, texH);
            // A repeated image: what it shows, and its grid to the pixel.
            Repeat repeat;
            if (c.texture != 0 && !textures_.IsScalable(c.texture) && RepeatOf(c, texW, texH, repeat)) {
                const ui::TextureData* d = textures_.Get(c.texture);
                h = Mix(h, RepeatedImageCache::LookKey(c.texture, d ? d->version : 0, repeat));
                h = MixFloat(MixFloat(h, repeat.x), repeat.y);
                // This difference fixes where the tiles lie, rounded to a pixel: with x at 0,
                // origins of 12.2 and 12.4 both give -12 and count as the same picture.
                h = MixFloat(MixFloat(h, repeat.x - repeat.originX), repeat.y - repeat.originY);
                break;
            }
            if (c.texture != 0) {
                if (textures_.IsScalable(c.texture)) {
                    float w = 0, hh = 0;
                    // Until it is drawn at the size shown, it is new every frame.
                    if (!ShownTextureSize(c.vertices.data(), w, hh) ||
                        !textures_.HasSize(c.texture, int(std::lround(w)), int(std::lround(hh))))
                        h = Mix(h, frame_);
                } else if (const ui::TextureData* d = textures_.Get(c.texture)) {
                    // Geometry alone would miss new pixels under the same id; the version makes
                    // them count as a change.
                    h = Mix(h, d->version);
                }
            }
            for (const ui::DrawVertex& v : c.vertices) {
                h = MixFloat(MixFloat(h, v.x), v.y);
                h = MixColor(h, v.color);
                // Rounded to texels, with u moved up 20 bits to keep it clear of v: on a 256 x 256
                // texture, u 0.5 and v 0.25 become 128 << 20 ^ 64.
                h = Mix(h, uint64_t(std::lround(v.u * texW)) << 20 ^ uint64_t(std::lround(v.v * texH)));
            }
            break;
        }
        case ui::DrawKind::Text:
            h = MixText(h, c.text);
            // Quarter steps of font size, the same rounding as in DrawText's label key.
            h = Mix(h, uint64_t(std::lround(c.fontSize * 4)));
            h = MixColor(h, c.color);
            // Alignment takes the low eight bits and each flag one bit above them, so no
            // combination hides another.
            h = Mix(h, uint64_t(c.alignment) | uint64_t(c.rightToLeft) << 8 | uint64_t(c.wrap) << 9 | uint64_t(c.bold) << 10);
            [[fallthrough]];
        case ui::DrawKind::PushClip:
            h = MixFloat(MixFloat(MixFloat(MixFloat(h, c.rect.x), c.rect.y), c.rect.width), c.rect.height);
            break;
        case ui::DrawKind::PopClip: break;
    }
    return h;
}

// Finds the longest prefix of at most length commands after which every pushed clip has been
// popped. For push, mesh, pop, mesh a length of 2 gives 0 and a length of 3 gives 3. The layer may
// end only at such a point, because the commands drawn after it start with an empty clip stack.
size_t SdlRenderer::BalancedPrefix(const ui::DrawList& list, size_t length) {
    size_t best = 0;
    int depth = 0;
    for (size_t i = 0; i < length && i < list.commands.size(); ++i) {
        if (list.commands[i].kind == ui::DrawKind::PushClip) ++depth;
        if (list.commands[i].kind == ui::DrawKind::PopClip) --depth;
        if (depth == 0) best = i + 1;
    }
    return best;
}

// Copies a mesh from a texture of its own, drawing it into that texture first if the hash is new.
// The hash includes position, so a moved mesh gets another entry. Returns false with nothing drawn
// when the mesh is empty, too large or gets no texture; DrawMesh then goes on to its ordinary
// path. The mesh must have vertices.
bool SdlRenderer::DrawMeshCached(const ui::DrawCommand& c, uint64_t hash, SDL_Texture* source) {
    auto it = meshes_.find(hash);
    if (it == meshes_.end()) {
        float x0 = c.vertices[0].x, x1 = x0, y0 = c.vertices[0].y, y1 = y0;
        for (const ui::DrawVertex& v : c.vertices) {
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y);
            y1 = std::max(y1, v.y);
        }
        // Rounds the box outwards to whole pixels so no edge is cut: x from 10.4 to 20.2 gives
        // left 10 and width 21 - 10 = 11.
        int left = int(std::floor(x0)), top = int(std::floor(y0));
        int w = int(std::ceil(x1)) - left, h = int(std::ceil(y1)) - top;
        if (w < 1 || h < 1 || w > 8192 || h > 8192) return false;
        size_t bytes = size_t(w) * size_t(h) * 4;
        // One mesh may take at most a quarter of the budget, so a single large one cannot push out
        // all the others.
        if (bytes > kMaxMeshBytes / 4) return false;
        // Drops the least recently drawn until both count and bytes leave room. This ends at the
        // latest with an empty cache, where the quarter limit above guarantees a fit.
        while (!meshes_.empty() && (meshes_.size() >= kMaxMeshes || meshBytes_ + bytes > kMaxMeshBytes)) {
            auto oldest = meshes_.begin();
            for (auto m = meshes_.begin(); m != meshes_.end(); ++m)
                if (m->second.lastFrame < oldest->second.lastFrame) oldest = m;
            DropMesh(oldest);
        }
        SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!texture) return false;
        // The target may be the layer rather than the window, so it is remembered and put back
        // instead of being reset to the window.
        SDL_Texture* target = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, texture);
        SDL_RenderSetClipRect(renderer_, nullptr);
        // Cleared to fully transparent, so the parts of the box the triangles leave uncovered add
        // nothing when the texture is copied.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        std::vector<SDL_Vertex> batch;
        size_t count = c.vertices.size() - c.vertices.size() % 3;
        for (size_t i = 0; i < count; ++i) {
            const ui::DrawVertex& v = c.vertices[i];
            // Positions become relative to the texture's corner, and v is flipped because draw
            // vertices count it from the bottom and SDL from the top.
            batch.push_back(SDL_Vertex{{v.x - left, v.y - top}, {v.color.r, v.color.g, v.color.b, v.color.a},
                                       {source ? v.u : 0, source ? 1 - v.v : 0}});
        }
        // The texels go in as they are (their alpha included), so copying the
        // result over the frame blends them once, as drawing them there would.
        if (source) SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_RenderGeometry(renderer_, source, batch.data(), int(batch.size()), nullptr, 0);
        // The source is shared with the ordinary paths, which expect it to blend.
        if (source) SDL_SetTextureBlendMode(source, SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(renderer_, target);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        it = meshes_.emplace(hash, CachedMesh{texture, 0, float(left), float(top), float(w), float(h), bytes}).first;
        ++keptMeshesThisFrame_;
        meshBytes_ += bytes;
        // The clip of the target drawn to was reset above; restore it.
        if (!clips_.empty()) {
            const ui::Rect& r = clips_.back();
            SDL_Rect sr{int(std::floor(r.x)), int(std::floor(r.y)), int(std::ceil(r.width)), int(std::ceil(r.height))};
            if (sr.w <= 0 || sr.h <= 0) sr = SDL_Rect{-2, -2, 1, 1};
            SDL_RenderSetClipRect(renderer_, &sr);
        }
    }
    // New entries are created with frame 0, so this stamp is needed for them too, or they would
    // look like the oldest at once.
    it->second.lastFrame = frame_;
    SDL_FRect dst{it->second.x, it->second.y, it->second.w, it->second.h};
    SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &dst);
    return true;
}

// The way to remove a kept mesh: it keeps meshBytes_ equal to the sum of the entries, which the
// eviction loop depends on. The iterator is invalid afterwards.
void SdlRenderer::DropMesh(std::unordered_map<uint64_t, CachedMesh>::iterator it) {
    SDL_DestroyTexture(it->second.texture);
    meshBytes_ -= it->second.bytes;
    meshes_.erase(it);
}

// Tells whether this hash was also drawn in the last frame, and stamps it as seen now. The first
// sighting gives false, so an image that moves every frame is never given a texture of its own. A
// mesh already kept counts as held even after a gap.
bool SdlRenderer::HeldStill(uint64_t hash) {
    auto [it, added] = stillSeen_.try_emplace(hash, frame_);
    bool held = !added && it->second + 1 >= frame_;
    it->second = frame_;
    return held || meshes_.count(hash) != 0;
}

// Tries the cheapest way first: a kept gradient, one copy for a repeated image, a kept copy of a
// turned image, and last quad by quad with loose triangles batched. Each attempt either draws the
// whole mesh and returns or draws nothing, so the next may start from scratch.
void SdlRenderer::DrawMesh(const ui::DrawCommand& c) {
    if (c.vertices.size() < 3) return;
    int sw = 0, sh = 0;
    SDL_GetRendererOutputSize(renderer_, &sw, &sh);
    if (cacheLayers && currentCommand_ < hashes_.size() && IsCachedGradient(c, sw, sh) &&
        DrawMeshCached(c, hashes_[currentCommand_], nullptr))
        return;
    // Twelve vertices are two quads, the fewest RepeatOf accepts, so smaller meshes skip the test.
    if (c.texture != 0 && c.vertices.size() >= 12 && !textures_.IsScalable(c.texture)) {
        int texW = 0, texH = 0;
        Repeat repeat;
        if (textures_.Size(c.texture, texW, texH) && RepeatOf(c, texW, texH, repeat) &&
            repeats_->Draw(c.texture, repeat, frame_))
            return;
    }
    // A scalable image is fetched at the size its first triangle shows it; if that triangle shows
    // no area, the stored size is used.
    SDL_Texture* texture = nullptr;
    float shownW = 0, shownH = 0;
    if (c.texture != 0 && textures_.IsScalable(c.texture) && ShownTextureSize(c.vertices.data(), shownW, shownH))
        texture = ScaledTextureOf(c.texture, int(std::lround(shownW)), int(std::lround(shownH)));
    else
        texture = TextureOf(c.texture);
    // A textured mesh without its texture draws nothing; going on would paint plain coloured
    // shapes in its place.
    if (c.texture != 0 && !texture) return;
    // A turned image (a fanned card) is drawn triangle by triangle, many
    // times slower than a straight copy: once it holds still for a frame it
    // is drawn once into a texture of its own and copied from then on.
    if (cacheLayers && texture && currentCommand_ < hashes_.size() && c.vertices.size() == 6 && !IsPlainQuad(c) &&
        HeldStill(hashes_[currentCommand_]) &&
        (meshes_.count(hashes_[currentCommand_]) || keptMeshesThisFrame_ < maxKeptMeshesPerFrame) &&
        DrawMeshCached(c, hashes_[currentCommand_], texture))
        return;
    int tw = 0, th = 0;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    std::vector<SDL_Vertex> batch;
    auto flush = [&] {
        if (!batch.empty()) SDL_RenderGeometry(renderer_, texture, batch.data(), int(batch.size()), nullptr, 0);
        batch.clear();
    };
    // One or two leftover vertices form no triangle and are ignored.
    size_t count = c.vertices.size() - c.vertices.size() % 3;
    size_t i = 0;
    while (i < count) {
        SDL_FRect dst;
        float uv[4];
        bool flipX = false, flipY = false;
        if (i + 6 <= count && PlainQuad(c.vertices, i, dst.x, dst.y, dst.w, dst.h, uv, flipX, flipY)) {
            // Triangles collected so far come earlier in the mesh, so they must be painted before
            // this quad to keep the overlap order.
            flush();
            const ui::Color32& col = c.vertices[i].color;
            if (texture) {
                // The uv corners become whole texels: on a 64 wide texture, u from 0.25 to 0.75
                // gives x 16 and width 32. A piece that rounds to no texels is skipped below.
                SDL_Rect src{int(std::lround(uv[0] * tw)), int(std::lround(uv[1] * th)),
                             int(std::lround((uv[2] - uv[0]) * tw)), int(std::lround((uv[3] - uv[1]) * th))};
                if (src.w <= 0 || src.h <= 0) {
                    i += 6;
                    continue;
                }
                SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
                SDL_SetTextureAlphaMod(texture, col.a);
                int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
                // The software renderer has a much faster path for an
                // unflipped copy, and for one at the texture's own size.
                bool ownSize = std::fabs(dst.w - src.w) < 0.01f && std::fabs(dst.h - src.h) < 0.01f;
                if (textures_.IsScalable(c.texture))
                    SDL_SetTextureScaleMode(texture, ownSize ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
                if (flip == 0) SDL_RenderCopyF(renderer_, texture, &src, &dst);
                else SDL_RenderCopyExF(renderer_, texture, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
                // The texture is shared by other commands, so the tint must not outlast this copy.
                SDL_SetTextureColorMod(texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(texture, 255);
            } else {
                SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
                SDL_RenderFillRectF(renderer_, &dst);
            }
            i += 6;
            continue;
        }
        for (size_t k = i; k < i + 3; ++k) {
            const ui::DrawVertex& v = c.vertices[k];
            batch.push_back(SDL_Vertex{{v.x, v.y}, {v.color.r, v.color.g, v.color.b, v.color.a}, {v.u, 1 - v.v}});
        }
        i += 3;
    }
    // Paints the triangles left after the last quad.
    flush();
}

// Draws a text from a label texture that is rendered on first use and kept. Colour is left out of
// the key and applied as modulation on each copy, so a text that fades or changes colour keeps its
// label.
void SdlRenderer::DrawText(const ui::DrawCommand& c) {
    if (c.text.empty() || c.color.a == 0) return;
    int horizontal = HorizontalOf(c.alignment);
    float wrap = c.wrap ? c.rect.width : 0;
    // The separator keeps the text apart from the number after it: without it, "A" at size 39 (156
    // quarters) and "A1" at size 14 (56 quarters) would both begin "A156". The wrap width is 0
    // when the text does not wrap, so resizing its box does not make a new label.
    std::string key = c.text + '\x1f' + std::to_string(std::lround(c.fontSize * 4)) + (c.bold ? "b" : "r") +
                      (c.rightToLeft ? "R" : "L") + std::to_string(std::lround(wrap)) + char('0' + horizontal);
    auto it = labels_.find(key);
    if (it == labels_.end()) {
        SDL_Surface* surface = text_.RenderBlock(c.text, c.fontSize, c.bold, c.rightToLeft, wrap, horizontal);
        if (!surface) return;
        Label label;
        label.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        label.width = surface->w;
        label.height = surface->h;
        SDL_FreeSurface(surface);
        if (!label.texture) return;
        SDL_SetTextureBlendMode(label.texture, SDL_BLENDMODE_BLEND);
        it = labels_.emplace(key, label).first;
    }
    Label& label = it->second;
    label.lastFrame = frame_;
    SDL_SetTextureColorMod(label.texture, c.color.r, c.color.g, c.color.b);
    SDL_SetTextureAlphaMod(label.texture, c.color.a);
    int vertical = VerticalOf(c.alignment);
    // A label larger than its box is not shrunk. Centred, it sticks out equally on both sides:
    // width 140 in a box of 100 starts at -20.
    float x = c.rect.x + (horizontal == 0 ? 0 : horizontal == 1 ? (c.rect.width - label.width) / 2
                                                                : c.rect.width - label.width);
    float y = c.rect.y + (vertical == 0 ? 0 : vertical == 1 ? (c.rect.height - label.height) / 2
                                                            : c.rect.height - label.height);
    // Placed on whole pixels and copied at its own size, so the letters are not smeared between
    // pixels.
    SDL_FRect dst{std::round(x), std::round(y), float(label.width), float(label.height)};
    SDL_RenderCopyF(renderer_, label.texture, nullptr, &dst);
}

// Each entry in clips_ is already cut to the one below it, so a child can never show outside its
// parent: 80 to 150 inside 0 to 100 becomes 80 to 100. Without any overlap the size becomes zero,
// and the entry is still pushed so that its pop finds it.
void SdlRenderer::PushClip(const ui::Rect& rect) {
    ui::Rect r = rect;
    if (!clips_.empty()) {
        const ui::Rect& o = clips_.back();
        float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
        float x1 = std::min(r.XMax(), o.XMax()), y1 = std::min(r.YMax(), o.YMax());
        r = ui::Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clips_.push_back(r);
    SDL_Rect sr{int(std::floor(r.x)), int(std::floor(r.y)), int(std::ceil(r.width)), int(std::ceil(r.height))};
    // A zero-sized clip would mean "no clip" to SDL; clip to one pixel off screen instead.
    if (sr.w <= 0 || sr.h <= 0) sr = SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer_, &sr);
}

// The entry below already includes all outer clips, so setting it again is enough. A pop without a
// push is ignored.
void SdlRenderer::PopClip() {
    if (clips_.empty()) return;
    clips_.pop_back();
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const ui::Rect& r = clips_.back();
    SDL_Rect sr{int(std::floor(r.x)), int(std::floor(r.y)), int(std::ceil(r.width)), int(std::ceil(r.height))};
    if (sr.w <= 0 || sr.h <= 0) sr = SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer_, &sr);
}

void SdlRenderer::DropStaleLabels() {
    // With few labels the sweep runs only every 60th frame; with more than half the limit it runs
    // each time.
    if (labels_.size() <= kMaxLabels / 2 && frame_ % 60 != 0) return;
    for (auto it = labels_.begin(); it != labels_.end();) {
        // Size is read anew at each step, so over the limit labels not used in this frame go only
        // until the count is back at the limit. Labels on screen now are kept even if they alone
        // exceed it.
        bool stale = frame_ - it->second.lastFrame > kLabelLifetimeFrames ||
                     (labels_.size() > kMaxLabels && it->second.lastFrame != frame_);
        if (stale) {
            SDL_DestroyTexture(it->second.texture);
            it = labels_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::DrawOne(const ui::DrawCommand& c) {
    switch (c.kind) {
        case ui::DrawKind::Mesh: DrawMesh(c); break;
        case ui::DrawKind::Text: DrawText(c); break;
        case ui::DrawKind::PushClip: PushClip(c.rect); break;
        case ui::DrawKind::PopClip: PopClip(); break;
    }
}

// Keeps currentCommand_ in step with hashes_, so DrawMesh can find the hash of the command it is
// given.
void SdlRenderer::DrawCommands(const ui::DrawList& list, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        currentCommand_ = i;
        DrawOne(list.commands[i]);
    }
    // An index past the end means no current command, which turns off the hash-based shortcuts in
    // DrawMesh.
    currentCommand_ = hashes_.size();
}

// Draws and returns true unless the list would give the same picture as last time. A waiting
// screenshot also forces a frame, since the picture is read back during Draw.
bool SdlRenderer::DrawIfChanged(const ui::DrawList& list, bool force) {
    uint64_t signature = Mix(kFnvOffset, uint64_t(list.screenWidth) << 32 | uint32_t(list.screenHeight));
    signature = MixColor(signature, ui::Color32{Channel(list.clearColor.r), Channel(list.clearColor.g),
                                            Channel(list.clearColor.b), 255});
    for (const ui::DrawCommand& c : list.commands) signature = Mix(signature, CommandHash(c));
    if (drewOnce_ && !force && screenshotPath_.empty() && signature == lastSignature_) {
        ++framesSkipped_;
        return false;
    }
    Draw(list);
    // The signature was taken before Draw advanced frame_, so a command that mixes in frame_ gives
    // a different one at the next call.
    lastSignature_ = signature;
    return true;
}

void SdlRenderer::Draw(const ui::DrawList& list) {
    // Advanced before anything is hashed or stamped, so all of this frame's work carries the same
    // number.
    ++frame_;
    drawsThisFrame_ = 0;
    keptMeshesThisFrame_ = 0;
    drewOnce_ = true;
    ++framesDrawn_;
    size_t n = list.commands.size();
    hashes_.resize(n);
    for (size_t i = 0; i < n; ++i) hashes_[i] = CommandHash(list.commands[i]);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    Uint8 cr = Channel(list.clearColor.r), cg = Channel(list.clearColor.g), cb = Channel(list.clearColor.b);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    clips_.clear();

    // The leading commands that stayed the same since the last frame live in
    // the layer texture: extended when more of them stay, rebuilt when one changes.
    size_t layered = 0;
    if (cacheLayers && w > 0 && h > 0) {
        // Stands for the layer's background. It is kept as the first element of layerHashes_,
        // which is why the number of commands in the layer is its size minus one.
        uint64_t clearKey = MixColor(Mix(kFnvOffset, uint64_t(w) << 32 | uint32_t(h)), ui::Color32{cr, cg, cb, 255});
        // The layer is usable only if everything painted into it is still the start of this list:
        // same size and clear colour, no more commands than now, and equal hashes throughout.
        bool valid = layer_ && layerW_ == w && layerH_ == h && !layerHashes_.empty() && layerHashes_[0] == clearKey &&
                     layerHashes_.size() - 1 <= n &&
                     std::equal(layerHashes_.begin() + 1, layerHashes_.end(), hashes_.begin());
        size_t common = 0;
        while (common < n && common < previousHashes_.size() && hashes_[common] == previousHashes_[common]) ++common;
        // If the last frame was A B C D and this one is A B C X, three commands are in common,
        // fewer if the third leaves a clip open.
        common = BalancedPrefix(list, common);
        size_t have = valid ? layerHashes_.size() - 1 : 0;
        // With two commands in a valid layer and five in common, only the third to fifth are
        // painted on top. With no more in common than the layer holds, it is left as it is.
        if (common > have) {
            if (!valid || !layer_) {
                if (layer_ && (layerW_ != w || layerH_ != h)) {
                    SDL_DestroyTexture(layer_);
                    layer_ = nullptr;
                }
                if (!layer_) layer_ = SDL_CreateTexture(renderer_, LayerFormat(), SDL_TEXTUREACCESS_TARGET, w, h);
                layerW_ = w;
                layerH_ = h;
                have = 0;
            }
            if (layer_ && SDL_SetRenderTarget(renderer_, layer_) == 0) {
                SDL_RenderSetClipRect(renderer_, nullptr);
                if (have == 0) {
                    SDL_SetRenderDrawColor(renderer_, cr, cg, cb, 255);
                    SDL_RenderClear(renderer_);
                }
                DrawCommands(list, have, common);
                // The prefix is balanced, but the stack is emptied anyway so the window pass
                // starts without clips.
                clips_.clear();
                SDL_SetRenderTarget(renderer_, nullptr);
                // Recorded only after the commands were painted, so the list describes what the
                // layer really holds.
                layerHashes_.assign(1, clearKey);
                layerHashes_.insert(layerHashes_.end(), hashes_.begin(), hashes_.begin() + long(common));
                valid = true;
                ++layerBuilds_;
            } else {
                valid = false;
            }
        }
        if (valid) layered = layerHashes_.size() - 1;
    }

    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, cr, cg, cb, 255);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    if (layered > 0) {
        // The layer already includes the clear colour, so it replaces the window's pixels instead
        // of blending with them.
        SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, layer_, nullptr, nullptr);
    }
    DrawCommands(list, layered, n);
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The next frame compares against these to find how many leading commands stayed the same.
    previousHashes_ = hashes_;
    // Must come before the present call: afterwards the contents of the back buffer are no longer
    // defined. The path is cleared whether or not saving worked, so a request is tried once.
    if (!screenshotPath_.empty()) {
        lastScreenshotOk = SaveFrame(screenshotPath_, lastScreenshotError);
        if (!lastScreenshotOk) Log::Error("[Render] screenshot " + screenshotPath_ + " failed: " + lastScreenshotError);
        screenshotPath_.clear();
    }
    SDL_RenderPresent(renderer_);
    DropStaleLabels();
    DropStaleScaled();
}

// Reads the current render target back and writes it as a PNG. On failure it returns false, with
// the reason in error.
bool SdlRenderer::SaveFrame(const std::string& path, std::string& error) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) == 0;
    if (ok) {
        // The window has no meaningful alpha; save the frame opaque.
        auto* bytes = static_cast<Uint8*>(surface->pixels);
        // Steps by the surface's pitch, since a row may be longer than w * 4 bytes; offset 3 is
        // alpha in RGBA32's byte order.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bytes[y * surface->pitch + x * 4 + 3] = 255;
        // Written beside and renamed into place: whoever reads the file (a
        // test, a gallery) never sees half a picture, and two processes
        // saving the same name each leave a whole one.
        std::string part = path + ".part-" + std::to_string(::getpid());
        ok = IMG_SavePNG(surface, part.c_str()) == 0;
        if (ok && std::rename(part.c_str(), path.c_str()) != 0) {
            // A failed rename reports through errno, so its text is put into SDL's error and both
            // kinds of failure are read the same way below.
            SDL_SetError("cannot rename %s: %s", part.c_str(), std::strerror(errno));
            ok = false;
        }
        if (!ok) {
            error = SDL_GetError();
            // Without this a failed save would leave its partial file beside the target.
            std::remove(part.c_str());
        }
    } else {
        error = SDL_GetError();
    }
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace engine::sdl
