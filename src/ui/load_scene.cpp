/*
 * Starts an asynchronous load on the first frame and keeps its shared handle, through which
 * load_next_scene later permits the activation.
 */
#include "ui/load_scene.h"

#include "engine/SceneManager.h"

namespace ui {

void load_scene::OnFirstFrame() {
    engine::Scene* scene = Object()->GetScene();
    engine::SceneManager* scenes = scene ? scene->Manager() : nullptr;
    if (!scenes) return;
    load_ = scenes->LoadSceneAsync(sceneName);
    if (load_) load_->allowActivation = false;
}

void load_scene::load_next_scene() {
    if (load_) load_->allowActivation = true;
}

}  // namespace ui
