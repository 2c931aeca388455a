/*
 * Keeps a table of the existing components by id and ties each one to its object, scene and main
 * loop. Constructors enter a component and the destructor removes it, so an id can be held across
 * frames and looked up again without a dangling pointer. Loop walks from the object to the loop,
 * and the time and routine calls build on it, doing nothing much when a link is absent.
 */
#include "engine/Component.h"

#include <unordered_map>

#include "engine/MainLoop.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace engine {

namespace {
// Main loop only, like every scene object.
std::unordered_map<uint64_t, Component*>& LiveComponents() {
    static std::unordered_map<uint64_t, Component*> live;
    return live;
}
uint64_t nextComponentId = 1;
}  // namespace

Component::Component() : id_(nextComponentId++) { LiveComponents()[id_] = this; }

// A copy gets its own id and takes over only the enabled flag, not the object or the record of
// calls made.
Component::Component(const Component& other) : id_(nextComponentId++), enabled_(other.enabled_) {
    LiveComponents()[id_] = this;
}

Component::~Component() { LiveComponents().erase(id_); }

Component* Component::FindById(uint64_t id) {
    auto it = LiveComponents().find(id);
    return it == LiveComponents().end() ? nullptr : it->second;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!object_ || !object_->IsLive()) return;
    if (enabled && created_ && !enabledCalled_) {
        // Set before the call, so that OnEnabled may itself disable the component and still get
        // its matching OnDisabled.
        enabledCalled_ = true;
        OnEnabled();
    } else if (!enabled && enabledCalled_) {
        enabledCalled_ = false;
        OnDisabled();
    }
}

bool Component::IsActiveAndEnabled() const { return enabled_ && object_ && object_->IsLive(); }

void Component::Destroy() {
    if (pendingDestroy_ || !object_) return;
    // Makes a repeated Destroy do nothing.
    pendingDestroy_ = true;
    Scene* scene = object_->GetScene();
    if (scene && scene->Manager()) {
        scene->Manager()->QueueDestroy(this);
    } else {
        object_->DestroyComponentNow(this);
    }
}

MainLoop* Component::Loop() const {
    if (!object_ || !object_->GetScene() || !object_->GetScene()->Manager()) return nullptr;
    return &object_->GetScene()->Manager()->Loop();
}

const FrameTime& Component::Time() const {
    // Static because a reference to it is returned.
    static const FrameTime none;
    MainLoop* loop = Loop();
    return loop ? loop->Time() : none;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    MainLoop* loop = Loop();
    if (!loop) return {};
    return loop->StartRoutine(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle handle) {
    if (MainLoop* loop = Loop()) loop->Routines().Stop(handle);
}

}  // namespace engine
