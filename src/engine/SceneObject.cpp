/*
 * Implements the object tree: parents or scenes own objects through unique_ptr lists, and
 * component hooks follow whether the object is live, meaning in a loaded scene with itself and its
 * ancestors active. Changes of activity, parent or scene compare IsLive before and after, and call
 * BecomeLive or StopBeingLive on a difference. Moves between owners go through DetachFromOwner and
 * InsertInto, so ownership, parent and scene change together. The created_ and enabledCalled_
 * flags pair the hooks, so that OnDisabled and OnRemoved run only after their counterparts.
 */
#include "engine/SceneObject.h"

#include <algorithm>

#include "engine/MainLoop.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace engine {

SceneObject::SceneObject(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene) {}

SceneObject::~SceneObject() = default;

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (!o->active_) return false;
    }
    return true;
}

bool SceneObject::IsLive() const { return scene_ && scene_->IsLoaded() && ActiveInHierarchy(); }

void SceneObject::SetActive(bool active) {
    if (active_ == active) return;
    // Liveness is compared rather than the flag, since under an inactive parent or in an unloaded
    // scene the change has no effect on hooks.
    bool wasLive = IsLive();
    active_ = active;
    bool nowLive = IsLive();
    if (!wasLive && nowLive) BecomeLive();
    if (wasLive && !nowLive) StopBeingLive();
}

void SceneObject::BecomeLive() {
    // Index loops: hooks may add components or children as they run.
    for (size_t i = 0; i < components_.size(); ++i) {
        // An earlier hook may have deactivated the object, in which case the remaining components
        // wait for the next activation.
        if (!IsLive()) return;
        Component* c = components_[i].get();
        if (c->pendingDestroy_) continue;
        if (!c->created_) {
            c->created_ = true;
            c->OnCreated();
        }
        // OnCreated may have deactivated the object, disabled the component or already led to
        // OnEnabled, so all three are tested afterwards.
        if (IsLive() && c->enabled_ && !c->enabledCalled_) {
            c->enabledCalled_ = true;
            c->OnEnabled();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i]->active_) children_[i]->BecomeLive();
    }
}

void SceneObject::StopBeingLive() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->enabledCalled_) {
            // created_ stays set, so a later BecomeLive gives OnEnabled again but not OnCreated.
            c->enabledCalled_ = false;
            c->OnDisabled();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i]->active_) children_[i]->StopBeingLive();
    }
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->object_ = this;
    // The first component that reports itself as a layout rect is kept; another takes over only
    // when it is destroyed.
    if (!layoutRect_ && c->IsLayoutRect()) layoutRect_ = c;
    components_.push_back(std::move(component));
    if (!IsLive()) return;
    c->created_ = true;
    c->OnCreated();
    if (IsLive() && c->enabled_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnabled();
    }
}

SceneObject* SceneObject::CreateChild(const std::string& name) {
    auto child = std::unique_ptr<SceneObject>(new SceneObject(name, scene_));
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    Walk([scene](SceneObject& o) { o.scene_ = scene; });
}

// A root is looked up in its scene's list, so scene_ must be set when there is no parent. The
// caller receives ownership, and dropping the result deletes the object. scene_ itself is left as
// it was.
std::unique_ptr<SceneObject> SceneObject::DetachFromOwner() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<SceneObject> self = std::move(*it);
    list.erase(it);
    parent_ = nullptr;
    return self;
}

void SceneObject::InsertInto(Scene* scene, SceneObject* parent, std::unique_ptr<SceneObject> self, int index) {
    auto& list = parent ? parent->children_ : scene->roots_;
    // A negative or too large index appends: in a list of 3, index 1 becomes the second entry,
    // while -1 and 7 both go to the end.
    size_t at = index < 0 || static_cast<size_t>(index) > list.size() ? list.size() : static_cast<size_t>(index);
    SceneObject* raw = self.get();
    list.insert(list.begin() + static_cast<long>(at), std::move(self));
    raw->parent_ = parent;
    raw->SetSceneRecursive(parent ? parent->scene_ : scene);
}

bool SceneObject::SetParent(SceneObject* parent, int index) {
    // Walking up from the new parent catches the object itself or one of its descendants, which
    // would otherwise make a cycle that owns itself.
    for (SceneObject* p = parent; p; p = p->parent_) {
        if (p == this) return false;
    }
    bool wasLive = IsLive();
    Scene* scene = parent ? parent->scene_ : scene_;
    std::unique_ptr<SceneObject> self = DetachFromOwner();
    if (!self) return false;
    InsertInto(scene, parent, std::move(self), index);
    bool nowLive = IsLive();
    if (!wasLive && nowLive) BecomeLive();
    if (wasLive && !nowLive) StopBeingLive();
    return true;
}

void SceneObject::MoveToRootOf(Scene& scene) {
    if (!parent_ && scene_ == &scene) return;
    bool wasLive = IsLive();
    std::unique_ptr<SceneObject> self = DetachFromOwner();
    if (!self) return;
    InsertInto(&scene, nullptr, std::move(self), -1);
    bool nowLive = IsLive();
    if (!wasLive && nowLive) BecomeLive();
    if (wasLive && !nowLive) StopBeingLive();
}

int SceneObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

void SceneObject::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    int from = SiblingIndex();
    if (from < 0) return;
    std::unique_ptr<SceneObject> self = std::move(list[from]);
    list.erase(list.begin() + from);
    // The index counts positions after the object has been taken out. In A, B, C, D, moving A to
    // index 2 gives B, C, A, D.
    size_t at = index < 0 || static_cast<size_t>(index) > list.size() ? list.size() : static_cast<size_t>(index);
    list.insert(list.begin() + static_cast<long>(at), std::move(self));
}

SceneObject* SceneObject::Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (const auto& child : children_) {
        if (child->name_ != head) continue;
        if (slash == std::string::npos) return child.get();
        // Siblings may share a name: with two children named "a", the path "a/b" tries the second
        // when the first has no "b".
        if (SceneObject* found = child->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

void SceneObject::Destroy() {
    if (pendingDestroy_) return;
    pendingDestroy_ = true;
    if (scene_ && scene_->Manager()) {
        scene_->Manager()->QueueDestroy(this);
        return;
    }
    // Outside a running scene nothing waits for the frame's end.
    RunRemovalHooks();
    // self owns this object, so it is deleted when the method returns and must not be used by the
    // caller afterwards.
    std::unique_ptr<SceneObject> self = DetachFromOwner();
}

void SceneObject::RunRemovalHooks() {
    MainLoop* loop = scene_ && scene_->Manager() ? &scene_->Manager()->Loop() : nullptr;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->enabledCalled_) {
            // The flags are cleared before the calls, so a hook that leads back here is not run
            // twice.
            c->enabledCalled_ = false;
            c->OnDisabled();
        }
        if (c->created_) {
            c->created_ = false;
            c->OnRemoved();
        }
        // A component's routines stop right after its hooks, while the memory they may refer to
        // still exists.
        if (loop) loop->Routines().StopAllOf(c);
    }
    if (loop) loop->Routines().StopAllOf(this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RunRemovalHooks();
}

void SceneObject::DestroyComponentNow(Component* component) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [component](const auto& p) { return p.get() == component; });
    if (it == components_.end()) return;
    if (component->enabledCalled_) {
        component->enabledCalled_ = false;
        component->OnDisabled();
    }
    if (component->created_) {
        component->created_ = false;
        component->OnRemoved();
    }
    if (scene_ && scene_->Manager()) scene_->Manager()->Loop().Routines().StopAllOf(component);
    // Hooks may have added components: look the entry up again.
    it = std::find_if(components_.begin(), components_.end(), [component](const auto& p) { return p.get() == component; });
    if (it != components_.end()) components_.erase(it);
    if (layoutRect_ == component) {
        layoutRect_ = nullptr;
        for (const auto& c : components_) {
            if (c->IsLayoutRect()) {
                layoutRect_ = c.get();
                break;
            }
        }
    }
}

std::unique_ptr<SceneObject> SceneObject::CopyOf(const SceneObject& original, ObjectMap& map,
                                                 std::vector<Component*>& copies) {
    // The copy is built without a scene, so it is not live and none of its hooks run until
    // Instantiate has inserted it.
    auto copy = std::unique_ptr<SceneObject>(new SceneObject(original.name_, nullptr));
    copy->active_ = original.active_;
    map.Add(&original, copy.get());
    for (const auto& c : original.components_) {
        if (c->pendingDestroy_) continue;
        std::unique_ptr<Component> clone = c->Clone();
        clone->object_ = copy.get();
        if (!copy->layoutRect_ && clone->IsLayoutRect()) copy->layoutRect_ = clone.get();
        map.Add(c.get(), clone.get());
        copies.push_back(clone.get());
        copy->components_.push_back(std::move(clone));
    }
    for (const auto& child : original.children_) {
        if (child->pendingDestroy_) continue;
        std::unique_ptr<SceneObject> childCopy = CopyOf(*child, map, copies);
        childCopy->parent_ = copy.get();
        copy->children_.push_back(std::move(childCopy));
    }
    return copy;
}

SceneObject* Instantiate(const SceneObject& original, SceneObject* parent, Scene* scene) {
    ObjectMap map;
    std::vector<Component*> copies;
    std::unique_ptr<SceneObject> copy = SceneObject::CopyOf(original, map, copies);
    // References are remapped only once the whole tree is copied, because a component may refer to
    // an object copied after it.
    for (Component* c : copies) c->RemapReferences(map);
    Scene* target = parent ? parent->scene_ : (scene ? scene : original.scene_);
    SceneObject* raw = copy.get();
    SceneObject::InsertInto(target, parent, std::move(copy), -1);
    // InsertInto sets the scene but runs no hooks, so a live copy is brought up here.
    if (raw->IsLive()) raw->BecomeLive();
    return raw;
}

}  // namespace engine
