#include "engine/rig/humanoid_rig.h"

#include "engine/animation/animator.h"
#include "engine/animation/humanoid.h"
#include "engine/core/log.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/world/physics_system.h"
#include "rig_test_util.h"

#include <glm/gtc/quaternion.hpp>

#include <string>

namespace engine {
namespace {

using namespace engine::rigtest;

class HumanoidRigTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadAnimations(); }

    HumanoidRig& Make(glm::vec3 at = {0, 0, 0}) {
        SceneObject* o = engine.CreateObject("Enemy");
        o->GetTransform().SetPosition(at);
        return HumanoidRig::Build(*o);
    }
    // Plays a state for `seconds` of frames.
    void Play(HumanoidRig& rig, const char* state, float seconds) {
        rig.GetAnimator().Play(state);
        engine.Run(static_cast<int>(seconds / kFrame), kFrame);
    }

    Engine engine;
    SceneObject* floor = Floor(engine);
};

// The turn of a bone about its parent's X axis, degrees (knees and elbows bend about X).
float BendAboutX(const Transform& bone) {
    const glm::quat q = bone.LocalRotation();
    const glm::vec3 down = q * glm::vec3(0, -1, 0);
    return glm::degrees(std::atan2(-down.z, -down.y));
}

TEST_F(HumanoidRigTest, BuildsAnEighteenMetreFigureOfElevenKinematicBodiesOnTheRagdollLayer) {
    HumanoidRig& rig = Make({3, 0, -2});
    engine.Step(kFrame);
    const int layer = Physics::NameToLayer("EnemyRagdoll");
    ASSERT_EQ(rig.Bodies().size(), size_t(kRagdollBoneCount));
    for (Rigidbody* rb : rig.Bodies()) {
        EXPECT_TRUE(rb->IsInWorld());
        EXPECT_TRUE(rb->IsKinematic());
        EXPECT_EQ(rb->GetSceneObject().Layer(), layer) << rb->GetSceneObject().Name();
    }
    ASSERT_EQ(rig.Joints().size(), size_t(kRagdollBoneCount - 1));
    for (JointComponent* j : rig.Joints()) EXPECT_TRUE(j->IsInWorld());
    // Every joint hangs from the body of the nearest ancestor bone that has one.
    for (JointComponent* j : rig.Joints()) {
        const Transform* up = j->GetTransform().Parent();
        while (up && !up->GetSceneObject().GetComponent<Rigidbody>()) up = up->Parent();
        ASSERT_NE(up, nullptr);
        EXPECT_EQ(j->ConnectedBody(), up->GetSceneObject().GetComponent<Rigidbody>())
            << j->GetSceneObject().Name();
    }
    // Standing on the floor, 1.8 m tall: a ray down onto the head, up onto the soles.
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast({3, 3, -2}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 1.8f, 0.02f);
    EXPECT_EQ(hit.rigidbody, &rig.Body(RagdollBone::Head));
    const glm::vec3 foot = rig.FindBone("Foot.L")->Position();
    ASSERT_TRUE(
        Physics::Raycast(foot + glm::vec3(0, -0.5f, 0.05f), {0, 1, 0}, hit, 1.0f, LayerBit(layer)));
    EXPECT_NEAR(hit.point.y, 0.0f, 0.01f);
    EXPECT_EQ(hit.rigidbody, &rig.Body(RagdollBone::ShinL));
    EXPECT_NEAR(rig.TotalMass(), 60.6f, 0.01f);
}

TEST_F(HumanoidRigTest, FindsBonesAndTheirBodiesByNameOrPath) {
    HumanoidRig& rig = Make();
    EXPECT_EQ(rig.FindBone("Forearm.L"), rig.GetTransform().Find(humanoid::kForearmL));
    EXPECT_EQ(rig.FindBone(humanoid::kShinR), &rig.Bone(RagdollBone::ShinR));
    EXPECT_EQ(rig.FindBone("Forearm"), nullptr);
    EXPECT_EQ(rig.FindBone(""), nullptr);
    EXPECT_EQ(rig.FindBody("Hand.L"), &rig.Body(RagdollBone::ForearmL));
    EXPECT_EQ(rig.FindBody("Neck"), &rig.Body(RagdollBone::Chest));
    EXPECT_EQ(rig.FindBody("Spine"), &rig.Body(RagdollBone::Pelvis));
    EXPECT_EQ(rig.FindBody("Head"), &rig.Body(RagdollBone::Head));
    EXPECT_EQ(rig.FindBody("Tail"), nullptr);
}

TEST_F(HumanoidRigTest, TintingOneCharacterLeavesTheOthersAlone) {
    HumanoidRig& a = Make();
    HumanoidRig& b = Make({2, 0, 0});
    ASSERT_FALSE(a.Renderers().empty());
    for (MeshRenderer* r : a.Renderers()) r->EditMaterial().colour = {0, 0, 1, 1};
    for (MeshRenderer* r : b.Renderers())
        EXPECT_NE(r->materials[0].Get()->colour, glm::vec4(0, 0, 1, 1));
    // The face is a renderer of its own on the head, with a texture to swap.
    EXPECT_TRUE(a.Face().GetTransform().IsChildOf(a.Bone(RagdollBone::Head)));
    EXPECT_NE(a.Face().materials[0].Get()->texture, nullptr);
    for (MeshRenderer* r : a.Renderers()) EXPECT_GT(r->materials[0].Get()->rim, 0.0f);
}

TEST_F(HumanoidRigTest, BodiesAndMeshPartsFollowTheAnimatedBones) {
    HumanoidRig& rig = Make();
    Transform& thigh = rig.Bone(RagdollBone::ThighL);
    const Transform& mesh = *thigh.Find("ThighMesh.L");
    const glm::vec3 meshAtRest = mesh.Position();
    Play(rig, "Walk", 0.3f);
    // The walk swings the thigh: its mesh has moved with it...
    EXPECT_GT(glm::distance(mesh.Position(), meshAtRest), 0.05f);
    EXPECT_NEAR(glm::distance(mesh.Position(), thigh.Position()), 0.225f, 1e-3f);
    // ...and every kinematic body is where its bone is drawn.
    for (Rigidbody* rb : rig.Bodies()) {
        EXPECT_LT(glm::distance(rb->Position(), rb->GetTransform().Position()), 1e-3f)
            << rb->GetSceneObject().Name();
        const float turn = glm::angle(rb->Rotation() * glm::inverse(rb->GetTransform().Rotation()));
        EXPECT_LT(std::min(turn, 6.2832f - turn), 1e-2f) << rb->GetSceneObject().Name();
    }
}

// A ragdoll started from any authored pose starts at rest where it is drawn, inside its
// joint limits and free of overlaps: nothing is flung in the first steps.
TEST_F(HumanoidRigTest, ARagdollActivatedFromAnyPoseStartsAtRestWhereItIsDrawn) {
    // ("Fall" is left out: half-way through, its clip sinks the feet into the floor.)
    for (const char* state : {"Idle", "Walk", "Run", "SittingIdle", "PushingButton",
                              "AlertSeesBody", "LoveDance1", "Turn", "PressBelly"}) {
        SCOPED_TRACE(state);
        HumanoidRig& rig = Make();
        Play(rig, state, 0.45f);
        std::array<glm::vec3, kRagdollBoneCount> drawn;
        for (int i = 0; i < kRagdollBoneCount; ++i) drawn[i] = rig.Bones()[i]->Position();
        rig.SetRagdoll(true);
        EXPECT_FALSE(rig.GetAnimator().Enabled());
        for (int i = 0; i < kRagdollBoneCount; ++i) {
            const Rigidbody& rb = *rig.Bodies()[i];
            EXPECT_FALSE(rb.IsKinematic());
            EXPECT_LT(glm::distance(rb.Position(), drawn[i]), 0.02f);
            EXPECT_LT(glm::length(rb.Velocity()), 1e-4f);
            EXPECT_LT(glm::length(rb.AngularVelocity()), 1e-4f);
        }
        engine.Step(kFrame);
        for (int i = 0; i < kRagdollBoneCount; ++i)
            EXPECT_LT(glm::distance(rig.Bones()[i]->Position(), drawn[i]), 0.02f)
                << rig.Bones()[i]->GetSceneObject().Name();
        engine.Run(2, kFrame);
        // Gravity alone gives 0.6 m/s after three steps; a limit or overlap pop is far more.
        EXPECT_LT(FastestBody(rig), 1.2f);
        engine.Destroy(&rig.GetSceneObject());
        engine.Step(kFrame);
    }
}

TEST_F(HumanoidRigTest, AKnockedDownRagdollComesToRestOnTheFloorInOnePiece) {
    struct Knock {
        const char* name;
        void (*apply)(HumanoidRig&, RandomGenerator&);
    };
    const Knock knocks[] = {
        // How the game launches a dead enemy: one velocity for every body, a random spin each.
        {"launch",
         [](HumanoidRig& rig, RandomGenerator& random) {
             for (Rigidbody* rb : rig.Bodies()) {
                 rb->SetVelocity({0, 1, 5});
                 rb->SetAngularVelocity({random.Range(-270.f, 270.f), random.Range(-270.f, 270.f),
                                         random.Range(-270.f, 270.f)});
             }
         }},
        // A hard shove at the chest and a blow to the head.
        {"shove",
         [](HumanoidRig& rig, RandomGenerator&) {
             rig.AddForce({0, 60, 0});
             rig.AddForceAtBone("Chest", {0, 0, 90});
             rig.AddForceAtBone("Head", {0, 0, 15});
         }},
    };
    for (const Knock& knock : knocks) {
        for (uint64_t seed : {1, 2, 3}) {
            SCOPED_TRACE(std::string(knock.name) + " seed " + std::to_string(seed));
            engine.GetRandom().Seed(seed);
            HumanoidRig& rig = Make();
            Play(rig, "Run", 0.5f);
            const JointGaps gaps(rig);
            rig.SetRagdoll(true);
            knock.apply(rig, engine.GetRandom());
            float worstGap = 0;
            for (int frame = 0; frame < 250; ++frame) {
                engine.Step(kFrame);
                worstGap = std::max(worstGap, gaps.Worst(rig));
                for (Rigidbody* rb : rig.Bodies()) ASSERT_TRUE(Finite(rb->Position())) << frame;
            }
            // Joints give a little on the landing's impact, never come apart, and close up
            // again once the body lies still.
            EXPECT_LT(worstGap, 0.15f);
            EXPECT_LT(gaps.Worst(rig), 0.03f);
            EXPECT_LT(FastestBody(rig), 0.05f);  // at rest after 5 s
            for (Rigidbody* rb : rig.Bodies()) {
                EXPECT_GT(rb->Position().y, 0.0f) << rb->GetSceneObject().Name();
                EXPECT_LT(rb->Position().y, 0.4f) << rb->GetSceneObject().Name();  // lying
            }
            EXPECT_GT(rig.Body(RagdollBone::Pelvis).Position().z, 1.0f);  // along the knock
            engine.Destroy(&rig.GetSceneObject());
            engine.Step(kFrame);
        }
    }
}

TEST_F(HumanoidRigTest, KneesAndElbowsBendOnlyTheNaturalWay) {
    Physics::SetGravity({0, 0, 0});
    struct Case {
        RagdollBone bone;
        float spin;    // rad/s about X given to the limb, from straight
        bool natural;  // the way the joint bends
    };
    // Knees fold the shin backward (+X turn), elbows the forearm forward (-X turn); turned the
    // other way they stop at about straight.
    const Case cases[] = {{RagdollBone::ShinL, 6, true},
                          {RagdollBone::ShinR, -6, false},
                          {RagdollBone::ForearmL, -6, true},
                          {RagdollBone::ForearmR, 6, false}};
    for (const Case& c : cases) {
        HumanoidRig& rig = Make({0, 1, 0});
        engine.Step(kFrame);
        rig.SetRagdoll(true);
        Transform& bone = rig.Bone(c.bone);
        rig.Body(c.bone).SetAngularVelocity({c.spin, 0, 0});
        float low = 0, high = 0;
        for (int frame = 0; frame < 25; ++frame) {
            engine.Step(kFrame);
            low = std::min(low, BendAboutX(bone));
            high = std::max(high, BendAboutX(bone));
        }
        // How far it went in the direction it was spun.
        const float reach = c.spin > 0 ? high : -low;
        const std::string what = bone.GetSceneObject().Name() + " spun " + std::to_string(c.spin);
        if (c.natural)
            EXPECT_GT(reach, 60.0f) << what;  // bends freely
        else
            EXPECT_LT(reach, 8.0f) << what;  // stops at about straight
        engine.Destroy(&rig.GetSceneObject());
        engine.Step(kFrame);
    }
}

TEST_F(HumanoidRigTest, BackToAnimatedMakesTheBodiesKinematicAndStandsTheFigureUp) {
    HumanoidRig& rig = Make();
    rig.SetRagdoll(true);
    rig.AddForce({0, 0, 200});
    engine.Run(100, kFrame);
    ASSERT_LT(rig.Bone(RagdollBone::Head).Position().y, 0.5f);
    rig.SetRagdoll(false);
    EXPECT_FALSE(rig.IsRagdoll());
    EXPECT_TRUE(rig.GetAnimator().Enabled());
    for (Rigidbody* rb : rig.Bodies()) EXPECT_TRUE(rb->IsKinematic());
    Play(rig, "Idle", 0.2f);
    EXPECT_GT(rig.Bone(RagdollBone::Head).Position().y, 1.5f);
    // Bones the idle clip leaves alone are back in their rest pose, not where they fell.
    for (RagdollBone b : {RagdollBone::ShinL, RagdollBone::ForearmR, RagdollBone::ThighR}) {
        EXPECT_LT(glm::distance(rig.Bone(b).LocalPosition(), rig.RestLocalPosition(b)), 1e-5f);
        EXPECT_LT(glm::angle(rig.Bone(b).LocalRotation() * glm::inverse(rig.RestLocalRotation(b))),
                  1e-3f);
    }
    // And the bodies follow the bones again.
    for (Rigidbody* rb : rig.Bodies())
        EXPECT_LT(glm::distance(rb->Position(), rb->GetTransform().Position()), 1e-3f);
}

// Switches an object on from inside a frame's updates (before the animator and physics run).
class SwitchOn : public Behaviour {
public:
    explicit SwitchOn(SceneObject* target) : target(target) {}
    SceneObject* target;

protected:
    void Update() override {
        target->SetActive(true);
        SetEnabled(false);
    }
};

TEST_F(HumanoidRigTest, JointsMadeAgainAfterASwitchOffMeasureFromTheRestPose) {
    Physics::SetGravity({0, 0, 0});
    for (int variant = 0; variant < 3; ++variant) {
        const bool builtSwitchedOff = variant > 0, midFrame = variant == 2;
        SCOPED_TRACE(variant);
        SceneObject* holder = engine.CreateObject("Pool");
        holder->SetActive(!builtSwitchedOff);
        SceneObject* o = engine.CreateObject("Enemy", &holder->GetTransform());
        o->GetTransform().SetPosition({0, 1, 0});
        HumanoidRig& rig = HumanoidRig::Build(*o);
        rig.GetAnimator().Play("SittingIdle");
        if (!builtSwitchedOff) {
            engine.Run(50, kFrame);
            ASSERT_GT(BendAboutX(rig.Bone(RagdollBone::ShinL)), 45.0f);
            holder->SetActive(false);
            engine.Step(kFrame);
        }
        // Switched on while sitting: the joints are made (again) from the rest pose.
        if (midFrame) {
            engine.CreateObject("Switch")->AddComponent<SwitchOn>(holder);
            engine.Step(kFrame);  // the switch starts
        } else {
            holder->SetActive(true);
        }
        engine.Step(kFrame);
        ASSERT_GT(BendAboutX(rig.Bone(RagdollBone::ShinL)), 45.0f);
        for (JointComponent* j : rig.Joints()) ASSERT_TRUE(j->IsInWorld());
        // Straight legs are the joints' rest: a ragdoll stood up straight stays so. Joints made
        // from the sitting pose would read straight knees as 90 degrees over-stretched and kick.
        rig.SetRagdoll(false);
        rig.GetAnimator().SetEnabled(false);
        engine.Step(kFrame);
        rig.SetRagdoll(true);
        engine.Run(20, kFrame);
        EXPECT_LT(FastestBody(rig), 0.05f);
        EXPECT_NEAR(BendAboutX(rig.Bone(RagdollBone::ShinL)), 0.0f, 2.0f);
        EXPECT_NEAR(BendAboutX(rig.Bone(RagdollBone::ForearmR)), 0.0f, 2.0f);
        engine.Destroy(holder);
        engine.Step(kFrame);
    }
}

TEST_F(HumanoidRigTest, AddForceSharesThePushByMassAndAddForceAtBonePushesOneBody) {
    Physics::SetGravity({0, 0, 0});
    HumanoidRig& rig = Make({0, 1, 0});
    engine.Step(kFrame);
    rig.SetRagdoll(true);
    const float total = rig.TotalMass();
    rig.AddForce({0, 0, total});  // N s: 1 m/s for the figure's centre of mass
    glm::vec3 momentum(0.0f);
    for (Rigidbody* rb : rig.Bodies()) momentum += rb->Mass() * rb->Velocity();
    EXPECT_NEAR(momentum.z, total, 0.01f);
    for (Rigidbody* rb : rig.Bodies()) EXPECT_NEAR(rb->Velocity().z, 1.0f, 1e-3f);

    rig.SetRagdoll(true);  // again: at rest
    EXPECT_TRUE(rig.AddForceAtBone("Hand.R", {HumanoidRig::BoneMass(RagdollBone::ForearmR), 0, 0}));
    for (int i = 0; i < kRagdollBoneCount; ++i)
        EXPECT_NEAR(rig.Bodies()[i]->Velocity().x,
                    RagdollBone(i) == RagdollBone::ForearmR ? 1.0f : 0.0f, 1e-3f);
    LogCapture log;
    EXPECT_FALSE(rig.AddForceAtBone("Wing", {1, 0, 0}));
    EXPECT_TRUE(log.Contains("no bone named \"Wing\""));
}

TEST_F(HumanoidRigTest, WithoutTheEnemyControllerTheRigSaysSoAndStandsAtRest) {
    auto saved = AnimationLibrary::Shared().FindController("Enemy");
    AnimationLibrary::Shared().Clear();
    LogCapture log;
    HumanoidRig& rig = Make();
    LoadAnimations();
    EXPECT_EQ(rig.GetAnimator().Controller(), nullptr);
    EXPECT_TRUE(log.Contains("\"Enemy\" is not loaded"));
    engine.Run(5, kFrame);
    EXPECT_EQ(rig.Bone(RagdollBone::Pelvis).LocalPosition(), glm::vec3(0, 1, 0));
    (void)saved;
}

}  // namespace
}  // namespace engine
