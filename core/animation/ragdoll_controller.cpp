/*
 * Switches a character's skeleton between animator and physics. AddTo fills the lists of bones,
 * start poses, bodies and joints, Init applies the authored start state, and SetActiveRagdoll does
 * each later switch. The launch depends on the flag SetActiveRagdoll records, so it has to come
 * after activation.
 */
#include "core/animation/ragdoll_controller.h"

#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/rig/humanoid_rig.h"
#include "engine/world/collider.h"
#include "engine/world/joints.h"
#include "engine/world/rigidbody.h"

namespace fletch {

RagdollController& RagdollController::AddTo(engine::HumanoidRig& rig) {
    auto* c = rig.GetSceneObject().AddComponent<RagdollController>();
    for (int i = 0; i < engine::kRagdollBoneCount; ++i)
        c->AddBone(rig.Bones()[i], rig.Bodies()[i], rig.Colliders()[i]);
    for (engine::JointComponent* j : rig.Joints()) c->AddJoint(j);
    return *c;
}

void RagdollController::Init(engine::Animator* animator) {
    _animator = engine::Ref<engine::Animator>(animator);
    // The animator has to be stored first, because this call switches it. With the default start
    // state it enables the animator, makes the bodies kinematic and writes the captured poses back
    // to the bones.
    SetActiveRagdoll(_isActiveRagdollOnStart, _isDetectCollisionOnStart, true);
}

void RagdollController::SetActiveRagdoll(bool isActive, bool isDetectCollision,
                                         bool isChangeAnimator) {
    _isEnabledRagdoll = isActive;
    if (isChangeAnimator)
        if (engine::Animator* a = _animator.Get()) a->SetEnabled(!isActive);
    for (const auto& ref : _rigidbodies) {
        engine::Rigidbody* rb = ref.Get();
        if (!rb) continue;
        rb->SetIsKinematic(!isActive);
        rb->SetDetectCollisions(isDetectCollision);
        // Bodies going kinematic get their pose further below, if at all, once the bones have been
        // restored.
        if (!isActive) continue;
        // From the animated pose, at rest.
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
        const engine::Transform& t = rb->GetTransform();
        rb->SetPosition(t.Position());
        rb->SetRotation(t.Rotation());
    }
    // With isChangeAnimator false the bones stay as they have fallen.
    if (isActive || !isChangeAnimator) return;
    // The animator poses only what its clips key: stand the fallen bones up first, and
    // take the bodies along without an implied velocity (a kinematic body swept across the
    // floor in one step would bat away whatever lies there).
    for (size_t i = 0; i < _bones.size(); ++i)
        if (engine::SceneObject* bone = _bones[i].Get())
            bone->GetTransform().SetLocalPositionAndRotation(_bonePoses[i].position,
                                                             _bonePoses[i].rotation);
    // A separate pass: a world pose depends on the local poses of the parents, so the bones are
    // all restored before one is read.
    for (const auto& ref : _rigidbodies) {
        engine::Rigidbody* rb = ref.Get();
        if (!rb || !rb->IsInWorld()) continue;
        const engine::Transform& t = rb->GetTransform();
        rb->SetPosition(t.Position());
        rb->SetRotation(t.Rotation());
    }
}

void RagdollController::SetForceAndRandomAngularVelocity(const glm::vec3& velocity) {
    // Tests the recorded flag, not the bodies: SetKinematic leaves the flag alone, so a frozen
    // ragdoll still passes.
    if (!_isEnabledRagdoll) return;
    engine::RandomGenerator& random = GetEngine().GetRandom();
    for (const auto& ref : _rigidbodies) {
        engine::Rigidbody* rb = ref.Get();
        if (!rb) continue;
        rb->SetVelocity(velocity);
        // Separate statements fix the draw order x, y, z, so equal generator states give equal
        // spins. The spin differs per body while the velocity is shared.
        const float x = random.Range(-kMaxRandomAngularVelocity, kMaxRandomAngularVelocity);
        const float y = random.Range(-kMaxRandomAngularVelocity, kMaxRandomAngularVelocity);
        const float z = random.Range(-kMaxRandomAngularVelocity, kMaxRandomAngularVelocity);
        rb->SetAngularVelocity({x, y, z});
    }
}

void RagdollController::SetKinematic(bool isKinematic) {
    for (const auto& ref : _rigidbodies)
        if (engine::Rigidbody* rb = ref.Get()) rb->SetIsKinematic(isKinematic);
}

// The value is taken as a plain layer number, not as a bit set: 8 means layer 8, while 1 << 8
// would ask for layer 256.
void RagdollController::SetLayer(engine::LayerMask layer) {
    for (const auto& ref : _rigidbodies)
        if (engine::Rigidbody* rb = ref.Get())
            rb->GetSceneObject().SetLayer(static_cast<int>(layer));
}

void RagdollController::SetActuveJoints(bool isActive) {
    for (const auto& ref : _joints)
        if (engine::JointComponent* j = ref.Get()) j->GetSceneObject().SetActive(isActive);
}

void RagdollController::AddBone(engine::Transform* bone, engine::Rigidbody* rigidbody,
                                engine::Collider* collider) {
    (void)collider;
    _bones.emplace_back(bone ? &bone->GetSceneObject() : nullptr);
    // A null bone still gets an identity pose, so _bones and _bonePoses keep equal lengths and one
    // index serves both when poses are restored.
    _bonePoses.push_back(bone ? BonePose{bone->LocalPosition(), bone->LocalRotation()}
                              : BonePose{});
    _rigidbodies.emplace_back(rigidbody);
}

void RagdollController::AddJoint(engine::JointComponent* joint) {
    _joints.emplace_back(joint);
}

}  // namespace fletch
