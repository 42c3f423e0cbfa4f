#pragma once
// An animator controller: the parameters, layers, states and transitions an Animator runs.
// Usually loaded from data/animation/controllers/*.json by AnimationLibrary (the format is
// in data/animation/README.md); tests and tools may also fill one in code, then call
// Validate() to have names checked.

#include "engine/animation/blend_tree.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AnimationClip;

enum class AnimatorParameterType { Float = 0, Int = 1, Bool = 2, Trigger = 3 };

struct AnimatorParameterDef {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

// Greater/Less compare a float or int parameter with `threshold`; Equals/NotEquals an int;
// True/False a bool; Trigger is met while the trigger is set (and consumes it).
enum class ConditionMode {
    Greater = 0,
    Less = 1,
    Equals = 2,
    NotEquals = 3,
    True = 4,
    False = 5,
    Trigger = 6
};

struct TransitionCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::Trigger;
    float threshold = 0;
};

inline constexpr int kAnyState = -1;

// Transitions are checked every animator update: the layer's "any state" transitions first
// (also during a cross-fade, so they can interrupt it), then, when no cross-fade runs, those
// of the current state; the first whose conditions all hold is taken. Triggers that its
// conditions name are reset when it is taken.
struct AnimatorTransition {
    int from = kAnyState;  // index into the layer's states, or kAnyState
    int to = 0;
    std::vector<TransitionCondition> conditions;
    // With exit time, the transition may only be taken once the source state's normalised
    // time has reached `exitTime`. Below 1 that is checked on every loop, in the update that
    // crosses exitTime + n; at 1 and above, in every update from then on.
    bool hasExitTime = false;
    float exitTime = 1;                // normalised time of the source state
    float duration = 0.25f;            // cross-fade, seconds of animator time; 0 switches at once
    float offset = 0;                  // normalised time the destination starts at, 0..1
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;   // a clip state, or
    std::shared_ptr<const BlendTree> blendTree;  // a blend-tree state, or neither (no pose)
    float speed = 1;                             // multiplier of time, >= 0
    std::string speedParameter;                  // optional float parameter multiplying `speed`
};

struct AnimatorLayer {
    std::string name;
    // Layers after the first blend over those before by this weight (0..1); the first layer
    // always counts fully.
    float weight = 1;
    // Bone paths this layer may pose (each includes its descendants); empty: every bone.
    std::vector<std::string> mask;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;
};

struct AnimatorControllerAsset {
    std::string name;
    std::string file;  // where it was loaded from, for messages; empty when built in code
    std::vector<AnimatorParameterDef> parameters;
    std::vector<AnimatorLayer> layers;

    // -1 when there is none.
    int FindParameter(std::string_view name) const;
    // Index of the state in the layer, -1 when there is none.
    int FindState(int layer, std::string_view name) const;
    // Throws DataError (naming `file` and the field) when a state index, parameter name or
    // condition does not fit: unknown parameter, a mode that does not suit the parameter's
    // type, a transition without conditions or exit time, a negative speed.
    void Validate() const;
};

}  // namespace engine
