/*
 * Checks what rays, sphere sweeps and overlap tests report about colliders, and how layers and
 * trigger settings filter them. Most tests look along +z from the origin at two walls, so a wall
 * that is filtered out, moved or switched off shows up as a hit on whatever stands behind it.
 * Switching colliders or objects on and off takes effect at once, whereas moved transforms need a
 * step or SyncTransforms before queries see them.
 */
#include "engine/physics/physics_world.h"
#include "engine/world/physics_system.h"
#include "world_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace engine {
namespace {

using namespace engine::test;

// For ray hits and normals; the distance and point of a sphere sweep get a looser 0.02.
constexpr float kEps = 1e-3f;

// Two walls across +z: a near one (front face at z = 4.5) and a far one (front face at 9.5).
class QueryScene : public ::testing::Test {
protected:
    // The walls fill z 4.5 to 5.5 and 9.5 to 10.5, leaving a 4 m gap that the overlap checks use.
    QueryScene() {
        nearWall = StaticBox(engine, "Near", {0, 0, 5}, {4, 4, 1});
        farWall = StaticBox(engine, "Far", {0, 0, 10}, {4, 4, 1});
    }
    Engine engine;
    SceneObject* nearWall;
    SceneObject* farWall;
};

TEST_F(QueryScene, SphereCastReturnsTheNearestHitWithPointNormalAndObject) {
    PhysicsHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 50.0f));
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_EQ(&hit.collider->GetSceneObject(), nearWall);
    // Without a Rigidbody the hit carries the collider's own transform; with one, as in the next
    // test, it carries the body's.
    EXPECT_EQ(hit.transform, &nearWall->GetTransform());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, 4.0f, 0.02f);  // the centre stops a radius short of the face
    // The point lies on the wall's surface, not at the sphere's centre, hence 4.5 against a
    // distance of 4.0.
    EXPECT_NEAR(hit.point.z, 4.5f, 0.02f);
    EXPECT_NEAR(hit.normal.z, -1.0f, kEps);
}

TEST_F(QueryScene, HitsOnABodysChildColliderNameTheChildAndTheBody) {
    SceneObject* car = engine.CreateObject("Car");
    car->GetTransform().SetPosition({0, 0, 2});
    car->AddComponent<Rigidbody>()->SetUseGravity(false);
    SceneObject* bumper = StaticBox(engine, "Bumper", {0, 0, 2}, {1, 1, 1}, &car->GetTransform());
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(&hit.collider->GetSceneObject(), bumper);
    EXPECT_EQ(hit.rigidbody, car->GetComponent<Rigidbody>());
    EXPECT_EQ(hit.transform, &car->GetTransform());
    EXPECT_NEAR(hit.point.z, 1.5f, kEps);
}

// One row sets up the near wall and the query's filters; expected is "Near" if that wall still
// counts and "Far" if the query passes through it.
struct FilterCase {
    const char* name;
    bool nearIsTrigger;
    bool nearOnOtherLayer;
    LayerMask mask;  // kAllLayers, or only the Default layer
    QueryTriggerInteraction triggers;
    // Decides only under UseGlobal: with it off, a UseGlobal query passes the trigger and reaches
    // Far, but a Collide query still stops at Near.
    bool worldHitsTriggers;
    const char* expected;  // object hit first
};

TEST_F(QueryScene, SphereCastRespectsLayerMasksAndTriggerRules) {
    const int other = Physics::RegisterLayer("Glass");
    ASSERT_GT(other, 0);
    const LayerMask defaultOnly = LayerBit(0);
    using Q = QueryTriggerInteraction;
    const FilterCase cases[] = {
        {"solid, all layers", false, false, kAllLayers, Q::UseGlobal, true, "Near"},
        {"near masked out", false, true, defaultOnly, Q::UseGlobal, true, "Far"},
        {"near on other layer, all layers", false, true, kAllLayers, Q::UseGlobal, true, "Near"},
        {"trigger, global default hits", true, false, kAllLayers, Q::UseGlobal, true, "Near"},
        {"trigger, global off", true, false, kAllLayers, Q::UseGlobal, false, "Far"},
        {"trigger ignored", true, false, kAllLayers, Q::Ignore, true, "Far"},
        {"trigger collided, global off", true, false, kAllLayers, Q::Collide, false, "Near"},
    };
    // Every pass sets the trigger flag, the layer and the global rule afresh, so no row depends on
    // the one before. Sweep and ray must agree on each.
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        nearWall->GetComponent<BoxCollider>()->SetIsTrigger(c.nearIsTrigger);
        nearWall->SetLayer(c.nearOnOtherLayer ? other : 0);
        Physics::SetQueriesHitTriggers(c.worldHitsTriggers);
        engine.Step(kFrame);  // layer changes apply with the step
        PhysicsHit hit;
        ASSERT_TRUE(
            Physics::SphereCast({0, 0, 0}, 0.25f, {0, 0, 1}, hit, 50.0f, c.mask, c.triggers));
        EXPECT_EQ(hit.collider->GetSceneObject().Name(), c.expected);
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 50.0f, c.mask, c.triggers));
        EXPECT_EQ(hit.collider->GetSceneObject().Name(), c.expected);
    }
}

TEST_F(QueryScene, AllQueriesReturnEveryColliderNearestFirst) {
    const auto rays = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 50.0f);
    ASSERT_EQ(rays.size(), 2u);
    EXPECT_EQ(&rays[0].collider->GetSceneObject(), nearWall);
    EXPECT_EQ(&rays[1].collider->GetSceneObject(), farWall);
    // Measured from the ray's origin, not from the previous hit.
    EXPECT_NEAR(rays[1].distance, 9.5f, kEps);

    const auto sweeps = Physics::SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1}, 50.0f);
    ASSERT_EQ(sweeps.size(), 2u);
    EXPECT_LT(sweeps[0].distance, sweeps[1].distance);
    EXPECT_EQ(&sweeps[1].collider->GetSceneObject(), farWall);

    // Reaches from z = 5.3 to 9.7, just into the near wall's back (5.5) and the far wall's front
    // (9.5).
    auto found = Physics::OverlapSphere({0, 0, 7.5f}, 2.2f);
    ASSERT_EQ(found.size(), 2u);
    // This sphere lies wholly inside the wall, so being within a solid counts as overlap, not just
    // crossing its surface.
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 5}, 0.1f));
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 7.5f}, 0.5f));
}

TEST_F(QueryScene, QueriesSeeCollidersAsTheyAreEnabledAndDisabled) {
    SceneObject* post = StaticBox(engine, "Post", {0, 0, 2}, {1, 1, 1});
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(&hit.collider->GetSceneObject(), post);  // no step needed

    post->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(&hit.collider->GetSceneObject(), nearWall);

    // With both walls off, the ray can only hit the post, which proves that it came back.
    post->GetComponent<BoxCollider>()->SetEnabled(true);
    nearWall->SetActive(false);
    farWall->SetActive(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(&hit.collider->GetSceneObject(), post);
    post->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
}

TEST_F(QueryScene, MovedStaticCollidersAreFoundWhereTheyAreAfterTheStep) {
    engine.Step(kFrame);
    // This puts the near wall behind the far one, so the first hit tells which poses a query used:
    // Near for the old ones, Far for the new.
    nearWall->GetTransform().SetPosition({0, 0, 20});
    PhysicsHit hit;
    // Queries see the last step's poses until transforms are synced.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(&hit.collider->GetSceneObject(), nearWall);
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(&hit.collider->GetSceneObject(), farWall);

    // Scaling rebuilds the shape: twice as deep, the face comes 0.5 m nearer.
    farWall->GetTransform().SetLocalScale({1, 1, 2});
    // A step brings transform changes into the world just as SyncTransforms did above.
    engine.Step(kFrame);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 9.0f, kEps);
}

TEST(PhysicsLayers, NamedLayersMasksAndIgnoredPairs) {
    Engine engine;
    EXPECT_EQ(Physics::NameToLayer("Default"), 0);
    // This name is known without being registered here; an unknown one gives -1, as checked below.
    const int ragdoll = Physics::NameToLayer("EnemyRagdoll");
    EXPECT_GT(ragdoll, 0);
    EXPECT_EQ(Physics::LayerToName(ragdoll), "EnemyRagdoll");
    EXPECT_EQ(Physics::NameToLayer("Nothing"), -1);
    const int player = Physics::RegisterLayer("Player");
    EXPECT_EQ(Physics::RegisterLayer("Player"), player);
    EXPECT_EQ(Physics::GetMask({"Default", "Player"}), LayerBit(0) | LayerBit(player));

    // A box on a layer that ignores the floor's falls through it.
    Floor(engine);
    SceneObject* ghost = DynamicBox(engine, "Ghost", {0, 1, 0});
    SceneObject* solid = DynamicBox(engine, "Solid", {3, 1, 0});
    // The solid box stays on layer 0 as a control: it must land while the ghost falls through.
    ghost->SetLayer(ragdoll);
    Physics::IgnoreLayerCollision(ragdoll, 0);
    // Asked in the opposite order to the call above, since an ignored pair holds both ways.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, ragdoll));
    engine.Run(100, kFrame);
    EXPECT_LT(ghost->GetTransform().Position().y, -5.0f);
    EXPECT_NEAR(solid->GetTransform().Position().y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace engine
