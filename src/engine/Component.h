#pragma once
// A piece of behaviour or data attached to a SceneObject.
//
// Hooks, called on the main loop:
//  - OnCreated: once, when the object is first active in a loaded scene
//    (whether or not the component is enabled).
//  - OnEnabled / OnDisabled: each time the component becomes, or stops being,
//    enabled on an object that is active in a loaded scene.
//  - OnFirstFrame: once, in the Update phase of the first frame the component
//    is active and enabled, before its first OnFrame.
//  - OnFrame: every frame while active and enabled (Update phase).
//  - OnRemoved: once, when the component or its object is destroyed, if
//    OnCreated ran.
//
// Copies: Instantiate copies components with Clone (derive from
// CopyableComponent<T> to get it from the copy constructor) and then calls
// RemapReferences so references into the copied tree point at the copies.
#include <cstdint>
#include <memory>

#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"

namespace engine {

class SceneObject;
class ObjectMap;
class MainLoop;
struct FrameTime;

class Component {
public:
    Component();
    // Copies carry settings only, never the owner or the hook bookkeeping.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    // A number unique to this component for the life of the process. Holders
    // of a pointer that may outlive the component keep the id too and check
    // with FindById before use.
    uint64_t Id() const { return id_; }
    static Component* FindById(uint64_t id);

    SceneObject* Object() const { return object_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an object active in a loaded scene.
    bool IsActiveAndEnabled() const;

    // Marks the component for removal at the end of the frame.
    void Destroy();

    // The main loop of the object's scene; null for objects of a scene that no
    // manager runs (templates kept aside).
    MainLoop* Loop() const;
    // Frame time of the loop (zeros without one).
    const FrameTime& Time() const;
    // Starts a routine owned by this component: it stops when the component or
    // its object is destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);

    // True for the component that gives its object a layout rectangle (the
    // UI's RectTransform); the object keeps a direct pointer to it, as the UI
    // asks for it on every element every frame.
    virtual bool IsLayoutRect() const { return false; }

    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual void RemapReferences(const ObjectMap& map) { (void)map; }

    virtual void OnCreated() {}
    virtual void OnEnabled() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnDisabled() {}
    virtual void OnRemoved() {}

private:
    friend class SceneObject;
    friend class SceneManager;
    SceneObject* object_ = nullptr;
    uint64_t id_ = 0;
    bool enabled_ = true;
    bool created_ = false;        // OnCreated ran
    bool enabledCalled_ = false;  // OnEnabled ran and OnDisabled is owed
    bool started_ = false;        // OnFirstFrame ran
    bool pendingDestroy_ = false;
};

// Gives a component Clone() through its copy constructor.
template <class T>
class CopyableComponent : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

}  // namespace engine
