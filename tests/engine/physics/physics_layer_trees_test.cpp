// Rays with a narrow layer mask walk a tree of those layers alone; they must answer exactly
// as the walk over the whole broad phase does, however the world changed since the tree was
// made.

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::AddBox;
using test::AddFloor;
using test::AddSphere;

struct Answer {
    bool hit = false;
    RaycastHit h;
};

Answer Cast(PhysicsWorld& world, glm::vec3 origin, glm::vec3 direction, float length,
            const QueryFilter& filter, bool trees) {
    world.SetLayerTrees(trees ? kAllLayers : 0);
    Answer a;
    a.hit = world.Raycast(origin, direction, length, a.h, filter);
    world.SetLayerTrees(kAllLayers);
    return a;
}

// A watcher's eye at (0, 1, 0): a wall, a crate on the scenery layer, guards' bodies on the
// ragdoll layer between it and the far side, and the floor.
class LayerTreeScene : public ::testing::Test {
protected:
    void SetUp() override {
        ragdoll = world.Layers().Register("EnemyRagdoll");
        floor = AddFloor(world);
        wall = AddBox(world, {0, 1, 6}, {4, 2, 0.3f}, BodyType::Static);
        crate = AddBox(world, {3, 0.5f, 3}, glm::vec3(1.0f), BodyType::Static);
        // Guards' bodies: a kinematic torso and a dynamic limb each, in a row across the view.
        for (int i = 0; i < 6; ++i) {
            const float x = -5.0f + 2.0f * static_cast<float>(i);
            bodies.push_back(
                AddBox(world, {x, 1.0f, 4.0f}, {0.4f, 0.8f, 0.3f}, BodyType::Kinematic, ragdoll));
            bodies.push_back(AddSphere(world, {x, 0.2f, 8.0f}, 0.2f, BodyType::Dynamic, ragdoll));
        }
        ASSERT_TRUE(floor && wall && crate);
        scenery.layerMask = LayerBit(0);
        scenery.triggers = TriggerRule::Include;
        ragdolls.layerMask = LayerBit(ragdoll);
        both.layerMask = LayerBit(0) | LayerBit(ragdoll);
    }

    // Every ray of a fan at three heights, against each mask: the same hit, the same body
    // and collider, bit for bit the same distance and point, with the trees as without.
    void ExpectSameAnswers(const std::string& when) {
        const glm::vec3 eye(0.0f, 1.0f, 0.0f);
        int hits = 0;
        for (const QueryFilter* filter : {&scenery, &ragdolls, &both}) {
            for (float height : {-0.6f, 0.0f, 0.5f}) {
                for (int k = 0; k < 90; ++k) {
                    const float a = glm::two_pi<float>() * static_cast<float>(k) / 90.0f;
                    const glm::vec3 dir =
                        glm::normalize(glm::vec3(std::sin(a), height, std::cos(a)));
                    const Answer tree = Cast(world, eye, dir, 12.0f, *filter, true);
                    const Answer full = Cast(world, eye, dir, 12.0f, *filter, false);
                    ASSERT_EQ(tree.hit, full.hit) << when << ", ray " << k << " up " << height;
                    if (!tree.hit) continue;
                    ++hits;
                    EXPECT_EQ(tree.h.body, full.h.body) << when << ", ray " << k;
                    EXPECT_EQ(tree.h.collider, full.h.collider) << when << ", ray " << k;
                    EXPECT_EQ(tree.h.distance, full.h.distance) << when << ", ray " << k;
                    EXPECT_EQ(tree.h.point, full.h.point) << when << ", ray " << k;
                }
            }
        }
        EXPECT_GT(hits, 0) << when;
    }

    // The straight sight line from the eye to a point, against the scenery alone.
    Answer SightTo(glm::vec3 target, bool trees) {
        const glm::vec3 eye(0.0f, 1.0f, 0.0f);
        return Cast(world, eye, glm::normalize(target - eye), glm::length(target - eye), scenery,
                    trees);
    }

    PhysicsWorld world;
    int ragdoll = -1;
    RigidBody *floor = nullptr, *wall = nullptr, *crate = nullptr;
    std::vector<RigidBody*> bodies;
    QueryFilter scenery, ragdolls, both;
};

TEST_F(LayerTreeScene, NarrowRaysSkipOtherLayersAndAnswerAsTheWholeWorld) {
    // A ragdoll body stands between the eye and the wall: the scenery ray passes it and
    // stops at the wall, the ragdoll ray stops at the body.
    const Answer throughBody = SightTo({-1.0f, 1.0f, 10.0f}, true);
    ASSERT_TRUE(throughBody.hit);
    EXPECT_EQ(throughBody.h.body, wall);
    RaycastHit onBody;
    ASSERT_TRUE(
        world.Raycast({0, 1, 0}, glm::normalize(glm::vec3(-1, 0, 4)), 12.0f, onBody, ragdolls));
    EXPECT_EQ(onBody.body, bodies[4]);
    ExpectSameAnswers("at the start");
}

TEST_F(LayerTreeScene, ChangesAfterTheTreesWereMadeAreSeenAlike) {
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"the wall moved aside",
         [&] {
             wall->SetPosition({9.0f, 1.0f, 6.0f});
         }},
        {"the crate turned and moved in front of the eye",
         [&] {
             crate->SetPose({0.0f, 1.0f, 2.0f}, glm::angleAxis(0.7f, glm::vec3(0, 1, 0)));
         }},
        {"a new wall behind the guards",
         [&] {
             AddBox(world, {0, 1, 9}, {8, 2, 0.3f}, BodyType::Static);
         }},
        {"the crate destroyed",
         [&] {
             world.DestroyBody(crate);
             crate = nullptr;
         }},
        {"the wall disabled", [&] { wall->SetEnabled(false); }},
        {"the wall enabled again", [&] { wall->SetEnabled(true); }},
        {"a guard's body moved to the scenery layer", [&] { bodies[4]->SetLayer(0); }},
        {"the wall moved to the ragdoll layer", [&] { wall->SetLayer(ragdoll); }},
        {"the wall back on the scenery layer", [&] { wall->SetLayer(0); }},
        {"a kinematic door slides across during steps",
         [&] {
             RigidBody* door = AddBox(world, {-6, 1, 5}, {2, 2, 0.2f}, BodyType::Kinematic);
             for (int i = 1; i <= 10; ++i) {
                 door->SetPosition({-6.0f + 0.6f * static_cast<float>(i), 1.0f, 5.0f});
                 world.Step(test::kStep);
             }
         }},
        {"a dynamic box falls through the view",
         [&] {
             AddBox(world, {1.5f, 3.0f, 2.5f}, glm::vec3(0.6f), BodyType::Dynamic);
             test::RunFor(world, 0.2f);
         }},
        {"the guards' bodies walk forward",
         [&] {
             for (int s = 0; s < 20; ++s) {
                 for (RigidBody* b : bodies)
                     if (b->Type() == BodyType::Kinematic)
                         b->SetPosition(b->Position() + glm::vec3(0.0f, 0.0f, -0.1f));
                 world.Step(test::kStep);
             }
         }},
        {"a trigger on the scenery layer",
         [&] {
             AddBox(world, {-2, 1, 2}, glm::vec3(1.0f), BodyType::Static, 0, true);
         }},
        {"a collider added to the wall",
         [&] {
             wall->AddCollider(ColliderDesc::Box({1, 1, 1}, {0, 0, -3}));
         }},
        {"the wall's first collider removed", [&] { wall->RemoveCollider(wall->Colliders()[0]); }},
    };
    ExpectSameAnswers("at the start");  // the trees exist from here on
    for (const Change& change : changes) {
        change.apply();
        ExpectSameAnswers(change.name);
    }
}

TEST_F(LayerTreeScene, AMovedOrRemovedObstacleBlocksAndUnblocksTheSightLine) {
    // The far guard's limb behind where the wall stands: in sight while the wall is away,
    // hidden once it moves in (for queries at once, and after a step), in sight again when
    // it leaves; hidden behind a new wall, in sight once that one is destroyed.
    const glm::vec3 limb(1.0f, 0.2f, 8.0f);
    for (bool trees : {true, false}) {
        SCOPED_TRACE(trees ? "layer trees" : "whole broad phase");
        wall->SetPosition({20.0f, 1.0f, 6.0f});
        EXPECT_FALSE(SightTo(limb, trees).hit);
        wall->SetPosition({0.0f, 1.0f, 6.0f});
        EXPECT_TRUE(SightTo(limb, trees).hit);
        world.Step(test::kStep);
        EXPECT_TRUE(SightTo(limb, trees).hit);
        wall->SetPosition({20.0f, 1.0f, 6.0f});
        EXPECT_FALSE(SightTo(limb, trees).hit);
        RigidBody* other = AddBox(world, {0, 1, 7}, {4, 2, 0.3f}, BodyType::Static);
        EXPECT_TRUE(SightTo(limb, trees).hit);
        world.DestroyBody(other);
        EXPECT_FALSE(SightTo(limb, trees).hit);
        // A kinematic door slid into the line during steps.
        RigidBody* door = AddBox(world, {-6, 1, 7}, {2, 2, 0.2f}, BodyType::Kinematic);
        EXPECT_FALSE(SightTo(limb, trees).hit);
        for (int i = 1; i <= 10; ++i) {
            door->SetPosition({-6.0f + 0.65f * static_cast<float>(i), 1.0f, 7.0f});
            world.Step(test::kStep);
        }
        EXPECT_TRUE(SightTo(limb, trees).hit);
        world.DestroyBody(door);
    }
}

}  // namespace
}  // namespace engine
