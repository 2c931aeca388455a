#pragma once
// The desktop clipboard through SDL: puts a UTF-8 text on it. Needs SDL's
// video (a window open); false with SDL's reason logged once otherwise.
// Main thread only.
#include <string>

namespace engine::sdl {

bool SetClipboardText(const std::string& text);

}  // namespace engine::sdl
