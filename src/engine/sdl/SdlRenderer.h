#pragma once
// Draws a frame's DrawList with an SDL renderer: meshes through
// SDL_RenderGeometry, labels through SdlText (cached as textures, tinted by
// colour modulation), clip rectangles for scroll lists. Textures of the
// TextureStore are uploaded on first use and again when their version changes.
// Texture coordinates follow the UI's y-up convention: v = 0 is the bottom
// row of the image and v = 1 its top row (SDL counts from the top, so v is
// turned over here).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class SdlText;
class TextureStore;

class SdlRenderer : public Renderer {
public:
    SdlRenderer(SDL_Renderer* renderer, SdlText& text, TextureStore& textures);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears, draws every command in order and presents. When a screenshot was
    // asked for, the frame is saved as PNG before it is presented.
    void Draw(const DrawList& list) override;

    // Saves the next drawn frame to a PNG file.
    void RequestScreenshot(const std::string& path) { screenshotPath_ = path; }
    // Whether the last requested screenshot was written; the error otherwise.
    bool lastScreenshotOk = false;
    std::string lastScreenshotError;

    // Labels kept as textures between frames.
    size_t CachedLabels() const { return labels_.size(); }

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
    SDL_Texture* TextureOf(TextureId id);
    void DrawMesh(const DrawCommand& command);
    void DrawText(const DrawCommand& command);
    void PushClip(const Rect& rect);
    void PopClip();
    void DropStaleLabels();
    bool SaveFrame(const std::string& path, std::string& error);

    SDL_Renderer* renderer_;
    SdlText& text_;
    TextureStore& textures_;
    std::unordered_map<TextureId, Uploaded> uploaded_;
    std::unordered_map<std::string, Label> labels_;
    std::vector<Rect> clips_;
    std::string screenshotPath_;
    uint64_t frame_ = 0;
};

}  // namespace engine
