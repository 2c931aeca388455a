#pragma once
// A scene: an ordered list of root objects. A scene run by a SceneManager is
// loaded (its live objects get hooks) from its activation to its unloading. A
// scene that no manager runs can hold templates for Instantiate.
#include <memory>
#include <string>
#include <vector>

#include "engine/SceneObject.h"

namespace engine {

class SceneManager;

class Scene {
public:
    explicit Scene(std::string name, SceneManager* manager = nullptr);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return name_; }
    SceneManager* Manager() const { return manager_; }
    bool IsLoaded() const { return loaded_; }

    SceneObject* CreateObject(const std::string& name);
    size_t RootCount() const { return roots_.size(); }
    SceneObject* Root(size_t index) const { return index < roots_.size() ? roots_[index].get() : nullptr; }
    // A root by name, or a path from a root ("Canvas/Panel/Button").
    SceneObject* Find(const std::string& path) const;
    // Every object, parents first, roots in order.
    template <class Fn>
    void Walk(Fn fn) const {
        for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->Walk(fn);
    }
    size_t ObjectCount() const;

private:
    friend class SceneObject;
    friend class SceneManager;
    // Makes the scene loaded and runs the hooks of its live objects.
    void Activate();
    // Removes every object at once, with their hooks.
    void RemoveAll();

    std::string name_;
    SceneManager* manager_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

// Copies an object with its children and components (inactive parts too)
// under `parent`, at the end of its children; with no parent, as a root of the
// original's scene (or of `scene` when given). The copy's references into the
// copied tree are remapped. Hooks run if the copy is live.
SceneObject* Instantiate(const SceneObject& original, SceneObject* parent, Scene* scene = nullptr);

}  // namespace engine
