#pragma once
// The part of the frame that runs animation: animators advance in PostRoutines (after the
// updates and routines, before physics and LateUpdate); two-bone IK constraints solve in
// PostLateUpdate, so they see both the animated pose and anything LateUpdate moved (a
// zipline handle, the camera). Animators and constraints register themselves while enabled.

#include "engine/core/engine.h"

#include <vector>

namespace engine {

class Animator;
class TwoBoneIK;

class AnimationSystem final : public EngineSystem {
public:
    explicit AnimationSystem(Engine& engine) : _engine(engine) {}
    // The engine's animation system, added on first use.
    static AnimationSystem& Of(Engine& engine);

    void Add(Animator* animator);
    void Remove(Animator* animator);
    void Add(TwoBoneIK* constraint);
    void Remove(TwoBoneIK* constraint);
    size_t AnimatorCount() const;
    size_t ConstraintCount() const;

    void PostRoutines() override;
    void PostLateUpdate() override;

private:
    Engine& _engine;
    std::vector<Animator*> _animators;  // null where removed during a pass
    std::vector<TwoBoneIK*> _constraints;
    int _depth = 0;
};

}  // namespace engine
