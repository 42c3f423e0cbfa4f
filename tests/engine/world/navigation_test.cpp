/*
 * Tests navigation on a small level where the direct way is blocked by a wall, so a right path has
 * to bend. The fixture lays out the colliders but leaves the mesh unbuilt; each test decides when
 * to call BuildNavMesh and can so check the behaviour before, during and after a mesh exists.
 * Destinations are set on agents, frames are stepped by hand, and the agent's transform is
 * compared with the target. Further tests cover which colliders are collected, the static queries
 * and agents that vanish in mid-frame.
 */
#include "engine/world/navigation.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/nav/nav_geometry.h"
#include "world_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace engine {
namespace {

using namespace engine::test;

constexpr float kNavFrame = 1.0f / 60.0f;

// Horizontal distance only, so the small height difference between the mesh and the floor does not
// count.
float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// A 20 x 20 m floor split by a wall 12 m long (x -6..6), 0.5 m thick, along z = 0, all under
// a level root that carries the surface.
class NavScene : public ::testing::Test {
protected:
    NavScene() {
        level = engine.CreateObject("Level");
        // Centred at -0.5 and 1 m high, the ground has its top at y = 0. It reaches x = -10..10,
        // which leaves a 4 m gap at each end of the wall.
        StaticBox(engine, "Ground", {0, -0.5f, 0}, {20, 1, 20}, &level->GetTransform());
        StaticBox(engine, "Wall", {0, 1, 0}, {12, 2, 0.5f}, &level->GetTransform());
        surface = level->AddComponent<NavMeshSurface>();
    }
    NavMeshAgent* Agent(const std::string& name, glm::vec3 at) {
        SceneObject* o = engine.CreateObject(name);
        // The position is set before the component is added, so the agent starts out here and is
        // not moved afterwards.
        o->GetTransform().SetPosition(at);
        return o->AddComponent<NavMeshAgent>();
    }
    // Steps frames until the agent has arrived or `seconds` pass; fails if it enters the wall.
    void Walk(NavMeshAgent* a, float seconds) {
        // Running out of time is not a failure, so callers check the arrival or the position
        // themselves. A failed ASSERT leaves only this helper, and the calling test carries on.
        for (int i = 0; i < static_cast<int>(seconds / kNavFrame); ++i) {
            engine.Step(kNavFrame);
            const glm::vec3 p = a->GetTransform().Position();
            // 0.25 is half the wall's thickness.
            ASSERT_FALSE(std::abs(p.x) < 6.0f && std::abs(p.z) < 0.25f)
                << "walked through the wall at " << p.x << ", " << p.z;
            if (a->HasArrived()) return;
        }
    }
    Engine engine;
    SceneObject* level;
    NavMeshSurface* surface;
};

TEST_F(NavScene, AnAgentWalksAroundTheWallAndStopsWithinItsStoppingDistance) {
    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshAgent* a = Agent("Walker", {0, 0, -5});
    a->SetStoppingDistance(1.0f);
    a->SetSpeed(4.0f);
    const glm::vec3 target{0, 0, 5};
    ASSERT_TRUE(a->SetDestination(target));
    // SetDestination only accepts the request; the path is there after the next Step.
    EXPECT_TRUE(a->PathPending());
    engine.Step(kNavFrame);
    EXPECT_FALSE(a->PathPending());
    EXPECT_TRUE(a->HasPath());
    // The straight line is 10 m, while going by a wall end at x = 6 takes about 2 x 7.8 = 15.6 m.
    // A limit of 12 tells the two apart.
    EXPECT_GT(a->RemainingDistance(), 12.0f) << "the path goes around the wall";
    bool turned = false;
    // 600 frames are 10 s, ample for about 16 m at 4 m/s.
    for (int i = 0; i < 600 && !a->HasArrived(); ++i) {
        engine.Step(kNavFrame);
        const glm::vec3 p = a->GetTransform().Position();
        ASSERT_FALSE(std::abs(p.x) < 6.0f && std::abs(p.z) < 0.25f);
        // The transform faces where the agent goes.
        const glm::vec3 v = a->Velocity();
        // The heading is compared only near full speed, where the direction of the velocity is
        // steady. A dot product above 0.9 means within about 26 degrees, and one such frame is
        // enough.
        if (glm::length(v) > 3.5f) {
            const glm::vec3 f = a->GetTransform().Forward();
            turned |= glm::dot(glm::normalize(glm::vec2(v.x, v.z)), glm::vec2(f.x, f.z)) > 0.9f;
        }
    }
    ASSERT_TRUE(a->HasArrived());
    // One more second lets the agent brake, so that the distance and velocity below are those at
    // rest.
    engine.Run(60, kNavFrame);
    const glm::vec3 p = a->GetTransform().Position();
    EXPECT_LE(Flat(p, target), 1.0f + 0.1f);
    EXPECT_GT(Flat(p, target), 0.5f) << "stopped short, at the stopping distance";
    EXPECT_LT(glm::length(a->Velocity()), 0.05f);
    EXPECT_TRUE(turned);
}

TEST_F(NavScene, AnAgentAddedBeforeTheMeshIsPlacedWhenTheMeshIsBuilt) {
    NavMeshAgent* a = Agent("Early", {3, 0.3f, -5});
    EXPECT_FALSE(a->IsOnNavMesh());
    // Without a mesh the destination is refused, not remembered, so it is set again after the
    // build.
    EXPECT_FALSE(a->SetDestination({3, 0, 5}));
    engine.Step(kNavFrame);
    EXPECT_EQ(a->GetTransform().Position(), glm::vec3(3, 0.3f, -5)) << "waits where it is";
    ASSERT_TRUE(surface->BuildNavMesh());  // one frame after the level started
    // No Step lies between the build and these checks: building places waiting agents at once.
    EXPECT_TRUE(a->IsOnNavMesh());
    EXPECT_NEAR(a->GetTransform().Position().y, 0.0f, 0.2f) << "stands on the mesh";
    ASSERT_TRUE(a->SetDestination({3, 0, 5}));
    Walk(a, 12.0f);
    EXPECT_TRUE(a->HasArrived());
    EXPECT_LT(Flat(a->GetTransform().Position(), {3, 0, 5}), 0.2f);
}

TEST_F(NavScene, RebuildingAfterRemovingTheMeshLetsAgentsWalkAgain) {
    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshAgent* a = Agent("Walker", {-8, 0, -5});
    ASSERT_TRUE(a->SetDestination({-8, 0, -1}));
    // Half a second, so the mesh is removed while the agent is still on its way.
    engine.Run(30, kNavFrame);
    NavMeshSurface::RemoveAllNavMeshData();
    EXPECT_FALSE(surface->HasData());
    EXPECT_FALSE(a->IsOnNavMesh());
    EXPECT_FALSE(a->SetDestination({8, 0, 5}));
    const glm::vec3 held = a->GetTransform().Position();
    engine.Run(30, kNavFrame);
    // Exact equality, because an agent without a mesh must not drift at all.
    EXPECT_EQ(a->GetTransform().Position(), held);

    ASSERT_TRUE(surface->BuildNavMesh());
    EXPECT_TRUE(surface->HasData());
    // The agent was put back on the mesh by the build, but its old destination is gone and has to
    // be set anew.
    ASSERT_TRUE(a->IsOnNavMesh());
    ASSERT_TRUE(a->SetDestination({8, 0, 5}));
    Walk(a, 15.0f);
    EXPECT_TRUE(a->HasArrived());
    EXPECT_LT(Flat(a->GetTransform().Position(), {8, 0, 5}), 0.2f);

    // A rebuild while walking keeps the destination.
    ASSERT_TRUE(a->SetDestination({-8, 0, -5}));
    engine.Run(10, kNavFrame);
    ASSERT_TRUE(surface->BuildNavMesh());
    // Read before any further Step, so this shows that the rebuild itself kept the destination.
    EXPECT_GT(a->RemainingDistance(), 1.0f);
    Walk(a, 15.0f);
    EXPECT_LT(Flat(a->GetTransform().Position(), {-8, 0, -5}), 0.2f);
}

TEST_F(NavScene, TheSurfaceBuildsFromStaticSolidCollidersOnItsLayers) {
    NavGeometry base;
    surface->CollectGeometry(base);
    EXPECT_EQ(base.TriangleCount(), 24u);  // ground and wall, 12 triangles each

    // None of these take part: a box under a Rigidbody, a trigger, a disabled collider and a
    // box on a layer outside the mask. A mesh collider does.
    DynamicBox(engine, "Crate", {5, 0.5f, 5}, glm::vec3(1.0f), &level->GetTransform());
    // The trigger and disabled flags are set on boxes that would otherwise count, so each tests
    // one reason for being left out.
    StaticBox(engine, "Zone", {-5, 1, 5}, {2, 2, 2}, &level->GetTransform())
        ->GetComponent<BoxCollider>()
        ->SetIsTrigger(true);
    StaticBox(engine, "Off", {-5, 1, -5}, {2, 2, 2}, &level->GetTransform())
        ->GetComponent<BoxCollider>()
        ->SetEnabled(false);
    const int decor = Physics::RegisterLayer("Decor");
    StaticBox(engine, "Vase", {5, 1, -5}, {1, 1, 1}, &level->GetTransform())->SetLayer(decor);
    surface->SetLayerMask(kAllLayers & ~LayerBit(decor));
    SceneObject* ramp = engine.CreateObject("Ramp", &level->GetTransform());
    // The order 0, 2, 1 makes the triangle's normal point up (+Y).
    ramp->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1});
    // Outside the surface's object: only with NavCollectObjects::All.
    StaticBox(engine, "Outside", {30, 0, 0}, {1, 1, 1});

    NavGeometry g;
    surface->CollectGeometry(g);
    // The 24 from before plus the single ramp triangle.
    EXPECT_EQ(g.TriangleCount(), 25u);
    surface->SetCollectObjects(NavCollectObjects::All);
    NavGeometry all;
    surface->CollectGeometry(all);
    // The box outside the level adds its 12 triangles to the 25.
    EXPECT_EQ(all.TriangleCount(), 37u);
}

TEST_F(NavScene, APausedGameHoldsAgentsAndUpdatePositionOffLeavesTheTransform) {
    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshAgent* a = Agent("Walker", {-8, 0, -5});
    ASSERT_TRUE(a->SetDestination({-8, 0, 5}));
    engine.Run(20, kNavFrame);
    const glm::vec3 before = a->GetTransform().Position();
    // The time scale is global, not part of the agent. It has to be back at 1 before the second
    // half, where the agent is expected to move.
    Time::SetTimeScale(0.0f);
    engine.Run(20, kNavFrame);
    EXPECT_EQ(a->GetTransform().Position(), before);
    Time::SetTimeScale(1.0f);

    a->SetUpdatePosition(false);
    engine.Run(20, kNavFrame);
    EXPECT_EQ(a->GetTransform().Position(), before);
    // With position updates off the agent still walks in the simulation; NextPosition tells where
    // it is while the transform stays behind.
    EXPECT_GT(Flat(a->NextPosition(), before), 0.5f);
}

TEST_F(NavScene, MovingTheTransformWarpsTheAgentAndKeepsItsDestination) {
    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshAgent* a = Agent("Walker", {-8, 0, -5});
    ASSERT_TRUE(a->SetDestination({8, 0, -5}));
    engine.Run(10, kNavFrame);
    // Written straight to the transform, this is noticed by the agent in the next Step. The old
    // destination is then about 3.2 m away, near enough for the 5 s walk below.
    a->GetTransform().SetPosition({7, 0, -8});
    engine.Step(kNavFrame);
    EXPECT_LT(Flat(a->NextPosition(), {7, 0, -8}), 0.2f);
    Walk(a, 5.0f);
    EXPECT_LT(Flat(a->GetTransform().Position(), {8, 0, -5}), 0.2f);

    // Unlike moving the transform, Warp drops the path, and it moves the transform without waiting
    // for a Step. A point far off the floor is refused.
    ASSERT_TRUE(a->Warp({-3, 0, 6}));
    EXPECT_FALSE(a->HasPath());
    EXPECT_LT(Flat(a->GetTransform().Position(), {-3, 0, 6}), 0.05f);
    EXPECT_FALSE(a->Warp({100, 0, 100}));
}

TEST_F(NavScene, StaticQueriesAnswerOnTheCurrentMesh) {
    glm::vec3 p;
    std::vector<glm::vec3> corners;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 1, -5}, p, 2.0f)) << "no mesh yet";
    EXPECT_EQ(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, corners), NavPathStatus::Invalid);
    ASSERT_TRUE(surface->BuildNavMesh());

    // The point is 1 m above the floor, inside the 2 m search distance.
    ASSERT_TRUE(NavMesh::SamplePosition({2, 1, -5}, p, 2.0f));
    EXPECT_NEAR(p.y, 0.0f, 0.2f);
    EXPECT_NEAR(p.x, 2.0f, 0.05f);
    EXPECT_FALSE(NavMesh::SamplePosition({2, 3, -5}, p, 2.0f)) << "3 m above the floor";

    ASSERT_EQ(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, corners), NavPathStatus::Complete);
    // A direct path would have two corners, its start and end; a third proves a bend.
    ASSERT_GE(corners.size(), 3u);
    for (const glm::vec3& c : corners) EXPECT_FALSE(std::abs(c.x) < 6.0f && std::abs(c.z) < 0.25f);
    NavRaycastHit hit;
    // Raycast returns true when the way is blocked. The expected -0.75 lies 0.5 m before the
    // wall's face at z = -0.25.
    EXPECT_TRUE(NavMesh::Raycast({0, 0, -5}, {0, 0, 5}, &hit));
    EXPECT_NEAR(hit.position.z, -0.75f, 0.3f) << "stopped by the wall's carved edge";
    // x = -8 is past the wall's end at -6, so this line is clear.
    EXPECT_FALSE(NavMesh::Raycast({-8, 0, -5}, {-8, 0, 5}));
}

TEST_F(NavScene, DestroyingAgentsMidFrameIsSafe) {
    ASSERT_TRUE(surface->BuildNavMesh());
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 6; ++i) {
        // The agents stand at x = -8, -5, -2, 1, 4 and 7.
        agents.push_back(Agent("A" + std::to_string(i), {-8.0f + 3 * i, 0, -5}));
        ASSERT_TRUE(agents.back()->SetDestination({-8.0f + 3 * i, 0, 5}));
    }
    // A behaviour destroys agents from Update while others walk; one is disabled and one
    // deactivated, then brought back.
    class Killer : public Behaviour {
    public:
        std::vector<NavMeshAgent*>* agents = nullptr;
        int frame = 0;
        void Update() override {
            ++frame;
            // The first call removes a whole object, the second only the agent component. Their
            // entries in the vector dangle from then on and must not be read again.
            if (frame == 5) GetEngine().Destroy(&(*agents)[0]->GetSceneObject());
            if (frame == 6) GetEngine().Destroy((*agents)[1]);
            if (frame == 7) (*agents)[2]->SetEnabled(false);
            if (frame == 8) (*agents)[3]->GetSceneObject().SetActive(false);
            if (frame == 20) (*agents)[3]->GetSceneObject().SetActive(true);
        }
    };
    engine.CreateObject("Killer")->AddComponent<Killer>()->agents = &agents;
    // Runs 10 frames past the reactivation in frame 20.
    engine.Run(30, kNavFrame);
    NavSystem& nav = NavSystem::Of(engine);
    // The system and its simulation world keep separate counts, and both must have let go of the
    // agents that left.
    EXPECT_EQ(nav.AgentCount(), 3);  // 3 (back), 4, 5
    EXPECT_EQ(nav.World().AgentCount(), 3);
    EXPECT_TRUE(agents[3]->IsOnNavMesh());
    EXPECT_TRUE(agents[3]->SetDestination({1, 0, 5}));
    Walk(agents[5], 20.0f);
    EXPECT_TRUE(agents[5]->HasArrived());
    EXPECT_LT(Flat(agents[5]->GetTransform().Position(), {7, 0, 5}), 0.2f);
}

}  // namespace
}  // namespace engine
