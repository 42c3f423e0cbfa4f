#pragma once
// Two-bone inverse kinematics (an arm: upper arm, forearm, hand), used for the hand that
// grips the zipline handle. Applied after the animator and LateUpdate (see
// AnimationSystem), on top of the animated pose:
//   - with position weight w, the tip is moved towards lerp(tip, target, w) by turning the
//     root and mid bones (bone lengths never change); a target out of reach straightens
//     the chain and points it at the target;
//   - the bend lies in the plane of root, target and hint (without a hint, the plane the
//     chain already bends in);
//   - with rotation weight r, the tip's world rotation is slerped towards the target's.

#include "engine/core/object.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine {

// Solves one chain in world space; `hint` may be null. Weights are clamped to 0..1.
void SolveTwoBoneIK(Transform& root, Transform& mid, Transform& tip, const glm::vec3& target,
                    const glm::quat& targetRotation, const glm::vec3* hint, float positionWeight,
                    float rotationWeight);

class TwoBoneIK : public Behaviour {
public:
    void SetBones(Transform* root, Transform* mid, Transform* tip);
    void SetTarget(Transform* target) { _target = Track(target); }
    // Optional: the point the mid bone (elbow) bends towards.
    void SetHint(Transform* hint) { _hint = Track(hint); }

    // 0..1; values outside are clamped.
    void SetPositionWeight(float w);
    float PositionWeight() const { return _positionWeight; }
    void SetRotationWeight(float w);
    float RotationWeight() const { return _rotationWeight; }

    // Applies the constraint now (the animation system calls it every frame).
    void Solve();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Bone {
        Transform* transform = nullptr;
        Ref<SceneObject> object;
        Transform* Get() const { return object ? transform : nullptr; }
    };
    static Bone Track(Transform* t);

    Bone _root, _mid, _tip, _target, _hint;
    float _positionWeight = 1;
    float _rotationWeight = 1;
};

}  // namespace engine
