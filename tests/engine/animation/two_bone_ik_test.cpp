/*
 * Poses a real arm skeleton with the two-bone solver and measures where the joints end up in world
 * space. The fixture builds the arm, bends it slightly and connects the bones and a target. Most
 * tests then move the target, call Solve directly and compare hand, elbow and shoulder positions.
 * The last one leaves solving to the engine's own frame step, to check when in the frame it
 * happens.
 */
#include "engine/animation/two_bone_ik.h"

#include "engine/animation/humanoid.h"
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

constexpr float kTol = 1e-3f;

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The right arm of the first-person rig, reaching forward (+Z), with an IK target.
class TwoBoneIKTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, and these depend on it: the engine creates root,
    // the skeleton is built under root, and only then can the Find calls return its bones.
    Engine engine;
    SceneObject* root = engine.CreateObject("Arms");
    Transform& chest = BuildArmsSkeleton(engine, root->GetTransform());
    Transform* upper = root->GetTransform().Find(humanoid::kArmsUpperArmR);
    Transform* fore = root->GetTransform().Find(humanoid::kArmsForearmR);
    Transform* hand = root->GetTransform().Find(humanoid::kArmsHandR);
    Transform& target = engine.CreateObject("Target")->GetTransform();
    TwoBoneIK* ik = root->AddComponent<TwoBoneIK>();

    void SetUp() override {
        // A fatal failure in SetUp makes the test body be skipped, so no test runs with a null
        // bone.
        ASSERT_TRUE(upper && fore && hand);
        // A slight bend, as an animated arm has.
        fore->SetLocalRotation(glm::angleAxis(0.3f, glm::vec3(0, 1, 0)));
        ik->SetBones(upper, fore, hand);
        ik->SetTarget(&target);
    }
    float Length(Transform* a, Transform* b) { return glm::distance(a->Position(), b->Position()); }
};

TEST_F(TwoBoneIKTest, ReachesReachableTargetsKeepingBoneLengths) {
    // Targets are offsets from this one reading. Nothing resets the arm between them, so each
    // solve starts from the pose the last one left.
    const glm::vec3 shoulder = upper->Position();
    const glm::vec3 targets[] = {shoulder + glm::vec3(0.1f, -0.2f, 0.3f),
                                 shoulder + glm::vec3(0, 0.3f, 0.1f),
                                 shoulder + glm::vec3(-0.2f, 0, -0.2f),
                                 shoulder + glm::vec3(0, 0, 0.539f)};  // nearly straight
    for (const glm::vec3& t : targets) {
        target.SetPosition(t);
        ik->Solve();
        EXPECT_NEAR(glm::distance(hand->Position(), t), 0.0f, kTol);
        // Without the length checks, a solver that reached the target by stretching a bone would
        // pass.
        EXPECT_NEAR(Length(upper, fore), humanoid::kUpperArmLength, kTol);
        EXPECT_NEAR(Length(fore, hand), humanoid::kForearmLength, kTol);
    }
}

TEST_F(TwoBoneIKTest, UnreachableTargetStraightensTheArmTowardsIt) {
    const glm::vec3 shoulder = upper->Position();
    const glm::vec3 far = shoulder + glm::vec3(3, 1, 2);
    // A target on the shoulder gives a direction of zero length, and normalising that would yield
    // NaN, which Finite catches.
    for (const glm::vec3& t : {far, shoulder}) {  // too far, and on the shoulder itself
        target.SetPosition(t);
        ik->Solve();
        EXPECT_TRUE(Finite(hand->Position()) && Finite(fore->Position()));
    }
    // The loop ended with the target on the shoulder, so the far one has to be set again before
    // measuring.
    target.SetPosition(far);
    ik->Solve();
    const float reach = humanoid::kUpperArmLength + humanoid::kForearmLength;
    EXPECT_NEAR(glm::distance(hand->Position(), shoulder), reach, kTol);
    const glm::vec3 pointing = glm::normalize(hand->Position() - shoulder);
    EXPECT_NEAR(glm::dot(pointing, glm::normalize(far - shoulder)), 1.0f, kTol);
}

TEST_F(TwoBoneIKTest, HintChoosesTheSideTheElbowBendsTo) {
    const glm::vec3 shoulder = upper->Position();
    // 0.4 is well inside the arm's reach, so the elbow has to leave the straight line and the hint
    // can decide which way.
    const glm::vec3 t = shoulder + glm::vec3(0, 0, 0.4f);
    Transform& hint = engine.CreateObject("Hint")->GetTransform();
    ik->SetHint(&hint);
    for (float side : {-1.0f, 1.0f}) {
        hint.SetPosition(shoulder + glm::vec3(0, side, 0.2f));
        target.SetPosition(t);
        ik->Solve();
        EXPECT_NEAR(glm::distance(hand->Position(), t), 0.0f, kTol);
        // Multiplying by side lets one check serve both directions: for side -1 the elbow must be
        // more than 0.05 below the shoulder.
        EXPECT_GT((fore->Position().y - shoulder.y) * side, 0.05f) << "side " << side;
    }
}

TEST_F(TwoBoneIKTest, WeightsBlendPositionAndRotation) {
    const glm::vec3 start = hand->Position();
    const glm::vec3 t = upper->Position() + glm::vec3(0.2f, -0.2f, 0.2f);
    target.SetPosition(t);
    target.SetRotation(glm::angleAxis(1.0f, glm::vec3(1, 0, 0)));
    ik->SetPositionWeight(0);
    ik->SetRotationWeight(0);
    ik->Solve();
    EXPECT_NEAR(glm::distance(hand->Position(), start), 0.0f, kTol);
    ik->SetPositionWeight(0.5f);
    // The expected midpoint counts from start, which holds because the solve at zero weight left
    // the hand there.
    ik->Solve();
    EXPECT_NEAR(glm::distance(hand->Position(), (start + t) * 0.5f), 0.0f, kTol);
    ik->SetPositionWeight(1);
    ik->SetRotationWeight(1);
    ik->Solve();
    EXPECT_NEAR(std::abs(glm::dot(hand->Rotation(), target.Rotation())), 1.0f, kTol);
    ik->SetRotationWeight(7);  // clamped
    EXPECT_FLOAT_EQ(ik->RotationWeight(), 1.0f);
}

TEST_F(TwoBoneIKTest, EngineAppliesTheConstraintAfterLateUpdate) {
    // A behaviour moves the target in LateUpdate; the hand must still be on it that frame.
    struct Mover : Behaviour {
        Ref<SceneObject> t;
        glm::vec3 to{0.0f};
        void LateUpdate() override {
            // The test destroys the target while this behaviour goes on updating, so the reference
            // is checked each frame.
            if (t) t->GetTransform().SetPosition(to);
        }
    };
    auto* mover = root->AddComponent<Mover>();
    mover->t = &target.GetSceneObject();
    mover->to = upper->Position() + glm::vec3(0.1f, 0.1f, 0.3f);
    // Solve is not called here. If the engine solved before LateUpdate, the hand would go to the
    // target's old place and miss.
    engine.Step(0.02f);
    EXPECT_NEAR(glm::distance(hand->Position(), mover->to), 0.0f, kTol);
    // A destroyed target leaves the arm as it is.
    engine.Destroy(&target.GetSceneObject());
    engine.Step(0.02f);
    // Read after one step without the target, so the next step shows whether the arm still drifts.
    const glm::vec3 held = hand->Position();
    engine.Step(0.02f);
    EXPECT_NEAR(glm::distance(hand->Position(), held), 0.0f, kTol);
}

}  // namespace
}  // namespace engine
