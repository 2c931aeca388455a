/*
 * Brings up SDL video, a window, its renderer, the fonts and the draw-list renderer, then turns
 * SDL's event queue into touch input. The stages of Open build on each other, and a failure after
 * video has started goes through Close, which copes with a half-built window. Window points and
 * drawable pixels may differ, so UpdateScreenSize keeps two scale factors, and PollEvents uses
 * them to bring mouse positions into the pixel space of Screen.
 */
#include "engine/sdl/SdlWindow.h"

#include <SDL.h>

#include "engine/Log.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TextureStore.h"
#include "engine/ui/TouchInput.h"

namespace engine::sdl {

SdlWindow::~SdlWindow() { Close(); }

// Closes whatever is open first, so a second call starts afresh with the new options.
bool SdlWindow::Open(const WindowOptions& o, std::string& error) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video could not start: ") + SDL_GetError();
        return false;
    }
    // Set only once SDL_InitSubSystem has succeeded. SDL counts subsystem starts, so Close must
    // quit exactly as often as this was reached.
    videoStarted_ = true;
    if (o.softwareRenderer) {
        // Keep SDL from presenting the software frame through a GPU renderer
        // of its own (under the offscreen driver that would load Mesa's EGL).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // With high DPI allowed the drawable may have more pixels than the window has points, for
    // example 1080x1920 pixels for a 540x960 window.
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                               flags);
    if (!window_) {
        error = std::string("window could not be opened: ") + SDL_GetError();
        Close();
        return false;
    }
    // Without the software flag SDL is free to choose, and it prefers an accelerated driver.
    Uint32 rflags = (o.softwareRenderer ? SDL_RENDERER_SOFTWARE : 0) | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window_, -1, rflags);
    // The renderer has to exist before this check, because the GL name can only be read from a
    // live context.
    if (renderer_ && !o.softwareRenderer && !o.keepSoftwareGl && DrawsInSoftware()) {
        // A GL library that rasterises on the processor (llvmpipe under Xvfb)
        // is slower than SDL's own software renderer with its copied quads.
        Log::Info("[Window] " + RendererName() + " draws in software here (" + glRenderer_ +
                  "); using the software renderer");
        // SDL allows one renderer per window, so the first must be destroyed before the second is
        // created. The log line above still needs it for RendererName.
        SDL_DestroyRenderer(renderer_);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    // Last resort, reached when SDL's own choice or the software replacement above could not be
    // created.
    if (!renderer_ && !o.softwareRenderer) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = std::string("renderer could not be created: ") + SDL_GetError();
        Close();
        return false;
    }
    if (!text_.Open(o.fonts, error)) {
        Close();
        return false;
    }
    // Built once the renderer and the text engine both work, as it draws through them. Until then
    // drawer_ is null and Renderer() must not be called.
    drawer_ = std::make_unique<SdlRenderer>(renderer_, text_, ui::TextureStore::Global());
    // SDL sends SDL_TEXTINPUT only while text input is on; typed characters reach PollEvents that
    // way.
    SDL_StartTextInput();
    UpdateScreenSize();
    Log::Info("[Window] " + std::to_string(DrawableWidth()) + "x" + std::to_string(DrawableHeight()) + " with the " +
              RendererName() + " renderer");
    return true;
}

// Undoes Open in reverse: the drawer before the text engine and renderer it uses, the renderer
// before its window, SDL last. Handles are nulled and the flag cleared, so calling it again
// destroys nothing twice.
void SdlWindow::Close() {
    drawer_.reset();
    text_.Close();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoStarted_ = false;
}

// Pixels of the renderer's output, not window points; 0 without a renderer.
int SdlWindow::DrawableWidth() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlWindow::DrawableHeight() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

bool SdlWindow::DrawsInSoftware() {
    glRenderer_.clear();
    // A prefix test, so "opengl", "opengles" and "opengles2" all go on to the name check.
    if (RendererName().rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time, so the program need not link against a GL library.
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(0x1F01) : nullptr;  // GL_RENDERER of the renderer's current context
    if (!name) return false;
    glRenderer_ = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (glRenderer_.find(soft) != std::string::npos) return true;
    return false;
}

std::string SdlWindow::RendererName() const {
    SDL_RendererInfo info{};
    if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "";
    return info.name;
}

void SdlWindow::UpdateScreenSize() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    int dw = DrawableWidth(), dh = DrawableHeight();
    // A 540 point window with 1080 pixels gives 2. A zero window size falls back to 1 to avoid
    // dividing by zero.
    pixelScaleX_ = ww > 0 ? float(dw) / ww : 1;
    pixelScaleY_ = wh > 0 ? float(dh) / wh : 1;
    ui::Screen::SetSize(dw, dh);
}

// Drains the whole queue even after a quit event, so the rest of the input is still delivered.
// Also returns false when no window is open.
bool SdlWindow::PollEvents() {
    if (!window_) return false;
    bool open = true;
    ui::TouchInput& input = ui::TouchInput::Global();
    // Mouse positions are in window points from the top; touch input wants
    // drawable pixels from the bottom.
    auto point = [&](int x, int y) {
        // With a drawable 1920 high and a scale of 2, a mouse y of 100 becomes 1920 - 200 = 1720.
        return ui::Vector2{x * pixelScaleX_, ui::Screen::Height() - y * pixelScaleY_};
    };
    auto filtered = [&](int kind, ui::Vector2 p) { return pointerFilter && pointerFilter(kind, p); };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                // Done at once, so mouse events later in the same queue are converted with the new
                // scale.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateScreenSize();
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
                    needsRedraw_ = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && !filtered(0, point(e.button.x, e.button.y)))
                    input.FeedMouseDown(point(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && !filtered(2, point(e.button.x, e.button.y)))
                    input.FeedMouseUp(point(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (!filtered(1, point(e.motion.x, e.motion.y))) input.FeedMouseMove(point(e.motion.x, e.motion.y));
                break;
            case SDL_TEXTINPUT: input.FeedText(e.text.text); break;
            case SDL_KEYDOWN:
                // Repeats of a held key arrive as SDL_KEYDOWN too and are passed on, so holding
                // Backspace keeps deleting.
                switch (e.key.keysym.sym) {
                    case SDLK_BACKSPACE: input.FeedKey(ui::EditKey::Backspace); break;
                    case SDLK_DELETE: input.FeedKey(ui::EditKey::Delete); break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER: input.FeedKey(ui::EditKey::Enter); break;
                    case SDLK_LEFT: input.FeedKey(ui::EditKey::Left); break;
                    case SDLK_RIGHT: input.FeedKey(ui::EditKey::Right); break;
                    case SDLK_HOME: input.FeedKey(ui::EditKey::Home); break;
                    case SDLK_END: input.FeedKey(ui::EditKey::End); break;
                    case SDLK_ESCAPE: input.FeedKey(ui::EditKey::Escape); break;
                    default: break;
                }
                break;
            default: break;  // touch screens also send mouse events, so finger events are not needed
        }
    }
    // Measured again after the queue is empty, to catch a drawable size that changed without a
    // size event.
    UpdateScreenSize();
    return open;
}

}  // namespace engine::sdl
