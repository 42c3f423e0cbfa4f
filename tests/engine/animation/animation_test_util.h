#pragma once
// Small builders for animation tests: clips that move one bone along X, controllers built
// in code, and a rig object with named bones.

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator_controller_asset.h"
#include "engine/core/engine.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine::testing {

// A clip of `length` seconds whose bone `path` has local position x = `x` throughout.
inline std::shared_ptr<AnimationClip> HoldClip(std::string name, float x, float length = 1.0f,
                                               bool loop = true, std::string path = "Bone") {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->loop = loop;
    BoneTrack track;
    track.path = std::move(path);
    track.position.keys = {{0, {x, 0, 0}}, {length, {x, 0, 0}}};
    clip->tracks.push_back(std::move(track));
    return clip;
}

inline void AddEvent(AnimationClip& clip, float time, std::string name) {
    AnimationEventKey e;
    e.time = time;
    e.name = std::move(name);
    clip.events.push_back(std::move(e));
    clip.Finish();
}

inline AnimatorState ClipState(std::string name, std::shared_ptr<const AnimationClip> clip) {
    AnimatorState s;
    s.name = std::move(name);
    s.clip = std::move(clip);
    return s;
}

inline AnimatorParameterDef Param(std::string name, AnimatorParameterType type) {
    AnimatorParameterDef p;
    p.name = std::move(name);
    p.type = type;
    return p;
}

inline TransitionCondition Cond(std::string parameter, ConditionMode mode, float threshold = 0) {
    return TransitionCondition{std::move(parameter), mode, threshold};
}

inline AnimatorTransition Transition(int from, int to, std::vector<TransitionCondition> conds,
                                     float duration = 0) {
    AnimatorTransition t;
    t.from = from;
    t.to = to;
    t.conditions = std::move(conds);
    t.duration = duration;
    return t;
}

// An object "Rig" with a child "Bone" at the origin.
struct Rig {
    SceneObject* root;
    Transform* bone;
    explicit Rig(Engine& engine) {
        root = engine.CreateObject("Rig");
        bone = &engine.CreateObject("Bone", &root->GetTransform())->GetTransform();
    }
    float X() const { return bone->LocalPosition().x; }
};

}  // namespace engine::testing
