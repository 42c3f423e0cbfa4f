#include "engine/rig/humanoid_rig.h"

#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/animation/humanoid.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/render/material.h"
#include "engine/rig/rig_parts.h"
#include "engine/scene/figure_renderer.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/world/collider.h"
#include "engine/world/joints.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"

#include <glm/gtc/quaternion.hpp>

namespace engine {

namespace {

using RB = RagdollBone;

constexpr std::array<std::string_view, kRagdollBoneCount> kBonePaths{
    humanoid::kPelvis,   humanoid::kChest,     humanoid::kHead,     humanoid::kUpperArmL,
    humanoid::kForearmL, humanoid::kUpperArmR, humanoid::kForearmR, humanoid::kThighL,
    humanoid::kShinL,    humanoid::kThighR,    humanoid::kShinR};

// The body each joint hangs from.
constexpr std::array<int, kRagdollBoneCount> kParentBody{-1,
                                                         int(RB::Pelvis),
                                                         int(RB::Chest),
                                                         int(RB::Chest),
                                                         int(RB::UpperArmL),
                                                         int(RB::Chest),
                                                         int(RB::UpperArmR),
                                                         int(RB::Pelvis),
                                                         int(RB::ThighL),
                                                         int(RB::Pelvis),
                                                         int(RB::ThighR)};

// kg; about 61 kg in all, heavy trunk and thighs so that the figure falls like a body.
constexpr std::array<float, kRagdollBoneCount> kMass{11.0f, 15.0f, 5.0f, 2.2f, 1.6f, 2.2f,
                                                     1.6f,  7.0f,  4.0f, 7.0f, 4.0f};

// Collider shapes in the bone's space (the rest pose has every bone axis-aligned, the limbs
// hanging along -Y). Sizes leave a centimetre or two between bodies that are not joined, so
// that a ragdoll never starts interpenetrating: the hanging forearms pass beside the pelvis
// and the thighs.
struct Shape {
    ColliderShape kind;
    glm::vec3 centre;
    glm::vec3 size{0.0f};  // box, m
    float radius = 0;      // m
    float height = 0;      // capsule, m, cap to cap
};
const std::array<Shape, kRagdollBoneCount> kShapes{{
    {ColliderShape::Box, {0, 0, 0}, {0.28f, 0.22f, 0.18f}},       // pelvis 0.89..1.11 m
    {ColliderShape::Box, {0, 0.005f, 0}, {0.28f, 0.39f, 0.20f}},  // chest 1.13..1.52 m
    {ColliderShape::Sphere, {0, 0.06f, 0}, {}, 0.12f},            // head, top at 1.80 m
    {ColliderShape::Capsule, {0, -0.14f, 0}, {}, 0.055f, 0.28f},  // upper arm
    {ColliderShape::Capsule, {0, -0.13f, 0}, {}, 0.045f, 0.26f},  // forearm
    {ColliderShape::Capsule, {0, -0.14f, 0}, {}, 0.055f, 0.28f},
    {ColliderShape::Capsule, {0, -0.13f, 0}, {}, 0.045f, 0.26f},
    {ColliderShape::Capsule, {0, -0.225f, 0}, {}, 0.075f, 0.45f},  // thigh
    {ColliderShape::Capsule, {0, -0.225f, 0}, {}, 0.06f, 0.45f},   // shin
    {ColliderShape::Capsule, {0, -0.225f, 0}, {}, 0.075f, 0.45f},
    {ColliderShape::Capsule, {0, -0.225f, 0}, {}, 0.06f, 0.45f},
}};

// Joint frames in the child bone's space; limits in degrees. Shoulders, hips, the waist and
// the neck are cone-twist joints: twist about the bone, a swing cone wide enough for every
// authored pose (sitting lifts the thighs 90 degrees) so that a ragdoll started from any clip
// is inside its limits. Knees and elbows are hinges about X: a cone-twist joint with a tight
// cone holds them poorly (its ends drift 10-30 cm apart when a thrown body lands).
struct JointSpec {
    bool hinge;
    glm::vec3 anchor;
    glm::vec3 axis;             // twist axis, or the hinge axis
    glm::vec3 swingAxis;        // cone-twist only
    float lowTwist, highTwist;  // degrees: twist, or the hinge angle
    float swing1, swing2;       // degrees: about swingAxis, about axis x swingAxis
};
const std::array<JointSpec, kRagdollBoneCount> kJointSpecs{{
    {},                                                             // pelvis: the root
    {false, {0, -0.2f, 0}, {0, 1, 0}, {1, 0, 0}, -25, 25, 35, 25},  // waist
    {false, {0, -0.1f, 0}, {0, 1, 0}, {1, 0, 0}, -45, 45, 40, 30},  // neck
    {false, {0, 0, 0}, {0, -1, 0}, {1, 0, 0}, -45, 45, 100, 85},    // shoulder
    {true, {0, 0, 0}, {1, 0, 0}, {}, -145, 3, 0, 0},                // elbow: forearm forward
    {false, {0, 0, 0}, {0, -1, 0}, {1, 0, 0}, -45, 45, 100, 85},
    {true, {0, 0, 0}, {1, 0, 0}, {}, -145, 3, 0, 0},
    {false, {0, 0, 0}, {0, -1, 0}, {1, 0, 0}, -30, 30, 100, 45},  // hip
    {true, {0, 0, 0}, {1, 0, 0}, {}, -3, 145, 0, 0},              // knee: shin backward
    {false, {0, 0, 0}, {0, -1, 0}, {1, 0, 0}, -30, 30, 100, 45},
    {true, {0, 0, 0}, {1, 0, 0}, {}, -3, 145, 0, 0},
}};

Collider* AddCollider(SceneObject& o, const Shape& s) {
    switch (s.kind) {
        case ColliderShape::Box: {
            auto* c = o.AddComponent<BoxCollider>();
            c->SetSize(s.size);
            c->SetCenter(s.centre);
            return c;
        }
        case ColliderShape::Sphere: {
            auto* c = o.AddComponent<SphereCollider>();
            c->SetRadius(s.radius);
            c->SetCenter(s.centre);
            return c;
        }
        default: {
            auto* c = o.AddComponent<CapsuleCollider>();
            c->SetRadius(s.radius);
            c->SetHeight(s.height);
            c->SetDirection(1);
            c->SetCenter(s.centre);
            return c;
        }
    }
}

struct Materials {
    std::shared_ptr<Material> skin, shirt, trousers, shoes, hair, face;
};

Materials MakeMaterials(const HumanoidLook& look) {
    Materials m;
    m.skin = rig::ColourMaterial("Skin", look.skin, look.rim);
    m.shirt = rig::ColourMaterial("Shirt", look.shirt, look.rim);
    m.trousers = rig::ColourMaterial("Trousers", look.trousers, look.rim);
    m.shoes = rig::ColourMaterial("Shoes", look.shoes, look.rim);
    m.hair = rig::ColourMaterial("Hair", look.hair, look.rim);
    m.face = rig::ColourMaterial("Face", look.face, look.rim);
    m.face->texture = rig::DefaultFaceTexture();
    return m;
}

// Mesh parts, slightly larger than the colliders so that the seams between bodies close.
void AddMeshes(Engine& e, Transform& root, const Materials& m, std::vector<MeshRenderer*>& out,
               MeshRenderer*& face) {
    auto bone = [&](std::string_view path) -> Transform& { return *root.Find(path); };
    using rig::AddPart;
    AddPart(e, bone(humanoid::kPelvis), "Hips", rig::BoxMesh({0.3f, 0.24f, 0.2f}), m.trousers,
            {0, 0, 0}, {1, 0, 0, 0}, &out);
    AddPart(e, bone(humanoid::kChest), "Torso", rig::BoxMesh({0.3f, 0.41f, 0.21f}), m.shirt,
            {0, 0.005f, 0}, {1, 0, 0, 0}, &out);
    AddPart(e, bone(humanoid::kNeck), "NeckMesh", rig::CylinderMesh(0.05f, 0.12f), m.skin,
            {0, 0.04f, 0}, {1, 0, 0, 0}, &out);
    Transform& head = bone(humanoid::kHead);
    AddPart(e, head, "HeadMesh", rig::SphereMesh(0.125f), m.skin, {0, 0.06f, 0}, {1, 0, 0, 0},
            &out);
    AddPart(e, head, "Hair", rig::BoxMesh({0.25f, 0.07f, 0.25f}), m.hair, {0, 0.165f, -0.01f},
            {1, 0, 0, 0}, &out);
    face = &AddPart(e, head, "Face", rig::FaceQuadMesh(0.17f, 0.13f), m.face, {0, 0.055f, 0.127f},
                    {1, 0, 0, 0}, &out);
    for (const char* side : {"L", "R"}) {
        const bool left = side[0] == 'L';
        auto path = [&](std::string_view l, std::string_view r) { return left ? l : r; };
        const std::string s(side);
        AddPart(e, bone(path(humanoid::kUpperArmL, humanoid::kUpperArmR)), "Sleeve." + s,
                rig::CapsuleMesh(0.058f, 0.3f), m.shirt, {0, -0.14f, 0}, {1, 0, 0, 0}, &out);
        AddPart(e, bone(path(humanoid::kForearmL, humanoid::kForearmR)), "ForearmMesh." + s,
                rig::CapsuleMesh(0.047f, 0.28f), m.skin, {0, -0.13f, 0}, {1, 0, 0, 0}, &out);
        AddPart(e, bone(path(humanoid::kHandL, humanoid::kHandR)), "HandMesh." + s,
                rig::BoxMesh({0.06f, 0.1f, 0.04f}), m.skin, {0, -0.045f, 0}, {1, 0, 0, 0}, &out);
        AddPart(e, bone(path(humanoid::kThighL, humanoid::kThighR)), "ThighMesh." + s,
                rig::CapsuleMesh(0.078f, 0.5f), m.trousers, {0, -0.225f, 0}, {1, 0, 0, 0}, &out);
        AddPart(e, bone(path(humanoid::kShinL, humanoid::kShinR)), "ShinMesh." + s,
                rig::CapsuleMesh(0.063f, 0.48f), m.trousers, {0, -0.225f, 0}, {1, 0, 0, 0}, &out);
        AddPart(e, bone(path(humanoid::kFootL, humanoid::kFootR)), "Shoe." + s,
                rig::BoxMesh({0.11f, 0.08f, 0.24f}), m.shoes, {0, -0.01f, 0.05f}, {1, 0, 0, 0},
                &out);
    }
}

// On the last child of the rig's object, so that when the figure is switched on it wakes
// after every bone, body and joint below: the joints are then made from the rest pose before
// the animator's first pose reaches the physics step.
class JointRestGuard final : public Behaviour {
public:
    explicit JointRestGuard(HumanoidRig* rig) : _rig(rig) {}

protected:
    void OnEnable() override {
        if (HumanoidRig* rig = _rig.Get()) rig->MakeJointsAtRest();
    }

private:
    Ref<HumanoidRig> _rig;
};

std::string_view LastName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

float HumanoidRig::BoneMass(RagdollBone bone) {
    return kMass[static_cast<int>(bone)];
}

HumanoidRig& HumanoidRig::Build(SceneObject& object, const HumanoidLook& look,
                                std::shared_ptr<const AnimatorControllerAsset> controller) {
    Engine& e = object.GetEngine();
    // Everything wakes together at the end, the joint guard last.
    BuildScope build(e);
    Transform& root = object.GetTransform();
    BuildHumanoidSkeleton(e, root);

    std::vector<MeshRenderer*> renderers;
    MeshRenderer* face = nullptr;
    AddMeshes(e, root, MakeMaterials(look), renderers, face);

    const int layer = PhysicsSystem::Of(e).World().Layers().NameToLayer("EnemyRagdoll");
    std::vector<Transform*> bones;
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    for (int i = 0; i < kRagdollBoneCount; ++i) {
        Transform* t = root.Find(kBonePaths[i]);
        SceneObject& o = t->GetSceneObject();
        o.SetLayer(layer);
        auto* rb = o.AddComponent<Rigidbody>();
        rb->SetIsKinematic(true);
        rb->SetMass(kMass[i]);
        rb->SetDrag(0.05f);
        // Strong spin damping: a thrown body's random spin dies within a second and its
        // limbs settle instead of jittering against the joint limits.
        rb->SetAngularDrag(4.0f);
        colliders.push_back(AddCollider(o, kShapes[i]));
        bones.push_back(t);
        bodies.push_back(rb);
    }
    // The feet belong to the shins' bodies.
    for (std::string_view foot : {humanoid::kFootL, humanoid::kFootR}) {
        SceneObject& o = root.Find(foot)->GetSceneObject();
        o.SetLayer(layer);
        auto* c = o.AddComponent<BoxCollider>();
        c->SetSize({0.1f, 0.08f, 0.22f});
        c->SetCenter({0, -0.01f, 0.05f});
    }
    std::vector<JointComponent*> joints;
    for (int i = 1; i < kRagdollBoneCount; ++i) {
        const JointSpec& s = kJointSpecs[i];
        JointComponent* joint = nullptr;
        if (s.hinge) {
            auto* h = bones[i]->GetSceneObject().AddComponent<HingeJoint>();
            h->SetLimits(true, s.lowTwist, s.highTwist);
            joint = h;
        } else {
            auto* c = bones[i]->GetSceneObject().AddComponent<CharacterJoint>();
            c->SetSwingAxis(s.swingAxis);
            c->SetTwistLimits(s.lowTwist, s.highTwist);
            c->SetSwingLimits(s.swing1, s.swing2);
            joint = c;
        }
        joint->SetConnectedBody(bodies[kParentBody[i]]);
        joint->SetAnchor(s.anchor);
        joint->SetAxis(s.axis);
        joints.push_back(joint);
    }

    if (!controller) {
        controller = AnimationLibrary::Shared().FindController("Enemy");
        if (!controller) {
            static bool reported = false;
            if (!reported)
                Log::Error(
                    "HumanoidRig on \"{}\": animator controller \"Enemy\" is not loaded (load "
                    "data/animation with AnimationLibrary::LoadFolder)",
                    object.Name());
            reported = true;
        }
    }
    auto* animator = object.AddComponent<Animator>();
    if (controller) animator->SetController(std::move(controller));

    auto* rig = object.AddComponent<HumanoidRig>();
    rig->_look = look;
    rig->_animator = animator;
    rig->_bones = std::move(bones);
    rig->_bodies = std::move(bodies);
    rig->_colliders = std::move(colliders);
    rig->_joints = std::move(joints);
    rig->_renderers = std::move(renderers);
    rig->_face = face;
    // The whole figure, attachments on its bones included, in one draw.
    object.AddComponent<FigureRenderer>();
    for (int i = 0; i < kRagdollBoneCount; ++i) {
        rig->_restPosition[i] = rig->_bones[i]->LocalPosition();
        rig->_restRotation[i] = rig->_bones[i]->LocalRotation();
    }
    e.CreateObject("JointRestGuard", &root)->AddComponent<JointRestGuard>(rig);
    return *rig;
}

void HumanoidRig::FixedUpdate() {
    // Joints leave the world with their bodies (the character switched off) and come back
    // with them: make them from the rest pose again before the physics step would make
    // them from the animated one.
    MakeJointsAtRest();
}

void HumanoidRig::MakeJointsAtRest() {
    bool due = false;
    for (JointComponent* j : _joints)
        if (j->IsActiveAndEnabled() && !j->IsInWorld() && !j->IsBroken()) due = true;
    if (!due) return;
    std::array<glm::vec3, kRagdollBoneCount> position;
    std::array<glm::quat, kRagdollBoneCount> rotation;
    for (int i = 0; i < kRagdollBoneCount; ++i) {
        position[i] = _bones[i]->LocalPosition();
        rotation[i] = _bones[i]->LocalRotation();
        _bones[i]->SetLocalPositionAndRotation(_restPosition[i], _restRotation[i]);
    }
    // Bodies already in the world stand in the rest pose too while the joints are made.
    auto teleport = [this] {
        for (Rigidbody* rb : _bodies) {
            if (!rb->IsInWorld()) continue;
            const Transform& t = rb->GetTransform();
            rb->SetPosition(t.Position());
            rb->SetRotation(t.Rotation());
        }
    };
    teleport();
    PhysicsSystem::Of(GetEngine()).Flush();
    for (int i = 0; i < kRagdollBoneCount; ++i)
        _bones[i]->SetLocalPositionAndRotation(position[i], rotation[i]);
    teleport();
}

Transform* HumanoidRig::FindBone(std::string_view nameOrPath) const {
    if (nameOrPath.empty()) return nullptr;
    if (nameOrPath.find('/') != std::string_view::npos) return GetTransform().Find(nameOrPath);
    for (std::string_view path : humanoid::kBodyBones)
        if (LastName(path) == nameOrPath) return GetTransform().Find(path);
    return nullptr;
}

Rigidbody* HumanoidRig::FindBody(std::string_view nameOrPath) const {
    const Transform* t = FindBone(nameOrPath);
    for (; t && t != &GetTransform(); t = t->Parent())
        for (int i = 0; i < kRagdollBoneCount; ++i)
            if (_bones[i] == t) return _bodies[i];
    return nullptr;
}

glm::vec3 HumanoidRig::RestLocalPosition(RagdollBone bone) const {
    return _restPosition[static_cast<int>(bone)];
}

glm::quat HumanoidRig::RestLocalRotation(RagdollBone bone) const {
    return _restRotation[static_cast<int>(bone)];
}

void HumanoidRig::SetRagdoll(bool ragdoll) {
    _ragdoll = ragdoll;
    if (ragdoll) {
        _animator->SetEnabled(false);
        // Each body starts where its bone is drawn now, at rest.
        for (Rigidbody* rb : _bodies) {
            rb->SetDetectCollisions(true);
            rb->SetIsKinematic(false);
            rb->SetVelocity(glm::vec3(0.0f));
            rb->SetAngularVelocity(glm::vec3(0.0f));
        }
        return;
    }
    for (Rigidbody* rb : _bodies) rb->SetIsKinematic(true);
    // The animator poses only the channels its clips key: put the fallen bones back first.
    for (int i = 0; i < kRagdollBoneCount; ++i)
        _bones[i]->SetLocalPositionAndRotation(_restPosition[i], _restRotation[i]);
    // Take the bodies along at once: a kinematic body swept across the floor in one step
    // would bat away whatever lies in its path.
    for (Rigidbody* rb : _bodies) {
        if (!rb->IsInWorld()) continue;
        rb->SetPosition(rb->GetTransform().Position());
        rb->SetRotation(rb->GetTransform().Rotation());
    }
    _animator->SetEnabled(true);
}

void HumanoidRig::AddForce(const glm::vec3& force, ForceMode mode) {
    const bool shared = mode == ForceMode::Force || mode == ForceMode::Impulse;
    const float total = TotalMass();
    for (Rigidbody* rb : _bodies) {
        if (rb->IsKinematic()) continue;
        rb->AddForce(shared ? force * (rb->Mass() / total) : force, mode);
    }
}

bool HumanoidRig::AddForceAtBone(std::string_view bone, const glm::vec3& force, ForceMode mode) {
    Rigidbody* rb = FindBody(bone);
    if (!rb) {
        Log::Error("HumanoidRig on \"{}\": AddForceAtBone: no bone named \"{}\"",
                   GetSceneObject().Name(), bone);
        return false;
    }
    rb->AddForce(force, mode);
    return true;
}

void HumanoidRig::SetLayer(int layer) {
    for (Rigidbody* rb : _bodies) rb->GetSceneObject().SetLayer(layer);
}

float HumanoidRig::TotalMass() const {
    float total = 0;
    for (Rigidbody* rb : _bodies) total += rb->Mass();
    return total;
}

}  // namespace engine
