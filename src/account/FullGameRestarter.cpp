/*
 * Clears persistent objects and asks the scene manager for the loading scene, with time scale and
 * clean-up settled before the load is requested.
 */
#include "account/FullGameRestarter.h"

#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/ui/EventSystem.h"

namespace account {

void FullGameRestarter::RestartToLoading() {
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (!scenes) {
        engine::Log::Error("[Restart] no scene manager");
        return;
    }
    // A game stopped at time scale 0 would otherwise carry that into the reloaded scene.
    scenes->Loop().SetTimeScale(1);
    DestroyDontDestroyObjects();
    engine::Log::Info("[Restart] reloading the loading scene");
    scenes->LoadScene(LoadingScene);
}

// Needs a current scene manager; RestartToLoading has checked for one.
void FullGameRestarter::DestroyDontDestroyObjects() {
    engine::Scene& persistent = engine::SceneManager::Current()->PersistentScene();
    for (size_t i = 0; i < persistent.RootCount(); ++i) {
        engine::SceneObject* root = persistent.Root(i);
        if (root->GetComponent<engine::ui::EventSystem>()) continue;
        root->Destroy();
    }
}

}  // namespace account
