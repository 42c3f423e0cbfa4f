/*
 * Steps small worlds and checks which contact and trigger events come out, how often, when, and
 * which bodies and colliders they name. Events are read in two ways: through a callback, which
 * must run once the step is over and may therefore change the world, and through Events(), which
 * holds those of the latest step. A pair gives one begin when it starts touching and one end when
 * it separates, with nothing in between; destroying a body removes its pairs without an end, while
 * disabling it does report one.
 */
#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>

namespace engine {
namespace {

using test::AddBox;
using test::AddFloor;
using test::AddSphere;
using test::kStep;
using test::RunFor;

// Records every delivered event with what the world looked like at delivery.
struct Recorder {
    // The callback keeps a pointer to this recorder, so the recorder must not be copied or moved,
    // and the world must not step after it is gone. Declaring it after the world gives the right
    // order of destruction.
    explicit Recorder(PhysicsWorld& w) : world(w) {
        world.SetEventCallback([this](const ContactEvent& e) {
            events.push_back(e);
            if (world.IsStepping()) deliveredInsideStep = true;
        });
    }
    int Count(ContactEventType type) const {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const ContactEvent& e) { return e.type == type; }));
    }
    PhysicsWorld& world;
    std::vector<ContactEvent> events;
    bool deliveredInsideStep = false;
};

// Accepts the bodies in either order, because a contact between two solid bodies does not promise
// which one is A.
bool Names(const ContactEvent& e, const RigidBody* a, const RigidBody* b) {
    return (e.bodyA == a && e.bodyB == b) || (e.bodyA == b && e.bodyB == a);
}

TEST(PhysicsEvents, ContactBeginArrivesOnceAfterTheStepAndEndWhenApart) {
    PhysicsWorld world;
    RigidBody* floor = AddFloor(world);
    // The underside is 1.5 m up, so the box lands after about 0.55 s. The 150 steps cover 3 s and
    // leave over two seconds of rest in which a repeated begin would show up.
    RigidBody* box = AddBox(world, {0, 2, 0});
    std::vector<ContactEvent> seen;
    glm::vec3 boxAtDelivery{0.0f};
    bool inside = false;
    world.SetEventCallback([&](const ContactEvent& e) {
        seen.push_back(e);
        inside = inside || world.IsStepping();
        // Stored during delivery and compared with the position after Step returns: they are equal
        // only if the box had finished moving for that step.
        boxAtDelivery = box->Position();
    });
    int beginStep = -1;
    for (int i = 0; i < 150; ++i) {
        world.Step(kStep);
        if (!seen.empty() && beginStep < 0) {
            beginStep = i;
            EXPECT_EQ(boxAtDelivery, box->Position()) << "delivered after Bullet moved the box";
        }
    }
    EXPECT_FALSE(inside);
    ASSERT_EQ(seen.size(), 1u) << "one begin for the whole landing and rest";
    // This reference is valid only until seen grows again, so it is not used once the box has been
    // teleported.
    const ContactEvent& begin = seen[0];
    EXPECT_EQ(begin.type, ContactEventType::ContactBegin);
    EXPECT_TRUE(Names(begin, box, floor));
    EXPECT_NEAR(begin.point.y, 0.0f, 0.05f);
    // The sign depends on which body came out as A, hence the absolute value.
    EXPECT_NEAR(std::abs(begin.normal.y), 1.0f, 1e-3f);
    // About 5 m/s of fall after 1.5 m; approaching means against the B-to-A normal.
    EXPECT_LT(glm::dot(begin.normal, begin.relativeVelocity), -4.0f);
    EXPECT_GT(begin.impulse, 0.0f);
    EXPECT_EQ(begin.colliderA, begin.bodyA->Colliders()[0]);
    EXPECT_EQ(begin.colliderB, begin.bodyB->Colliders()[0]);

    box->Teleport({0, 5, 0}, glm::quat(1, 0, 0, 0));
    world.Step(kStep);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].type, ContactEventType::ContactEnd);
    EXPECT_TRUE(Names(seen[1], box, floor));
    // In half a second the box falls only about 1.3 m from y = 5, so it cannot land again and add
    // a begin.
    RunFor(world, 0.5f);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(PhysicsEvents, EventsCanBeDrainedWithoutACallback) {
    PhysicsWorld world;
    RigidBody* floor = AddFloor(world);
    RigidBody* ball = AddSphere(world, {0, 0.6f, 0}, 0.5f);
    int begins = 0;
    for (int i = 0; i < 50; ++i) {
        world.Step(kStep);
        // The list has to be read after every step, since the next step replaces it.
        for (const ContactEvent& e : world.Events()) {
            EXPECT_TRUE(Names(e, ball, floor));
            begins += e.type == ContactEventType::ContactBegin;
        }
    }
    EXPECT_EQ(begins, 1);
    // The ball has been resting for a while by the last step, so that step has nothing to report.
    EXPECT_TRUE(world.Events().empty()) << "Events() holds only the last step's";
}

TEST(PhysicsEvents, TriggerEnterAndExitOncePerPass) {
    struct Case {
        const char* name;
        BodyType mover;
    };
    for (const Case& c : {Case{"dynamic body falling", BodyType::Dynamic},
                          Case{"kinematic body carried", BodyType::Kinematic}}) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        Recorder rec(world);
        // The zone covers y from 4 to 6. With its radius of 0.25 the ball enters when its centre
        // is at 6.25 and has left below 3.75.
        RigidBody* zone = AddBox(world, {0, 5, 0}, glm::vec3(2.0f), BodyType::Static, 0, true);
        RigidBody* mover = AddSphere(world, {0, 8, 0}, 0.25f, c.mover);
        float vy = 0.0f;
        for (int i = 0; i < 60; ++i) {
            // Gravity does not move a kinematic body, so it is carried by hand: 60 moves of 0.15 m
            // take it from 8 to -1, right through the zone.
            if (c.mover == BodyType::Kinematic)
                mover->SetPosition(mover->Position() - glm::vec3(0, 0.15f, 0));
            world.Step(kStep);
            if (c.mover == BodyType::Dynamic) vy = mover->Velocity().y;
        }
        EXPECT_FALSE(rec.deliveredInsideStep);
        ASSERT_EQ(rec.Count(ContactEventType::TriggerBegin), 1);
        ASSERT_EQ(rec.Count(ContactEventType::TriggerEnd), 1);
        EXPECT_EQ(rec.Count(ContactEventType::ContactBegin), 0);
        ASSERT_EQ(rec.events.size(), 2u);
        EXPECT_EQ(rec.events[0].type, ContactEventType::TriggerBegin);
        EXPECT_EQ(rec.events[0].bodyA, zone) << "A is the trigger side";
        EXPECT_EQ(rec.events[0].colliderA, zone->Colliders()[0]);
        EXPECT_EQ(rec.events[0].bodyB, mover);
        EXPECT_EQ(rec.events[1].bodyA, zone);
        if (c.mover == BodyType::Dynamic) {
            // After 1.2 s of free fall the speed is about 11.8 m/s; any push from the zone would
            // lower it.
            EXPECT_NEAR(vy, -9.81f * 60 * kStep, 0.1f) << "a trigger never slows what passes";
        }
    }
}

TEST(PhysicsEvents, TriggerColliderOnAMovingBodyFollowsIt) {
    PhysicsWorld world;
    Recorder rec(world);
    // The trigger sits ahead of the cart's box, off its line, so only the trigger reaches
    // the post.
    RigidBody* post = AddBox(world, {0, 1, 1.2f}, glm::vec3(0.5f), BodyType::Static);
    BodyDesc d;
    d.position = {-4, 1, 0};
    d.useGravity = false;
    // The solid box reaches only 0.25 to the side, while the post starts at z = 0.95. The trigger
    // sphere is centred on the post's line at z = 1.2.
    d.colliders = {ColliderDesc::Box({0.5f, 0.5f, 0.5f}), ColliderDesc::Sphere(1.0f, {0, 0, 1.2f})};
    d.colliders[1].isTrigger = true;
    RigidBody* cart = world.CreateBody(d);
    ASSERT_TRUE(cart);
    cart->SetVelocity({3, 0, 0});
    // The sphere touches the post when the cart reaches x = -1.25, after about 0.92 s. At 0.8 s
    // the cart is at -1.6, still short of it.
    RunFor(world, 0.8f);
    EXPECT_EQ(rec.Count(ContactEventType::TriggerBegin), 0);
    RunFor(world, 0.6f);
    ASSERT_EQ(rec.Count(ContactEventType::TriggerBegin), 1);
    // At 1.4 s the cart is at x = 0.2 and the sphere still overlaps the post, so no end has
    // followed and the begin is the latest event.
    EXPECT_EQ(rec.events.back().colliderA, cart->Colliders()[1]);
    EXPECT_EQ(rec.events.back().bodyB, post);
}

TEST(PhysicsEvents, DestroyedBodiesDropTheirPairsSilently) {
    PhysicsWorld world;
    std::vector<ContactEvent> seen;
    RigidBody* floor = AddFloor(world);
    RigidBody* a = AddBox(world, {-2, 1, 0});
    RigidBody* b = AddBox(world, {2, 1, 0});
    // Both land in the same step; the first begin destroys the other box before its own
    // begin is delivered.
    RigidBody* destroyed = nullptr;
    world.SetEventCallback([&](const ContactEvent& e) {
        seen.push_back(e);
        if (!destroyed) {
            // Either box may be reported first, so the victim is chosen from the event rather than
            // assumed.
            destroyed = Names(e, a, floor) ? b : a;
            world.DestroyBody(destroyed);
        }
    });
    for (int i = 0; i < 50 && seen.empty(); ++i) world.Step(kStep);
    ASSERT_EQ(seen.size(), 1u);
    // Destroying a body also removes its undelivered events from the current list, so neither the
    // callback nor a later reader meets a pointer to it.
    EXPECT_EQ(world.Events().size(), 1u) << "the destroyed box's begin is gone from the list too";
    RunFor(world, 1.0f);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(world.BodyCount(), 2);

    // Only the pointer values are compared here; the destroyed body itself must not be accessed
    // any more.
    RigidBody* survivor = destroyed == a ? b : a;
    EXPECT_TRUE(Names(seen[0], survivor, floor));
    // This time the body is destroyed outside the callback, while its contact with the floor is
    // established and already reported.
    world.DestroyBody(survivor);
    world.Step(kStep);
    EXPECT_EQ(seen.size(), 1u) << "no end for a destroyed body";
    EXPECT_TRUE(world.Events().empty());
}

TEST(PhysicsEvents, DisablingABodyEndsItsPairs) {
    PhysicsWorld world;
    Recorder rec(world);
    AddFloor(world);
    RigidBody* box = AddBox(world, {0, 0.5f, 0});
    RunFor(world, 0.2f);
    ASSERT_EQ(rec.Count(ContactEventType::ContactBegin), 1);
    // A disabled body still exists, so its contact is closed with an end on the next step, and
    // enabling it again counts as a new contact.
    box->SetEnabled(false);
    world.Step(kStep);
    EXPECT_EQ(rec.Count(ContactEventType::ContactEnd), 1);
    box->SetEnabled(true);
    RunFor(world, 0.2f);
    EXPECT_EQ(rec.Count(ContactEventType::ContactBegin), 2);
}

TEST(PhysicsEvents, CollisionMatrixIgnoresLayerPairs) {
    PhysicsWorld world;
    Recorder rec(world);
    int ghost = world.Layers().Register("Ghost");
    // Only the pair of ghost and layer 0 is ignored. Ghost still collides with ghost, which is
    // what lets the ledge catch the passer.
    world.Layers().SetIgnore(ghost, 0);
    RigidBody* floor = AddFloor(world);
    // The top of the ledge is at -2.5, so a unit box comes to rest on it at -2.0.
    RigidBody* ledge = AddBox(world, {2, -3, 0}, {3, 1, 3}, BodyType::Static, ghost);
    RigidBody* solid = AddBox(world, {-2, 1, 0});
    RigidBody* passer = AddBox(world, {2, 1, 0}, glm::vec3(1.0f), BodyType::Dynamic, ghost);
    RunFor(world, 2.0f);
    EXPECT_NEAR(solid->Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(passer->Position().y, -2.0f, 0.05f) << "through the floor onto the ghost ledge";
    for (const ContactEvent& e : rec.events) {
        EXPECT_FALSE(Names(e, passer, floor));
        EXPECT_FALSE(Names(e, solid, ledge));
    }
    // One begin for the solid box on the floor and one for the passer on the ledge.
    EXPECT_EQ(rec.Count(ContactEventType::ContactBegin), 2);

    // A change of the matrix takes effect on the next step.
    world.Layers().SetIgnore(ghost, 0, false);
    // The passer lies below the floor by now, so it is put back above it and stopped to repeat the
    // drop under the new rule.
    passer->Teleport({2, 1, 0}, glm::quat(1, 0, 0, 0));
    passer->SetVelocity({0, 0, 0});
    RunFor(world, 1.0f);
    EXPECT_NEAR(passer->Position().y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace engine
