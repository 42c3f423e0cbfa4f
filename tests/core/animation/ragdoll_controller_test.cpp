/*
 * Drives a RagdollController on a complete HumanoidRig in a running engine, so that bodies,
 * joints, animator and bone transforms are checked against each other. The tests build a figure
 * with Make, switch its ragdoll on or off, and compare the controller's own flag with the
 * animator's state and the kinematic and collision flags of the bodies. Engine steps between the
 * calls let the physics and the animator act on the figure.
 */
#include "core/animation/ragdoll_controller.h"

#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/rig/humanoid_rig.h"
#include "engine/world/collider.h"
#include "engine/world/joints.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <filesystem>

namespace fletch {
namespace {

using engine::RagdollBone;
using engine::Rigidbody;
// Seconds per step: 60 steps cover 1.2 s and 250 steps cover 5 s.
constexpr float kFrame = 0.02f;

class RagdollControllerTest : public ::testing::Test {
protected:
    // The library is reached through Shared() and outlives a single test, so the folder is loaded
    // only while no controller named Enemy can be found.
    static void SetUpTestSuite() {
        if (!engine::AnimationLibrary::Shared().FindController("Enemy"))
            engine::AnimationLibrary::Shared().LoadFolder(std::filesystem::path(FLETCH_SOURCE_DIR) /
                                                          "data/animation");
    }

    // An enemy body as the game builds it: the rig, its ragdoll, Init with the animator.
    RagdollController& Make(bool activeOnStart = false, bool detectOnStart = true) {
        SceneObject* o = engine.CreateObject("Enemy");
        rig = &engine::HumanoidRig::Build(*o);
        RagdollController& r = RagdollController::AddTo(*rig);
        // Init applies both start flags, so they have to be set before it is called.
        r.SetActiveRagdollOnStart(activeOnStart);
        r.SetDetectCollisionOnStart(detectOnStart);
        r.Init(&rig->GetAnimator());
        return r;
    }
    using SceneObject = engine::SceneObject;

    // Must stay declared before floor: members are initialized in declaration order, and the
    // initializer of floor already creates an object through engine.
    engine::Engine engine;
    SceneObject* floor = [this] {
        SceneObject* f = engine.CreateObject("Floor");
        f->GetTransform().SetPosition({0, -0.5f, 0});
        // The box is 1 m thick and centred at y = -0.5, so its top face lies at y = 0, the level
        // from which the height limits below are measured.
        f->AddComponent<engine::BoxCollider>()->SetSize({40, 1, 40});
        return f;
    }();
    // Points at the figure of the latest Make call and is null before the first. Loops that build
    // several figures destroy the current one before making the next.
    engine::HumanoidRig* rig = nullptr;
};

TEST_F(RagdollControllerTest, InitAppliesTheAuthoredStartState) {
    struct Case {
        bool active, detect;
    };
    // In the case {true, false} the bodies are dynamic and the animator is off while collisions
    // stay off, which shows that collision detection follows its own flag and not the active one.
    for (Case c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.active) + " " + std::to_string(c.detect));
        RagdollController& r = Make(c.active, c.detect);
        EXPECT_EQ(r.IsEnabledRagdoll(), c.active);
        EXPECT_EQ(rig->GetAnimator().Enabled(), !c.active);
        // The size is asserted first because the loop below would pass without checking anything
        // if the list were empty.
        ASSERT_EQ(r.Rigidbodies().size(), size_t(engine::kRagdollBoneCount));
        for (const auto& rb : r.Rigidbodies()) {
            EXPECT_EQ(rb->IsKinematic(), !c.active);
            EXPECT_EQ(rb->DetectCollisions(), c.detect);
        }
        // Removed before the next case, so that two figures never stand in the same place.
        engine.Destroy(&rig->GetSceneObject());
        engine.Step(kFrame);
    }
}

TEST_F(RagdollControllerTest, ActivatingZeroesOldVelocitiesAndStartsEachBodyWhereItsBoneIsDrawn) {
    RagdollController& r = Make();
    rig->GetAnimator().Play("Walk");
    engine.Run(10, kFrame);
    // Bodies made dynamic behind the ragdoll's back, moving...
    r.SetKinematic(false);
    for (const auto& rb : r.Rigidbodies()) rb->SetVelocity({0, 0, 3});
    engine.Run(3, kFrame);
    // ...and the figure carried off before it dies.
    rig->GetTransform().SetPosition({5, 0, 2});
    r.SetActiveRagdoll(true);
    for (const auto& rb : r.Rigidbodies()) {
        EXPECT_FALSE(rb->IsKinematic());
        EXPECT_EQ(rb->Velocity(), glm::vec3(0.0f));
        EXPECT_EQ(rb->AngularVelocity(), glm::vec3(0.0f));
        EXPECT_LT(glm::distance(rb->Position(), rb->GetTransform().Position()), 1e-4f);
        // The root was moved to x = 5 and no step has run since. A body that had kept its old
        // place near x = 0 would fail here, so it is the activation itself that carries the bodies
        // to their bones.
        EXPECT_GT(rb->Position().x, 4.5f) << rb->GetSceneObject().Name();
    }
    EXPECT_TRUE(r.IsEnabledRagdoll());
    EXPECT_FALSE(rig->GetAnimator().Enabled());
}

TEST_F(RagdollControllerTest, LaunchingAnInactiveRagdollLeavesEveryBodyUntouched) {
    RagdollController& r = Make();
    engine.Step(kFrame);
    // Even with dynamic bodies: only the ragdoll flag counts.
    r.SetKinematic(false);
    r.SetForceAndRandomAngularVelocity({0, 2, 5});
    for (const auto& rb : r.Rigidbodies()) {
        EXPECT_EQ(rb->Velocity(), glm::vec3(0.0f));
        EXPECT_EQ(rb->AngularVelocity(), glm::vec3(0.0f));
    }
    EXPECT_FALSE(r.IsEnabledRagdoll());
}

TEST_F(RagdollControllerTest, LaunchingGivesEveryBodyTheVelocityAndItsOwnRandomSpin) {
    RagdollController& r = Make();
    engine.Step(kFrame);
    r.SetActiveRagdoll(true);
    r.SetForceAndRandomAngularVelocity({0, 1, 5});
    glm::vec3 first(0.0f);
    int differing = 0;
    for (const auto& rb : r.Rigidbodies()) {
        EXPECT_LT(glm::distance(rb->Velocity(), glm::vec3(0, 1, 5)), 1e-4f);
        const glm::vec3 w = rb->AngularVelocity();
        // Drawn from -270..270 rad/s and clamped by the body to its maximum.
        EXPECT_NEAR(glm::length(w), rb->MaxAngularVelocity(), 1e-3f);
        // The first spin serves as the reference. Directions are compared as unit vectors because
        // the clamp gives the spins the same length.
        if (first == glm::vec3(0.0f)) first = w;
        differing += glm::distance(glm::normalize(w), glm::normalize(first)) > 0.05f;
    }
    // The first body cannot differ from itself, so the count can reach kRagdollBoneCount - 1 at
    // best. The limit leaves room for one more body that happens to draw nearly the same
    // direction.
    EXPECT_GE(differing, engine::kRagdollBoneCount - 2);
    // The game's launch: it falls, lands and comes to rest, all in one piece.
    engine.Run(250, kFrame);
    for (const auto& rb : r.Rigidbodies()) {
        // One check covers three coordinates, since a NaN or an infinity in any of them carries
        // over into the sum.
        EXPECT_TRUE(std::isfinite(rb->Position().x + rb->Position().y + rb->Position().z));
        EXPECT_LT(glm::length(rb->Velocity()), 0.05f);
        EXPECT_LT(rb->Position().y, 0.4f);
        EXPECT_LT(glm::distance(rb->Position(), r.Rigidbodies()[0]->Position()), 1.2f);
    }
}

TEST_F(RagdollControllerTest, FreezingWithoutTheAnimatorKeepsTheFallenPose) {
    for (bool animatorOn : {true, false}) {
        SCOPED_TRACE(animatorOn);
        RagdollController& r = Make();
        r.SetActiveRagdoll(true);
        r.SetForceAndRandomAngularVelocity({0, 0, 3});
        engine.Run(60, kFrame);
        rig->GetAnimator().SetEnabled(animatorOn);
        // No step runs between this reading and the comparison after the freeze, so the two
        // positions can be compared for exact equality.
        const glm::vec3 head = rig->Bone(RagdollBone::Head).Position();
        // With both further arguments false, the call leaves the animator as it was set above and
        // turns collision detection off. The one-argument form, used in the next test, ends with
        // the animator and the collisions on.
        r.SetActiveRagdoll(false, false, false);
        EXPECT_FALSE(r.IsEnabledRagdoll());
        EXPECT_EQ(rig->GetAnimator().Enabled(), animatorOn);
        for (const auto& rb : r.Rigidbodies()) {
            EXPECT_TRUE(rb->IsKinematic());
            EXPECT_FALSE(rb->DetectCollisions());
        }
        // Frozen where it fell (the corpse that sinks away keeps its pose).
        EXPECT_EQ(rig->Bone(RagdollBone::Head).Position(), head);
        engine.Destroy(&rig->GetSceneObject());
        engine.Step(kFrame);
    }
}

TEST_F(RagdollControllerTest, BackToAnimatedStandsTheFigureUpOnKinematicBodies) {
    RagdollController& r = Make();
    r.SetActiveRagdoll(true);
    r.SetForceAndRandomAngularVelocity({0, 0, 4});
    engine.Run(100, kFrame);
    // Proves that the figure really fell; otherwise the height above 1.5 m checked later would say
    // nothing about standing up.
    ASSERT_LT(rig->Bone(RagdollBone::Head).Position().y, 0.5f);
    r.SetActiveRagdoll(false);
    EXPECT_TRUE(rig->GetAnimator().Enabled());
    // The animator needs engine steps to pose the bones again, so the pose is read only after a
    // few of them.
    engine.Run(3, kFrame);
    EXPECT_GT(rig->Bone(RagdollBone::Head).Position().y, 1.5f);
    for (const auto& rb : r.Rigidbodies()) {
        EXPECT_TRUE(rb->IsKinematic());
        EXPECT_TRUE(rb->DetectCollisions());
        EXPECT_LT(glm::distance(rb->Position(), rb->GetTransform().Position()), 1e-3f);
    }
    // Compares the shin's offset from its parent bone with the rest pose. An offset left over from
    // the simulation would show here even if the head is back at its height.
    EXPECT_LT(glm::distance(rig->Bone(RagdollBone::ShinL).LocalPosition(),
                            rig->RestLocalPosition(RagdollBone::ShinL)),
              1e-5f);
}

TEST_F(RagdollControllerTest, SetKinematicAndSetLayerLeaveTheRagdollStateAlone) {
    RagdollController& r = Make();
    r.SetActiveRagdoll(true);
    r.SetKinematic(true);
    EXPECT_TRUE(r.IsEnabledRagdoll());
    for (const auto& rb : r.Rigidbodies()) EXPECT_TRUE(rb->IsKinematic());
    const int ragdollLayer = engine::Physics::NameToLayer("EnemyRagdoll");
    // The loop below uses layer 0 as its other value, so the named layer has to exist and differ
    // from 0 for the second pass to change anything.
    ASSERT_GT(ragdollLayer, 0);
    for (int layer : {0, ragdollLayer}) {
        // The number cast to LayerMask is a layer index and not a bit mask: Layer() must read back
        // the same number.
        r.SetLayer(static_cast<engine::LayerMask>(layer));
        for (const auto& rb : r.Rigidbodies()) EXPECT_EQ(rb->GetSceneObject().Layer(), layer);
    }
    EXPECT_TRUE(r.IsEnabledRagdoll());
}

TEST_F(RagdollControllerTest, SetActuveJointsSwitchesTheJointsObjects) {
    RagdollController& r = Make();
    r.SetActuveJoints(false);
    for (engine::JointComponent* j : rig->Joints()) EXPECT_FALSE(j->GetSceneObject().ActiveSelf());
    r.SetActuveJoints(true);
    for (engine::JointComponent* j : rig->Joints()) EXPECT_TRUE(j->GetSceneObject().ActiveSelf());
}

TEST_F(RagdollControllerTest, WithNothingAuthoredEveryOperationDoesNothing) {
    engine::LogCapture log;
    // Added directly and not through RagdollController::AddTo, so it has no rig behind it, and
    // Init gets a null animator as well.
    auto* r = engine.CreateObject("Empty")->AddComponent<RagdollController>();
    r->Init(nullptr);
    r->SetActiveRagdoll(true);
    r->SetForceAndRandomAngularVelocity({1, 2, 3});
    r->SetKinematic(false);
    r->SetLayer(3);
    r->SetActuveJoints(false);
    r->SetActiveRagdoll(false, false, false);
    r->SetActiveRagdoll(false);
    EXPECT_TRUE(r->Rigidbodies().empty());
    EXPECT_FALSE(r->IsEnabledRagdoll());
    EXPECT_TRUE(log.Lines().empty());
    // Bodies destroyed after authoring are skipped the same way.
    RagdollController& made = Make();
    engine.Destroy(&rig->Bone(RagdollBone::ForearmL).GetSceneObject());
    engine.Step(kFrame);
    made.SetActiveRagdoll(true);
    made.SetForceAndRandomAngularVelocity({0, 0, 1});
    made.SetActiveRagdoll(false);
    // The list keeps the slot of the destroyed forearm and its entry tests false, so the other
    // bodies can still be found by their RagdollBone index.
    EXPECT_FALSE(made.Rigidbodies()[int(RagdollBone::ForearmL)]);
}

}  // namespace
}  // namespace fletch
