/*
 * Drives one active and one persistent scene from two main-loop handlers. The update handler
 * gathers the live components and runs their frame hooks; the end-of-frame handler empties the
 * destroy queues and then advances pending loads. Objects queued for destruction during the update
 * therefore keep their memory through it, and are removed before a scene switch in the same frame.
 * A finished load replaces the active scene, while the persistent scene stays.
 */
#include "engine/SceneManager.h"

#include <algorithm>

#include "engine/Log.h"

namespace engine {

namespace {
SceneManager* current = nullptr;
}

SceneManager::SceneManager(MainLoop& loop)
    : loop_(loop),
      active_(std::make_unique<Scene>("", this)),
      persistent_(std::make_unique<Scene>("persistent", this)) {
    // Both scenes count as loaded from here on, so a component attached to an active object in
    // them gets its hooks at once.
    active_->Activate();
    persistent_->Activate();
    updateHandler_ = loop_.AddHandler(FramePhase::Update, [this] { RunUpdate(); });
    endHandler_ = loop_.AddHandler(FramePhase::EndOfFrame, [this] { RunEndOfFrame(); });
    // Remembering the previous manager lets the destructor hand Current back when managers are
    // destroyed in reverse order.
    previousCurrent_ = current;
    current = this;
}

SceneManager::~SceneManager() {
    loop_.RemoveHandler(updateHandler_);
    loop_.RemoveHandler(endHandler_);
    destroyObjects_.clear();
    destroyComponents_.clear();
    active_->RemoveAll();
    persistent_->RemoveAll();
    loads_.clear();
    if (current == this) current = previousCurrent_;
}

SceneManager* SceneManager::Current() { return current; }

void SceneManager::Register(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

bool SceneManager::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("[SceneManager] no scene named \"" + name + "\"");
        return false;
    }
    PendingLoad pending;
    pending.load = std::make_shared<SceneLoad>();
    pending.load->sceneName = name;
    // Zero makes the countdown in AdvanceLoads drop below one right away, so the scene is built on
    // its next pass.
    pending.framesLeft = 0;
    pending.immediate = true;
    loads_.push_back(std::move(pending));
    return true;
}

std::shared_ptr<SceneLoad> SceneManager::LoadSceneAsync(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("[SceneManager] no scene named \"" + name + "\"");
        return nullptr;
    }
    PendingLoad pending;
    pending.load = std::make_shared<SceneLoad>();
    pending.load->sceneName = name;
    pending.framesLeft = backgroundFrames_;
    std::shared_ptr<SceneLoad> load = pending.load;
    loads_.push_back(std::move(pending));
    return load;
}

void SceneManager::MarkPersistent(SceneObject* object) {
    if (!object) return;
    while (object->Parent()) object = object->Parent();
    // Moving between two loaded scenes keeps a live object live, so no enable or disable hooks
    // run.
    object->MoveToRootOf(*persistent_);
}

void SceneManager::DestroyPersistent() {
    // Destroy only queues here, because the scene has a manager, so the root list does not shrink
    // under the loop.
    for (size_t i = 0; i < persistent_->RootCount(); ++i) persistent_->Root(i)->Destroy();
}

SceneObject* SceneManager::FindObject(const std::string& name) const {
    for (Scene* scene : {active_.get(), persistent_.get()}) {
        SceneObject* found = nullptr;
        scene->Walk([&](SceneObject& o) {
            if (!found && o.Name() == name && o.ActiveInHierarchy()) found = &o;
        });
        if (found) return found;
    }
    return nullptr;
}

namespace {
void CollectLiveObject(SceneObject& object, std::vector<Component*>& out) {
    if (!object.ActiveSelf()) return;
    for (size_t i = 0; i < object.ComponentCount(); ++i) {
        Component* c = object.ComponentAt(i);
        if (c->Enabled()) out.push_back(c);
    }
    for (size_t i = 0; i < object.ChildCount(); ++i) CollectLiveObject(*object.Child(i), out);
}
}  // namespace

void SceneManager::CollectLive(Scene& scene, std::vector<Component*>& out) {
    for (size_t i = 0; i < scene.RootCount(); ++i) CollectLiveObject(*scene.Root(i), out);
}

void SceneManager::RunUpdate() {
    // Destruction waits for the frame's end, so the pointers gathered here
    // stay valid for the whole pass; state is re-checked before each hook.
    std::vector<Component*> live;
    live.swap(scratch_);
    live.clear();
    CollectLive(*active_, live);
    CollectLive(*persistent_, live);
    for (Component* c : live) {
        // An earlier hook of this pass may have disabled the component; started_ then stays false,
        // and OnFirstFrame comes in a later frame once it is active again.
        if (!c->started_ && c->created_ && c->IsActiveAndEnabled()) {
            c->started_ = true;
            c->OnFirstFrame();
        }
    }
    // A separate pass, so the OnFirstFrame hooks of this frame are all done before the first
    // OnFrame.
    for (Component* c : live) {
        if (c->started_ && c->IsActiveAndEnabled()) c->OnFrame();
    }
    live.swap(scratch_);
}

void SceneManager::QueueDestroy(SceneObject* object) { destroyObjects_.push_back(object); }

void SceneManager::QueueDestroy(Component* component) { destroyComponents_.push_back(component); }

void SceneManager::RemoveNow(SceneObject* object) {
    object->pendingDestroy_ = true;
    // Hooks run while the object is still in its tree and may queue parts of it, so the queues are
    // cleaned only afterwards.
    object->RunRemovalHooks();
    // Nothing of the subtree may stay queued once its memory is gone.
    object->Walk([this](SceneObject& o) {
        std::erase(destroyObjects_, &o);
        for (size_t i = 0; i < o.ComponentCount(); ++i) std::erase(destroyComponents_, o.ComponentAt(i));
    });
    std::unique_ptr<SceneObject> gone = object->DetachFromOwner();
}

void SceneManager::FlushDestroyQueue() {
    // Removal hooks may destroy more; keep going until both queues are empty.
    while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
        while (!destroyComponents_.empty()) {
            Component* c = destroyComponents_.back();
            destroyComponents_.pop_back();
            c->Object()->DestroyComponentNow(c);
        }
        if (!destroyObjects_.empty()) {
            SceneObject* o = destroyObjects_.back();
            destroyObjects_.pop_back();
            RemoveNow(o);
        }
    }
}

void SceneManager::AdvanceLoads() {
    for (PendingLoad& pending : loads_) {
        if (pending.scene) continue;
        // With backgroundFrames_ at 2, a load starts with framesLeft 2: the first pass leaves 1
        // and sets progress to 0.9 * (1 - 1/3) = 0.6, and the second leaves 0 and builds the
        // scene.
        if (--pending.framesLeft > 0) {
            pending.load->progress = 0.9f * (1.0f - static_cast<float>(pending.framesLeft) / (backgroundFrames_ + 1));
            continue;
        }
        pending.scene = std::make_unique<Scene>(pending.load->sceneName, this);
        builders_[pending.load->sceneName](*pending.scene);
        pending.load->progress = 0.9f;
    }
    // One switch per frame: a LoadScene first, else the oldest background load
    // once it is ready and allowed (a held-back load keeps later ones waiting).
    auto ready = std::find_if(loads_.begin(), loads_.end(), [](const PendingLoad& p) { return p.immediate && p.scene; });
    if (ready == loads_.end() && !loads_.empty() && loads_.front().scene && loads_.front().load->allowActivation) {
        ready = loads_.begin();
    }
    if (ready == loads_.end()) return;
    // The entry leaves loads_ before the switch, because hooks run by SwitchTo may change the list
    // themselves and invalidate the iterator.
    std::shared_ptr<SceneLoad> load = ready->load;
    std::unique_ptr<Scene> scene = std::move(ready->scene);
    loads_.erase(ready);
    SwitchTo(std::move(scene));
    load->progress = 1.0f;
    load->isDone = true;
}

void SceneManager::CancelLoad(const std::shared_ptr<SceneLoad>& load) {
    // A null load, or one that has already switched, matches no entry and changes nothing.
    std::erase_if(loads_, [&](const PendingLoad& p) { return p.load == load; });
}

void SceneManager::SwitchTo(std::unique_ptr<Scene> scene) {
    std::unique_ptr<Scene> old = std::move(active_);
    // The old scene is emptied before the new one is activated, so its removal hooks run before
    // any OnCreated of the new objects.
    old->RemoveAll();
    active_ = std::move(scene);
    active_->Activate();
    // The time spent building and switching is not the new scene's first frame.
    loop_.RestartTimingAfterFrame();
}

void SceneManager::RunEndOfFrame() {
    FlushDestroyQueue();
    AdvanceLoads();
}

}  // namespace engine
