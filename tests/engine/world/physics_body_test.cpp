/*
 * Tests how rigid bodies and colliders keep step with the transforms of their objects. Dynamic
 * bodies write their pose to the transform after a step, kinematic ones follow it, and a transform
 * moved by hand teleports a dynamic body. Bodies and shapes are built during Engine::Step, so
 * tests step once before they look at counts or cast rays. The other tests cover compound and
 * nested bodies, rejected shapes, deactivation and frozen axes. The expected positions follow from
 * a step of 0.02 s and a floor whose top is at y = 0.
 */
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/world/physics_system.h"
#include "world_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {

using namespace engine::test;

TEST(WorldBody, ABoxFallsAndRestsOnAStaticBoxFloor) {
    Engine engine;
    Floor(engine);
    SceneObject* box = DynamicBox(engine, "Box", {0.3f, 3.0f, -0.2f});
    box->GetTransform().SetEulerAngles({0, 30, 0});
    Rigidbody* rb = box->GetComponent<Rigidbody>();
    // Starts above the box's highest point, so the first step already replaces it.
    float lowest = 10.0f;
    for (int i = 0; i < 200; ++i) {
        engine.Step(kFrame);
        lowest = std::min(lowest, box->GetTransform().Position().y);
    }
    const glm::vec3 p = box->GetTransform().Position();
    // A 1 m box at rest has its centre half a metre above the floor.
    EXPECT_NEAR(p.y, 0.5f, 0.03f);
    // The lowest point is tracked on every step because the final position would not show a deep
    // dip on impact.
    EXPECT_GT(lowest, 0.35f) << "never sank far into the floor";
    EXPECT_NEAR(p.x, 0.3f, 0.05f);
    EXPECT_LT(glm::length(rb->Velocity()), 0.05f);
    // The box lands flat, so its turn about Y has to survive the landing.
    EXPECT_NEAR(box->GetTransform().EulerAngles().y, 30.0f, 1.0f);
}

TEST(WorldBody, ADynamicBodyDrivesItsTransform) {
    Engine engine;
    SceneObject* box = DynamicBox(engine, "Box", {0, 10, 0});
    Rigidbody* rb = box->GetComponent<Rigidbody>();
    rb->SetVelocity({2, 0, 0});  // before the body is built: kept and applied
    rb->SetAngularVelocity({0, 1, 0});
    for (int i = 0; i < 50; ++i) {
        engine.Step(kFrame);
        // Exact equality: the transform is a copy of the body's pose, with no smoothing between
        // them.
        ASSERT_EQ(box->GetTransform().Position(), rb->Position());
    }
    const glm::vec3 p = box->GetTransform().Position();
    EXPECT_NEAR(p.x, 2.0f, 0.01f);
    // 50 steps are 1 s, a fall of 4.905 m by the formula. Stepwise integration differs a little:
    // moving by the already updated velocity gives 9.81 x 0.0004 x 1275 = 5.003 m, which the
    // tolerance covers.
    EXPECT_NEAR(p.y, 10.0f - 0.5f * 9.81f, 0.15f);
    // 1 rad/s for one second.
    EXPECT_NEAR(glm::angle(box->GetTransform().Rotation()), 1.0f, 0.05f);
}

TEST(WorldBody, MovingADynamicBodysTransformTeleportsItKeepingItsVelocity) {
    Engine engine;
    SceneObject* box = DynamicBox(engine, "Box", {0, 0, 0});
    Rigidbody* rb = box->GetComponent<Rigidbody>();
    // Without gravity only the set velocity moves the box, so the expected position is exact.
    rb->SetUseGravity(false);
    rb->SetVelocity({0, 0, 1});
    engine.Run(10, kFrame);
    box->GetTransform().SetPosition({5, 5, 5});
    engine.Step(kFrame);
    // The teleport comes before the movement of the same step: z = 5 + 1 x 0.02 = 5.02.
    EXPECT_NEAR(glm::distance(rb->Position(), glm::vec3(5, 5, 5.02f)), 0.0f, 1e-3f);
    EXPECT_NEAR(rb->Velocity().z, 1.0f, 1e-4f);
}

TEST(WorldBody, AKinematicBodyFollowsItsTransformAndPushesDynamicBodies) {
    Engine engine;
    Floor(engine);
    SceneObject* pusher = StaticBox(engine, "Pusher", {-3, 0.5f, 0}, {1, 1, 1});
    Rigidbody* kin = pusher->AddComponent<Rigidbody>();
    kin->SetIsKinematic(true);
    SceneObject* crate = DynamicBox(engine, "Crate", {0, 0.5f, 0});
    // Lets the crate settle, so that only the pusher can move it later.
    engine.Run(20, kFrame);
    for (int i = 0; i < 100; ++i) {
        // The faces meet when the pusher reaches x = -1, at i = 50; the last position is x = 0.96.
        pusher->GetTransform().SetPosition({-3.0f + 0.04f * i, 0.5f, 0});  // 2 m/s
        engine.Step(kFrame);
        ASSERT_NEAR(glm::distance(kin->Position(), pusher->GetTransform().Position()), 0.0f, 1e-5f);
    }
    EXPECT_EQ(pusher->GetTransform().Position().y, 0.5f) << "never pushed back";
    EXPECT_GT(crate->GetTransform().Position().x, 1.2f);
    // Touching 1 m boxes have centres 1 m apart, so up to 5 cm of overlap is allowed.
    EXPECT_GT(crate->GetTransform().Position().x - pusher->GetTransform().Position().x, 0.95f);
}

TEST(WorldBody, MovePositionMovesAKinematicBodyDuringTheStepAndWritesTheTransform) {
    Engine engine;
    SceneObject* lift = StaticBox(engine, "Lift", {0, 0, 0}, {2, 0.2f, 2});
    Rigidbody* rb = lift->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    // Brings the body into the world before it is given a target. Being kinematic, it does not
    // fall, and its height is still exactly 0 below.
    engine.Step(kFrame);
    rb->MovePosition({0, 1, 0});
    EXPECT_EQ(lift->GetTransform().Position().y, 0.0f) << "the transform waits for the step";
    engine.Step(kFrame);
    // The whole metre is covered in one step, however far the target is from the start.
    EXPECT_NEAR(lift->GetTransform().Position().y, 1.0f, 1e-5f);
    EXPECT_NEAR(rb->Position().y, 1.0f, 1e-5f);
}

TEST(WorldBody, CollidersOnChildrenJoinTheBodyAsACompound) {
    Engine engine;
    Floor(engine);
    // A dumbbell: two child boxes 2 m apart under one body; it lands flat on both.
    SceneObject* bell = engine.CreateObject("Bell");
    bell->GetTransform().SetPosition({0, 3, 0});
    // Positions are in world space although a parent is given, so both boxes are level with the
    // bell's centre.
    StaticBox(engine, "Left", {-1, 3, 0}, {0.5f, 0.5f, 0.5f}, &bell->GetTransform());
    StaticBox(engine, "Right", {1, 3, 0}, {0.5f, 0.5f, 0.5f}, &bell->GetTransform());
    PhysicsSystem& physics = PhysicsSystem::Of(engine);
    engine.Step(kFrame);
    // The floor and the two child boxes; without a Rigidbody above them the children count as
    // static.
    EXPECT_EQ(physics.StaticColliderCount(), 3);
    bell->AddComponent<Rigidbody>();  // the static children move into the new body
    engine.Run(150, kFrame);
    EXPECT_EQ(physics.BodyCount(), 1);
    EXPECT_EQ(physics.StaticColliderCount(), 1);
    // Half the height of the 0.5 m boxes, as the bell's origin is level with their centres.
    EXPECT_NEAR(bell->GetTransform().Position().y, 0.25f, 0.03f);
    EXPECT_NEAR(bell->GetTransform().Position().x, 0.0f, 0.05f);

    // Without the body the children are static again, where the body left them.
    engine.Destroy(bell->GetComponent<Rigidbody>());
    // The colliders become static again during this step, so the ray has to come after it.
    engine.Step(kFrame);
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->GetSceneObject().Name(), "Right");
    EXPECT_EQ(hit.rigidbody, nullptr);
    // The right box rests with its centre at 0.25, which puts its top at 0.5.
    EXPECT_NEAR(hit.point.y, 0.5f, 0.03f);
    EXPECT_EQ(physics.BodyCount(), 0);
    EXPECT_EQ(physics.StaticColliderCount(), 3);
}

TEST(WorldBody, NestedBodiesWriteParentsBeforeChildren) {
    Engine engine;
    Floor(engine);
    // Children created first, so the body list starts child-first.
    SceneObject* parent = engine.CreateObject("Parent");
    parent->GetTransform().SetPosition({0, 4, 0});
    SceneObject* child =
        DynamicBox(engine, "Child", {2, 6, 0}, glm::vec3(1.0f), &parent->GetTransform());
    // Builds the child's body before the parent has one, which gives the child-first order this
    // test is about.
    engine.Step(kFrame);
    parent->AddComponent<BoxCollider>();
    parent->AddComponent<Rigidbody>()->SetVelocity({3, 0, 0});
    Rigidbody* childBody = child->GetComponent<Rigidbody>();
    for (int i = 0; i < 100; ++i) {
        engine.Step(kFrame);
        // Writing the child before its parent would let the parent's move carry it along, an error
        // of 3 x 0.02 = 0.06 m per step, far above this tolerance.
        ASSERT_NEAR(glm::distance(child->GetTransform().Position(), childBody->Position()), 0.0f,
                    1e-4f)
            << "frame " << i;
    }
    EXPECT_NEAR(child->GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(parent->GetTransform().Position().y, 0.5f, 0.05f);
}

TEST(WorldBody, AStaticMeshColliderHoldsABox) {
    Engine engine;
    SceneObject* ground = engine.CreateObject("Ground");
    // Two triangles form a 20 x 20 m sheet without thickness, both wound so that their normals
    // point up.
    ground->AddComponent<MeshCollider>()->SetMesh(
        {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2});
    SceneObject* box = DynamicBox(engine, "Box", {0, 2, 0});
    // The box drops 1.5 m and arrives at about 5.4 m/s, some 0.11 m per step, so the contact must
    // also hold against a moving box.
    engine.Run(150, kFrame);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.05f);
}

TEST(WorldBody, BadShapesAreReportedWithTheObjectAndField) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> add;
        const char* fragment;
    };
    // Each case is bad for one reason: a height of 0, index 3 with only vertices 0..2, a valid
    // mesh under a dynamic body, and a negative radius. The fragments name the object and the
    // field, so changing the log wording means changing them too.
    const Case cases[] = {
        {"flat box",
         [](SceneObject& o) {
             o.AddComponent<BoxCollider>()->SetSize({1, 0, 1});
         },
         "BoxCollider on \"Bad\": size"},
        {"mesh index",
         [](SceneObject& o) {
             o.AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3});
         },
         "MeshCollider on \"Bad\": indices[2] = 3"},
        {"mesh on a dynamic body",
         [](SceneObject& o) {
             o.AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
             o.AddComponent<Rigidbody>();
         },
         "MeshCollider on \"Bad\": a mesh cannot be part of the dynamic Rigidbody"},
        {"sphere radius",
         [](SceneObject& o) { o.AddComponent<SphereCollider>()->SetRadius(-1.0f); },
         "SphereCollider on \"Bad\": radius -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        // Capturing starts before the component is added, so a message counts whether it is logged
        // then or in the Step.
        LogCapture capture;
        SceneObject* o = engine.CreateObject("Bad");
        c.add(*o);
        engine.Step(kFrame);
        EXPECT_TRUE(capture.Contains(c.fragment));
        // Looked up by the base class, which fits every collider type in the table. A rejected
        // shape stays on its object but out of the world.
        EXPECT_FALSE(o->GetComponent<Collider>()->IsInWorld());
    }
}

TEST(WorldBody, DeactivatingAndReactivatingABodyKeepsItWorking) {
    Engine engine;
    Floor(engine);
    SceneObject* box = DynamicBox(engine, "Box", {0, 3, 0});
    engine.Run(10, kFrame);
    box->SetActive(false);
    EXPECT_FALSE(box->GetComponent<Rigidbody>()->IsInWorld());
    // The ray ends at y = 0.5, above the floor, so only the box at about 2.8 could be hit.
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 9.5f));
    const float y = box->GetTransform().Position().y;
    engine.Run(20, kFrame);
    // Unchanged to the bit, though an active box would have gone on falling.
    EXPECT_EQ(box->GetTransform().Position().y, y);
    box->SetActive(true);
    // 3 s are plenty for the rest of the fall.
    engine.Run(150, kFrame);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.03f);
}

TEST(WorldBody, FrozenAxesHoldAnUprightCharacterAndAPlanarBox) {
    Engine engine;
    Floor(engine);
    // A capsule character that may turn about Y but never tips over.
    SceneObject* hero = engine.CreateObject("Hero");
    hero->GetTransform().SetPosition({0, 1, 0});
    hero->AddComponent<CapsuleCollider>();
    Rigidbody* body = hero->AddComponent<Rigidbody>();
    body->SetConstraints(kFreezeRotationX | kFreezeRotationZ);
    // A box that slides in the XY plane only and never turns.
    SceneObject* box = DynamicBox(engine, "Box", {5, 0.5f, 0});
    Rigidbody* planar = box->GetComponent<Rigidbody>();
    planar->SetConstraints(kFreezePositionZ | kFreezeRotation);
    engine.Step(kFrame);
    for (int i = 0; i < 50; ++i) {
        // Pushing 1 m above the centre would tip the capsule over if X and Z rotation were free.
        // The torque acts about Y, the one axis left to it.
        body->AddForceAtPosition({40, 0, 0}, hero->GetTransform().Position() + glm::vec3(0, 1, 0));
        body->AddTorque({0, 2, 0});
        // Half of this force points along the frozen Z axis and must have no effect, and its
        // height above the centre would otherwise turn the box.
        planar->AddForceAtPosition({20, 0, 20},
                                   box->GetTransform().Position() + glm::vec3(0, 0.5f, 0));
        engine.Step(kFrame);
    }
    const Transform& ht = hero->GetTransform();
    // Allows a tilt of at most about 2.6 degrees.
    EXPECT_GT(glm::dot(ht.Up(), glm::vec3(0, 1, 0)), 0.999f);
    EXPECT_GT(ht.Position().x, 0.3f);
    EXPECT_GT(std::abs(ht.EulerAngles().y), 10.0f);
    EXPECT_NEAR(ht.Position().y, 1.0f, 0.05f);
    const Transform& bt = box->GetTransform();
    EXPECT_GT(bt.Position().x, 5.3f);
    EXPECT_NEAR(bt.Position().z, 0.0f, 1e-5f);
    // The dot product with the identity rotation is the cosine of half the angle, so this limit
    // permits about 0.5 degrees of turn.
    EXPECT_GT(glm::dot(bt.Rotation(), glm::quat(1, 0, 0, 0)), 0.99999f);
}

}  // namespace
}  // namespace engine
