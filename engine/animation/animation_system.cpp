/*
 * Keeps the lists of enabled animators and IK constraints and runs each list in its own phase of
 * the frame, animators in PostRoutines and constraints in PostLateUpdate. Both passes raise
 * _depth, and while it is above zero a removal leaves a null instead of shifting the list, so an
 * item may be removed from within Advance or Solve. Each pass drops the nulls of its own list at
 * its end.
 */
#include "engine/animation/animation_system.h"

#include "engine/animation/animator.h"
#include "engine/animation/two_bone_ik.h"

#include <algorithm>

namespace engine {
namespace {

template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    // Registering the same pointer twice would otherwise advance or solve it twice in a frame.
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// During a pass entries are only nulled, so the indices of the pass stay valid.
template <class T>
void RemoveFrom(std::vector<T*>& list, T* item, bool inPass) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    if (inPass) {
        *it = nullptr;
    } else {
        list.erase(it);
    }
}

template <class T>
size_t Live(const std::vector<T*>& list) {
    return static_cast<size_t>(std::count_if(list.begin(), list.end(), [](T* p) { return p; }));
}

}  // namespace

AnimationSystem& AnimationSystem::Of(Engine& engine) {
    if (AnimationSystem* s = engine.GetSystem<AnimationSystem>()) return *s;
    return engine.AddSystem<AnimationSystem>(engine);
}

void AnimationSystem::Add(Animator* animator) {
    AddOnce(_animators, animator);
}
void AnimationSystem::Remove(Animator* animator) {
    RemoveFrom(_animators, animator, _depth > 0);
}
void AnimationSystem::Add(TwoBoneIK* constraint) {
    AddOnce(_constraints, constraint);
}
void AnimationSystem::Remove(TwoBoneIK* constraint) {
    RemoveFrom(_constraints, constraint, _depth > 0);
}
size_t AnimationSystem::AnimatorCount() const {
    return Live(_animators);
}
size_t AnimationSystem::ConstraintCount() const {
    return Live(_constraints);
}

void AnimationSystem::PostRoutines() {
    const TimeState& time = _engine.GetTime();
    ++_depth;
    const size_t n = _animators.size();  // animators enabled during the pass start next frame
    // Goes by index, not iterator, because Advance may add an animator and make the vector
    // reallocate.
    for (size_t i = 0; i < n; ++i) {
        Animator* a = _animators[i];
        if (!a || !a->IsActiveAndEnabled()) continue;
        const float dt = a->GetUpdateMode() == AnimatorUpdateMode::UnscaledTime
                             ? time.unscaledDeltaTime
                             : time.deltaTime;
        a->Advance(dt * a->Speed());
    }
    --_depth;
    std::erase(_animators, nullptr);
}

void AnimationSystem::PostLateUpdate() {
    ++_depth;
    // A constraint added while solving lands past n and is first solved in the next frame.
    const size_t n = _constraints.size();
    for (size_t i = 0; i < n; ++i) {
        TwoBoneIK* c = _constraints[i];
        if (c && c->IsActiveAndEnabled()) c->Solve();
    }
    --_depth;
    std::erase(_constraints, nullptr);
}

}  // namespace engine
