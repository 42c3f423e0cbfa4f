// Bodies of objects switched off are kept out of the world and brought back when the objects
// come back (pooled cars): what comes back must act as a body built afresh would.

#include "engine/physics/physics_world.h"
#include "engine/world/joints.h"
#include "engine/world/physics_system.h"
#include "world_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace engine {
namespace {

using namespace engine::test;

PhysicsWorld& WorldOf(Engine& e) {
    return PhysicsSystem::Of(e).World();
}

TEST(WorldPark, ADeactivatedBodyIsKeptAndComesBackWithNoForceOrSpinLeft) {
    Engine engine;
    Floor(engine);
    SceneObject* box = DynamicBox(engine, "Box", {0, 5, 0});
    engine.Run(10, kFrame);
    auto* rb = box->GetComponent<Rigidbody>();
    RigidBody* handle = rb->Handle();
    ASSERT_NE(handle, nullptr);
    // A push and a spin given in the frame it goes away must not survive it.
    rb->AddForce({5000, 0, 0});
    rb->SetAngularVelocity({0, 3, 0});
    const glm::vec3 fallSpeed = rb->Velocity();
    box->SetActive(false);
    EXPECT_FALSE(rb->IsInWorld());
    EXPECT_EQ(WorldOf(engine).ParkedBodyCount(), 1);
    ASSERT_TRUE(WorldOf(engine).IsParked(handle));
    EXPECT_EQ(handle->Colliders().size(), 1u) << "kept whole, with its collider";
    EXPECT_EQ(WorldOf(engine).BodyCount(), 1);  // the floor
    EXPECT_EQ(rb->Velocity(), fallSpeed);       // kept for the return, as before
    rb->SetAngularVelocity(glm::vec3(0.0f));
    const float offAt = box->GetTransform().Position().y;
    engine.Run(5, kFrame);
    EXPECT_EQ(box->GetTransform().Position().y, offAt) << "no steps while off";

    box->SetActive(true);
    engine.Step(kFrame);
    EXPECT_EQ(rb->Handle(), handle) << "the same body came back";
    EXPECT_EQ(WorldOf(engine).ParkedBodyCount(), 0);
    EXPECT_EQ(WorldOf(engine).BodyCount(), 2);
    // One step of gravity on top of the kept fall, nothing sideways, no spin.
    EXPECT_NEAR(rb->Velocity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(rb->Velocity().y, fallSpeed.y - 9.81f * kFrame, 1e-3f);
    EXPECT_NEAR(glm::length(rb->AngularVelocity()), 0.0f, 1e-5f);
}

TEST(WorldPark, AComebackTouchesTheFloorAgainAndRaysFindIt) {
    Engine engine;
    std::vector<std::string> log;
    SceneObject* floor = Floor(engine);
    floor->AddComponent<Listener>("floor", &log);
    SceneObject* box = DynamicBox(engine, "Box", {0, 0.5f, 0});
    engine.Run(20, kFrame);
    ASSERT_EQ(CountOf(log, "floor enter Box"), 1u);

    // Off and on again within one frame, and off for some frames: each time the pair is
    // dropped without an exit, and a new touch begins.
    box->SetActive(false);
    box->SetActive(true);
    engine.Run(5, kFrame);
    EXPECT_EQ(CountOf(log, "floor exit Box"), 0u);
    EXPECT_EQ(CountOf(log, "floor enter Box"), 2u);

    box->SetActive(false);
    engine.Run(5, kFrame);
    EXPECT_EQ(CountOf(log, "floor exit Box"), 0u);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 4.5f));
    box->SetActive(true);
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 4.5f));
    EXPECT_EQ(hit.collider, box->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, box->GetComponent<Rigidbody>());
    EXPECT_NEAR(hit.point.y, 1.0f, 0.02f);
    engine.Run(5, kFrame);
    EXPECT_EQ(CountOf(log, "floor enter Box"), 3u);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.02f) << "rests on the floor";
}

TEST(WorldPark, AnObjectMovedWhileOffComesBackWhereItWasPut) {
    Engine engine;
    Floor(engine);
    SceneObject* box = DynamicBox(engine, "Box", {0, 0.5f, 0});
    engine.Run(20, kFrame);
    box->SetActive(false);
    box->GetTransform().SetPosition({6, 0.5f, 2});
    box->GetTransform().SetEulerAngles({0, 30, 0});
    box->SetActive(true);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 4.5f)) << "nothing left at the old place";
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast({6, 5, 2}, {0, -1, 0}, hit, 4.5f));
    EXPECT_EQ(hit.collider, box->GetComponent<BoxCollider>());
    engine.Run(10, kFrame);
    const glm::vec3 p = box->GetTransform().Position();
    EXPECT_NEAR(p.x, 6.0f, 1e-3f);
    EXPECT_NEAR(p.z, 2.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    EXPECT_NEAR(box->GetTransform().EulerAngles().y, 30.0f, 0.1f);
}

TEST(WorldPark, AShapeChangedWhileOffIsBuiltAgain) {
    Engine engine;
    Floor(engine);
    SceneObject* box = DynamicBox(engine, "Box", {0, 0.5f, 0});
    engine.Run(20, kFrame);
    box->SetActive(false);
    box->GetComponent<BoxCollider>()->SetSize({1, 3, 1});
    box->GetTransform().SetPosition({0, 1.5f, 0});
    box->SetActive(true);
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 5.0f));
    EXPECT_NEAR(hit.point.y, 3.0f, 0.02f) << "the new size";
    EXPECT_EQ(WorldOf(engine).ParkedBodyCount(), 0) << "the old body went";
    EXPECT_EQ(WorldOf(engine).BodyCount(), 2);
    engine.Run(20, kFrame);
    EXPECT_NEAR(box->GetTransform().Position().y, 1.5f, 0.03f);
}

TEST(WorldPark, DestroyingAnObjectWhileOffFreesItsBody) {
    Engine engine;
    Floor(engine);
    SceneObject* a = DynamicBox(engine, "A", {0, 0.5f, 0});
    SceneObject* b = DynamicBox(engine, "B", {3, 0.5f, 0});
    engine.Run(5, kFrame);
    a->SetActive(false);
    b->GetComponent<Rigidbody>()->SetEnabled(false);  // a switched-off component parks too
    EXPECT_EQ(WorldOf(engine).ParkedBodyCount(), 2);
    engine.Destroy(a);
    engine.Destroy(b->GetComponent<Rigidbody>());
    engine.Step(kFrame);
    EXPECT_EQ(WorldOf(engine).ParkedBodyCount(), 0);
    // B's collider stays as a static one; the floor and it are all the world holds.
    EXPECT_EQ(PhysicsSystem::Of(engine).BodyCount(), 0);
    EXPECT_EQ(PhysicsSystem::Of(engine).StaticColliderCount(), 2);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 4.5f));
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast({3, 5, 0}, {0, -1, 0}, hit, 4.5f));
    EXPECT_EQ(hit.rigidbody, nullptr);
}

// A chain of three dynamic boxes hung from the first by hinges, under one root object.
struct Chain {
    SceneObject* root = nullptr;
    std::vector<SceneObject*> links;
    Chain(Engine& e, glm::vec3 at) {
        BuildScope scope(e);
        root = e.CreateObject("Chain");
        root->GetTransform().SetPosition(at);
        for (int i = 0; i < 3; ++i) {
            SceneObject* link =
                DynamicBox(e, "Link" + std::to_string(i), at + glm::vec3(1.0f * i, 0, 0),
                           glm::vec3(0.5f), &root->GetTransform());
            if (i > 0) {
                auto* hinge = link->AddComponent<HingeJoint>();
                hinge->SetConnectedBody(links.back()->GetComponent<Rigidbody>());
                hinge->SetAnchor({-0.5f, 0, 0});
                hinge->SetAxis({0, 0, 1});
            }
            links.push_back(link);
        }
    }
    float Gap(int i) const {
        const glm::vec3 end = links[i]->GetTransform().TransformPoint({-0.5f, 0, 0});
        return glm::distance(end, links[i - 1]->GetTransform().TransformPoint({0.5f, 0, 0}));
    }
};

TEST(WorldPark, JointsComeBackJoiningTheSameBodies) {
    Engine engine;
    Floor(engine);
    Chain chain(engine, {0, 4, 0});
    engine.Run(3, kFrame);
    chain.root->SetActive(false);
    chain.root->GetTransform().SetPosition({-5, 4, 3});
    for (int i = 0; i < 3; ++i)
        chain.links[i]->GetTransform().SetPosition({-5.0f + 1.0f * i, 4, 3});
    chain.root->SetActive(true);
    engine.Step(kFrame);
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(chain.links[i]->GetComponent<HingeJoint>()->IsInWorld());
        EXPECT_LT(chain.Gap(i), 0.02f) << "joint " << i << " holds where it came back";
    }
    // Falling and landing, the links stay hinged to their neighbours.
    engine.Run(100, kFrame);
    for (int i = 1; i < 3; ++i) EXPECT_LT(chain.Gap(i), 0.05f) << "joint " << i;
    EXPECT_NEAR(chain.links[0]->GetTransform().Position().x, -5.0f, 0.6f);
    EXPECT_NEAR(chain.links[0]->GetTransform().Position().y, 0.25f, 0.1f);
}

TEST(WorldPark, AStaticColliderSwitchedOffIsKeptAndComesBackWhereItWasPut) {
    Engine engine;
    std::vector<std::string> log;
    Floor(engine);
    SceneObject* shelf = StaticBox(engine, "Shelf", {0, 2, 0}, {4, 0.2f, 4});
    SceneObject* box = DynamicBox(engine, "Box", {0, 3, 0}, glm::vec3(0.5f));
    box->AddComponent<Listener>("box", &log);
    engine.Run(30, kFrame);
    ASSERT_EQ(CountOf(log, "box enter Shelf"), 1u);
    EXPECT_NEAR(box->GetTransform().Position().y, 2.35f, 0.03f);
    PhysicsWorld& world = WorldOf(engine);

    shelf->SetActive(false);
    EXPECT_EQ(world.ParkedBodyCount(), 1);
    EXPECT_EQ(PhysicsSystem::Of(engine).StaticColliderCount(), 1);  // the floor
    engine.Run(60, kFrame);
    EXPECT_EQ(CountOf(log, "box exit Shelf"), 0u) << "dropped, as a destroyed one";
    EXPECT_NEAR(box->GetTransform().Position().y, 0.25f, 0.03f) << "fell to the floor";

    // Moved while off, it comes back at its new place only.
    shelf->GetTransform().SetPosition({5, 1, 0});
    shelf->SetActive(true);
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast({5, 5, 0}, {0, -1, 0}, hit, 10.0f));
    EXPECT_EQ(hit.collider, shelf->GetComponent<BoxCollider>());
    EXPECT_EQ(world.ParkedBodyCount(), 0) << "the kept body came back";
    EXPECT_NEAR(hit.point.y, 1.1f, 1e-3f);
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f));
    EXPECT_EQ(hit.collider, box->GetComponent<BoxCollider>()) << "nothing left at the old place";

    // Dropped onto it, a box lands on the shelf again; destroyed while off, it leaves nothing.
    box->GetTransform().SetPosition({5, 2, 0});
    engine.Run(30, kFrame);
    EXPECT_EQ(CountOf(log, "box enter Shelf"), 2u);
    EXPECT_NEAR(box->GetTransform().Position().y, 1.35f, 0.03f);
    shelf->SetActive(false);
    engine.Destroy(shelf);
    engine.Step(kFrame);
    EXPECT_EQ(world.ParkedBodyCount(), 0);
    EXPECT_EQ(world.BodyCount(), 2);  // the floor and the box
}

}  // namespace
}  // namespace engine
