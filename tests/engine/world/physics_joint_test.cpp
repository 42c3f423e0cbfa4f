#include "engine/world/joints.h"
#include "engine/world/physics_system.h"
#include "world_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {

using namespace engine::test;

// A character's bone chain: hips -> spine -> head, each bone a child of the one before, each
// with a capsule, a kinematic Rigidbody (animated) and a CharacterJoint to its parent.
struct Ragdoll {
    SceneObject* root = nullptr;
    std::vector<SceneObject*> bones;

    Ragdoll(Engine& e, glm::vec3 at) {
        BuildScope scope(e);
        root = e.CreateObject("Character");
        root->GetTransform().SetPosition(at);
        Transform* parent = &root->GetTransform();
        const float heights[] = {1.0f, 1.5f, 2.0f};
        for (int i = 0; i < 3; ++i) {
            SceneObject* bone = e.CreateObject("Bone" + std::to_string(i), parent);
            bone->GetTransform().SetPosition(at + glm::vec3(0, heights[i], 0));
            bone->SetLayer(Physics::NameToLayer("EnemyRagdoll"));
            auto* capsule = bone->AddComponent<CapsuleCollider>();
            capsule->SetRadius(0.12f);
            capsule->SetHeight(0.45f);
            auto* rb = bone->AddComponent<Rigidbody>();
            rb->SetMass(5.0f);
            rb->SetIsKinematic(true);
            if (i > 0) {
                auto* joint = bone->AddComponent<CharacterJoint>();
                joint->SetConnectedBody(bones.back()->GetComponent<Rigidbody>());
                joint->SetAnchor({0, -0.25f, 0});
                joint->SetAxis({0, 1, 0});
                joint->SetSwingAxis({1, 0, 0});
                joint->SetTwistLimits(-20, 20);
                joint->SetSwingLimits(40, 40);
            }
            bones.push_back(bone);
            parent = &bone->GetTransform();
        }
    }
    void Activate() {
        for (SceneObject* b : bones) b->GetComponent<Rigidbody>()->SetIsKinematic(false);
    }
    // Distance between the two ends of joint i (child anchor and its point on the parent).
    float JointGap(int i) const {
        const Transform& child = bones[i]->GetTransform();
        const Transform& parentBone = bones[i - 1]->GetTransform();
        const glm::vec3 anchor = child.TransformPoint({0, -0.25f, 0});
        // The parent's point that matched the anchor at rest: 0.25 m above its centre.
        return glm::distance(anchor, parentBone.TransformPoint({0, 0.25f, 0}));
    }
};

TEST(WorldJoint, ARagdollActivatedFromAPoseStartsAtRestAndSettlesOnTheFloor) {
    Engine engine;
    Floor(engine);
    Ragdoll doll(engine, {0, 0, 0});
    engine.Run(5, kFrame);
    // Animate: the whole character leans over and moves; the kinematic bones follow.
    for (int i = 1; i <= 10; ++i) {
        doll.root->GetTransform().SetPosition({0.1f * i, 0.5f, 0});
        doll.root->GetTransform().SetEulerAngles({0, 0, 4.0f * i});
        engine.Step(kFrame);
    }
    // The last pose is set in the frame the ragdoll is switched on.
    doll.root->GetTransform().SetPosition({1.0f, 0.5f, 0});
    doll.root->GetTransform().SetEulerAngles({0, 0, 45.0f});
    std::vector<glm::vec3> posed;
    for (SceneObject* b : doll.bones) posed.push_back(b->GetTransform().Position());
    doll.Activate();
    engine.Step(kFrame);
    for (size_t i = 0; i < doll.bones.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(glm::distance(doll.bones[i]->GetTransform().Position(), posed[i]), 0.02f);
        EXPECT_LT(glm::length(doll.bones[i]->GetComponent<Rigidbody>()->Velocity()), 0.5f);
    }
    engine.Run(250, kFrame);
    for (size_t i = 0; i < doll.bones.size(); ++i) {
        SCOPED_TRACE(i);
        const Rigidbody* rb = doll.bones[i]->GetComponent<Rigidbody>();
        EXPECT_LT(doll.bones[i]->GetTransform().Position().y, 0.4f);
        EXPECT_GT(doll.bones[i]->GetTransform().Position().y, 0.0f);
        EXPECT_LT(glm::length(rb->Velocity()), 0.1f);
        if (i > 0) {
            EXPECT_TRUE(doll.bones[i]->GetComponent<CharacterJoint>()->IsInWorld());
            EXPECT_LT(doll.JointGap(static_cast<int>(i)), 0.05f);
        }
    }
}

TEST(WorldJoint, JointsLeaveBeforeTheirBodiesAndComeBackWithThem) {
    Engine engine;
    Floor(engine);
    Ragdoll doll(engine, {0, 0, 0});
    doll.Activate();
    engine.Step(kFrame);
    auto* neck = doll.bones[2]->GetComponent<CharacterJoint>();
    auto* spine = doll.bones[1]->GetComponent<Rigidbody>();
    ASSERT_TRUE(neck->IsInWorld());
    spine->SetEnabled(false);
    EXPECT_FALSE(neck->IsInWorld());
    EXPECT_FALSE(doll.bones[1]->GetComponent<CharacterJoint>()->IsInWorld());
    engine.Run(3, kFrame);
    spine->SetEnabled(true);
    engine.Step(kFrame);
    EXPECT_TRUE(neck->IsInWorld());
    EXPECT_TRUE(doll.bones[1]->GetComponent<CharacterJoint>()->IsInWorld());

    // Destroying the spine bone (and so the head under it) mid-frame leaves the hips alone.
    engine.Destroy(doll.bones[1]);
    engine.Run(100, kFrame);
    EXPECT_EQ(PhysicsSystem::Of(engine).BodyCount(), 1);
    // Resting on the floor, lying (0.12 m) or standing on its end (0.225 m).
    EXPECT_GT(doll.bones[0]->GetTransform().Position().y, 0.1f);
    EXPECT_LT(doll.bones[0]->GetTransform().Position().y, 0.25f);
}

TEST(WorldJoint, AJointToADestroyedBodyStaysOut) {
    Engine engine;
    SceneObject* anchor = DynamicBox(engine, "Anchor", {0, 5, 0});
    anchor->GetComponent<Rigidbody>()->SetIsKinematic(true);
    SceneObject* weight = DynamicBox(engine, "Weight", {0, 3, 0});
    auto* joint = weight->AddComponent<HingeJoint>();
    joint->SetConnectedBody(anchor->GetComponent<Rigidbody>());
    joint->SetAnchor({0, 2, 0});
    joint->SetAxis({0, 0, 1});
    engine.Run(50, kFrame);
    EXPECT_TRUE(joint->IsInWorld());
    EXPECT_NEAR(weight->GetTransform().Position().y, 3.0f, 0.05f) << "hangs from the anchor";
    engine.Destroy(anchor);
    engine.Run(50, kFrame);
    EXPECT_FALSE(joint->IsInWorld());
    EXPECT_LT(weight->GetTransform().Position().y, 0.0f) << "falls once the anchor is gone";
}

}  // namespace
}  // namespace engine
