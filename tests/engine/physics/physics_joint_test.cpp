/*
 * Puts joints into small physics worlds, pushes them with gravity, velocity or torque, and checks
 * from the resulting poses that limits hold and that breaking, disabling, parking and restoring
 * behave. Each test builds its bodies first, fills a JointDesc in world coordinates, creates the
 * joint, and only then steps the world. Bodies and joints are used through pointers that the world
 * hands out, so they are given back through DestroyBody and DestroyJoint. The parking tests share
 * a rig that keeps its descriptions, because restoring needs them again.
 */
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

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
    // A turn of t about a unit axis has vector part axis * sin(t/2) and w = cos(t/2), so atan2
    // gives t/2. For t = 0.6 it returns 0.3, doubled to 0.6. The result isn't wrapped: -q, the
    // same rotation, would give 0.6 - 2 pi.
    return 2.0f * std::atan2(glm::dot(glm::vec3(q.x, q.y, q.z), axis), q.w);
}

TEST(PhysicsJoint, ConeTwistKeepsTheChildInsideItsSwingCone) {
    struct Case {
        float swing;
        glm::vec3 kick;  // m/s given to the child
    };
    // The kicks go along x, along -z and diagonally, so the limit is met in both swing directions
    // and between them.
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
        // The axis points from the anchor to the child's centre, so the swing angle measured below
        // starts at zero.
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
            // Rounding can push the dot product of two unit vectors just past 1, where acos gives
            // NaN. std::max would then keep the old maximum and silently drop the sample, hence
            // the clamp.
            float angle = std::acos(std::clamp(glm::dot(glm::normalize(arm), j.axis), -1.0f, 1.0f));
            maxAngle = std::max(maxAngle, angle);
            // The child starts 0.5 m below the anchor (4.5 - 4), and any change in that distance
            // means the joint has come apart.
            maxStretch = std::max(maxStretch, std::abs(glm::length(arm) - 0.5f));
        }
        // The peak is bounded from both sides: for a swing of 0.5 it must lie between 0.4 and
        // 0.58. Without the lower bound a joint that didn't move at all would pass.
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
            // The wheel's centre lies on the anchor, so the torque turns it in place and its
            // rotation alone gives the joint angle.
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
            // Both pairs of limits are filled so that one description serves either joint type.
            j.twistLow = j.hingeLow = c.low;
            j.twistHigh = j.hingeHigh = c.high;
            ASSERT_NE(world.CreateJoint(j), nullptr);
            float extreme = 0.0f, twist = 0.0f;
            for (int i = 0; i < 100; ++i) {
                wheel->AddTorque(axis * sign);  // N m: a limb-sized push
                world.Step(kStep);
                twist = TwistAbout(wheel->Rotation(), axis);
                // Follows the furthest turn in the direction of the push, so a bounce back from
                // the limit can't hide an overshoot.
                extreme = sign > 0 ? std::max(extreme, twist) : std::min(extreme, twist);
            }
            float limit = sign > 0 ? c.high : c.low;
            // The last angle must have settled at the limit, while the peak may stray twice as
            // far. For the hinge pushed backwards that means -0.34 to -0.26 at the end and a peak
            // between -0.38 and -0.22.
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
        // bodyB stays unset, which ties the lamp to a fixed point in the world.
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
            // With no floor in the scene, a free fall of one second covers about 4.9 m, taking the
            // lamp from 3 to about -1.9.
            EXPECT_LT(lamp->Position().y, 0.0f);
            // The world goes on stepping after the break, so this also checks that it is reported
            // once and not on every step.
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
    // The description is reused: bodyA is still a, so the hook holds a to the world and the link
    // hangs b from a.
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
    // Half a second of free fall is about 1.2 m, so b drops from 2 to about 0.8.
    EXPECT_LT(b->Position().y, 1.0f);
    EXPECT_FALSE(link->IsBroken());

    // Both joints refer to a. The link lets go of b as well, although b lives on, and the joint
    // pointers stay valid until DestroyJoint.
    world.DestroyBody(a);
    EXPECT_TRUE(hook->IsBroken());
    EXPECT_EQ(hook->BodyA(), nullptr);
    EXPECT_EQ(link->BodyB(), nullptr);
    link->SetEnabled(true);
    RunFor(world, 0.1f);  // a broken joint stays inert
    world.DestroyJoint(hook);
    world.DestroyJoint(link);
}

// A kinematic hook and a dynamic capsule hanging from it, each described for RestoreBody.
struct Hanging {
    // Creates the two bodies but not the joint, so that each test decides when and in which world
    // it is made. Limits for the different joint types are all filled in, and the type picks among
    // them.
    explicit Hanging(JointType type) {
        hookDesc.type = BodyType::Kinematic;
        hookDesc.position = {0, 5, 0};
        hookDesc.colliders = {ColliderDesc::Capsule(0.15f, 0.8f)};
        hook = world.CreateBody(hookDesc);
        armDesc.position = {0, 4, 0};
        armDesc.colliders = {ColliderDesc::Capsule(0.15f, 0.8f)};
        arm = world.CreateBody(armDesc);
        joint.type = type;
        joint.bodyA = arm;
        joint.bodyB = hook;
        joint.anchor = {0, 4.5f, 0};
        joint.axis = {0, -1, 0};
        joint.swingAxis = {1, 0, 0};
        joint.swing1 = joint.swing2 = 0.5f;
        joint.twistLow = -0.2f;
        joint.twistHigh = 0.4f;
        joint.hingeLow = -0.4f;
        joint.hingeHigh = 0.6f;
        joint.angularLower = glm::vec3(-0.3f);
        joint.angularUpper = glm::vec3(0.3f);
    }
    PhysicsWorld world;
    // Kept after creation so that a test can change the pose and pass the same description to
    // RestoreBody.
    BodyDesc hookDesc, armDesc;
    RigidBody* hook = nullptr;
    RigidBody* arm = nullptr;
    JointDesc joint;
};

TEST(PhysicsJoint, AParkedJointComesBackWithTheRestPoseAndMotionOfANewOne) {
    for (JointType type :
         {JointType::ConeTwist, JointType::Hinge, JointType::SixDof, JointType::Fixed}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Two identical rigs swing the same way; then the arm leaves with its joint and comes
        // back turned and shifted: one rig restores the joint it kept, the other makes one.
        Hanging kept(type), made(type);
        Joint* keptJoint = kept.world.CreateJoint(kept.joint);
        Joint* first = made.world.CreateJoint(made.joint);
        ASSERT_TRUE(keptJoint && first);
        for (Hanging* h : {&kept, &made}) {
            h->arm->SetVelocity({6, 0, 3});
            h->arm->SetAngularVelocity({0, 4, 0});
            RunFor(h->world, 0.6f);  // limits met, impulses applied
        }
        // Exact equality is the baseline: if the rigs had already drifted apart here, the
        // step-by-step comparison below would say nothing about restoring.
        EXPECT_EQ(kept.arm->Position(), made.arm->Position());

        kept.world.ParkJoint(keptJoint);
        EXPECT_TRUE(kept.world.IsParked(keptJoint));
        made.world.DestroyJoint(first);
        const glm::quat turned = glm::angleAxis(0.35f, glm::vec3(0, 0, 1));
        for (Hanging* h : {&kept, &made}) {
            h->world.ParkBody(h->arm);
            h->world.ParkBody(h->hook);
            RunFor(h->world, 0.1f);
            h->hookDesc.position = {1, 5, 0};
            h->armDesc.position = {1.2f, 4.05f, 0.1f};
            h->armDesc.rotation = turned;
            // Both bodies must be back in their new poses before the joint is restored or made,
            // since its rest pose comes from where they stand at that moment.
            ASSERT_TRUE(h->world.RestoreBody(h->hook, h->hookDesc));
            ASSERT_TRUE(h->world.RestoreBody(h->arm, h->armDesc));
            h->joint.anchor = {1.15f, 4.5f, 0.05f};
        }
        ASSERT_TRUE(kept.world.RestoreJoint(keptJoint, kept.joint));
        EXPECT_FALSE(kept.world.IsParked(keptJoint));
        Joint* again = made.world.CreateJoint(made.joint);
        ASSERT_NE(again, nullptr);

        for (Hanging* h : {&kept, &made}) h->arm->SetVelocity({-3, 0, 5});
        for (int i = 0; i < 120; ++i) {
            kept.world.Step(kStep);
            made.world.Step(kStep);
            // Compared bit for bit on each step, so an impulse or rest pose left over from before
            // parking would show up.
            ASSERT_EQ(kept.arm->Position(), made.arm->Position()) << "step " << i;
            ASSERT_EQ(kept.arm->Rotation(), made.arm->Rotation()) << "step " << i;
        }
        // It holds, from the pose it came back in: the arm stays by the hook.
        EXPECT_LT(glm::distance(kept.arm->Position(), kept.hook->Position()), 1.3f);
        // The absolute value is needed because q and -q are the same rotation. A dot above 0.999
        // allows about 0.09 rad of error, while the first, unturned pose is 0.35 rad away and
        // gives only about 0.985.
        if (type == JointType::Fixed)
            EXPECT_GT(std::abs(glm::dot(kept.arm->Rotation(), turned)), 0.999f)
                << "welded in the turned pose it came back in, not the first one";
    }
}

TEST(PhysicsJoint, AParkedJointActsNoMoreAndIsBrokenByItsBodyBeingDestroyed) {
    Hanging h(JointType::ConeTwist);
    Joint* joint = h.world.CreateJoint(h.joint);
    ASSERT_NE(joint, nullptr);
    RunFor(h.world, 0.3f);
    h.world.ParkJoint(joint);
    RunFor(h.world, 1.0f);
    EXPECT_LT(h.arm->Position().y, 0.0f) << "the arm fell from the hook";

    JointDesc other = h.joint;
    other.type = JointType::Hinge;
    EXPECT_FALSE(h.world.RestoreJoint(joint, other)) << "another kind of joint is made anew";
    other = h.joint;
    other.bodyB = nullptr;
    EXPECT_FALSE(h.world.RestoreJoint(joint, other)) << "other bodies";
    // A refused restore leaves the joint parked and usable for a later attempt.
    EXPECT_TRUE(h.world.IsParked(joint));

    h.world.ParkBody(h.arm);  // a parked joint stays parked with its body
    ASSERT_TRUE(h.world.RestoreBody(h.arm, h.armDesc));
    EXPECT_FALSE(joint->IsBroken());
    h.world.DestroyBody(h.hook);
    EXPECT_TRUE(joint->IsBroken());
    // The hook is gone, so its pointer must not be passed on. Even with bodyB cleared, a broken
    // joint can't be restored.
    h.joint.bodyB = nullptr;
    EXPECT_FALSE(h.world.RestoreJoint(joint, h.joint));
    h.world.DestroyJoint(joint);
    RunFor(h.world, 0.1f);
}

TEST(PhysicsJoint, BadJointDescriptionsAreRejected) {
    PhysicsWorld world;
    RigidBody* a = AddCapsule(world, {0, 0, 0}, BodyType::Dynamic);
    LogCapture log;
    JointDesc j;
    // A fresh description names no bodyA, which is the first fault; each later step mends the last
    // fault and adds one new one.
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
