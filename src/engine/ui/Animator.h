#pragma once
// Plays an AnimatorController on its object. Each frame (game time, so time
// scale 0 freezes it) every layer's current state advances its normalised
// time by deltaTime × speed / length, samples its clip, fires passed events,
// then takes at most one transition whose conditions hold; triggers are
// consumed by the transition that used them and otherwise stay set.
// Normalised time keeps growing past 1 (its whole part counts the loops); a
// clip that does not loop is sampled at its end from then on. Transitions
// switch at once: there is no cross-fade between states.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/AnimatorController.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

struct AnimatorStateInfo {
    std::string name;          // empty when the layer has no state
    std::string fullPath;      // "layer.state": the state's identity
    float length = 0;          // seconds
    float normalizedTime = 0;
    float speed = 1;
    bool loop = false;
    bool IsName(const std::string& stateName) const { return name == stateName; }
};

struct AnimatorClipInfo {
    std::string name;
    float length = 0;
};

class Animator : public CopyableComponent<Animator> {
public:
    std::shared_ptr<const AnimatorController> controller;
    float speed = 1;
    // True: advances in real time (keeps going at time scale 0).
    bool unscaledTime = false;
    // Called with (layer, state name) whenever a state starts.
    UiEvent<int, const std::string&> onStateEntered;

    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    void SetBool(const std::string& name, bool value) { SetInteger(name, value ? 1 : 0); }
    bool GetBool(const std::string& name) const { return GetInteger(name) != 0; }
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;

    AnimatorStateInfo GetCurrentStateInfo(int layer) const;
    // Transitions switch at once (no cross-fade), so a layer is never between states.
    bool IsInTransition(int layer) const {
        (void)layer;
        return false;
    }
    // The clips playing on the layer (the current state's clip), empty when none.
    std::vector<AnimatorClipInfo> GetCurrentClipInfo(int layer) const;
    // Jumps to a state at a normalised time; false for an unknown state.
    bool Play(const std::string& stateName, int layer = 0, float normalizedTime = 0);
    // Advances by dt seconds (the per-frame work).
    void Advance(float dt);
    // Back to every layer's default state and default parameters.
    void Rebind();

    void OnCreated() override { Rebind(); }
    void OnFrame() override;

private:
    struct LayerState {
        int state = -1;
        float normalizedTime = 0;
    };
    const AnimatorState* StateOf(int layer, int index) const;
    int FindState(int layer, const std::string& name) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    void Enter(int layer, int state, float normalizedTime);
    void Sample(int layer, float fromTime, float toTime);

    std::map<std::string, int> values_;
    std::map<std::string, bool> triggers_;
    std::vector<LayerState> layers_;
    const AnimatorController* bound_ = nullptr;
};

}  // namespace engine::ui
