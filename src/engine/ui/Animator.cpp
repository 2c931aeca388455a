/*
 * Runs a controller's layers as state machines: each layer plays the clip of its current state on
 * the object, fires the clip's events and leaves by the first transition that applies. OnFrame
 * hands the frame's time to Advance, which moves each layer, samples it and then looks at its
 * transitions. Position is kept as normalized time, where 1 is one clip length and loops count on
 * past 1. Parameters and triggers are shared by the layers. bound_ remembers which controller this
 * state was built from, so that a swapped controller is noticed and Rebind starts over.
 */
#include "engine/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneObject.h"

namespace engine::ui {

void Animator::Rebind() {
    // Set before any state is entered, so a listener that sets a parameter during Enter does not
    // start another Rebind.
    bound_ = controller.get();
    values_.clear();
    triggers_.clear();
    layers_.clear();
    if (!controller) return;
    for (const AnimatorParameter& p : controller->parameters) {
        // Triggers live in a map of their own, so SetInteger on a trigger's name finds nothing and
        // only warns.
        if (p.type == AnimatorParameterType::Trigger) {
            triggers_[p.name] = false;
        } else {
            values_[p.name] = p.defaultValue;
        }
    }
    // Sized before the loop because Enter writes straight into layers_[layer].
    layers_.resize(controller->layers.size());
    for (size_t i = 0; i < controller->layers.size(); ++i) {
        const AnimatorLayer& layer = controller->layers[i];
        if (layer.states.empty()) continue;
        int start = layer.defaultState.empty() ? 0 : FindState(static_cast<int>(i), layer.defaultState);
        // A default state name that is not found gives -1 and falls back to the first state.
        Enter(static_cast<int>(i), start < 0 ? 0 : start, 0);
    }
}

void Animator::SetInteger(const std::string& name, int value) {
    if (bound_ != controller.get()) Rebind();
    auto it = values_.find(name);
    if (it == values_.end()) {
        Log::Warning("[Animator] no parameter \"" + name + "\"");
        return;
    }
    it->second = value;
}

// Being const it cannot rebind; an unknown name reads as 0.
int Animator::GetInteger(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? 0 : it->second;
}

void Animator::SetTrigger(const std::string& name) {
    if (bound_ != controller.get()) Rebind();
    auto it = triggers_.find(name);
    if (it == triggers_.end()) {
        Log::Warning("[Animator] no trigger \"" + name + "\"");
        return;
    }
    // Stays set until a transition that uses it is taken, ResetTrigger is called or the controller
    // is rebound.
    it->second = true;
}

void Animator::ResetTrigger(const std::string& name) {
    auto it = triggers_.find(name);
    if (it != triggers_.end()) it->second = false;
}

bool Animator::IsTriggerSet(const std::string& name) const {
    auto it = triggers_.find(name);
    return it != triggers_.end() && it->second;
}

// The range check for layer and state that the other methods lean on. The pointer leads into the
// controller's own list, so it holds only while that list is unchanged.
const AnimatorState* Animator::StateOf(int layer, int index) const {
    if (!controller || layer < 0 || static_cast<size_t>(layer) >= controller->layers.size()) return nullptr;
    const auto& states = controller->layers[layer].states;
    if (index < 0 || static_cast<size_t>(index) >= states.size()) return nullptr;
    return &states[index];
}

int Animator::FindState(int layer, const std::string& name) const {
    if (!controller || layer < 0 || static_cast<size_t>(layer) >= controller->layers.size()) return -1;
    const auto& states = controller->layers[layer].states;
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return info;
    const AnimatorState* s = StateOf(layer, layers_[layer].state);
    if (!s) return info;
    info.name = s->name;
    info.fullPath = controller->layers[layer].name + "." + s->name;
    info.length = s->clip.length;
    // Not wrapped: 2.25 means a quarter into the third pass of a looping clip.
    info.normalizedTime = layers_[layer].normalizedTime;
    info.speed = s->speed;
    info.loop = s->clip.loop;
    return info;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentClipInfo(int layer) const {
    std::vector<AnimatorClipInfo> clips;
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return clips;
    if (const AnimatorState* s = StateOf(layer, layers_[layer].state)) clips.push_back({s->clip.name, s->clip.length});
    return clips;
}

// An unknown state or layer leaves everything as it was. Playing the current state again restarts
// it at normalizedTime.
bool Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    if (bound_ != controller.get()) Rebind();
    int index = FindState(layer, stateName);
    if (index < 0) return false;
    Enter(layer, index, normalizedTime);
    return true;
}

// Shows the clip's pose at once instead of waiting for the next Advance, and fires none of the
// clip's events.
void Animator::Enter(int layer, int state, float normalizedTime) {
    layers_[layer].state = state;
    layers_[layer].normalizedTime = normalizedTime;
    const AnimatorState* s = StateOf(layer, state);
    if (!s) return;
    float t = normalizedTime * s->clip.length;
    // For a 2 second clip, 1.25 gives 2.5 seconds: a looping clip is sampled at 0.5, any other is
    // held at 2.
    if (s->clip.sample && Object()) s->clip.sample(*Object(), s->clip.loop ? std::fmod(t, s->clip.length) : std::min(t, s->clip.length));
    onStateEntered.Invoke(layer, s->name);
}

// All conditions must hold; an empty list counts as true, which lets a transition depend on its
// exit time alone.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        int v = GetInteger(c.parameter);
        bool holds = false;
        switch (c.mode) {
            case ConditionMode::Trigger: holds = IsTriggerSet(c.parameter); break;
            case ConditionMode::If: holds = v != 0; break;
            case ConditionMode::IfNot: holds = v == 0; break;
            case ConditionMode::Equals: holds = v == c.threshold; break;
            case ConditionMode::NotEqual: holds = v != c.threshold; break;
            case ConditionMode::Greater: holds = v > c.threshold; break;
            case ConditionMode::Less: holds = v < c.threshold; break;
        }
        if (!holds) return false;
    }
    return true;
}

// Samples the clip at the new time and fires the events passed in (from, to]
// clip seconds of unwrapped time.
void Animator::Sample(int layer, float fromTime, float toTime) {
    const AnimatorState* s = StateOf(layer, layers_[layer].state);
    if (!s || !Object()) return;
    const AnimationClip& clip = s->clip;
    float length = clip.length > 0 ? clip.length : 0;
    for (const AnimationEvent& e : clip.events) {
        if (!e.action) continue;
        if (clip.loop && length > 0) {
            // Every pass of the event's time inside (from, to].
            float first = std::floor(fromTime / length) * length + e.time;
            for (float at = first; at <= toTime; at += length) {
                if (at > fromTime) e.action();
            }
        } else if (e.time > fromTime && e.time <= toTime) {
            e.action();
        }
    }
    if (clip.sample) {
        // Looping clips wrap round; others stay on their last pose.
        float t = clip.loop && length > 0 ? std::fmod(toTime, length) : std::min(toTime, length);
        clip.sample(*Object(), t);
    }
}

void Animator::Advance(float dt) {
    if (!controller) return;
    if (bound_ != controller.get()) Rebind();
    for (size_t i = 0; i < layers_.size(); ++i) {
        int layer = static_cast<int>(i);
        const AnimatorState* s = StateOf(layer, layers_[i].state);
        if (!s) continue;
        // Stands in for a zero length, which would otherwise be divided by below.
        float length = s->clip.length > 0 ? s->clip.length : 1e-6f;
        float before = layers_[i].normalizedTime;
        // A step of 0.1 seconds at speed 1, state speed 2 and length 4 adds 0.05.
        float after = before + dt * speed * s->speed / length;
        layers_[i].normalizedTime = after;
        Sample(layer, before * length, after * length);
        // The events may have changed the state.
        if (StateOf(layer, layers_[i].state) != s) continue;
        // List order is priority: the first transition that passes every check is taken, at most
        // one per layer in each call.
        for (const AnimatorTransition& t : controller->layers[i].transitions) {
            // An empty from means any state except the target itself, so such a transition does
            // not keep restarting its own state.
            bool fromHere = t.from.empty() ? t.to != s->name : t.from == s->name;
            if (!fromHere) continue;
            // Compared with unwrapped time, so once a loop has passed the exit time it stays
            // passed on later rounds.
            if (t.hasExitTime && layers_[i].normalizedTime < t.exitTime) continue;
            if (!t.hasExitTime && t.conditions.empty()) continue;  // would fire every frame
            if (!ConditionsHold(t)) continue;
            int target = FindState(layer, t.to);
            if (target < 0) continue;
            // Only the transition actually taken uses up its triggers. Later layers in this same
            // call then see them as unset.
            for (const AnimatorCondition& c : t.conditions) {
                if (c.mode == ConditionMode::Trigger) ResetTrigger(c.parameter);
            }
            // Starts at 0; time left over beyond the exit time is not carried into the new state.
            Enter(layer, target, 0);
            break;
        }
    }
}

void Animator::OnFrame() {
    const FrameTime& time = Time();
    Advance(static_cast<float>(unscaledTime ? time.unscaledDeltaTime : time.deltaTime));
}

}  // namespace engine::ui
