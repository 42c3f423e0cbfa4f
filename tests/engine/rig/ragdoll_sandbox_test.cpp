/*
 * Runs the ragdoll sandbox once through a whole cycle and samples it at four moments: walking,
 * partly knocked down, all lying still, and walking again. The same five rigs are found at the
 * start and followed throughout, so they must outlive every phase. The frame counts add up, which
 * means that changing one Run shifts all the later checks.
 */
#include "engine/rig/ragdoll_sandbox.h"

#include "engine/scene/render_system.h"
#include "engine/scene/scene_camera.h"
#include "rig_test_util.h"

#include <vector>

namespace engine {
namespace {

using namespace engine::rigtest;

int Ragdolls(const std::vector<HumanoidRig*>& rigs) {
    int n = 0;
    for (HumanoidRig* r : rigs) n += r->IsRagdoll();
    return n;
}

TEST(RagdollSandbox, WalksKnocksDownAndStandsUpItsCharacters) {
    LoadAnimations();
    Engine engine;
    RunRagdollSandbox(engine);
    std::vector<HumanoidRig*> rigs;
    engine.FindObjectsOfType(rigs);
    ASSERT_EQ(rigs.size(), 5u);
    ASSERT_NE(SceneCamera::Main(), nullptr);

    engine.Run(50, kFrame);  // 1 s: all walking away from the camera
    EXPECT_EQ(Ragdolls(rigs), 0);
    for (HumanoidRig* r : rigs) EXPECT_GT(r->GetTransform().Position().z, 0.8f);

    engine.Run(100, kFrame);  // 3 s: the first ones are down
    EXPECT_GT(Ragdolls(rigs), 0);
    // Fewer than five shows that the knocks are staggered, not all at once.
    EXPECT_LT(Ragdolls(rigs), 5);

    engine.Run(240, kFrame);  // 7.8 s: every figure lies on the floor, settled, in view
    EXPECT_EQ(Ragdolls(rigs), 5);
    for (HumanoidRig* r : rigs) {
        EXPECT_LT(FastestBody(*r), 0.3f);
        for (Rigidbody* rb : r->Bodies()) {
            ASSERT_TRUE(Finite(rb->Position()));
            EXPECT_GT(rb->Position().y, 0.0f);
            EXPECT_LT(rb->Position().y, 0.6f);
        }
        const glm::vec3 s =
            SceneCamera::Main()->WorldToScreenPoint(r->Body(RagdollBone::Pelvis).Position());
        EXPECT_GT(s.x, 0.0f);
        EXPECT_LT(s.x, float(engine.ScreenWidth()));
    }

    engine.Run(30, kFrame);  // 8.4 s: up and walking again
    // After 50 + 100 + 240 + 30 = 420 frames of 0.02 s, no figure may still be a ragdoll.
    EXPECT_EQ(Ragdolls(rigs), 0);
    for (HumanoidRig* r : rigs) EXPECT_GT(r->Bone(RagdollBone::Head).Position().y, 1.5f);
}

}  // namespace
}  // namespace engine
