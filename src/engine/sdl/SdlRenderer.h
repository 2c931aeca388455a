#pragma once
// Draws a frame's DrawList with an SDL renderer: meshes through
// SDL_RenderGeometry, labels through SdlText (cached as textures, tinted by
// colour modulation), clip rectangles for scroll lists. Textures of the
// TextureStore are uploaded on first use and again when their version changes.
// Texture coordinates follow the UI's y-up convention: v = 0 is the bottom
// row of the image and v = 1 its top row (SDL counts from the top, so v is
// turned over here).
//
// Frame cost: a frame whose commands are the same as the last drawn one
// (positions to the pixel) need not be drawn at all (DrawIfChanged); the
// leading commands that stayed the same since the last frame (backgrounds)
// are kept in a texture and copied at once; a large opaque colour mesh (a
// gradient) is drawn once into a texture and copied from then on; a repeated
// image (a scrolling pattern) is one copy from its tiles laid out once
// (RepeatedImage.h), and counts as changed only when its grid moves a pixel.
//
// Scalable textures (card decks) are drawn at the pixel size they are shown:
// the size comes from the mesh's own geometry, and a new size is drawn once
// it has held for two frames (an animation in between uses the nearest kept
// size), at most a few new drawings a frame.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine::ui {
class TextureStore;
}  // namespace engine::ui

namespace engine::sdl {

class SdlText;
class RepeatedImageCache;

class SdlRenderer : public ui::Renderer {
public:
    SdlRenderer(SDL_Renderer* renderer, SdlText& text, ui::TextureStore& textures);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears, draws every command in order and presents. When a screenshot was
    // asked for, the frame is saved as PNG before it is presented.
    void Draw(const ui::DrawList& list) override;
    // Draws the list unless it is the same as the last drawn frame and
    // neither `force` nor a screenshot asks for it; whether it drew.
    bool DrawIfChanged(const ui::DrawList& list, bool force);
    // Keep the unchanged leading commands in a texture (on by default).
    bool cacheLayers = true;
    // Frames drawn and frames left out as unchanged; layer rebuilds.
    uint64_t FramesDrawn() const { return framesDrawn_; }
    uint64_t FramesSkipped() const { return framesSkipped_; }
    uint64_t LayerBuilds() const { return layerBuilds_; }
    // Meshes kept as textures of their own (gradients, turned images held still).
    size_t KeptMeshes() const { return meshes_.size(); }

    // Saves the next drawn frame to a PNG file.
    void RequestScreenshot(const std::string& path) { screenshotPath_ = path; }
    // Whether the last requested screenshot was written; the error otherwise.
    bool lastScreenshotOk = false;
    std::string lastScreenshotError;

    // Labels kept as textures between frames.
    size_t CachedLabels() const { return labels_.size(); }
    // New drawings of scalable textures allowed per frame.
    int maxScaledDrawsPerFrame = 6;
    // Turned images newly kept as textures per frame (the rest of them that
    // frame are drawn directly, and kept on a later one): a whole hand that
    // changes its tint at once spreads its keeping over a few frames.
    int maxKeptMeshesPerFrame = 4;

private:
    struct Uploaded {
        SDL_Texture* texture = nullptr;
        uint32_t version = 0;
    };
    struct Label {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        uint64_t lastFrame = 0;
    };
    SDL_Texture* TextureOf(ui::TextureId id);
    // The upload of a scalable texture for a mesh that shows it at w x h pixels.
    SDL_Texture* ScaledTextureOf(ui::TextureId id, int w, int h);
    void DrawMesh(const ui::DrawCommand& command);
    void DrawText(const ui::DrawCommand& command);
    void PushClip(const ui::Rect& rect);
    void PopClip();
    void DropStaleLabels();
    bool SaveFrame(const std::string& path, std::string& error);

    SDL_Renderer* renderer_;
    SdlText& text_;
    ui::TextureStore& textures_;
    std::unique_ptr<RepeatedImageCache> repeats_;
    struct ScaledUpload {
        SDL_Texture* texture = nullptr;
        uint64_t lastFrame = 0;
    };
    void DropStaleScaled();
    uint64_t CommandHash(const ui::DrawCommand& c);
    void DrawCommands(const ui::DrawList& list, size_t begin, size_t end);
    void DrawOne(const ui::DrawCommand& c);
    // Whether [0, length) opens and closes its clips; the longest such
    // length not over `length`.
    static size_t BalancedPrefix(const ui::DrawList& list, size_t length);
    // Draws the mesh (with `source`, or in its vertex colours) from a texture
    // it was drawn into once; false when that cannot be made.
    bool DrawMeshCached(const ui::DrawCommand& c, uint64_t hash, SDL_Texture* source);
    // Whether a command of this hash was drawn in the last frame too (or is kept).
    bool HeldStill(uint64_t hash);
    struct CachedMesh {
        SDL_Texture* texture = nullptr;
        uint64_t lastFrame = 0;
        float x = 0, y = 0, w = 0, h = 0;  // where it is drawn, window pixels
        size_t bytes = 0;
    };
    static constexpr size_t kMaxMeshes = 64;
    static constexpr size_t kMaxMeshBytes = 96u * 1024 * 1024;
    void DropMesh(std::unordered_map<uint64_t, CachedMesh>::iterator it);
    size_t meshBytes_ = 0;
    int keptMeshesThisFrame_ = 0;
    std::unordered_map<uint64_t, uint64_t> stillSeen_;  // mesh hash -> last frame drawn
    std::vector<uint64_t> hashes_, previousHashes_, layerHashes_;
    SDL_Texture* layer_ = nullptr;
    uint32_t layerFormat_ = 0;
    uint32_t LayerFormat();
    int layerW_ = 0, layerH_ = 0;
    uint64_t lastSignature_ = 0;
    bool drewOnce_ = false;
    uint64_t framesDrawn_ = 0, framesSkipped_ = 0, layerBuilds_ = 0;
    std::unordered_map<uint64_t, CachedMesh> meshes_;
    size_t currentCommand_ = 0;
    std::unordered_map<ui::TextureId, Uploaded> uploaded_;
    std::unordered_map<uint64_t, ScaledUpload> scaled_;        // by drawing serial
    std::unordered_map<uint64_t, uint64_t> sizeSeen_;           // (id, w, h) key -> last frame asked
    int drawsThisFrame_ = 0;
    std::unordered_map<std::string, Label> labels_;
    std::vector<ui::Rect> clips_;
    std::string screenshotPath_;
    uint64_t frame_ = 0;
};

}  // namespace engine::sdl
