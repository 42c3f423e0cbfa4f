/*
 * Builds the hands rig on a camera object and checks which held item is shown, which camera draws
 * the meshes, where the idle pose lands on screen and how animator parameters move the arms. The
 * fixture gives each test a fresh engine, camera and rig, while the animations are loaded once for
 * the suite. Tests that measure a pose run frames first, so that the animator has placed the bones
 * by then.
 */
#include "engine/rig/hands_rig.h"

#include "engine/animation/animator.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/render_system.h"
#include "engine/scene/scene_camera.h"
#include "engine/world/physics_system.h"
#include "rig_test_util.h"

#include <functional>

namespace engine {
namespace {

using namespace engine::rigtest;

class HandsRigTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadAnimations(); }

    Engine engine;
    // Members are initialised in declaration order: this lambda needs engine, and hands below
    // needs this camera object, so the three must keep their order.
    SceneObject* cameraObject = [this] {
        SceneObject* o = engine.CreateObject("HandsCamera");
        o->GetTransform().SetPosition({4, 1.6f, -3});
        auto* c = o->AddComponent<SceneCamera>();
        c->fieldOfView = 60;
        c->depth = 1;
        c->cullingMask = LayerBit(HandsRig::kLayer);
        return o;
    }();
    HandsRig& hands = HandsRig::Build(*cameraObject);
};

void ForEachObject(SceneObject& o, const std::function<void(SceneObject&)>& f) {
    f(o);
    for (Transform* c : o.GetTransform().Children()) ForEachObject(c->GetSceneObject(), f);
}

TEST_F(HandsRigTest, SwitchesBetweenTheHeldItems) {
    EXPECT_EQ(hands.GetHeldItem(), HeldItem::Bow);  // the start
    // Bow comes last, after None, so that showing it is tested as a real change and not just as
    // the starting state.
    const HeldItem items[] = {HeldItem::Knife, HeldItem::Shurikens, HeldItem::None, HeldItem::Bow};
    for (HeldItem item : items) {
        hands.SetHeldItem(item);
        EXPECT_EQ(hands.GetHeldItem(), item);
        // For None no comparison with an item is true, so all three objects must be hidden.
        for (HeldItem other : {HeldItem::Bow, HeldItem::Knife, HeldItem::Shurikens}) {
            ASSERT_NE(hands.ItemObject(other), nullptr);
            EXPECT_EQ(hands.ItemObject(other)->ActiveInHierarchy(), other == item)
                << int(item) << " shows " << int(other);
        }
    }
    EXPECT_EQ(hands.ItemObject(HeldItem::None), nullptr);
    // The bow is in the left hand, the knife and shurikens in the right, each with meshes.
    EXPECT_TRUE(
        hands.ItemObject(HeldItem::Bow)->GetTransform().IsChildOf(*hands.FindBone("Hand.L")));
    EXPECT_TRUE(
        hands.ItemObject(HeldItem::Knife)->GetTransform().IsChildOf(*hands.FindBone("Hand.R")));
    EXPECT_TRUE(
        hands.ItemObject(HeldItem::Shurikens)->GetTransform().IsChildOf(*hands.FindBone("Hand.R")));
    for (HeldItem item : {HeldItem::Bow, HeldItem::Knife, HeldItem::Shurikens})
        EXPECT_FALSE(hands.ItemRenderers(item).empty());
    EXPECT_TRUE(
        hands.Arrow().GetTransform().IsChildOf(hands.ItemObject(HeldItem::Bow)->GetTransform()));
}

TEST_F(HandsRigTest, EverythingIsOnTheHandsLayerAndOnlyTheHandsCameraDrawsIt) {
    int objects = 0;
    ForEachObject(hands.GetSceneObject(), [&](SceneObject& o) {
        EXPECT_EQ(o.Layer(), HandsRig::kLayer) << o.Name();
        ++objects;
    });
    // Guards against a walk that stops near the root, which would pass the layer checks with
    // hardly any objects visited.
    EXPECT_GT(objects, 20);
    EXPECT_EQ(Physics::LayerToName(HandsRig::kLayer), "Hands");
    // A world camera that leaves the layer out sees none of the hands' meshes; the hands
    // camera's overlay pass has every visible one.
    SceneObject* world = engine.CreateObject("World");
    auto* worldCamera = world->AddComponent<SceneCamera>();
    worldCamera->cullingMask = ~LayerBit(HandsRig::kLayer);
    world->SetTag("MainCamera");
    engine.Step(kFrame);
    const Frame& frame = RenderSystem::Get().BuildFrame();
    // The scene holds nothing but the rig and the two cameras, so any item here would be one of
    // the hands' meshes.
    EXPECT_TRUE(frame.world.items.empty());
    ASSERT_EQ(frame.overlays.size(), 1u);
    // The bow is held from the start, so its renderers count towards this lower bound; the hidden
    // knife and shurikens do not.
    EXPECT_GE(frame.overlays[0].items.size(),
              hands.Renderers().size() + hands.ItemRenderers(HeldItem::Bow).size());
}

TEST_F(HandsRigTest, TheIdleHandsAndTheBowAreInTheLowerHalfOfAPortraitView) {
    engine.Run(30, kFrame);
    ASSERT_NE(hands.GetAnimator().Controller(), nullptr);
    const SceneCamera& camera = *cameraObject->GetComponent<SceneCamera>();
    const glm::vec3 points[] = {hands.FindBone("Hand.L")->Position(),
                                hands.FindBone("Hand.R")->Position(),
                                hands.Arrow().GetTransform().TransformPoint({0, 0, 0.745f})};
    for (const glm::vec3& p : points) {
        const glm::vec3 s = camera.WorldToScreenPoint(p);
        EXPECT_GT(s.z, 0.1f);
        EXPECT_GT(s.x, 0.0f);
        EXPECT_LT(s.x, float(engine.ScreenWidth()));
        // Screen y grows downward, so the lower half has the larger values: on a screen 1000 high,
        // s.y must lie between 500 and 1000.
        EXPECT_GT(s.y, engine.ScreenHeight() * 0.5f);
        EXPECT_LT(s.y, float(engine.ScreenHeight()));
    }
}

TEST_F(HandsRigTest, TheBlendTreeMovesTheArmsBetweenItsStates) {
    Transform& handR = *hands.FindBone("Hand.R");
    engine.Run(30, kFrame);
    // A copy, taken before the parameters change; handR itself keeps following the live bone.
    const glm::vec3 idle = handR.Position();
    // PrepareShoot sits at (1, 0) of the tree: the right hand draws the string back.
    hands.GetAnimator().SetFloat("HandsX", 1);
    hands.GetAnimator().SetFloat("HandsY", 0);
    engine.Run(30, kFrame);
    EXPECT_GT(glm::distance(handR.Position(), idle), 0.05f);
}

}  // namespace
}  // namespace engine
