/*
 * These tests pin down what the spatial queries of a physics world answer: rays, swept spheres and
 * sphere overlaps. A shared fixture lines up static boxes along +z, so expected distances follow
 * from positions and edge lengths; the tests outside the fixture build their own small worlds.
 * Queries run right after the bodies are made, without stepping the world. Filters combine a layer
 * mask, a trigger rule and an ignored body, and a trigger rule in the filter outranks the world's
 * own setting.
 */
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <limits>
#include <vector>

namespace engine {
namespace {

using test::AddBox;
using test::AddSphere;

// Static targets along +z from the origin: a trigger, a near box, a far box and a body with
// two box colliders. Created out of order so sorting is not an accident of creation.
class QueryScene : public ::testing::Test {
protected:
    // Sizes are full edge lengths, so a box of size 1 at z = 5 spans 4.5 to 5.5. The faces towards
    // the origin lie at 2.5 (trigger), 4.5 (near), 9.5 (far), 13.5 and 15.5 (the compound's
    // children). Moving a body here changes the numbers expected in the tests below.
    void SetUp() override {
        nearLayer = world.Layers().Register("Near");
        farLayer = world.Layers().Register("Far");
        far = AddBox(world, {0, 0, 10}, glm::vec3(1.0f), BodyType::Static, farLayer);
        BodyDesc d;
        d.type = BodyType::Static;
        d.position = {0, 0, 15};
        d.colliders = {ColliderDesc::Box(glm::vec3(1.0f), {0, 0, -1}),
                       ColliderDesc::Box(glm::vec3(1.0f), {0, 0, 1})};
        // The tag goes on the front child alone and before the body is created, so a hit on that
        // child can be told from a hit on its sibling by user data.
        d.colliders[0].userData = &compoundFrontTag;
        compound = world.CreateBody(d);
        trigger = AddBox(world, {0, 0, 3}, glm::vec3(1.0f), BodyType::Static, 0, true);
        near = AddBox(world, {0, 0, 5}, glm::vec3(1.0f), BodyType::Static, nearLayer);
        near->SetUserData(&nearTag);
        // A fatal failure here makes gtest skip the test body, so the tests may use these pointers
        // without checking them again.
        ASSERT_TRUE(far && compound && trigger && near);
    }

    // Each test gets a fresh fixture and therefore its own world; switching a body off in one test
    // does not reach the next.
    PhysicsWorld world;
    int nearLayer = -1, farLayer = -1;
    RigidBody *near = nullptr, *far = nullptr, *trigger = nullptr, *compound = nullptr;
    // Only the addresses of the tags are compared, not their values.
    int nearTag = 1, compoundFrontTag = 2;
};

TEST_F(QueryScene, SphereCastReturnsNearestHitWithPointAndNormal) {
    RaycastHit hit;
    QueryFilter solidOnly;
    solidOnly.triggers = TriggerRule::Ignore;
    // The trigger at z = 3 would be met first, so it has to be filtered out for the near box to be
    // the nearest hit.
    ASSERT_TRUE(world.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100.0f, hit, solidOnly));
    EXPECT_EQ(hit.body, near);
    EXPECT_EQ(hit.collider, near->Colliders()[0]);
    EXPECT_EQ(hit.bodyUserData, &nearTag);
    // Distance is how far the sphere's centre travels, while the point lies on the surface that
    // was hit: the face is at 4.5, so the centre stops at 4.5 - 0.5 = 4.0 and the point has z =
    // 4.5.
    EXPECT_NEAR(hit.distance, 4.0f, 0.02f) << "the sphere centre stops 0.5 before the face";
    EXPECT_NEAR(hit.point.z, 4.5f, 0.02f);
    EXPECT_NEAR(hit.point.x, 0.0f, 0.02f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 0.01f);
}

TEST_F(QueryScene, SphereCastRespectsMasksTriggersAndIgnoredBody) {
    struct Case {
        const char* name;
        QueryFilter filter;
        // Takes effect only when the filter leaves its trigger rule at the default. The first two
        // cases differ in this flag alone; the next two set it against the filter's rule and
        // expect the filter to win.
        bool worldHitsTriggers;
        RigidBody* expected;
        float distance;
    };
    QueryFilter all;
    QueryFilter ignoreTriggers;
    ignoreTriggers.triggers = TriggerRule::Ignore;
    QueryFilter includeTriggers;
    includeTriggers.triggers = TriggerRule::Include;
    QueryFilter farOnly;
    // The trigger sits on layer 0, so the mask drops it even though the rule includes triggers:
    // layer and trigger rule must both let a collider through.
    farOnly.layerMask = LayerBit(farLayer);
    farOnly.triggers = TriggerRule::Include;
    // Starts from a copy that ignores triggers; otherwise the trigger at 2.0 would be hit before
    // the far box and the case would say nothing about the ignored body.
    QueryFilter skipNear = ignoreTriggers;
    skipNear.ignoreBody = near;
    QueryFilter defaultAndFar;
    // The near box is masked out and the trigger is ruled out, which leaves the far box at 9.0
    // ahead of the compound, whose front face at 13.5 would give 13.0.
    defaultAndFar.layerMask = LayerBit(0) | LayerBit(farLayer);
    defaultAndFar.triggers = TriggerRule::Ignore;
    const Case cases[] = {
        {"world default hits triggers", all, true, trigger, 2.0f},
        {"world default ignores triggers", all, false, near, 4.0f},
        {"filter ignores triggers", ignoreTriggers, true, near, 4.0f},
        {"filter includes triggers", includeTriggers, false, trigger, 2.0f},
        {"mask with the far layer only", farOnly, true, far, 9.0f},
        {"ignored body", skipNear, true, far, 9.0f},
        {"default layer holds the compound", defaultAndFar, true, far, 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one world, so the setting is written on every pass instead of being
        // inherited from the case before.
        world.SetQueriesHitTriggers(c.worldHitsTriggers);
        RaycastHit hit;
        ASSERT_TRUE(world.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100.0f, hit, c.filter));
        EXPECT_EQ(hit.body, c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 0.02f);
    }
    QueryFilter nothing;
    // An empty mask matches no layer, so the cast misses although bodies lie in its path.
    nothing.layerMask = 0;
    RaycastHit hit;
    EXPECT_FALSE(world.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100.0f, hit, nothing));
    EXPECT_FALSE(world.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 3.5f, hit, ignoreTriggers))
        << "the near box is beyond the distance";
}

TEST_F(QueryScene, SphereCastSkipsCollidersOverlappedAtTheStart) {
    QueryFilter solid;
    solid.triggers = TriggerRule::Ignore;
    RaycastHit hit;
    // The sphere starts at the centre of the near box and lies wholly within it. The single cast
    // passes over such a collider and returns the next one, the far box.
    ASSERT_TRUE(world.SphereCast({0, 0, 5}, 0.5f, {0, 0, 1}, 100.0f, hit, solid));
    EXPECT_EQ(hit.body, far);

    std::vector<RaycastHit> hits;
    // The variant that collects hits does report the collider overlapped at the start, so callers
    // of the two must expect different first results. The four hits are the near box, the far box
    // and the two children of the compound; the trigger is ignored.
    ASSERT_EQ(world.SphereCastAll({0, 0, 5}, 0.5f, {0, 0, 1}, 100.0f, hits, solid), 4);
    EXPECT_EQ(hits[0].body, near);
    // A starting overlap has no real contact, so it is given a distance of exactly 0, which sorts
    // it first, and a normal pointing against the cast direction.
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].normal, glm::vec3(0, 0, -1));
    EXPECT_EQ(hits[1].body, far);
    // The far face is at 9.5 and the start at 5, so the centre travels 9.5 - 0.5 - 5 = 4.0.
    EXPECT_NEAR(hits[1].distance, 4.0f, 0.02f);
    EXPECT_EQ(hits[2].collider, compound->Colliders()[0]);
    EXPECT_EQ(hits[3].collider, compound->Colliders()[1]);
}

TEST_F(QueryScene, RaycastAllReturnsEveryColliderOnceSortedByDistance) {
    std::vector<RaycastHit> hits;
    QueryFilter filter;
    filter.triggers = TriggerRule::Include;
    // The direction has length 2, yet distances come back in world units: from z = -1 to the
    // trigger's face at 2.5 is 3.5, not 1.75. Five hits means one per collider, with the compound
    // counted twice.
    ASSERT_EQ(world.RaycastAll({0, 0, -1}, {0, 0, 2}, 100.0f, hits, filter), 5);
    const float expected[] = {3.5f, 5.5f, 10.5f, 14.5f, 16.5f};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(hits[i].distance, expected[i], 0.01f);
        // The ray starts at z = -1, so the hit's z is its distance less 1.
        EXPECT_NEAR(hits[i].point.z, expected[i] - 1.0f, 0.01f);
        EXPECT_NEAR(hits[i].normal.z, -1.0f, 0.01f);
    }
    EXPECT_EQ(hits[0].body, trigger);
    EXPECT_EQ(hits[1].body, near);
    EXPECT_EQ(hits[2].body, far);
    EXPECT_EQ(hits[3].collider, compound->Colliders()[0]);
    EXPECT_EQ(hits[3].colliderUserData, &compoundFrontTag);
    EXPECT_EQ(hits[4].collider, compound->Colliders()[1]);

    // The same vector is passed again, and its earlier five hits must give way to the new two. An
    // infinite length is accepted, and the mask removes the trigger and the compound.
    filter.layerMask = LayerBit(nearLayer) | LayerBit(farLayer);
    ASSERT_EQ(world.RaycastAll({0, 0, -1}, {0, 0, 1}, std::numeric_limits<float>::infinity(), hits,
                               filter),
              2);
    EXPECT_EQ(hits[0].body, near);
    EXPECT_EQ(hits[1].body, far);
}

TEST_F(QueryScene, RaycastNearestHonoursTheFilter) {
    RaycastHit hit;
    QueryFilter solid;
    solid.triggers = TriggerRule::Ignore;
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, hit, solid));
    EXPECT_EQ(hit.body, near);
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
    // Without a filter the world's own trigger setting applies, so the trigger's face at 2.5 now
    // comes before the near box.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, hit));
    EXPECT_EQ(hit.body, trigger) << "queries hit triggers by default";
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, -1}, 100.0f, hit));
    // A length of 2.0 ends short of the trigger's face at 2.5.
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 2.0f, hit));
}

TEST_F(QueryScene, DisabledBodiesAreNotHitButCollisionlessOnesAre) {
    RaycastHit hit;
    QueryFilter solid;
    solid.triggers = TriggerRule::Ignore;
    // Switching off collision detection leaves the body visible to queries; only disabling it, as
    // done next, takes it out, so that the ray goes on to the far box.
    near->SetDetectCollisions(false);
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, hit, solid));
    EXPECT_EQ(hit.body, near);
    near->SetEnabled(false);
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, hit, solid));
    EXPECT_EQ(hit.body, far);
}

// Distances from the origin to the surfaces decide the counts: 0 for the centre, 1.5 for the side
// sphere and the trigger zone, 4.5 for the outside sphere. The pair's children have centres at
// sqrt(0.25 + 2.25) = 1.58, so their surfaces are about 1.28 away.
TEST(PhysicsQuery, OverlapSphereFindsCollidersByLayerMask) {
    PhysicsWorld world;
    int enemy = world.Layers().Register("Enemy");
    RigidBody* centre = AddSphere(world, {0, 0, 0}, 0.5f, BodyType::Static, enemy);
    RigidBody* side = AddSphere(world, {2, 0, 0}, 0.5f, BodyType::Dynamic, 0);
    RigidBody* outside = AddSphere(world, {5, 0, 0}, 0.5f, BodyType::Static, enemy);
    RigidBody* zone = AddBox(world, {0, 2, 0}, glm::vec3(1.0f), BodyType::Static, 0, true);
    BodyDesc d;
    d.type = BodyType::Kinematic;
    d.position = {0, -1.5f, 0};
    d.layer = enemy;
    d.colliders = {ColliderDesc::Sphere(0.3f, {0.5f, 0, 0}),
                   ColliderDesc::Sphere(0.3f, {-0.5f, 0, 0})};
    RigidBody* pair = world.CreateBody(d);
    ASSERT_TRUE(centre && side && outside && zone && pair);

    // Keeps repeats, so a body with two colliders found shows up twice and can be counted.
    auto bodiesOf = [](const std::vector<PhysicsCollider*>& cs) {
        std::vector<RigidBody*> out;
        for (PhysicsCollider* c : cs) out.push_back(c->Body());
        return out;
    };
    std::vector<PhysicsCollider*> found;
    QueryFilter all;
    all.triggers = TriggerRule::Include;
    // A reach of 1.6 takes in the centre, the side, the zone and both children of the pair, which
    // makes five colliders from four bodies.
    ASSERT_EQ(world.OverlapSphere({0, 0, 0}, 1.6f, found, all), 5);
    auto bodies = bodiesOf(found);
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), pair), 2) << "each collider once";
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), outside), 0);

    QueryFilter enemies;
    enemies.layerMask = LayerBit(enemy);
    // The side sphere and the zone are on layer 0 and drop out, leaving the centre and the two
    // children.
    ASSERT_EQ(world.OverlapSphere({0, 0, 0}, 1.6f, found, enemies), 3);
    bodies = bodiesOf(found);
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), centre), 1);
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), side), 0);

    QueryFilter solid;
    solid.triggers = TriggerRule::Ignore;
    // One fewer than the five above, because the zone is the only trigger.
    ASSERT_EQ(world.OverlapSphere({0, 0, 0}, 1.6f, found, solid), 4);
    bodies = bodiesOf(found);
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), zone), 0);

    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.9f, found, all), 1)
        << "the side sphere's surface is 1.5 away";
}

// Whether the box test or the exact contact test settles an overlap, the answer is the
// same: the sphere touches a collider exactly when their distance is within reach. Cases
// run from far outside through the surface to wholly inside, for a box, a turned capsule and
// a compound's children, which come back in their index order.
TEST(PhysicsQuery, OverlapSphereAnswersAlikeOutsideAcrossAndInside) {
    PhysicsWorld world;
    BodyDesc d;
    d.type = BodyType::Kinematic;
    d.position = {0, 1, 0};
    // A tilted axis keeps the colliders' own axes off the world's, so a test done in the wrong
    // space would give wrong answers here.
    d.rotation = glm::angleAxis(0.6f, glm::normalize(glm::vec3(1, 1, 0)));
    d.colliders = {ColliderDesc::Box(glm::vec3(0.4f), {0, 0, -0.6f}),
                   ColliderDesc::Capsule(0.15f, 0.8f, 2, {0, 0, 0}),
                   ColliderDesc::Sphere(0.2f, {0, 0, 0.7f})};
    RigidBody* figure = world.CreateBody(d);
    ASSERT_TRUE(figure);
    const auto colliders = figure->Colliders();
    // Centres of the three colliders in the world.
    std::vector<glm::vec3> centres;
    // These offsets must match those in the descriptions above; each is carried into the world by
    // the body's rotation and position.
    for (const glm::vec3 local : {glm::vec3(0, 0, -0.6f), glm::vec3(0), glm::vec3(0, 0, 0.7f)})
        centres.push_back(d.position + d.rotation * local);

    std::vector<PhysicsCollider*> found;
    // Far away, then a big sphere around everything: all three, in index order.
    EXPECT_EQ(world.OverlapSphere({10, 1, 0}, 2.0f, found), 0);
    ASSERT_EQ(world.OverlapSphere({0, 1, 0}, 3.0f, found), 3);
    EXPECT_EQ(found, std::vector<PhysicsCollider*>(colliders.begin(), colliders.end()));
    // Wholly inside with a margin of 1 mm, and the same sphere just touching the sphere part.
    const float toFar = glm::length(centres[2] - glm::vec3(0, 1, 0)) + 0.2f;
    // Rotation keeps lengths, so toFar is 0.7 + 0.2 = 0.9, the farthest point of the sphere
    // collider. The box's far corner, at about 0.85, lies within that as well.
    ASSERT_EQ(world.OverlapSphere({0, 1, 0}, toFar + 0.01f, found), 3);
    EXPECT_EQ(found, std::vector<PhysicsCollider*>(colliders.begin(), colliders.end()));

    // Approaching the sphere collider from outside along x: touched only within reach.
    for (const float gap : {0.5f, 0.05f, 0.005f, -0.005f, -0.05f, -0.3f}) {
        SCOPED_TRACE(gap);
        // The two radii, 0.2 and 0.1, plus the gap separate the centres. A gap of -0.3 therefore
        // puts the query right on the collider's centre.
        const glm::vec3 from = centres[2] + glm::vec3(0.2f + 0.1f + gap, 0, 0);
        world.OverlapSphere(from, 0.1f, found);
        // Looks for the sphere collider alone, since the query may touch its neighbours too.
        const bool touches = std::find(found.begin(), found.end(), colliders[2]) != found.end();
        EXPECT_EQ(touches, gap <= 0.0f);
    }
    // A small sphere deep inside the box (not the other way round): found by the exact test.
    ASSERT_GE(world.OverlapSphere(centres[0], 0.05f, found), 1);
    EXPECT_EQ(found[0], colliders[0]);
}

TEST(PhysicsQuery, MeshCollidersAnswerRaysAndSweepsWithTheirTriangle) {
    PhysicsWorld world;
    auto mesh = std::make_shared<TriangleMesh>();
    // A 10 x 10 square at y = 0, split along the diagonal x = z. The index order makes both
    // triangles face +y.
    mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    mesh->indices = {0, 2, 1, 0, 3, 2};
    BodyDesc d;
    d.type = BodyType::Static;
    d.colliders = {ColliderDesc::Mesh(mesh)};
    RigidBody* ground = world.CreateBody(d);
    ASSERT_NE(ground, nullptr);

    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({2, 3, 1}, {0, -1, 0}, 10.0f, hit));
    EXPECT_EQ(hit.collider, ground->Colliders()[0]);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    // Either index will do; what counts is that the second ray gets the other one. The point (2,
    // 1) has x > z and (-2, 1) has x < z, so they lie on opposite sides of the diagonal.
    EXPECT_TRUE(hit.triangleIndex == 0 || hit.triangleIndex == 1);
    RaycastHit other;
    ASSERT_TRUE(world.Raycast({-2, 3, 1}, {0, -1, 0}, 10.0f, other));
    EXPECT_NE(other.triangleIndex, hit.triangleIndex)
        << "the two points lie on different triangles";

    // Comes down on the shared diagonal, where the normal must still point straight up. The centre
    // stops at 3 - 0.25 = 2.75.
    ASSERT_TRUE(world.SphereCast({0, 3, 0}, 0.25f, {0, -1, 0}, 10.0f, hit));
    EXPECT_NEAR(hit.distance, 2.75f, 0.02f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 0.01f);
}

TEST(PhysicsQuery, BadArgumentsAreReported) {
    PhysicsWorld world;
    RaycastHit hit;
    std::vector<PhysicsCollider*> found;
    // Has to exist before the faulty calls to catch what they log. A zero direction, a negative
    // radius and a zero radius each give an empty result and a message.
    LogCapture log;
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}, 10.0f, hit));
    EXPECT_TRUE(log.Contains("Raycast"));
    EXPECT_FALSE(world.SphereCast({0, 0, 0}, -1.0f, {0, 0, 1}, 10.0f, hit));
    EXPECT_TRUE(log.Contains("radius"));
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.0f, found), 0);
    EXPECT_TRUE(log.Contains("OverlapSphere"));
}

}  // namespace
}  // namespace engine
