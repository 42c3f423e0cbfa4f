/*
 * Builds small worlds of rigid bodies, advances them by fixed steps and compares the resulting
 * positions, velocities and sleep states with values worked out by hand. Bodies come from the test
 * helpers or from a BodyDesc passed to CreateBody; the tests change them between steps through the
 * returned pointers and read them back directly or by raycast. Each world is local to its test, or
 * to one case of it, so nothing carries over. The tolerances leave room for contact slack and
 * step-wise integration, while exact comparisons mark states that must not drift at all.
 */
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <string>

namespace engine {
namespace {

using test::AddBox;
using test::AddFloor;
using test::AddSphere;
using test::kStep;
using test::RunFor;

TEST(PhysicsBody, StackOfBoxesComesToRestOnTheFloor) {
    PhysicsWorld world;
    AddFloor(world);
    RigidBody* boxes[3];
    // The centres start at 0.5, 1.55 and 2.6 and should settle at 0.5, 1.5 and 2.5, so the upper
    // boxes really drop. The 2 cm sideways shift per box keeps the stack from being perfectly
    // aligned, and it must survive the landing.
    for (int i = 0; i < 3; ++i) boxes[i] = AddBox(world, {0.02f * i, 0.5f + 1.05f * i, 0});
    RunFor(world, 4.0f);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(boxes[i]->Position().y, 0.5f + i, 0.03f);
        EXPECT_NEAR(boxes[i]->Position().x, 0.02f * i, 0.05f);
        EXPECT_LT(glm::length(boxes[i]->Velocity()), 0.05f);
        EXPECT_TRUE(boxes[i]->IsSleeping());
    }
}

TEST(PhysicsBody, ColliderOffsetsPlaceTheShapeAwayFromTheOrigin) {
    PhysicsWorld world;
    AddFloor(world);
    BodyDesc d;
    d.position = {0, 3, 0};
    // The sphere hangs half a metre below the body origin, so when its centre rests at 0.5 the
    // origin reads 1.0.
    d.colliders = {ColliderDesc::Sphere(0.5f, {0, -0.5f, 0})};
    RigidBody* ball = world.CreateBody(d);
    ASSERT_TRUE(ball);
    RunFor(world, 2.0f);
    EXPECT_NEAR(ball->Position().y, 1.0f, 0.02f) << "the sphere rests, its body origin above it";

    // The description is reused, so fields not set again here keep their earlier values.
    d.type = BodyType::Static;
    d.position = {5, 0, 0};
    // The 2 m length includes the round ends: around x = 5 the straight part spans 4.25 to 5.75
    // and the tips reach 4 and 6.
    d.colliders = {ColliderDesc::Capsule(0.25f, 2.0f, 0, {0, 2, 0})};
    RigidBody* bar = world.CreateBody(d);
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({5.6f, 5, 0}, {0, -1, 0}, 10.0f, hit));
    EXPECT_EQ(hit.body, bar);
    EXPECT_NEAR(hit.point.y, 2.25f, 0.01f) << "a capsule along x reaches 1 m either side";
    // This ray passes 0.15 beyond the centre of the end cap, where the surface is sqrt(0.25² -
    // 0.15²) = 0.2 above the axis at y = 2.
    ASSERT_TRUE(world.Raycast({5.9f, 5, 0}, {0, -1, 0}, 10.0f, hit));
    EXPECT_NEAR(hit.point.y, 2.2f, 0.01f) << "over the rounded end";
    // At x = 6.1 the ray misses the tip by 0.1 m and must hit something else, the floor.
    ASSERT_TRUE(world.Raycast({6.1f, 5, 0}, {0, -1, 0}, 10.0f, hit));
    EXPECT_NE(hit.body, bar);
}

TEST(PhysicsBody, KinematicBodyMovedByPositionPushesADynamicOne) {
    PhysicsWorld world;
    AddFloor(world);
    RigidBody* pusher = AddBox(world, {0, 0.5f, 0}, glm::vec3(1.0f), BodyType::Kinematic);
    RigidBody* crate = AddBox(world, {1.2f, 0.5f, 0});
    for (int i = 0; i < 40; ++i) {
        // A kinematic body gets its velocity from the distance it is moved per step: 0.06 m in
        // 0.02 s is 3 m/s. The faces start 0.2 m apart, so the crate is first touched on the
        // fourth move.
        pusher->SetPosition(pusher->Position() + glm::vec3(0.06f, 0, 0));
        world.Step(kStep);
        if (i == 20) {
            EXPECT_NEAR(pusher->Velocity().x, 3.0f, 0.01f);
        }
    }
    EXPECT_NEAR(pusher->Position().x, 2.4f, 1e-4f);
    // Two unit boxes just touching have centres 1 m apart; the bound allows 5 cm of overlap.
    EXPECT_GT(crate->Position().x, pusher->Position().x + 0.95f) << "pushed ahead, not overlapped";
    EXPECT_GT(crate->Position().x, 2.3f);

    // Moved by SetPosition, this 7.4 m jump would count as 370 m/s and could fling whatever it
    // met.
    pusher->Teleport({-5, 0.5f, 0}, glm::quat(1, 0, 0, 0));
    world.Step(kStep);
    EXPECT_EQ(pusher->Velocity(), glm::vec3(0.0f)) << "a teleport carries no velocity";
}

TEST(PhysicsBody, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        const char* name;
        ForceMode mode;
        float amount;  // each gives 1 m/s on a 2 kg body in one 0.02 s step
    };
    // Worked out for 2 kg and 0.02 s: 100 / 2 * 0.02, 50 * 0.02, 2 / 2 and 1 all give 1 m/s. Only
    // the first and third depend on the mass, only the first two on the step length.
    const Case cases[] = {
        {"force", ForceMode::Force, 100.0f},
        {"acceleration", ForceMode::Acceleration, 50.0f},
        {"impulse", ForceMode::Impulse, 2.0f},
        {"velocity change", ForceMode::VelocityChange, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        BodyDesc d;
        d.mass = 2.0f;
        d.useGravity = false;
        d.colliders = {ColliderDesc::Sphere(0.5f)};
        RigidBody* body = world.CreateBody(d);
        body->AddForce({c.amount, 0, 0}, c.mode);
        world.Step(kStep);
        EXPECT_NEAR(body->Velocity().x, 1.0f, 1e-4f);
        // No force is added before this second step, so one that lingered would bring the speed to
        // 2 m/s.
        world.Step(kStep);
        EXPECT_NEAR(body->Velocity().x, 1.0f, 1e-4f) << "forces last one step";
        EXPECT_NEAR(glm::length(body->AngularVelocity()), 0.0f, 1e-5f);
    }
}

TEST(PhysicsBody, DragGravityAndSpinLimit) {
    PhysicsWorld world;
    BodyDesc d;
    d.useGravity = false;
    d.drag = 1.0f;
    d.colliders = {ColliderDesc::Sphere(0.5f)};
    RigidBody* slowed = world.CreateBody(d);
    slowed->SetVelocity({10, 0, 0});
    d.drag = 0.0f;
    // The bodies sit 10 m apart so that they cannot touch and disturb each other's speeds.
    d.position = {0, 10, 0};
    RigidBody* floating = world.CreateBody(d);
    d.position = {0, 20, 0};
    RigidBody* spinner = world.CreateBody(d);
    spinner->SetAngularVelocity({0, 270, 0});
    // The limit is applied when the velocity is set, before any step has run.
    EXPECT_NEAR(glm::length(spinner->AngularVelocity()), 7.0f, 1e-3f) << "default limit";

    RunFor(world, 1.0f);
    // Drag decays the speed exponentially, here from 10 to about 3.68 m/s after one second.
    EXPECT_NEAR(slowed->Velocity().x, 10.0f * std::exp(-1.0f), 0.05f);
    EXPECT_EQ(floating->Position(), glm::vec3(0, 10, 0));
    EXPECT_LE(glm::length(spinner->AngularVelocity()), 7.0f + 1e-3f);

    floating->SetUseGravity(true);
    RunFor(world, 1.0f);
    EXPECT_NEAR(floating->Velocity().y, -9.81f, 0.01f);
    // The speed gained so far is kept, so one second at the new gravity adds 2 to 9.81.
    world.SetGravity({0, -2, 0});
    RunFor(world, 1.0f);
    EXPECT_NEAR(floating->Velocity().y, -11.81f, 0.01f);

    // The limit has to be raised first, or the next call would be cut to 7 again.
    spinner->SetMaxAngularSpeed(300.0f);
    spinner->SetAngularVelocity({0, 270, 0});
    world.Step(kStep);
    // The default angular drag of 0.05 takes about 0.27 rad/s off in one step, more than the
    // tolerance, so a missing drag would show.
    EXPECT_NEAR(spinner->AngularVelocity().y, 270.0f * std::exp(-0.05f * kStep), 0.1f);
}

TEST(PhysicsBody, CollisionDetectionOffFallsThroughAndBackOnLands) {
    PhysicsWorld world;
    AddFloor(world);
    RigidBody* box = AddBox(world, {0, 1, 0});
    box->SetDetectCollisions(false);
    RunFor(world, 1.0f);
    // One second of free fall from y = 1 ends near -3.9, well past where the floor would have held
    // the box.
    EXPECT_LT(box->Position().y, -2.0f);
    box->SetDetectCollisions(true);
    box->Teleport({0, 1, 0}, glm::quat(1, 0, 0, 0));
    // The fall built up nearly 10 m/s; clearing it makes the second drop start from rest.
    box->SetVelocity({0, 0, 0});
    RunFor(world, 1.0f);
    EXPECT_NEAR(box->Position().y, 0.5f, 0.02f);
}

TEST(PhysicsBody, SleepWakeAndNeverSleep) {
    PhysicsWorld world;
    AddFloor(world);
    RigidBody* sleeper = AddBox(world, {-2, 0.5f, 0});
    RigidBody* insomniac = AddBox(world, {2, 0.5f, 0});
    insomniac->SetCanSleep(false);
    RunFor(world, 3.0f);
    EXPECT_TRUE(sleeper->IsSleeping());
    EXPECT_FALSE(insomniac->IsSleeping());
    sleeper->AddForce({0, 5, 0}, ForceMode::VelocityChange);
    // The push must wake the body at once, not at the next step.
    EXPECT_FALSE(sleeper->IsSleeping());
    world.Step(kStep);
    // One step at 5 m/s lifts the box by almost 0.1 m, to about 0.6.
    EXPECT_GT(sleeper->Position().y, 0.55f);

    RigidBody* flyer = AddBox(world, {0, 5, 0});
    // Sleep can be forced in mid-air, and gravity alone must not wake the body.
    flyer->Sleep();
    EXPECT_TRUE(flyer->IsSleeping());
    RunFor(world, 0.5f);
    EXPECT_EQ(flyer->Position().y, 5.0f) << "a sleeping body does not fall";
    flyer->WakeUp();
    RunFor(world, 0.2f);
    EXPECT_LT(flyer->Position().y, 5.0f);
}

TEST(PhysicsBody, SwitchingTypeStopsOrReleasesTheBody) {
    PhysicsWorld world;
    RigidBody* body = AddSphere(world, {0, 10, 0}, 0.5f);
    RunFor(world, 0.5f);
    float y = body->Position().y;
    body->SetKinematic(true);
    EXPECT_EQ(body->Velocity(), glm::vec3(0.0f));
    RunFor(world, 0.5f);
    EXPECT_EQ(body->Position().y, y);
    body->SetVelocity({5, 0, 0});
    EXPECT_EQ(body->Velocity(), glm::vec3(0.0f)) << "kinematic bodies take no velocity";
    body->SetKinematic(false);
    RunFor(world, 0.5f);
    // Released from rest, the ball falls a little over 1.2 m in half a second.
    EXPECT_LT(body->Position().y, y - 1.0f);
}

TEST(PhysicsBody, CollidersCanBeAddedAndRemovedAtRunTime) {
    PhysicsWorld world;
    BodyDesc d;
    d.type = BodyType::Static;
    d.colliders = {ColliderDesc::Box(glm::vec3(1.0f))};
    RigidBody* body = world.CreateBody(d);
    // The sphere stands clear of the box, which ends at x = 0.5, so a ray down x = 3 can only meet
    // this collider. No step runs in this test: queries must see collider changes immediately.
    PhysicsCollider* extra = body->AddCollider(ColliderDesc::Sphere(0.5f, {3, 0, 0}));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(body->Colliders().size(), 2u);
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({3, 5, 0}, {0, -1, 0}, 10.0f, hit));
    EXPECT_EQ(hit.collider, extra);
    body->RemoveCollider(extra);
    EXPECT_FALSE(world.Raycast({3, 5, 0}, {0, -1, 0}, 10.0f, hit));
    ASSERT_TRUE(world.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f, hit));
    EXPECT_EQ(hit.collider, body->Colliders()[0]);
    body->Colliders()[0]->SetTrigger(true);
    QueryFilter solid;
    solid.triggers = TriggerRule::Ignore;
    // The box is still there as a trigger; it is the filter that hides it from this ray.
    EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f, hit, solid));
}

TEST(PhysicsBody, BadDescriptionsAreRejectedNamingTheField) {
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Three vertices allow indices 0 to 2, so the last one is just out of range.
    mesh->indices = {0, 1, 3};
    struct Case {
        const char* name;
        BodyDesc desc;
        const char* fragment;
    };
    std::vector<Case> cases;
    // Starts from a valid description and lets the change break it, so a rejection can be put down
    // to that change.
    auto add = [&](const char* name, auto change, const char* fragment) {
        BodyDesc d;
        d.colliders = {ColliderDesc::Box(glm::vec3(1.0f))};
        change(d);
        cases.push_back({name, d, fragment});
    };
    add(
        "zero mass", [](BodyDesc& d) { d.mass = 0.0f; }, "mass");
    add(
        "layer", [](BodyDesc& d) { d.layer = 40; }, "layer");
    add(
        "box size",
        [](BodyDesc& d) {
            d.colliders[0].size = {1, -1, 1};
        },
        "colliders[0]: box size");
    // The valid box stays at index 0, so the message has to name the second collider.
    add(
        "radius", [](BodyDesc& d) { d.colliders.push_back(ColliderDesc::Sphere(-1.0f)); },
        "colliders[1]: radius");
    add(
        "mesh on a dynamic body", [&](BodyDesc& d) { d.colliders = {ColliderDesc::Mesh(mesh)}; },
        "static or kinematic");
    add(
        "mesh index",
        [&](BodyDesc& d) {
            // Static, so that the rule against meshes on dynamic bodies does not apply and the bad
            // index is what gets reported.
            d.type = BodyType::Static;
            d.colliders = {ColliderDesc::Mesh(mesh)};
        },
        "indices[2] = 3");
    PhysicsWorld world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps an earlier message from satisfying a later check.
        LogCapture log;
        EXPECT_EQ(world.CreateBody(c.desc), nullptr);
        EXPECT_TRUE(log.Contains(c.fragment));
    }
    EXPECT_EQ(world.BodyCount(), 0);
}

}  // namespace
}  // namespace engine
