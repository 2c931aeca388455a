#pragma once
// A named object of a scene: an active flag, ordered children (their sibling
// position is their drawing and processing order) and components. An object
// is "live" when it and all its ancestors are active and its scene is loaded;
// only live objects get component hooks.
//
// Objects are owned by their parent (roots by their scene). Destroy marks an
// object; it is removed, with its children, at the end of the frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ObjectMap.h"

namespace engine {

class Scene;

class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    bool ActiveSelf() const { return active_; }
    void SetActive(bool active);
    bool ActiveInHierarchy() const;
    // Active in hierarchy and in a loaded scene: hooks run.
    bool IsLive() const;

    Scene* GetScene() const { return scene_; }
    SceneObject* Parent() const { return parent_; }
    size_t ChildCount() const { return children_.size(); }
    SceneObject* Child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    // Creates a child at the end of the children.
    SceneObject* CreateChild(const std::string& name);
    // Moves the object under a new parent (nullptr = a root of its scene) at
    // the given sibling position (-1 = last). Refused for the object's own
    // descendants.
    bool SetParent(SceneObject* parent, int index = -1);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // A descendant by path of names ("Panel/Button"); nullptr when missing.
    SceneObject* Find(const std::string& path) const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) return t;
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_) {
            if (T* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    // This object's and all descendants' components of type T, in tree order.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = true) const {
        std::vector<T*> found;
        Walk([&](SceneObject& o) {
            if (!includeInactive && !o.ActiveInHierarchy()) return;
            for (const auto& c : o.components_) {
                if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
            }
        });
        return found;
    }
    size_t ComponentCount() const { return components_.size(); }
    // The first component with IsLayoutRect(), or nullptr.
    Component* LayoutRect() const { return layoutRect_; }
    Component* ComponentAt(size_t index) const { return index < components_.size() ? components_[index].get() : nullptr; }

    // Marks this object and its children for removal at the end of the frame.
    void Destroy();
    bool MarkedForDestroy() const { return pendingDestroy_; }

    // Calls fn for this object and every descendant, parents first.
    template <class Fn>
    void Walk(Fn fn) const {
        fn(const_cast<SceneObject&>(*this));
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->Walk(fn);
    }

private:
    friend class Scene;
    friend class SceneManager;
    friend class Component;
    SceneObject(std::string name, Scene* scene);

    void Attach(std::unique_ptr<Component> component);
    // Runs the hooks of the subtree for becoming live or not live.
    void BecomeLive();
    void StopBeingLive();
    void SetSceneRecursive(Scene* scene);
    // Removes the subtree at once: hooks, routines, then the objects.
    void RunRemovalHooks();
    std::unique_ptr<SceneObject> DetachFromOwner();
    static void InsertInto(Scene* scene, SceneObject* parent, std::unique_ptr<SceneObject> self, int index);
    void MoveToRootOf(Scene& scene);
    void DestroyComponentNow(Component* component);
    static std::unique_ptr<SceneObject> CopyOf(const SceneObject& original, ObjectMap& map,
                                               std::vector<Component*>& copies);
    friend SceneObject* Instantiate(const SceneObject& original, SceneObject* parent, Scene* scene);

    std::string name_;
    bool active_ = true;
    bool pendingDestroy_ = false;
    Scene* scene_ = nullptr;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Component* layoutRect_ = nullptr;
};

}  // namespace engine
