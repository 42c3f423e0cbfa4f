// Rays answered from an overlap's own walk of the broad phase must give Raycast's answers bit
// for bit: the same collider, body, point, normal and distance, or the same miss, around a
// crowd of bodies that move, sleep, fall and go, with rays in every direction (those along a
// world axis are cast apart) and bodies just beyond the sphere's box.

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::AddBox;
using test::AddFloor;
using test::AddSphere;
using test::kStep;

struct Scene {
    PhysicsWorld world;
    int ragdoll = 0;
    std::vector<RigidBody*> bodies;
    QueryFilter filter;

    void Build() {
        ragdoll = world.Layers().Register("EnemyRagdoll");
        world.SetLayerTrees(LayerBit(0));  // as the game: the ragdoll layer has no tree
        AddFloor(world);
        AddBox(world, {0, 1, 6}, {4, 2, 0.3f}, BodyType::Static);
        // A ring of guards' parts around the eye at (0, 1, 0): kinematic torsos, dynamic limbs,
        // compounds with offsets, some overlapping each other.
        for (int i = 0; i < 24; ++i) {
            const float a = glm::two_pi<float>() * static_cast<float>(i) / 24.0f;
            const float r = 2.0f + static_cast<float>(i % 5) * 1.7f;
            const glm::vec3 at(r * std::sin(a), 1.0f, r * std::cos(a));
            if (i % 3 == 0) {
                bodies.push_back(
                    AddBox(world, at, {0.4f, 0.8f, 0.3f}, BodyType::Kinematic, ragdoll));
            } else if (i % 3 == 1) {
                bodies.push_back(AddSphere(world, at + glm::vec3(0, 1.5f, 0), 0.25f,
                                           BodyType::Dynamic, ragdoll));
            } else {
                BodyDesc d;
                d.type = BodyType::Kinematic;
                d.position = at;
                d.rotation = glm::angleAxis(a, glm::vec3(0, 1, 0));
                d.layer = ragdoll;
                d.colliders = {ColliderDesc::Capsule(0.12f, 0.6f, 1, {0.2f, 0.3f, 0.0f}),
                               ColliderDesc::Box({0.3f, 0.3f, 0.3f}, {-0.2f, -0.2f, 0.1f})};
                bodies.push_back(world.CreateBody(d));
            }
        }
        // Just beyond the box of a 10 m sphere, along and across the axes.
        bodies.push_back(
            AddBox(world, {10.2f, 1.0f, 0.0f}, glm::vec3(0.3f), BodyType::Static, ragdoll));
        bodies.push_back(
            AddBox(world, {0.0f, 1.0f, -10.16f}, glm::vec3(0.3f), BodyType::Kinematic, ragdoll));
        bodies.push_back(
            AddBox(world, {7.2f, 1.0f, 7.2f}, glm::vec3(0.5f), BodyType::Static, ragdoll));
        filter.layerMask = LayerBit(ragdoll);
    }
};

bool SameHit(const RaycastHit& a, const RaycastHit& b) {
    return a.collider == b.collider && a.body == b.body && a.point == b.point &&
           a.normal == b.normal && a.distance == b.distance && a.triangleIndex == b.triangleIndex;
}

// Every 3 degrees around, level and tilted, plus the world axes and a hair beside them.
std::vector<glm::vec3> Directions() {
    std::vector<glm::vec3> out;
    for (int d = 0; d < 360; d += 3)
        for (float tilt : {0.0f, -0.05f, 0.2f}) {
            const float a = glm::radians(static_cast<float>(d) + 0.37f);
            out.emplace_back(std::sin(a), tilt, std::cos(a));
        }
    for (const glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1),
                                 glm::vec3(0, 0, -1), glm::vec3(0, -1, 0)}) {
        out.push_back(axis);
        out.push_back(glm::normalize(axis + glm::vec3(0.03f, 0.0f, 0.03f)));
        out.push_back(glm::normalize(axis + glm::vec3(0.05f, 0.0f, -0.05f)));
    }
    return out;
}

void ExpectLikeRaycast(Scene& s, glm::vec3 eye, float radius, const std::string& when) {
    const std::vector<glm::vec3> directions = Directions();
    std::vector<PhysicsWorld::CentreRay> rays(directions.size());
    for (size_t i = 0; i < rays.size(); ++i) rays[i].direction = directions[i];
    // The overlap keeps only colliders of bodies right of the eye; the rays see them all.
    PhysicsWorld::ColliderPrefilter right;
    right.context = &eye;
    right.accept = [](const void* context, const PhysicsCollider& c) {
        return c.Body()->Position().x > static_cast<const glm::vec3*>(context)->x;
    };
    std::vector<PhysicsCollider*> withRays, plain;
    s.world.OverlapSphere(eye, radius, withRays, s.filter, right, rays);
    s.world.OverlapSphere(eye, radius, plain, s.filter, right);
    EXPECT_EQ(withRays, plain) << when;
    EXPECT_FALSE(plain.empty()) << when;
    int hits = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
        RaycastHit h;
        const bool found = s.world.Raycast(eye, directions[i], radius, h, s.filter);
        ASSERT_EQ(rays[i].found, found) << when << ", ray " << i;
        if (found) {
            ++hits;
            EXPECT_TRUE(SameHit(rays[i].hit, h)) << when << ", ray " << i;
        }
    }
    EXPECT_GT(hits, 20) << when;  // the scene is crowded enough to mean something
}

TEST(OverlapRays, TheRaysAnswerAsRaycastDoesThroughMovesFallsAndRemovals) {
    Scene s;
    s.Build();
    const glm::vec3 eye(0.0f, 1.0f, 0.0f);
    ExpectLikeRaycast(s, eye, 10.0f, "at rest");
    for (int step = 0; step < 40; ++step) {
        // The torsos sway, the limbs fall onto the floor, the broad phase reorders itself.
        for (size_t i = 0; i < s.bodies.size(); i += 3) {
            const glm::vec3 p = s.bodies[i]->Position();
            s.bodies[i]->SetPosition(p + glm::vec3(0.03f * std::sin(0.3f * step + i), 0.0f,
                                                   0.02f * std::cos(0.2f * step)));
        }
        s.world.Step(kStep);
        if (step % 8 == 0) ExpectLikeRaycast(s, eye, 10.0f, "after step " + std::to_string(step));
    }
    s.world.DestroyBody(s.bodies[4]);
    s.bodies[5]->SetEnabled(false);
    s.world.ParkBody(s.bodies[6]);
    ExpectLikeRaycast(s, eye, 10.0f, "after removals");
    ExpectLikeRaycast(s, {1.3f, 1.2f, -0.7f}, 6.5f, "from another eye, shorter");
    ExpectLikeRaycast(s, {0.0f, 1.0f, 0.0f}, 10.3f, "reaching the bodies beyond the box");
}

TEST(OverlapRays, RaysThroughLayerTreesAndBadRaysAreCastApart) {
    Scene s;
    s.Build();
    QueryFilter scenery;
    scenery.layerMask = LayerBit(0);
    std::vector<PhysicsWorld::CentreRay> rays(2);
    rays[0].direction = {0.1f, 0.0f, 1.0f};
    rays[1].direction = {0.0f, 0.0f, 0.0f};  // refused with an error, no hit
    std::vector<PhysicsCollider*> out;
    s.world.OverlapSphere({0, 1, 0}, 10.0f, out, scenery, {}, rays);
    RaycastHit h;
    ASSERT_TRUE(s.world.Raycast({0, 1, 0}, {0.1f, 0.0f, 1.0f}, 10.0f, h, scenery));
    ASSERT_TRUE(rays[0].found);
    EXPECT_TRUE(SameHit(rays[0].hit, h));
    EXPECT_FALSE(rays[1].found);
}

// A ray tests a convex object's own box before the exact test: every answer is the one the
// exact test alone gives, hits and misses, nearest hit and every hit, through moves and falls
// and for rays that graze a shape by less than, about and more than the box's clearance.
struct BoxTestOff {
    BoxTestOff() { PhysicsWorld::SetRayBoxTest(false); }
    ~BoxTestOff() { PhysicsWorld::SetRayBoxTest(true); }
};

void ExpectBoxTestChangesNothing(Scene& s, glm::vec3 eye, const std::string& when) {
    int hits = 0;
    for (const glm::vec3& d : Directions()) {
        RaycastHit with, without;
        std::vector<RaycastHit> allWith, allWithout;
        const bool found = s.world.Raycast(eye, d, 12.0f, with, s.filter);
        s.world.RaycastAll(eye, d, 12.0f, allWith, s.filter);
        bool foundWithout;
        {
            BoxTestOff off;
            foundWithout = s.world.Raycast(eye, d, 12.0f, without, s.filter);
            s.world.RaycastAll(eye, d, 12.0f, allWithout, s.filter);
        }
        ASSERT_EQ(found, foundWithout) << when;
        if (found) {
            ++hits;
            EXPECT_TRUE(SameHit(with, without)) << when;
        }
        ASSERT_EQ(allWith.size(), allWithout.size()) << when;
        for (size_t i = 0; i < allWith.size(); ++i)
            EXPECT_TRUE(SameHit(allWith[i], allWithout[i])) << when << ", hit " << i;
    }
    EXPECT_GT(hits, 20) << when;
}

TEST(RayBoxTest, RaysAnswerAsTheExactTestAloneDoes) {
    Scene s;
    s.Build();
    ExpectBoxTestChangesNothing(s, {0.0f, 1.0f, 0.0f}, "at rest");
    for (int step = 0; step < 30; ++step) {
        for (size_t i = 0; i < s.bodies.size(); i += 3) {
            const glm::vec3 p = s.bodies[i]->Position();
            s.bodies[i]->SetPosition(p + glm::vec3(0.04f * std::sin(0.3f * step + i), 0.0f,
                                                   0.03f * std::cos(0.2f * step)));
        }
        s.world.Step(kStep);
        if (step % 10 == 0)
            ExpectBoxTestChangesNothing(s, {0.7f, 1.3f, -0.4f}, "step " + std::to_string(step));
    }
}

TEST(RayBoxTest, GrazingRaysAnswerAsTheExactTestAloneDoes) {
    PhysicsWorld world;
    BodyDesc d;
    d.type = BodyType::Kinematic;
    d.colliders = {ColliderDesc::Capsule(0.2f, 1.0f, 1)};  // upright, radius 0.2 m
    RigidBody* capsule = world.CreateBody(d);
    d.position = {3.0f, 0.0f, 0.0f};
    d.rotation = glm::angleAxis(0.6f, glm::normalize(glm::vec3(1, 2, 3)));
    d.colliders = {ColliderDesc::Box({0.5f, 0.5f, 0.5f})};
    RigidBody* box = world.CreateBody(d);
    ASSERT_TRUE(capsule && box);
    world.Step(kStep);
    int hits = 0, misses = 0;
    // Level rays along z passing the capsule's side at these distances from its surface (m),
    // and rays aimed at the tilted box's corners at these distances beside them.
    for (const float gap :
         {-0.01f, 0.0f, 0.002f, 0.0099f, 0.0101f, 0.02f, 0.049f, 0.05f, 0.051f, 0.1f, 0.3f}) {
        for (const float y : {-0.3f, 0.0f, 0.62f}) {
            const glm::vec3 from(0.2f + gap, y, -2.0f);
            for (const glm::vec3 target :
                 {glm::vec3(0.2f + gap, y, 2.0f), glm::vec3(3.0f + 0.6f + gap, y, 0.5f + gap)}) {
                RaycastHit with, without;
                const glm::vec3 dir = target - from;
                const bool found = world.Raycast(from, dir, 8.0f, with);
                bool foundWithout;
                {
                    BoxTestOff off;
                    foundWithout = world.Raycast(from, dir, 8.0f, without);
                }
                ASSERT_EQ(found, foundWithout) << "gap " << gap << ", y " << y;
                if (found) {
                    EXPECT_TRUE(SameHit(with, without)) << "gap " << gap;
                }
                (found ? hits : misses)++;
            }
        }
    }
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
}

}  // namespace
}  // namespace engine
