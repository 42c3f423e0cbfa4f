#pragma once
// The Animator: plays an animator controller on the bone transforms below its object.
//
// Each frame, after the updates and routines (the animation system's PostRoutines, before
// physics and LateUpdate), every active and enabled animator advances by the frame's game
// seconds (or unscaled seconds with AnimatorUpdateMode::UnscaledTime) times Speed(), then:
//   1. each layer's current state (and the destination of a cross-fade) advances, and the
//      animation events its clips pass are delivered to OnAnimationEvent;
//   2. transitions are checked (see AnimatorTransition) and may start a cross-fade;
//   3. the pose is sampled and written to the bones' local transforms.
// Bones are found by path from the animator's object when the controller is set (and again
// after RebindBones()); a missing bone is reported once and skipped. A bone channel no
// playing clip animates keeps whatever the game gives it.
//
// Events fire once per pass of their time: a frame that jumps over an event's time still
// delivers it, a looping clip delivers it on every loop, and a state that has just started
// delivers events at its start time. In a blend tree only the child with the largest weight
// delivers events; during a cross-fade both states do.
//
// Parameters are named by the controller. Using a name it lacks, or a setter of the wrong
// type, logs an error once per name and changes nothing.

#include "engine/core/object.h"
#include "engine/core/transform.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class AnimationClip;
struct AnimationEventKey;
struct AnimatorControllerAsset;
struct AnimatorState;
struct AnimatorTransition;
struct BlendTree;
enum class AnimatorParameterType;

enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 1 };

// What OnAnimationEvent listeners receive.
struct AnimationEvent {
    std::string_view name;
    std::string_view stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
    std::string_view clipName;
    float time = 0;  // seconds into the clip
};

// Listeners of an animator's events, called in the order they were added. A listener added
// while events are delivered is called from the next event on; one removed is not called
// again.
class AnimationEventListeners {
public:
    using Handler = std::function<void(const AnimationEvent&)>;
    using Id = uint32_t;
    Id Add(Handler handler);
    void Remove(Id id);
    void Invoke(const AnimationEvent& e);
    size_t Count() const;

private:
    struct Entry {
        Id id;
        std::shared_ptr<Handler> fn;
    };
    std::vector<Entry> _entries;
    // The listeners of the event being delivered, kept from event to event so that steady
    // events allocate nothing (an event raised from inside a handler takes its own copy).
    std::vector<Entry> _snapshot;
    bool _invoking = false;
    Id _next = 1;
};

class Animator : public Behaviour {
public:
    Animator();
    explicit Animator(std::shared_ptr<const AnimatorControllerAsset> controller);
    ~Animator() override;

    // Resets parameters to the controller's defaults, every layer to its default state, and
    // binds the bones. nullptr leaves the bones alone and clears everything.
    void SetController(std::shared_ptr<const AnimatorControllerAsset> controller);
    const AnimatorControllerAsset* Controller() const { return _controller.get(); }
    // Finds the bones again (after the hierarchy below the animator changed).
    void RebindBones();
    // Finds the bones now unless already found (else the first advance does it): pools call it
    // on the instances they make, so that a first frame in play finds them bound.
    void PrepareBones() {
        if (!_bound) Bind();
    }
    bool BonesBound() const { return _bound; }

    // Parameters ----------------------------------------------------------------------
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    // 0 / false for an unknown name (logged once).
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;
    // Whether the trigger is set and not yet consumed.
    bool IsTriggerSet(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Playback ------------------------------------------------------------------------
    // Multiplies all animator time, >= 0 (negative values count as 0).
    void SetSpeed(float speed) { _speed = speed < 0 ? 0 : speed; }
    float Speed() const { return _speed; }
    void SetUpdateMode(AnimatorUpdateMode mode) { _updateMode = mode; }
    AnimatorUpdateMode GetUpdateMode() const { return _updateMode; }

    // Jumps to the state now, ending any cross-fade. layer -1: the first layer that has a
    // state of that name. An unknown name logs an error once and changes nothing.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    // Starts a cross-fade of `duration` seconds (animator time) to the state, as a
    // transition would; 0 or less is Play. The destination starts at `normalizedOffset`.
    void CrossFade(std::string_view stateName, float duration, int layer = -1,
                   float normalizedOffset = 0);

    // The state playing on the layer; during a cross-fade, the state being left. Empty
    // without a controller.
    std::string_view CurrentStateName(int layer = 0) const;
    // The destination of the running cross-fade; empty when there is none.
    std::string_view NextStateName(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    // 0..1 progress of the running cross-fade (the destination's weight); 0 when none.
    float TransitionProgress(int layer = 0) const;
    // Normalised time of the current state: 1 per pass of its clip, counting loops (2.5 is
    // half-way through the third pass). Not wrapped, not clamped.
    float CurrentNormalizedTime(int layer = 0) const;
    float NextNormalizedTime(int layer = 0) const;
    int LayerCount() const;
    int FindLayer(std::string_view name) const;
    // Weight of a layer after the first (0..1).
    void SetLayerWeight(int layer, float weight);
    float LayerWeight(int layer) const;

    // Advances by `seconds` of animator time (Speed() is not applied) and applies the pose.
    // The animation system calls it every frame; tools and tests may call it directly.
    void Advance(float seconds);

    // Events of the clips this animator plays.
    AnimationEventListeners OnAnimationEvent;

    // Whether a blend tree's weights are taken from the last time it was weighed when its
    // parameters hold the very same values (on by default; the weights are a function of
    // them, so the pose is the same bit for bit). Off weighs every tree every time, for checks.
    void SetReuseBlendWeights(bool reuse) { _reuseBlendWeights = reuse; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Parameter {
        AnimatorParameterType type;
        float f = 0;
        int i = 0;
        bool b = false;  // bools and triggers
    };
    struct LayerState {
        int current = -1;
        double currentTime = 0;    // normalised
        bool currentFresh = true;  // not advanced yet: events at its start time still due
        int next = -1;             // destination of the cross-fade, -1 when none
        double nextTime = 0;
        bool nextFresh = true;
        float fadeDuration = 0;  // seconds
        float fadeElapsed = 0;
        float weight = 1;
    };
    struct Binding {
        std::string path;
        Transform* transform = nullptr;
        Ref<SceneObject> object;
        glm::vec3 restPosition{0.0f};
        glm::quat restRotation{1, 0, 0, 0};
        glm::vec3 restScale{1.0f};
        std::vector<uint8_t> layerMask;  // per layer: 1 when the layer may pose the bone
    };
    struct Accum {  // weighted sums of one layer
        glm::vec3 pos{0.0f};
        glm::vec4 rot{0.0f};
        glm::vec3 scale{0.0f};
        float posW = 0, rotW = 0, scaleW = 0;
    };
    struct Pose {  // all layers so far
        glm::vec3 position{0.0f};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1.0f};
        bool hasPosition = false, hasRotation = false, hasScale = false;
    };
    struct Queued {
        const AnimationClip* clip;
        const AnimationEventKey* key;
        double at;  // normalised time of the pass, for ordering
    };

    // A blend tree's parameters, found once, and its last weights with the inputs they were
    // weighed at (as bits, so that -0 and 0 or two NaNs are never taken for each other).
    struct TreeCache {
        const BlendTree* tree = nullptr;
        int parameterX = -1, parameterY = -1;  // indices into _parameters, -1 for none
        bool valid = false;
        uint32_t xBits = 0, yBits = 0;
        std::vector<float> weights;
    };

    const Parameter* Find(std::string_view name, AnimatorParameterType type,
                          const char* what) const;
    Parameter* Find(std::string_view name, AnimatorParameterType type, const char* what);
    const std::string& OwnerName() const;
    void ReportOnce(const std::string& key, const std::string& message) const;
    int ResolveLayer(std::string_view stateName, int layer, int& stateIndex) const;
    void StartTransition(int layer, int to, float duration, float offset);
    void TreeWeights(const AnimatorState& s, std::vector<float>& out) const;
    double StateLength(const AnimatorState& s, const std::vector<float>* weights) const;
    float StateSpeed(const AnimatorState& s) const;
    void AdvanceState(int layer, int state, double& time, bool& fresh, float seconds);
    void QueueEvents(const AnimationClip& clip, double from, double to, bool includeFrom);
    static bool ExitTimeReached(const AnimatorTransition& t, double previous, double now);
    // `params`: the transition's conditions' parameter indices (-1 for an unknown name).
    bool ConditionsHold(const AnimatorTransition& t, const int* params) const;
    void ConsumeTriggers(const AnimatorTransition& t, const int* params);
    float ParameterValue(int index) const;
    bool TryTransitions(int layer, double previous);
    void Bind();
    void SampleClip(const AnimationClip& clip, float clipTime, float weight, int layer);
    void SampleState(int layer, int state, double time, float weight);
    void CombineLayer(int layer);
    void ApplyPose();

    std::shared_ptr<const AnimatorControllerAsset> _controller;
    std::vector<Parameter> _parameters;
    std::unordered_map<std::string, int> _parameterIndex;
    std::vector<LayerState> _layers;
    // Per layer: the parameter index of every transition condition, transition after
    // transition, and where each transition's run starts (names are looked up once, not
    // hashed every frame).
    struct LayerLookup {
        std::vector<int> conditionParameter;
        std::vector<int> firstCondition;
    };
    std::vector<LayerLookup> _lookups;
    mutable std::vector<TreeCache> _treeCaches;
    bool _reuseBlendWeights = true;
    bool _bound = false;
    std::vector<Binding> _bindings;
    std::unordered_map<std::string, int> _bindingByPath;
    std::unordered_map<const AnimationClip*, std::vector<int>> _trackBindings;
    std::vector<Accum> _layerAccum;             // per binding
    std::vector<Pose> _final;                   // per binding
    std::vector<Transform::PoseWrite> _writes;  // kept from frame to frame
    std::vector<float> _scratchWeights;
    std::vector<float> _advanceWeights;               // blend weights while advancing states
    mutable std::vector<float> _thresholdScratch;     // a 1-D tree's thresholds while weighing
    mutable std::vector<glm::vec2> _positionScratch;  // a 2-D tree's positions while weighing
    std::vector<Queued> _queue;
    std::vector<Queued> _delivering;  // the events being delivered; keeps its capacity
    bool _isDelivering = false;
    float _speed = 1;
    AnimatorUpdateMode _updateMode = AnimatorUpdateMode::Normal;
    mutable std::set<std::string, std::less<>> _reported;
};

}  // namespace engine
