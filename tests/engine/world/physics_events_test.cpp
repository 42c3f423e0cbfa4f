/*
 * Checks which contact and trigger callbacks reach each side when bodies land, part, pass through
 * a zone or are removed in mid-event. Each test attaches listeners with Listen, steps the engine
 * and reads the shared log, whose entries name listener, event and other object, as in "boxA enter
 * Floor". Listeners must be in place before the stepping that causes an event. Their callbacks run
 * during that stepping, so they can use the test's locals by reference.
 */
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "engine/world/physics_system.h"
#include "world_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace engine {
namespace {

using namespace engine::test;

class EventScene : public ::testing::Test {
protected:
    EventScene() {
        floor = Floor(engine);
        // The unit box starts with its underside at 0.5, above the floor's top at 0, so a test can
        // add listeners before the first contact.
        box = DynamicBox(engine, "Box", {0, 1.0f, 0});
    }
    // Starts a test without the fixture's box.
    void DropBox() {
        // The step carries the removal through before the test builds its own scene; the door test
        // puts a zone exactly where this box starts.
        engine.Destroy(box);
        engine.Step(kFrame);
    }
    Listener* Listen(SceneObject* o, const std::string& name) {
        return o->AddComponent<Listener>(name, &log);
    }
    Engine engine;
    // Shared by all listeners, so its order is the order of delivery across objects.
    std::vector<std::string> log;
    SceneObject* floor;
    SceneObject* box;
};

TEST_F(EventScene, ContactEnterReachesEveryBehaviourOfBothObjectsOnceAfterTheStep) {
    Listener* boxA = Listen(box, "boxA");
    Listen(box, "boxB");
    Listener* ground = Listen(floor, "floor");
    Rigidbody* rb = box->GetComponent<Rigidbody>();
    PhysicsSystem& physics = PhysicsSystem::Of(engine);
    // Without this flag the test would pass even if the callback, and the checks in it, never ran.
    bool checked = false;
    boxA->onEnter = [&](Listener&, const Collision&) {
        // Delivered inside the fixed step, but after the world stepped and poses were written.
        EXPECT_TRUE(Time::InFixedStep());
        EXPECT_FALSE(physics.World().IsStepping());
        EXPECT_EQ(box->GetTransform().Position(), rb->Position());
        checked = true;
    };
    engine.Run(150, kFrame);
    EXPECT_TRUE(checked);
    EXPECT_EQ(CountOf(log, "boxA enter Floor"), 1u);
    EXPECT_EQ(CountOf(log, "boxB enter Floor"), 1u);
    EXPECT_EQ(CountOf(log, "floor enter Box"), 1u);
    EXPECT_EQ(log.size(), 3u) << "no exits while resting";

    // Each side's record describes the other: here the floor's collider, with a null rigidbody
    // because the floor has none.
    const Collision& onBox = boxA->enters.at(0);
    EXPECT_EQ(onBox.collider, floor->GetComponent<BoxCollider>());
    EXPECT_EQ(onBox.rigidbody, nullptr);
    EXPECT_EQ(onBox.transform, &floor->GetTransform());
    EXPECT_NEAR(onBox.normal.y, 1.0f, 1e-3f);    // from the floor towards the box
    EXPECT_LT(onBox.relativeVelocity.y, -1.0f);  // the box was falling
    EXPECT_GT(onBox.impulse.y, 0.0f);            // pushed up
    EXPECT_NEAR(onBox.point.y, 0.0f, 0.05f);

    const Collision& onFloor = ground->enters.at(0);
    EXPECT_EQ(onFloor.collider, box->GetComponent<BoxCollider>());
    EXPECT_EQ(onFloor.rigidbody, rb);
    EXPECT_NEAR(onFloor.normal.y, -1.0f, 1e-3f);
    EXPECT_GT(onFloor.relativeVelocity.y, 1.0f);
    EXPECT_LT(onFloor.impulse.y, 0.0f);
}

TEST_F(EventScene, LiftingTheBoxEndsTheContactOnceOnBothSides) {
    Listen(box, "box");
    Listen(floor, "floor");
    engine.Run(100, kFrame);
    box->GetComponent<Rigidbody>()->SetPosition({0, 10, 0});
    // Enough frames for the exit, too few for the box to fall the 9.5 m back and log a second
    // enter.
    engine.Run(5, kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"box enter Floor", "floor enter Box", "box exit Floor",
                                             "floor exit Box"}));
}

TEST_F(EventScene, ChildCollidersReportToTheirObjectAndToTheBodyObject) {
    DropBox();
    SceneObject* crate = engine.CreateObject("Crate");
    crate->GetTransform().SetPosition({0, 2, 0});
    crate->AddComponent<Rigidbody>();
    // The crate has no collider of its own, so its enter can only come through this child, which
    // has no Rigidbody and so belongs to the crate's body.
    SceneObject* foot = StaticBox(engine, "Foot", {0, 1.5f, 0}, {1, 1, 1}, &crate->GetTransform());
    Listen(crate, "crate");
    Listen(foot, "foot");
    engine.Run(150, kFrame);
    EXPECT_EQ(CountOf(log, "crate enter Floor"), 1u);
    EXPECT_EQ(CountOf(log, "foot enter Floor"), 1u);
    EXPECT_EQ(CountOf(log, "crate exit Floor"), 0u);
}

TEST_F(EventScene, TriggersReportEnterAndExitToBothSides) {
    DropBox();
    // The zone spans y 4.5 to 5.5, so the ball, of radius 0.25, overlaps it from centre height
    // 5.75 down to 4.25 and lands later.
    SceneObject* zone = StaticBox(engine, "Zone", {0, 5, 0}, {4, 1, 4});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    SceneObject* ball = engine.CreateObject("Ball");
    ball->GetTransform().SetPosition({0, 8, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
    ball->AddComponent<Rigidbody>();
    Listen(zone, "zone");
    Listen(ball, "ball");
    engine.Run(150, kFrame);
    EXPECT_EQ(CountOf(log, "zone trigger-enter Ball"), 1u);
    EXPECT_EQ(CountOf(log, "ball trigger-enter Zone"), 1u);
    EXPECT_EQ(CountOf(log, "zone trigger-exit Ball"), 1u);
    EXPECT_EQ(CountOf(log, "ball trigger-exit Zone"), 1u);
    EXPECT_EQ(CountOf(log, "ball enter Floor"), 1u) << "the trigger never stopped the ball";
    // Enter comes before exit.
    auto at = [&](const std::string& l) { return std::find(log.begin(), log.end(), l); };
    EXPECT_LT(at("zone trigger-enter Ball"), at("zone trigger-exit Ball"));
}

TEST_F(EventScene, KinematicBodiesMovedByTheirTransformTripTriggers) {
    DropBox();
    SceneObject* zone = StaticBox(engine, "Zone", {0, 1, 0}, {2, 2, 2});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    SceneObject* door = StaticBox(engine, "Door", {-5, 1, 0}, {0.5f, 1, 0.5f});
    door->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Listen(zone, "zone");
    // Half widths of 0.25 and 1 make door and zone overlap while |x| < 1.25: from i = 38 (x =
    // -1.2) to i = 62 (x = 1.2).
    for (int i = 0; i < 100; ++i) {
        door->GetTransform().SetPosition({-5.0f + 0.1f * i, 1, 0});
        engine.Step(kFrame);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"zone trigger-enter Door", "zone trigger-exit Door"}));
}

TEST_F(EventScene, ASideSwitchedOffByAnEarlierCallbackIsSkipped) {
    // Whichever side hears first deactivates the other: the other must not hear it.
    Listener* a = Listen(box, "box");
    Listener* b = Listen(floor, "floor");
    a->onEnter = [&](Listener&, const Collision&) { floor->SetActive(false); };
    b->onEnter = [&](Listener&, const Collision&) { box->SetActive(false); };
    engine.Run(100, kFrame);
    // One entry also means that switching an object off in mid-contact logs no exit.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EventScene, DestroyingObjectsFromCallbacksIsSafe) {
    // Boxes fall on the floor and on each other; each destroys itself and what it hit.
    DropBox();
    std::vector<Ref<SceneObject>> boxes;
    for (int i = 0; i < 12; ++i) {
        SceneObject* o = DynamicBox(engine, "Rain" + std::to_string(i),
                                    {(i % 4) * 2.0f, 1.0f + (i / 4) * 0.6f, 0}, glm::vec3(0.5f));
        Listener* l = Listen(o, "rain");
        // The pointer o is captured by value because it ends with the loop pass, before the
        // callback runs. Two boxes that meet may both ask to destroy the same pair. The floor has
        // no rigidbody and is spared.
        l->onEnter = [&, o](Listener&, const Collision& c) {
            engine.Destroy(o);
            if (c.rigidbody) engine.Destroy(&c.rigidbody->GetSceneObject());
        };
        boxes.emplace_back(o);
    }
    // A trigger zone that goes on its first visitor and takes the visitor's body with it: the
    // visitor's collider is left behind as a static one.
    SceneObject* zone = StaticBox(engine, "Zone", {10, 3, 0}, {3, 1, 3});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    SceneObject* ball = DynamicBox(engine, "Ball", {10, 5, 0}, glm::vec3(0.5f));
    Listener* zl = Listen(zone, "zone");
    zl->onTriggerEnter = [&](Listener&, Collider& other) {
        engine.Destroy(zone);
        engine.Destroy(other.GetComponent<Rigidbody>());
    };
    Ref<SceneObject> zoneRef(zone);
    engine.Run(40, 0.1f);  // several fixed steps a frame
    for (const auto& r : boxes) EXPECT_FALSE(r.IsAlive());
    EXPECT_FALSE(zoneRef.IsAlive());
    EXPECT_EQ(CountOf(log, "zone trigger-enter Ball"), 1u);
    ASSERT_EQ(ball->GetComponent<Rigidbody>(), nullptr);
    const float stoppedAt = ball->GetTransform().Position().y;
    // Overlap begins with the ball's centre near 3.5 + 0.25 = 3.75, so a height above 2.5 shows it
    // stopped soon after losing its body.
    EXPECT_GT(stoppedAt, 2.5f);
    engine.Run(10, 0.1f);
    EXPECT_EQ(ball->GetTransform().Position().y, stoppedAt);
    PhysicsSystem& physics = PhysicsSystem::Of(engine);
    // The system counts Rigidbody components here, while the world's total below also includes the
    // bodies of static colliders.
    EXPECT_EQ(physics.BodyCount(), 0);
    EXPECT_EQ(physics.StaticColliderCount(), 2);  // the floor and the ball
    EXPECT_EQ(physics.World().BodyCount(), 2);
}

}  // namespace
}  // namespace engine
