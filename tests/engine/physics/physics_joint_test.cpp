#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

using test::kStep;
using test::RunFor;

RigidBody* AddCapsule(PhysicsWorld& world, glm::vec3 position, BodyType type, bool gravity = true) {
    BodyDesc d;
    d.type = type;
    d.position = position;
    d.useGravity = gravity;
    d.colliders = {ColliderDesc::Capsule(0.15f, 0.8f)};
    return world.CreateBody(d);
}

// Angle of a rotation about `axis` (the twist part of q).
float TwistAbout(glm::quat q, glm::vec3 axis) {
    return 2.0f * std::atan2(glm::dot(glm::vec3(q.x, q.y, q.z), axis), q.w);
}

TEST(PhysicsJoint, ConeTwistKeepsTheChildInsideItsSwingCone) {
    struct Case {
        float swing;
        glm::vec3 kick;  // m/s given to the child
    };
    for (const Case& c : {Case{0.5f, {10, 0, 0}}, Case{0.5f, {0, 0, -10}}, Case{1.0f, {7, 0, 7}}}) {
        SCOPED_TRACE(c.swing);
        PhysicsWorld world;
        RigidBody* parent = AddCapsule(world, {0, 5, 0}, BodyType::Kinematic);
        RigidBody* child = AddCapsule(world, {0, 4, 0}, BodyType::Dynamic);
        JointDesc j;
        j.type = JointType::ConeTwist;
        j.bodyA = child;
        j.bodyB = parent;
        j.anchor = {0, 4.5f, 0};
        j.axis = {0, -1, 0};
        j.swingAxis = {1, 0, 0};
        j.swing1 = c.swing;
        j.swing2 = c.swing;
        ASSERT_NE(world.CreateJoint(j), nullptr);
        child->SetVelocity(c.kick);
        float maxAngle = 0.0f, maxStretch = 0.0f;
        for (int i = 0; i < 150; ++i) {
            world.Step(kStep);
            glm::vec3 arm = child->Position() - j.anchor;
            float angle = std::acos(std::clamp(glm::dot(glm::normalize(arm), j.axis), -1.0f, 1.0f));
            maxAngle = std::max(maxAngle, angle);
            maxStretch = std::max(maxStretch, std::abs(glm::length(arm) - 0.5f));
        }
        EXPECT_LT(maxAngle, c.swing + 0.08f);
        EXPECT_GT(maxAngle, c.swing - 0.1f) << "the kick drives it to the limit";
        EXPECT_LT(maxStretch, 0.05f);
    }
}

TEST(PhysicsJoint, TwistAndHingeLimitsHoldOnBothSides) {
    struct Case {
        const char* name;
        JointType type;
        float low, high;
    };
    const Case cases[] = {
        {"cone-twist twist", JointType::ConeTwist, -0.2f, 0.6f},
        {"hinge", JointType::Hinge, -0.3f, 0.9f},
    };
    const glm::vec3 axis{0, 0, 1};
    for (const Case& c : cases) {
        for (float sign : {1.0f, -1.0f}) {
            SCOPED_TRACE(testing::Message() << c.name << " torque " << sign);
            PhysicsWorld world;
            RigidBody* base = AddCapsule(world, {0, 0, 0}, BodyType::Static);
            BodyDesc d;
            d.position = {0, 0, 1};
            d.useGravity = false;
            d.colliders = {ColliderDesc::Box({1.0f, 0.2f, 0.2f})};
            RigidBody* wheel = world.CreateBody(d);
            JointDesc j;
            j.type = c.type;
            j.bodyA = wheel;  // limits are A's turn relative to B
            j.bodyB = base;
            j.anchor = {0, 0, 1};
            j.axis = axis;
            j.swingAxis = {1, 0, 0};
            j.twistLow = j.hingeLow = c.low;
            j.twistHigh = j.hingeHigh = c.high;
            ASSERT_NE(world.CreateJoint(j), nullptr);
            float extreme = 0.0f, twist = 0.0f;
            for (int i = 0; i < 100; ++i) {
                wheel->AddTorque(axis * sign);  // N m: a limb-sized push
                world.Step(kStep);
                twist = TwistAbout(wheel->Rotation(), axis);
                extreme = sign > 0 ? std::max(extreme, twist) : std::min(extreme, twist);
            }
            float limit = sign > 0 ? c.high : c.low;
            EXPECT_NEAR(twist, limit, 0.04f) << "held at the limit";
            EXPECT_LT(std::abs(extreme - limit), 0.08f) << "overshoot on reaching it";
        }
    }
}

TEST(PhysicsJoint, BreakableJointBreaksUnderLoadAndReportsIt) {
    for (float breakForce : {kUnbreakable, 5.0f}) {
        SCOPED_TRACE(breakForce);
        PhysicsWorld world;
        std::vector<ContactEvent> events;
        world.SetEventCallback([&](const ContactEvent& e) { events.push_back(e); });
        RigidBody* lamp = AddCapsule(world, {0, 3, 0}, BodyType::Dynamic);
        JointDesc j;
        j.type = JointType::Fixed;
        j.bodyA = lamp;
        j.anchor = {0, 3.5f, 0};
        j.breakForce = breakForce;
        Joint* joint = world.CreateJoint(j);
        ASSERT_NE(joint, nullptr);
        RunFor(world, 1.0f);
        if (std::isinf(breakForce)) {
            EXPECT_FALSE(joint->IsBroken());
            EXPECT_NEAR(lamp->Position().y, 3.0f, 0.01f);
            EXPECT_TRUE(events.empty());
        } else {
            EXPECT_TRUE(joint->IsBroken()) << "1 kg weighs 9.8 N";
            EXPECT_LT(lamp->Position().y, 0.0f);
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].type, ContactEventType::JointBreak);
            EXPECT_EQ(events[0].joint, joint);
            EXPECT_EQ(events[0].bodyA, lamp);
        }
    }
}

TEST(PhysicsJoint, DisabledJointStopsActingAndDestroyedBodyBreaksIt) {
    PhysicsWorld world;
    RigidBody* a = AddCapsule(world, {0, 3, 0}, BodyType::Dynamic);
    RigidBody* b = AddCapsule(world, {0, 2, 0}, BodyType::Dynamic);
    JointDesc j;
    j.type = JointType::Fixed;
    j.bodyA = a;
    j.anchor = {0, 3.5f, 0};
    Joint* hook = world.CreateJoint(j);
    j.type = JointType::SixDof;
    j.bodyB = b;
    j.anchor = {0, 2.5f, 0};
    j.angularLower = glm::vec3(-0.2f);
    j.angularUpper = glm::vec3(0.2f);
    Joint* link = world.CreateJoint(j);
    ASSERT_TRUE(hook && link);
    RunFor(world, 0.5f);
    EXPECT_NEAR(b->Position().y, 2.0f, 0.02f);

    link->SetEnabled(false);
    RunFor(world, 0.5f);
    EXPECT_LT(b->Position().y, 1.0f);
    EXPECT_FALSE(link->IsBroken());

    world.DestroyBody(a);
    EXPECT_TRUE(hook->IsBroken());
    EXPECT_EQ(hook->BodyA(), nullptr);
    EXPECT_EQ(link->BodyB(), nullptr);
    link->SetEnabled(true);
    RunFor(world, 0.1f);  // a broken joint stays inert
    world.DestroyJoint(hook);
    world.DestroyJoint(link);
}

TEST(PhysicsJoint, BadJointDescriptionsAreRejected) {
    PhysicsWorld world;
    RigidBody* a = AddCapsule(world, {0, 0, 0}, BodyType::Dynamic);
    LogCapture log;
    JointDesc j;
    EXPECT_EQ(world.CreateJoint(j), nullptr);
    EXPECT_TRUE(log.Contains("bodyA"));
    j.bodyA = a;
    j.swingAxis = j.axis;
    EXPECT_EQ(world.CreateJoint(j), nullptr);
    EXPECT_TRUE(log.Contains("parallel"));
    j.swingAxis = {0, 1, 0};
    j.twistLow = 1.0f;
    j.twistHigh = 0.0f;
    EXPECT_EQ(world.CreateJoint(j), nullptr);
    EXPECT_TRUE(log.Contains("twistLow"));
}

}  // namespace
}  // namespace engine
