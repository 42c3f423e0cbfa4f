#pragma once
// A procedural low-poly character: the shared humanoid bones (BuildHumanoidSkeleton), a flat-
// coloured mesh part per bone, and a ragdoll of eleven bodies (pelvis, chest, head, upper
// arms, forearms, thighs, shins) joined by cone-twist and hinge joints, on the physics layer
// "EnemyRagdoll". An Animator with the "Enemy" controller poses the bones.
//
// Two states:
//   animated  bodies kinematic and following their bones, animator on (the start state);
//   ragdoll   bodies dynamic, starting at rest where the bones are drawn, animator off.
//
// The joints take the skeleton's rest pose as their reference (limits are measured from the
// standing pose), whatever pose the animator shows when the bodies enter the physics world.
//
//   HumanoidRig& rig = HumanoidRig::Build(*engine.CreateObject("Enemy"));
//   rig.GetAnimator().SetTrigger("Walk");
//   ...
//   rig.SetRagdoll(true);
//   rig.AddForceAtBone("Chest", {0, 100, 300});

#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Animator;
class JointComponent;
class Collider;
class MeshRenderer;
class Rigidbody;
struct AnimatorControllerAsset;

// The bones that carry a ragdoll body, in the order of HumanoidRig::Bodies().
enum class RagdollBone {
    Pelvis = 0,
    Chest,
    Head,
    UpperArmL,
    ForearmL,
    UpperArmR,
    ForearmR,
    ThighL,
    ShinL,
    ThighR,
    ShinR,
};
inline constexpr int kRagdollBoneCount = 11;

// Colours of a character (linear 0..1). Strong, saturated clothes and a rim light keep a
// figure readable against the floor.
struct HumanoidLook {
    glm::vec4 skin{0.93f, 0.70f, 0.55f, 1.0f};
    glm::vec4 shirt{0.92f, 0.30f, 0.12f, 1.0f};
    glm::vec4 trousers{0.14f, 0.18f, 0.42f, 1.0f};
    glm::vec4 shoes{0.10f, 0.10f, 0.12f, 1.0f};
    glm::vec4 hair{0.22f, 0.14f, 0.08f, 1.0f};
    // Multiplies the face texture; white shows the texture as drawn.
    glm::vec4 face{0.93f, 0.70f, 0.55f, 1.0f};
    float rim = 0.55f;  // rim light strength of every part, 0..1
};

class HumanoidRig final : public Behaviour {
public:
    // Builds the character on `object` (which gets the Animator): bones, mesh parts, bodies,
    // joints. `controller` null: the shared library's "Enemy" controller (an error is logged
    // once when it is not loaded, and the rig stands in its rest pose).
    static HumanoidRig& Build(SceneObject& object, const HumanoidLook& look = {},
                              std::shared_ptr<const AnimatorControllerAsset> controller = nullptr);

    // Body masses, kg (the whole figure about 61 kg).
    static float BoneMass(RagdollBone bone);

    Animator& GetAnimator() const { return *_animator; }
    const HumanoidLook& Look() const { return _look; }

    // A bone by its name ("Head", "Forearm.L") or its path from the rig's object
    // ("Pelvis/Spine/Chest"); nullptr when there is none.
    Transform* FindBone(std::string_view nameOrPath) const;
    Transform& Bone(RagdollBone bone) const { return *_bones[static_cast<int>(bone)]; }
    Rigidbody& Body(RagdollBone bone) const { return *_bodies[static_cast<int>(bone)]; }
    // The body of a bone given by name or path; for a bone without a body (a hand, the
    // neck), the body it moves with. nullptr for an unknown name.
    Rigidbody* FindBody(std::string_view nameOrPath) const;
    // In RagdollBone order.
    const std::vector<Transform*>& Bones() const { return _bones; }
    const std::vector<Rigidbody*>& Bodies() const { return _bodies; }
    // One collider per body, in RagdollBone order (the feet's boxes are extra, on the shins).
    const std::vector<Collider*>& Colliders() const { return _colliders; }
    // Every body but the pelvis has a joint to its parent's body, in RagdollBone order
    // without the pelvis: CharacterJoints at the waist, neck, shoulders and hips, HingeJoints
    // at the elbows and knees.
    const std::vector<JointComponent*>& Joints() const { return _joints; }
    // Every mesh part, the face included (tints: EditMaterial on each).
    const std::vector<MeshRenderer*>& Renderers() const { return _renderers; }
    // The face quad on the front of the head; its object is the face slot.
    MeshRenderer& Face() const { return *_face; }

    // Rest pose of a ragdoll bone relative to its parent.
    glm::vec3 RestLocalPosition(RagdollBone bone) const;
    glm::quat RestLocalRotation(RagdollBone bone) const;

    // The state SetRagdoll last set (a RagdollController driving the same bodies keeps its
    // own flag).
    bool IsRagdoll() const { return _ragdoll; }
    // true: animator off, every body dynamic from where its bone is drawn, at rest.
    // false: every body kinematic, the ragdoll bones back in their rest pose, animator on.
    void SetRagdoll(bool ragdoll);

    // Pushes the whole figure: Force and Impulse are shared out by mass (the figure's centre
    // of mass gets force / total mass), Acceleration and VelocityChange act on every body
    // as given. Only dynamic bodies move.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Impulse);
    // Pushes the body of one bone (see FindBody) at its centre. False, with an error, for an
    // unknown bone.
    bool AddForceAtBone(std::string_view bone, const glm::vec3& force,
                        ForceMode mode = ForceMode::Impulse);
    // Moves every body's object to a physics layer (0..31).
    void SetLayer(int layer);

    float TotalMass() const;

    // Makes the joints that are out of the physics world (the figure or a bone was switched
    // off) from the bones' rest pose, then puts the bones back where they were. The rig does
    // this by itself when it wakes, when it is switched on again and before every physics
    // step that would make a joint.
    void MakeJointsAtRest();

protected:
    void FixedUpdate() override;

private:
    HumanoidLook _look;
    Animator* _animator = nullptr;
    std::vector<Transform*> _bones;
    std::vector<Rigidbody*> _bodies;
    std::vector<Collider*> _colliders;
    std::vector<JointComponent*> _joints;
    std::vector<MeshRenderer*> _renderers;
    MeshRenderer* _face = nullptr;
    std::array<glm::vec3, kRagdollBoneCount> _restPosition{};
    std::array<glm::quat, kRagdollBoneCount> _restRotation{};
    bool _ragdoll = false;
};

}  // namespace engine
