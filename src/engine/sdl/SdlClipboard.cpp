/*
 * Hands a text to SDL's clipboard; the first failure logs SDL's reason, later ones just return
 * false.
 */
#include "engine/sdl/SdlClipboard.h"

#include <SDL.h>

#include "engine/Log.h"

namespace engine::sdl {

bool SetClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    static bool logged = false;
    if (!logged) engine::Log::Warning(std::string("[Clipboard] ") + SDL_GetError());
    logged = true;
    return false;
}

}  // namespace engine::sdl
