#pragma once
// Runs the scenes of a process on its main loop.
//
// Scenes are registered by name with a builder that creates their objects.
// One scene is active at a time; LoadScene switches at the end of the current
// frame, LoadSceneAsync builds the next scene in the background and switches
// when it is ready and its activation is allowed. Switching removes every
// object of the old scene; objects made persistent live in a scene of their
// own that is never unloaded, until DestroyPersistent.
//
// Frame work: in the Update phase, OnFirstFrame for components that have not
// had it, then OnFrame for all live, enabled components (tree order, the
// persistent scene after the active one). In the EndOfFrame phase, objects and
// components marked for destruction are removed, then pending loads advance.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/MainLoop.h"
#include "engine/Scene.h"

namespace engine {

// A background load. Progress reaches 0.9 when the scene is built and waits
// there while allowActivation is false, as the caller holds the switch back.
struct SceneLoad {
    std::string sceneName;
    bool allowActivation = true;
    float progress = 0;
    bool isDone = false;
    bool failed = false;   // no scene of that name
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    explicit SceneManager(MainLoop& loop);
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;
    ~SceneManager();

    MainLoop& Loop() { return loop_; }
    // The manager most recently made and still alive (one per process in the
    // client); nullptr when none.
    static SceneManager* Current();

    void Register(const std::string& name, Builder builder);
    bool HasScene(const std::string& name) const { return builders_.count(name) > 0; }

    // Switches to the named scene at the end of this frame; false (and
    // nothing changes) for an unknown name.
    bool LoadScene(const std::string& name);
    // Starts building the named scene in the background. The load finishes
    // after BackgroundLoadFrames frames; nullptr for an unknown name.
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    // Drops a background load that has not switched yet (its scene, if built,
    // is discarded); a held-back load no longer keeps later ones waiting.
    void CancelLoad(const std::shared_ptr<SceneLoad>& load);
    void SetBackgroundLoadFrames(int frames) { backgroundFrames_ = frames < 1 ? 1 : frames; }

    // The active scene (an empty one named "" before the first load).
    Scene& ActiveScene() { return *active_; }
    Scene& PersistentScene() { return *persistent_; }
    // Moves the root of the object into the persistent scene.
    void MarkPersistent(SceneObject* object);
    // Destroys every persistent object at the end of this frame.
    void DestroyPersistent();
    // The first live object with this name in the active or persistent scene.
    SceneObject* FindObject(const std::string& name) const;

    // Runs a frame's component work / end-of-frame work. The loop calls them.
    void RunUpdate();
    void RunEndOfFrame();

    // Queues used by Destroy.
    void QueueDestroy(SceneObject* object);
    void QueueDestroy(Component* component);
    // Removes the object and its children now: hooks, routines, memory.
    void RemoveNow(SceneObject* object);

private:
    struct PendingLoad {
        std::shared_ptr<SceneLoad> load;
        std::unique_ptr<Scene> scene;  // built, not yet active
        int framesLeft = 0;
        bool immediate = false;  // LoadScene: switches ahead of background loads
    };
    void CollectLive(Scene& scene, std::vector<Component*>& out);
    void FlushDestroyQueue();
    void AdvanceLoads();
    void SwitchTo(std::unique_ptr<Scene> scene);

    MainLoop& loop_;
    int updateHandler_ = 0;
    int endHandler_ = 0;
    std::map<std::string, Builder> builders_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<PendingLoad> loads_;
    std::vector<SceneObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    std::vector<Component*> scratch_;
    int backgroundFrames_ = 2;
    SceneManager* previousCurrent_ = nullptr;
};

}  // namespace engine
