#pragma once
// Finding the UI trees of the loaded scenes: root canvases in drawing order.
#include <vector>

namespace engine {
class SceneManager;
}  // namespace engine

namespace engine::ui {

class Canvas;

// Live root canvases of the active and persistent scenes, lowest sortingOrder
// first; equal orders keep scene order (active scene first).
std::vector<Canvas*> RootCanvases(SceneManager& scenes);

}  // namespace engine::ui
