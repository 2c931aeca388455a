#pragma once
// Walks the UI of the loaded scenes and produces the frame's DrawList (see
// DrawList.h for the command format). The window calls Build in its Render
// phase handler and hands the list to its Renderer; headless runs may build it
// too (tests look at the commands) or skip it.
#include "engine/ui/DrawList.h"

namespace engine {
class SceneManager;
}  // namespace engine

namespace engine::ui {

class UiRenderer {
public:
    // Appends the commands of every active canvas of every loaded scene (the
    // window adds its debug GUI's commands after them). Sets the list's screen
    // size from Screen.
    static void Build(SceneManager& scenes, DrawList& out);
};

}  // namespace engine::ui
