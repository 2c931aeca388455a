/*
 * Owns a tree of objects through its root list and carries it through loading and removal.
 * Activate brings the active roots up, and RemoveAll takes roots off the back until none is left.
 * With a manager, removal goes through it, so that its destroy queues drop the objects too.
 */
#include "engine/Scene.h"

#include "engine/SceneManager.h"

namespace engine {

Scene::Scene(std::string name, SceneManager* manager) : name_(std::move(name)), manager_(manager) {}

Scene::~Scene() = default;

SceneObject* Scene::CreateObject(const std::string& name) {
    roots_.push_back(std::unique_ptr<SceneObject>(new SceneObject(name, this)));
    return roots_.back().get();
}

SceneObject* Scene::Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (const auto& root : roots_) {
        if (root->Name() != head) continue;
        if (slash == std::string::npos) return root.get();
        // Roots may share a name, so a failed path moves on to the next match.
        if (SceneObject* found = root->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

size_t Scene::ObjectCount() const {
    size_t count = 0;
    Walk([&count](SceneObject&) { ++count; });
    return count;
}

void Scene::Activate() {
    if (loaded_) return;
    // Set before the loop because IsLive, which BecomeLive checks, requires a loaded scene.
    loaded_ = true;
    for (size_t i = 0; i < roots_.size(); ++i) {
        if (roots_[i]->ActiveSelf()) roots_[i]->BecomeLive();
    }
}

void Scene::RemoveAll() {
    // Hooks may create objects while the scene goes; those go too.
    while (!roots_.empty()) {
        SceneObject* root = roots_.back().get();
        if (manager_) {
            manager_->RemoveNow(root);
        } else {
            root->RunRemovalHooks();
            root->DetachFromOwner();
        }
    }
    loaded_ = false;
}

}  // namespace engine
