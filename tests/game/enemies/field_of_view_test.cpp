#include "game/enemies/field_of_view.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace fletch {
namespace {

using engine::Physics;

// A floor, a watcher standing at the origin and looking along +Z, and helpers to put
// walls and seeable bodies around it. The cone has the authored defaults: 10 m, 50 degrees,
// eye 1 m above the floor.
class SightScene : public ::testing::Test {
protected:
    SightScene() {
        Box("Floor", {0, -0.1f, 0}, {60, 0.2f, 60}, 0);
        watcher = e.CreateObject("Watcher");
        fov = BuildFieldOfView(*watcher);
    }

    engine::SceneObject* Box(const std::string& name, glm::vec3 centre, glm::vec3 size, int layer,
                             float yaw = 0.0f) {
        engine::SceneObject* o = e.CreateObject(name);
        o->SetLayer(layer);
        o->GetTransform().SetPositionAndRotation(centre, engine::EulerToQuat(glm::vec3(0, yaw, 0)));
        o->AddComponent<engine::BoxCollider>()->SetSize(size);
        return o;
    }
    engine::SceneObject* Wall(glm::vec3 centre, glm::vec3 size, float yaw = 0.0f) {
        return Box("Wall", centre, size, 0, yaw);
    }
    // A body part on the target layer, centred at `centre`.
    engine::SceneObject* Body(glm::vec3 centre, glm::vec3 size = glm::vec3(0.3f)) {
        engine::SceneObject* o = Box("Body", centre, size, Physics::NameToLayer("EnemyRagdoll"));
        o->SetTag("EnemyRagdoll");
        return o;
    }
    // At eye height, `degrees` to the right of the watcher's axis.
    static glm::vec3 AtEye(float degrees, float distance) {
        const float a = glm::radians(degrees);
        return {std::sin(a) * distance, 1.0f, std::cos(a) * distance};
    }

    bool Sees(const engine::SceneObject* o) {
        Physics::SyncTransforms();
        fov->FindVisibleTargets();
        const auto& seen = fov->VisibleTargets();
        return std::find(seen.begin(), seen.end(), &o->GetTransform()) != seen.end();
    }

    // The fan's vertices in world space (the fan is drawn by its child, on the floor).
    std::vector<glm::vec3> FanWorld() {
        Physics::SyncTransforms();
        fov->DrawFieldOfView();
        std::vector<glm::vec3> out;
        const engine::Transform& fan = fov->GetMeshRenderer()->GetTransform();
        for (const engine::Vertex& v : fov->ViewMesh()->Vertices())
            out.push_back(fan.TransformPoint(v.position));
        return out;
    }

    engine::Engine e;
    engine::SceneObject* watcher = nullptr;
    FieldOfView* fov = nullptr;
};

struct PlaceCase {
    const char* what;
    float degrees;   // to the right of the axis
    float distance;  // m from the eye
    float height;    // m above the floor
    bool seen;
    float size = 0.3f;  // m, the body part's edge
};

std::string TestName(std::string what) {
    std::replace(what.begin(), what.end(), ' ', '_');
    return what;
}

class SightPlaces : public SightScene, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(SightPlaces, TargetIsSeenOnlyInsideTheAngleAndTheRadius) {
    const PlaceCase& c = GetParam();
    glm::vec3 at = AtEye(c.degrees, c.distance);
    at.y = c.height;
    const engine::SceneObject* body = Body(at, glm::vec3(c.size));
    EXPECT_EQ(Sees(body), c.seen) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SightPlaces,
    ::testing::Values(PlaceCase{"straight ahead", 0, 9, 1, true},
                      PlaceCase{"lying on the floor far ahead", 0, 9, 0.15f, true},
                      PlaceCase{"20 degrees right", 20, 6, 1, true},
                      PlaceCase{"20 degrees left", -20, 6, 1, true},
                      PlaceCase{"30 degrees right", 30, 6, 1, false},
                      PlaceCase{"30 degrees left", -30, 6, 1, false},
                      // A grain too small for the edge rays to touch: the centre's
                      // angle alone decides, a tenth and a fiftieth of a
                      // degree either side of the 25 degree edge.
                      PlaceCase{"just inside the right edge", 24.9f, 6, 1, true, 0.002f},
                      PlaceCase{"a hair inside the left edge", -24.98f, 6, 1, true, 0.002f},
                      PlaceCase{"a hair outside the right edge", 25.02f, 6, 1, false, 0.002f},
                      PlaceCase{"just outside the left edge", -25.1f, 6, 1, false, 0.002f},
                      PlaceCase{"beyond the reach", 0, 10.6f, 1, false},
                      PlaceCase{"behind", 180, 3, 1, false}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Wide cones: a grain beside or behind the watcher is seen exactly when its angle is inside
// the half-angle, whether the cone is narrower than a half-plane (where colliders behind the
// eye are turned away early) or wider.
struct WideCase {
    float viewAngle;  // degrees
    float degrees;    // of the grain, to the right of the axis
    bool seen;
};

class WideCones : public SightScene, public ::testing::WithParamInterface<WideCase> {};

TEST_P(WideCones, TheHalfAngleDecidesBesideAndBehindTheWatcher) {
    const WideCase& c = GetParam();
    fov->SetViewAngle(c.viewAngle);
    const engine::SceneObject* body = Body(AtEye(c.degrees, 6), glm::vec3(0.002f));
    EXPECT_EQ(Sees(body), c.seen) << c.viewAngle << " degrees, grain at " << c.degrees;
}

INSTANTIATE_TEST_SUITE_P(Cases, WideCones,
                         ::testing::Values(WideCase{50, 91, false}, WideCase{50, -120, false},
                                           WideCase{170, 84.9f, true}, WideCase{170, 85.1f, false},
                                           WideCase{170, 95, false}, WideCase{178, 88.98f, true},
                                           WideCase{178, -89.02f, false},
                                           WideCase{180, 89.9f, true}, WideCase{180, -90.1f, false},
                                           WideCase{182, 90.9f, true}, WideCase{182, 91.1f, false},
                                           WideCase{200, -99.9f, true},
                                           WideCase{200, 100.1f, false}, WideCase{200, 150, false},
                                           WideCase{360, 179, true}, WideCase{360, -170, true}));

TEST_F(SightScene, TheConeFollowsTheWatchersYaw) {
    watcher->GetTransform().SetEulerAngles({0, 90, 0});  // looks along +X
    const engine::SceneObject* east = Body({6, 1, 0});
    const engine::SceneObject* north = Body({0, 1, 6});
    EXPECT_TRUE(Sees(east));
    EXPECT_FALSE(Sees(north));
    EXPECT_NEAR(fov->Yaw(), 90.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(fov->DirFromAngle(0, false), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(fov->DirFromAngle(0, true), glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
    // The fan is drawn toward +X: every ray end lies within the cone around +X.
    const std::vector<glm::vec3> fan = FanWorld();
    for (size_t i = 1; i < fan.size(); ++i) {
        const float yaw = glm::degrees(std::atan2(fan[i].x, fan[i].z));
        EXPECT_NEAR(yaw, 90.0f, 25.01f) << "vertex " << i;
    }
}

// A part whose centre lies just outside the cone but which reaches across an edge is found
// by that edge's ray, wherever the cone turned or widened to since the last search.
TEST_F(SightScene, TheEdgeRaysFollowATurnAndAWiderAngle) {
    watcher->GetTransform().SetEulerAngles({0, 90, 0});
    const engine::SceneObject* east = Body({6, 1, 0});
    EXPECT_TRUE(Sees(east));
    watcher->GetTransform().SetEulerAngles({0, 0, 0});
    // 26.5 degrees right, 0.6 m wide at 6 m: across the 25 degree edge.
    const engine::SceneObject* acrossEdge = Body(AtEye(26.5f, 6), glm::vec3(0.6f));
    EXPECT_TRUE(Sees(acrossEdge));
    EXPECT_FALSE(Sees(east));
    fov->SetViewAngle(70.0f);
    const engine::SceneObject* acrossWiderEdge = Body(AtEye(-36.5f, 6), glm::vec3(0.6f));
    EXPECT_TRUE(Sees(acrossWiderEdge));
}

TEST_F(SightScene, AWallHidesTheBodyAndCutsTheFanAtItsFace) {
    const engine::SceneObject* body = Body({0, 0.15f, 9});
    EXPECT_TRUE(Sees(body));
    // 2 m wide, its near face at z = 4.8.
    Wall({0, 1.5f, 5}, {2, 3, 0.4f});
    EXPECT_FALSE(Sees(body));

    const std::vector<glm::vec3> fan = FanWorld();
    // 21 rays and the eye, plus two points for each of the wall's two sides.
    ASSERT_EQ(fan.size(), 26u);
    EXPECT_EQ(fov->ViewMesh()->Indices().size(), 3u * 24u);
    // The eye is on the floor under the watcher, just above the floor's top.
    EXPECT_NEAR(fan[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(fan[0].y, FieldOfView::kFanLift, 1e-4f);
    EXPECT_NEAR(fan[0].z, 0.0f, 1e-4f);
    // The middle ray stops at the wall's face; the outer rays reach 10 m.
    const auto middle = std::find_if(fan.begin() + 1, fan.end(),
                                     [](const glm::vec3& p) { return std::abs(p.x) < 1e-3f; });
    ASSERT_NE(middle, fan.end());
    EXPECT_NEAR(middle->z, 4.8f, 0.03f);
    EXPECT_NEAR(middle->y, FieldOfView::kFanLift, 1e-4f);
    const size_t middleIndex = static_cast<size_t>(middle - fan.begin());
    EXPECT_NEAR(fov->ViewMesh()->Vertices()[middleIndex].uv.y, 0.48f, 0.005f);
    for (size_t i : {size_t{1}, fan.size() - 1}) {
        EXPECT_NEAR(glm::length(glm::vec2(fan[i].x, fan[i].z)), 10.0f, 1e-3f) << "vertex " << i;
    }
    // The edge points pinch the wall's corners: the nearest ray end on the wall to each
    // corner is within a few cm of it.
    for (const float cornerX : {-1.0f, 1.0f}) {
        float best = 1e9f;
        for (size_t i = 1; i < fan.size(); ++i) {
            if (std::abs(fan[i].z - 4.8f) > 0.01f) continue;
            best = std::min(best, std::abs(fan[i].x - cornerX));
        }
        EXPECT_LT(best, 0.03f) << "corner at x = " << cornerX;
    }
}

// Sight rays against the scenery walk a tree of the scenery alone; what the cone finds and
// where its rays stop must be what the rays over the whole world give, before and after the
// scenery and the bodies change.
TEST_F(SightScene, TheSceneryTreeSeesWhatTheWholeWorldSees) {
    engine::PhysicsWorld& world = engine::PhysicsSystem::Of(e).World();
    std::vector<const engine::SceneObject*> bodies;
    for (int i = 0; i < 7; ++i) {
        const float degrees = -21.0f + 7.0f * static_cast<float>(i);
        bodies.push_back(Body(AtEye(degrees, 8.5f)));
        bodies.push_back(Body(AtEye(degrees, 3.0f), glm::vec3(0.3f, 1.6f, 0.3f)));
    }
    engine::SceneObject* wall = Wall({1.5f, 1.5f, 6}, {2, 3, 0.4f});
    engine::SceneObject* crate = Box("Crate", {-1.6f, 0.5f, 5.0f}, glm::vec3(1.0f), 0);
    crate->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);

    auto compare = [&](const std::string& when) {
        Physics::SyncTransforms();
        const engine::LayerMask trees = world.LayerTrees();
        EXPECT_NE(trees & engine::LayerBit(0), 0u) << "the scenery has its tree";
        world.SetLayerTrees(0);
        fov->FindVisibleTargets();
        const std::vector<engine::Transform*> whole = fov->VisibleTargets();
        std::vector<ViewCastInfo> wholeRays;
        for (int k = 0; k <= 60; ++k)
            wholeRays.push_back(fov->GetViewCast(-25.0f + 50.0f * k / 60.0f, fov->ObstacleMask()));
        world.SetLayerTrees(trees);
        fov->FindVisibleTargets();
        EXPECT_EQ(fov->VisibleTargets(), whole) << when;
        for (int k = 0; k <= 60; ++k) {
            const ViewCastInfo ray =
                fov->GetViewCast(-25.0f + 50.0f * k / 60.0f, fov->ObstacleMask());
            EXPECT_EQ(ray.IsHit, wholeRays[k].IsHit) << when << ", ray " << k;
            EXPECT_EQ(ray.Distance, wholeRays[k].Distance) << when << ", ray " << k;
            EXPECT_EQ(ray.HitObject, wholeRays[k].HitObject) << when << ", ray " << k;
        }
        return whole.size();
    };
    // The near bodies stand in front of the far ones and do not hide them; the wall and the
    // crate do.
    const size_t seen = compare("at the start");
    EXPECT_GT(seen, 8u);
    EXPECT_LT(seen, bodies.size());
    EXPECT_TRUE(Sees(bodies[0]));
    EXPECT_FALSE(Sees(bodies[10])) << "behind the wall";
    wall->GetTransform().SetPosition({-1.5f, 1.5f, 6});
    EXPECT_TRUE(Sees(bodies[10])) << "the wall moved away";
    compare("the wall moved");
    crate->GetTransform().SetPosition({1.2f, 0.5f, 4.0f});
    e.Step(0.02f);
    compare("the kinematic crate moved");
    e.Destroy(wall);
    e.Step(0.02f);
    compare("the wall destroyed");
    e.Destroy(const_cast<engine::SceneObject*>(bodies[3]));
    e.Step(0.02f);
    compare("a body destroyed");
}

TEST_F(SightScene, AnOpenFloorGivesTheFullFanWithUpwardNormals) {
    const std::vector<glm::vec3> fan = FanWorld();
    ASSERT_EQ(fan.size(), 22u);
    const auto& vertices = fov->ViewMesh()->Vertices();
    for (size_t i = 1; i < fan.size(); ++i) {
        EXPECT_NEAR(glm::length(glm::vec2(fan[i].x, fan[i].z)), 10.0f, 1e-3f);
        EXPECT_NEAR(vertices[i].uv.y, 1.0f, 1e-4f);
        EXPECT_GT(vertices[i].normal.y, 0.999f);
    }
    // Left to right: the first ray end is 25 degrees left, the last 25 degrees right.
    EXPECT_NEAR(glm::degrees(std::atan2(fan[1].x, fan[1].z)), -25.0f, 1e-3f);
    EXPECT_NEAR(glm::degrees(std::atan2(fan.back().x, fan.back().z)), 25.0f, 1e-3f);
}

struct StepCase {
    float viewAngle;
    float meshResolution;
    size_t vertices;  // on an open floor: rays + the eye
};

class FanSteps : public SightScene, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FanSteps, StepCountIsTheNearestIntegerWithHalvesToEven) {
    fov->SetViewAngle(GetParam().viewAngle);
    fov->SetMeshResolution(GetParam().meshResolution);
    const std::vector<glm::vec3> fan = FanWorld();
    EXPECT_EQ(fan.size(), GetParam().vertices);
    EXPECT_EQ(fov->ViewMesh()->Indices().size(), 3 * (GetParam().vertices - 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, FanSteps,
                         ::testing::Values(StepCase{50, 0.4f, 22},  // 20 steps
                                           StepCase{45, 0.5f, 24},  // 22.5 -> 22
                                           StepCase{47, 0.5f, 26},  // 23.5 -> 24
                                           StepCase{1, 0.4f, 3}));  // 0.4 -> at least 1

struct EdgeCase {
    const char* what;
    bool wallInFront;
    bool wallBehind;
    bool seen;
    // The posts' layer is a target layer too: the edge ray then takes the first thing on
    // either, and a post in front is itself what the cone sees there. Such a front post
    // stands a degree and a half outside the cone, so only the edge ray can meet it.
    bool postsAreTargets = false;
};

class ConeEdges : public SightScene, public ::testing::WithParamInterface<EdgeCase> {};

// A long body whose centre is 35 degrees left (outside the cone) but which crosses the
// cone's left edge about 5.4 m out.
TEST_P(ConeEdges, ABodyReachingAcrossTheLeftEdgeIsFoundByTheEdgeRay) {
    const EdgeCase& c = GetParam();
    const engine::SceneObject* body = Body(AtEye(-35, 6), {2.5f, 2, 0.4f});
    const glm::vec3 left = AtEye(-25, 1) - glm::vec3(0, 1, 0);  // unit, along the left edge
    if (c.postsAreTargets) fov->SetTargetMask(fov->TargetMask() | fov->ObstacleMask());
    const glm::vec3 frontAt =
        c.postsAreTargets ? AtEye(-26.5f, 3) : glm::vec3(0, 1, 0) + left * 3.0f;
    const engine::SceneObject* front = c.wallInFront ? Wall(frontAt, {0.2f, 3, 0.2f}) : nullptr;
    if (c.wallBehind) Wall(glm::vec3(0, 1, 0) + left * 8.5f, {0.2f, 3, 0.2f});
    EXPECT_EQ(Sees(body), c.seen) << c.what;
    if (front) EXPECT_EQ(Sees(front), c.postsAreTargets) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConeEdges,
    ::testing::Values(EdgeCase{"clear edge", false, false, true},
                      EdgeCase{"post before it", true, false, false},
                      // Anything along the edge ray within reach hides it.
                      EdgeCase{"post beyond it", false, true, false},
                      EdgeCase{"post before it and posts also targets", true, false, false, true},
                      EdgeCase{"post beyond it and posts also targets", false, true, false, true}),
    [](const auto& info) { return TestName(info.param.what); });

TEST_F(SightScene, AnInactiveConeNeitherSearchesNorDraws) {
    const engine::SceneObject* body = Body(AtEye(0, 5));
    ASSERT_TRUE(Sees(body));
    FanWorld();
    const size_t drawn = fov->ViewMesh()->Vertices().size();
    const uint64_t version = fov->ViewMesh()->Version();

    fov->GetSceneObject().SetActive(false);
    e.Destroy(const_cast<engine::SceneObject*>(body));  // nothing may look at it any more
    Wall({0, 1.5f, 3}, {2, 3, 0.4f});
    fov->FindVisibleTargets();
    fov->DrawFieldOfView();
    EXPECT_EQ(fov->ViewMesh()->Version(), version);
    EXPECT_EQ(fov->ViewMesh()->Vertices().size(), drawn);
    // The old list stays, though its target is gone once destroyed.
    EXPECT_EQ(fov->VisibleTargets().size(), 1u);
    e.Step(0.02f);
    EXPECT_TRUE(fov->VisibleTargets().empty());
}

TEST_F(SightScene, TheFanIsCastOnlyWhenDrawnAndOnlyAfterAChangeInItsReach) {
    auto version = [&] { return fov->ViewMesh()->Version(); };
    FanWorld();
    const uint64_t built = version();
    const size_t clear = fov->ViewMesh()->Vertices().size();

    // Asked for again with nothing changed: the fan stays as it was built.
    FanWorld();
    EXPECT_EQ(version(), built);
    // Something outside the reach, or a body (bodies do not shape the fan), changes nothing.
    Wall({0, 1.5f, 14}, {4, 3, 0.4f});
    Body(AtEye(0, 5));
    FanWorld();
    EXPECT_EQ(version(), built);

    // A wall that comes into reach, a wall that moves, a turn: built again each time.
    engine::SceneObject* wall = Wall({0, 1.5f, 4}, {2, 3, 0.4f});
    FanWorld();
    const uint64_t walled = version();
    EXPECT_NE(walled, built);
    EXPECT_GT(fov->ViewMesh()->Vertices().size(), clear) << "the fan steps round the wall";
    wall->GetTransform().SetPosition({0, 1.5f, 6});
    FanWorld();
    const uint64_t moved = version();
    EXPECT_NE(moved, walled);
    watcher->GetTransform().SetEulerAngles({0, 90, 0});
    FanWorld();
    EXPECT_NE(version(), moved);

    // Asked for but neither drawn nor read: no rays are cast yet. The renderer's view of the
    // mesh (which does not build it) still holds the old pose's fan.
    const uint64_t turned = version();
    watcher->GetTransform().SetEulerAngles({0, 0, 0});
    Physics::SyncTransforms();
    fov->DrawFieldOfView();
    const auto& drawn = fov->GetMeshRenderer()->mesh;
    EXPECT_EQ(drawn->Version(), turned);
    EXPECT_NE(fov->ViewMesh()->Version(), turned) << "reading it builds it";
    EXPECT_EQ(drawn->Version(), fov->ViewMesh()->Version());
}

TEST_F(SightScene, ViewCastReportsTheHitOrTheEndOfTheRay) {
    const engine::SceneObject* wall = Wall({0, 1.5f, 5}, {2, 3, 0.4f});
    Physics::SyncTransforms();
    const ViewCastInfo hit = fov->GetViewCast(0.0f, fov->ObstacleMask());
    EXPECT_TRUE(hit.IsHit);
    EXPECT_NEAR(hit.Distance, 4.8f, 1e-3f);
    EXPECT_EQ(hit.HitObject, wall);
    const ViewCastInfo miss = fov->GetViewCast(90.0f, fov->ObstacleMask());
    EXPECT_FALSE(miss.IsHit);
    EXPECT_FLOAT_EQ(miss.Distance, 10.0f);
    EXPECT_NEAR(miss.Point.x, 10.0f, 1e-4f);
    EXPECT_NEAR(miss.Point.y, 1.0f, 1e-4f);
    EXPECT_EQ(miss.HitObject, nullptr);
    // The wall is not a target.
    EXPECT_FALSE(fov->GetViewCast(0.0f, fov->TargetMask()).IsHit);
}

TEST_F(SightScene, SetColorTweensTheOwnMaterialAndKeepsTheAuthoredColour) {
    const glm::vec4 authored = fov->CurrentColor();
    fov->SetColor(kFieldOfViewAlertColor, kFieldOfViewAlertColorTime);
    e.Step(0.15f);
    const glm::vec4 midway = fov->DrawnColor();
    EXPECT_GT(midway.r, authored.r - 1e-4f);
    EXPECT_LT(midway.g, authored.g);
    EXPECT_GT(midway.g, 0.0f);
    e.Run(10, 0.05f);
    const glm::vec4 drawn = fov->DrawnColor();
    EXPECT_NEAR(drawn.r, 1.0f, 1e-5f);
    EXPECT_NEAR(drawn.g, 0.0f, 1e-5f);
    EXPECT_NEAR(drawn.a, 0.6f, 1e-5f);
    EXPECT_EQ(fov->CurrentColor(), authored);
    EXPECT_TRUE(fov->GetMeshRenderer()->materials[0].HasInstance());
}

TEST_F(SightScene, BadTuningIsRefusedWithTheFieldNamed) {
    struct Bad {
        std::function<void(FieldOfView&)> set;
        const char* field;
    };
    const Bad cases[] = {
        {[](FieldOfView& f) { f.SetViewRadius(0.0f); }, "_viewRadius"},
        {[](FieldOfView& f) { f.SetViewAngle(-5.0f); }, "_viewAngle"},
        {[](FieldOfView& f) { f.SetViewAngle(400.0f); }, "_viewAngle"},
        {[](FieldOfView& f) { f.SetMeshResolution(0.0f); }, "_meshResolution"},
        {[](FieldOfView& f) { f.SetEdgeResolveIteractions(-1.0f); }, "_edgeResolveIteractions"},
        {[](FieldOfView& f) { f.SetEdgeDstThreshold(-0.5f); }, "_edgeDstThreshold"},
        {[](FieldOfView& f) { f.SetEyeHeight(std::nanf("")); }, "_eyeHeight"},
    };
    for (const Bad& c : cases) {
        engine::LogCapture log;
        c.set(*fov);
        ASSERT_EQ(log.Lines().size(), 1u) << c.field;
        EXPECT_NE(log.Lines()[0].text.find(c.field), std::string::npos) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find("FieldOfView"), std::string::npos);
    }
    // Nothing changed.
    EXPECT_EQ(fov->ViewRadius(), 10.0f);
    EXPECT_EQ(fov->ViewAngle(), 50.0f);
    EXPECT_EQ(fov->MeshResolution(), 0.4f);
    EXPECT_EQ(fov->EdgeResolveIteractions(), 4.0f);
    EXPECT_EQ(fov->EdgeDstThreshold(), 1.0f);
    EXPECT_EQ(fov->EyeHeight(), 1.0f);
}

}  // namespace
}  // namespace fletch
