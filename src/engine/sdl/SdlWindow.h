#pragma once
// The program's window: SDL video, one window and its renderer, the text
// engine and the draw-list renderer on top. Each frame PollEvents feeds the
// mouse (as one finger), typed text and editing keys into TouchInput and keeps
// Screen's size equal to the window's drawable size.
#include <functional>
#include <memory>
#include <string>

#include "engine/sdl/SdlRenderer.h"
#include "engine/sdl/SdlText.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine::sdl {

struct WindowOptions {
    std::string title = "Hokm";
    int width = 540;
    int height = 960;
    bool resizable = true;
    bool vsync = false;
    // The software renderer gives the same pixels everywhere (tests); otherwise
    // an accelerated one when the system has it, the software one when not.
    bool softwareRenderer = false;
    // Keep a GL renderer even when the processor draws it (benchmarks).
    bool keepSoftwareGl = false;
    FontFiles fonts;
};

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Opens the window; false with a reason when SDL, the window, the renderer
    // or the main font cannot be had.
    bool Open(const WindowOptions& options, std::string& error);
    void Close();
    bool IsOpen() const { return window_ != nullptr; }

    // Handles every pending event. Returns false when the user closed the window.
    bool PollEvents();

    // Sees each left-button press (0), move (1) and release (2) first, in
    // touch-input coordinates; returning true keeps it from touch input (an
    // in-window modal uses it).
    std::function<bool(int kind, ui::Vector2 bottomUp)> pointerFilter;

    SdlRenderer& Renderer() { return *drawer_; }
    SdlText& Text() { return text_; }
    int DrawableWidth() const;
    int DrawableHeight() const;
    // The renderer SDL chose ("software", "opengl", ...).
    std::string RendererName() const;
    // True once after the window was uncovered or resized: its pixels must be drawn again.
    bool TakeNeedsRedraw() {
        bool r = needsRedraw_;
        needsRedraw_ = false;
        return r;
    }

private:
    void UpdateScreenSize();
    // Whether the renderer is GL drawn by the processor (llvmpipe and the like).
    bool DrawsInSoftware();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SdlText text_;
    std::unique_ptr<SdlRenderer> drawer_;
    bool videoStarted_ = false;
    bool needsRedraw_ = true;
    std::string glRenderer_;
    float pixelScaleX_ = 1, pixelScaleY_ = 1;  // drawable pixels per window point
};

}  // namespace engine::sdl
