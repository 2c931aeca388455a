#pragma once
// The definition of an animation state machine, shared by the Animators that
// play it: parameters (integers, booleans, triggers), layers of states, each
// state playing one clip, and transitions between states on conditions
// and/or when the state's normalised time reaches an exit time.
//
// A clip has a length in seconds and may loop. What it animates is a sample
// function called with the clip time each frame, and events fire when the
// clip time passes their time; both are optional.
#include <functional>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
}  // namespace engine

namespace engine::ui {

struct AnimationEvent {
    float time = 0;  // seconds into the clip
    std::function<void()> action;
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    std::function<void(SceneObject& object, float clipTime)> sample;
    std::vector<AnimationEvent> events;
};

enum class AnimatorParameterType { Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Int;
    int defaultValue = 0;
};

enum class ConditionMode { Trigger, If, IfNot, Equals, NotEqual, Greater, Less };

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::Trigger;
    int threshold = 0;
};

struct AnimatorTransition {
    std::string from;  // "" = from any state (except the target itself)
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalised time of the source state
};

struct AnimatorState {
    std::string name;
    AnimationClip clip;
    float speed = 1;
};

struct AnimatorLayer {
    std::string name;
    std::vector<AnimatorState> states;
    std::string defaultState;  // empty = the first state
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorController {
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
};

}  // namespace engine::ui
