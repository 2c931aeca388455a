#pragma once
// The pairing of originals and copies made by Instantiate. A component that
// refers to objects or components maps its references in RemapReferences:
// references into the copied tree become the copies, others stay as they are.
#include <unordered_map>

namespace engine {

class SceneObject;
class Component;

class ObjectMap {
public:
    void Add(const SceneObject* original, SceneObject* copy) { objects_[original] = copy; }
    void Add(const Component* original, Component* copy) { components_[original] = copy; }

    SceneObject* Map(SceneObject* object) const {
        auto it = objects_.find(object);
        return it == objects_.end() ? object : it->second;
    }
    // For a pointer to a component type T.
    template <class T>
    T* Map(T* component) const {
        auto it = components_.find(component);
        return it == components_.end() ? component : static_cast<T*>(it->second);
    }

private:
    std::unordered_map<const SceneObject*, SceneObject*> objects_;
    std::unordered_map<const Component*, Component*> components_;
};

}  // namespace engine
