#pragma once
// Preloads the loading scene in the background while the intro plays, with
// its activation held back; load_next_scene (bound in the intro's scene data,
// where the intro is over) lets it take over as soon as it has loaded.
#include <memory>
#include <string>

#include "engine/Component.h"

namespace engine {
struct SceneLoad;
}  // namespace engine

namespace ui {

class load_scene : public engine::CopyableComponent<load_scene> {
public:
    // The scene to hand over to (scene data).
    std::string sceneName = "loading";

    void OnFirstFrame() override;
    void load_next_scene();
    // The pending load (nullptr before the first frame or when the scene is unknown).
    const std::shared_ptr<engine::SceneLoad>& PendingLoad() const { return load_; }

private:
    std::shared_ptr<engine::SceneLoad> load_;
};

}  // namespace ui
