#pragma once
// The ragdoll of a character that can fall (every enemy). While the character lives its bone
// bodies are kinematic and the animator drives the skeleton; when it dies the animator is
// switched off and the bodies turn dynamic, starting at rest from the drawn pose, and are then
// launched with the hit's velocity and a random spin. Vehicle and level code may also freeze
// the bodies (kinematic), move them to another physics layer or switch the joints' objects.
//
//   auto& ragdoll = RagdollController::AddTo(rig);   // authoring: bones, bodies, joints
//   ragdoll.Init(&rig.GetAnimator());                // the enemy's initialisation
//   ragdoll.SetActiveRagdoll(true);                  // death
//   ragdoll.SetForceAndRandomAngularVelocity(hitVelocity);
//
// Bodies or joints destroyed meanwhile are skipped; with none authored every operation does
// nothing.

#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace engine {
class Animator;
class Collider;
class HumanoidRig;
class JointComponent;
class Rigidbody;
}  // namespace engine

namespace fletch {

class RagdollController : public engine::Behaviour {
public:
    // Authoring: a controller on the rig's object with the rig's eleven bones and bodies (in
    // the rig's order) and its joints. Init is still the caller's.
    static RagdollController& AddTo(engine::HumanoidRig& rig);

    // Stores the animator and applies the authored start state:
    // SetActiveRagdoll(_isActiveRagdollOnStart, _isDetectCollisionOnStart, true).
    void Init(engine::Animator* animator);

    void SetActiveRagdoll(bool isActive) { SetActiveRagdoll(isActive, true, true); }
    // isActive: the bodies are dynamic (kinematic otherwise); each body's collision detection
    // becomes isDetectCollision; with isChangeAnimator the animator runs exactly while the
    // ragdoll is not active. Activating puts every body at its bone's drawn pose, at rest.
    // Returning to animated with the animator switched on also puts the bones back in the
    // pose they had when added (the animator poses only the channels its clips key), so the
    // figure stands up whole.
    void SetActiveRagdoll(bool isActive, bool isDetectCollision, bool isChangeAnimator = true);
    // Launches an active ragdoll: every body gets `velocity` (m/s) and a spin whose three
    // components are drawn from -270..270 rad/s (each body clamps it to its own maximum).
    // Does nothing while the ragdoll is not active.
    void SetForceAndRandomAngularVelocity(const glm::vec3& velocity);
    // Every body's kinematic flag, nothing else.
    void SetKinematic(bool isKinematic);
    // Moves the object of every body to the layer whose number `layer` holds.
    void SetLayer(engine::LayerMask layer);
    // Activates or deactivates the object of every joint.
    void SetActuveJoints(bool isActive);
    // Appends the bone and its body; the collider is not used (an authoring aid).
    void AddBone(engine::Transform* bone, engine::Rigidbody* rigidbody, engine::Collider* collider);
    // Authoring: appends a joint for SetActuveJoints.
    void AddJoint(engine::JointComponent* joint);

    const std::vector<engine::Ref<engine::Rigidbody>>& Rigidbodies() const { return _rigidbodies; }
    bool IsEnabledRagdoll() const { return _isEnabledRagdoll; }
    void SetIsEnabledRagdoll(bool value) { _isEnabledRagdoll = value; }

    // Authored start state read by Init.
    void SetActiveRagdollOnStart(bool value) { _isActiveRagdollOnStart = value; }
    void SetDetectCollisionOnStart(bool value) { _isDetectCollisionOnStart = value; }

private:
    // Random spin bound, rad/s, each component.
    static constexpr float kMaxRandomAngularVelocity = 270.0f;

    struct BonePose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };

    engine::Ref<engine::Animator> _animator;
    // The bones' objects (a transform lives as long as its object), with their local pose
    // when added.
    std::vector<engine::Ref<engine::SceneObject>> _bones;
    std::vector<BonePose> _bonePoses;
    std::vector<engine::Ref<engine::Rigidbody>> _rigidbodies;
    std::vector<engine::Ref<engine::JointComponent>> _joints;
    bool _isActiveRagdollOnStart = false;
    bool _isDetectCollisionOnStart = true;
    bool _isEnabledRagdoll = false;
};

}  // namespace fletch
