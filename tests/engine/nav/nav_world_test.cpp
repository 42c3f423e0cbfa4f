/*
 * Builds navigation meshes from small hand-made levels and checks them through NavWorld, from
 * refused settings and tile counts to path queries and walking agents. Small helpers make the
 * geometry, and one stepping helper drives Update at a fixed rate so that agents can plan and
 * move. A world needs a successful Build before queries or agents work, and a destination is
 * followed only over later Updates. Most expected numbers come from the wall level: the mesh keeps
 * an agent radius of 0.5 m away from walls and floor edges. The last tests compare a world that
 * skips a resting crowd with one that does not.
 */
#include "engine/nav/nav_world.h"

#include "engine/core/log.h"
#include "engine/nav/nav_geometry.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace engine {
namespace {

// The step that the helper below passes to Update; per-step limits, such as the turning angle, are
// derived from it.
constexpr float kDt = 1.0f / 60.0f;

// A flat quad wound so that its top is walkable.
void AddFloor(NavGeometry& geo, float x0, float z0, float x1, float z1, float y = 0,
              NavArea area = NavArea::Walkable) {
    // The corners go round the rectangle, and the top faces up only while x0 < x1 and z0 < z1;
    // swapping one pair would turn the floor into a ceiling.
    const glm::vec3 v[] = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
    const std::uint32_t idx[] = {0, 2, 1, 0, 3, 2};
    // A failing ASSERT leaves only this helper, and it needs a function returning void, so the
    // geometry is filled through a reference. The caller carries on after a failure.
    ASSERT_TRUE(geo.AddTriangles(v, idx, area, "floor"));
}

// 20 x 20 m floor split by a wall 12 m long (x -6..6) and 0.5 m thick along z = 0.
constexpr float kWallHalfLength = 6.0f;
constexpr float kWallHalfThickness = 0.25f;
NavGeometry WallLevel() {
    NavGeometry geo;
    AddFloor(geo, -10, -10, 10, 10);
    // Centred at y = 1 with half height 1, the wall stands on the floor and reaches up to 2 m.
    geo.AddBox({0, 1, 0}, {kWallHalfLength, 1, kWallHalfThickness});
    return geo;
}

NavGeometry OpenLevel() {
    NavGeometry geo;
    AddFloor(geo, -10, -10, 10, 10);
    return geo;
}

// Centre within `margin` of the wall's footprint.
bool InWall(const glm::vec3& p, float margin) {
    // Height is ignored. The mesh ends about 0.5 m from the wall, so callers pass a margin of 0.3
    // m, which leaves 0.2 m of slack for the coarseness of the cells.
    return std::abs(p.x) < kWallHalfLength + margin && std::abs(p.z) < kWallHalfThickness + margin;
}

// Distance in the ground plane. Leaving height out keeps small differences between the mesh
// surface and the input floor from counting as a miss.
float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// Runs fixed steps until `done` says so or `seconds` pass; calls `each` after every step.
void Simulate(
    NavWorld& world, float seconds, const std::function<void()>& each,
    const std::function<bool()>& done = [] { return false; }) {
    // The step count is cut to a whole number, and running out of time is not reported, so a
    // caller that waits for something must check it afterwards.
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
        world.Update(kDt);
        // Called before `done` is asked, so the step on which the condition becomes true is still
        // recorded.
        each();
        if (done()) return;
    }
}

// Default settings except for the tile size, counted in cells; 0 builds the whole level as one
// tile.
NavBuildSettings Tiles(int tileSize) {
    NavBuildSettings s;
    s.tileSize = tileSize;
    return s;
}

// --- Building ---

struct BadSetting {
    // The name of the broken setting, which serves as the trace label and as the text the log must
    // contain.
    const char* field;
    std::function<void(NavBuildSettings&)> apply;
};

TEST(NavBuild, RejectsBadSettingsNamingTheField) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each entry spoils one field of otherwise default settings, so the refusal can only come from
    // that field. A tile size of 8 is refused, while other tests build with 0, 16 and 32.
    const BadSetting cases[] = {
        {"settings.cellSize", [](NavBuildSettings& s) { s.cellSize = 0; }},
        {"settings.cellHeight", [](NavBuildSettings& s) { s.cellHeight = -0.1f; }},
        {"settings.agentRadius", [nan](NavBuildSettings& s) { s.agentRadius = nan; }},
        {"settings.agentHeight", [](NavBuildSettings& s) { s.agentHeight = 0; }},
        {"settings.agentMaxSlope", [](NavBuildSettings& s) { s.agentMaxSlope = 95; }},
        {"settings.tileSize", [](NavBuildSettings& s) { s.tileSize = 8; }},
        {"settings.buildThreads", [](NavBuildSettings& s) { s.buildThreads = -2; }},
    };
    const NavGeometry geo = OpenLevel();
    for (const BadSetting& c : cases) {
        SCOPED_TRACE(c.field);
        NavBuildSettings s;
        c.apply(s);
        // A new world and a new capture for each case, so neither a mesh nor a message from an
        // earlier one can satisfy the checks.
        NavWorld world;
        LogCapture log;
        EXPECT_FALSE(world.Build(geo, s));
        EXPECT_FALSE(world.HasMesh());
        EXPECT_TRUE(log.Contains(c.field));
    }
}

// Geometry that slipped past the level checks used to crash the tile build (signed
// overflow in the grid size, an allocation of absurd size); it fails with a log line.
TEST(NavBuild, RefusesGeometryTooFarOrTooLargeWithoutCrashing) {
    struct Case {
        const char* name;
        float x0, z0, x1, z1;
        int tileSize;
        const char* logged;
    };
    // Each row runs into a different limit. The first floor is only 20 m wide but lies 1000 km
    // out; the second stays within 100000 m of the origin but is 180 km wide; the third is 1600 m
    // wide and has to fit in a single tile.
    const Case cases[] = {
        {"FarAway", 1e6f, 1e6f, 1e6f + 20, 1e6f + 20, 128, "beyond 100000 m"},
        {"Huge", -9e4f, -9e4f, 9e4f, 9e4f, 1024, "cells across"},
        {"HugeOneTile", -800, -800, 800, 800, 0, "too many for one tile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavGeometry geo;
        AddFloor(geo, c.x0, c.z0, c.x1, c.z1);
        NavWorld world;
        LogCapture log;
        EXPECT_FALSE(world.Build(geo, Tiles(c.tileSize)));
        EXPECT_FALSE(world.HasMesh());
        EXPECT_TRUE(log.Contains(c.logged));
    }
    // A floor within the limits still builds afterwards.
    NavWorld world;
    EXPECT_TRUE(world.Build(OpenLevel(), {}));
}

TEST(NavBuild, RejectsGeometryWithNothingToWalkOn) {
    NavWorld world;
    {
        // The scope ends this capture before the next one starts, so the two refusals are checked
        // against separate logs.
        LogCapture log;
        EXPECT_FALSE(world.Build(NavGeometry{}, {}));
        EXPECT_TRUE(log.Contains("no triangles"));
    }
    NavGeometry unwalkable;
    // This geometry does have triangles, so it passes the first check and fails only once no
    // walkable surface is found.
    AddFloor(unwalkable, -5, -5, 5, 5, 0, NavArea::NotWalkable);
    LogCapture log;
    EXPECT_FALSE(world.Build(unwalkable, {}));
    EXPECT_TRUE(log.Contains("nothing is walkable"));
    EXPECT_FALSE(world.HasMesh());
}

TEST(NavBuild, TiledBuildCoversTheLevelWithEvenTiles) {
    NavWorld world;
    // 80 cells a side in tiles of at most 32: three by three tiles.
    ASSERT_TRUE(world.Build(WallLevel(), Tiles(32)));
    // A count rounded up: 80 / 32 = 2.5 gives 3 tiles a side, 3 * 3 = 9 in all.
    EXPECT_EQ(world.LastBuildStats().tiles, 9);
    std::vector<glm::vec3> tris;
    world.CollectTriangles(tris);
    ASSERT_FALSE(tris.empty());
    // Starts inside out, so the first vertex replaces both limits.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : tris) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        EXPECT_FALSE(InWall(p, 0.3f)) << "mesh inside the wall at " << p.x << ", " << p.z;
        // The wall is 0.5 m thick, and taking a 0.5 m radius off each side leaves nothing of its
        // top. A mesh there would show up as vertices near y = 2.
        EXPECT_NEAR(p.y, 0.0f, 0.15f) << "the wall top is too narrow to stand on";
    }
    // The floor edge is eroded by the agent radius (0.5 m).
    EXPECT_NEAR(lo.x, -9.5f, 0.3f);
    // 20 m in 80 cells makes a cell 0.25 m wide, so 0.3 m allows the edge to be off by about one
    // cell.
    EXPECT_NEAR(hi.z, 9.5f, 0.3f);
}

TEST(NavBuild, ALevelBuiltAgainGetsACopyOfItsMeshAndAnyChangeBuildsAfresh) {
    // A wall at an angle no other test uses, so that the first build here is a fresh one.
    auto level = [](float wallX) {
        NavGeometry geo;
        AddFloor(geo, -10, -10, 10, 10);
        geo.AddBox({wallX, 1, 0}, {4, 1, 0.25f}, glm::angleAxis(0.3f, glm::vec3(0, 1, 0)));
        return geo;
    };
    // Start and end mirror each other through the centre of the wall at x = 0.5, so both ways
    // round are equally long. Equal corner lists therefore also show that the same side was
    // chosen.
    auto corners = [](NavWorld& w) {
        std::vector<glm::vec3> c;
        EXPECT_EQ(w.FindPath({0.5f, 0, -5}, {0.5f, 0, 5}, c), NavPathStatus::Complete);
        return c;
    };
    NavWorld first;
    ASSERT_TRUE(first.Build(level(0.5f), Tiles(32)));
    // Holds only while no earlier test in the same process has built this level with these
    // settings, since built meshes are remembered across worlds.
    EXPECT_FALSE(first.LastBuildStats().reused);

    // Both worlds live at once: each has its own tiles, linked on its own.
    NavWorld again;
    ASSERT_TRUE(again.Build(level(0.5f), Tiles(32)));
    EXPECT_TRUE(again.LastBuildStats().reused);
    EXPECT_EQ(again.LastBuildStats().tiles, first.LastBuildStats().tiles);
    EXPECT_EQ(again.LastBuildStats().polygons, first.LastBuildStats().polygons);
    const std::vector<glm::vec3> path = corners(first);
    // Compared exactly, without a tolerance: a copied mesh has to give the very same corners.
    EXPECT_EQ(corners(again), path);
    // Clearing the first world must not pull tiles out from under the second; the path and the
    // walk that follow would show it.
    first.Clear();
    EXPECT_EQ(corners(again), path);
    const NavAgentId agent = again.AddAgent({0.5f, 0, -5});
    ASSERT_TRUE(again.IsValid(agent));
    ASSERT_TRUE(again.SetDestination(agent, {0.5f, 0, 5}));
    Simulate(again, 8.0f, [] {});
    EXPECT_LT(Flat(again.Position(agent), {0.5f, 0, 5}), 0.5f);

    // Moved scenery or other settings are another level.
    NavWorld moved;
    ASSERT_TRUE(moved.Build(level(1.5f), Tiles(32)));
    EXPECT_FALSE(moved.LastBuildStats().reused);
    NavBuildSettings wider = Tiles(32);
    // The radius shapes the mesh, so a mesh built for 0.5 m must not be handed out here although
    // the geometry is the same.
    wider.agentRadius = 0.6f;
    NavWorld fatter;
    ASSERT_TRUE(fatter.Build(level(0.5f), wider));
    EXPECT_FALSE(fatter.LastBuildStats().reused);
    // Only who builds the tiles differs: the same mesh.
    NavBuildSettings oneThread = Tiles(32);
    oneThread.buildThreads = 1;
    NavWorld single;
    ASSERT_TRUE(single.Build(level(0.5f), oneThread));
    // The thread count must stay out of the comparison that decides on reuse, unlike the radius
    // above.
    EXPECT_TRUE(single.LastBuildStats().reused);
}

TEST(NavBuild, EveryPartitionGivesAPathRoundTheWall) {
    for (NavPartition partition :
         {NavPartition::Watershed, NavPartition::Monotone, NavPartition::Layers}) {
        SCOPED_TRACE(static_cast<int>(partition));
        NavBuildSettings s = Tiles(32);
        // The partition decides how the walkable area is cut into regions and so into polygons.
        // The polygons may differ, but the route must not.
        s.partition = partition;
        NavWorld world;
        ASSERT_TRUE(world.Build(WallLevel(), s));
        std::vector<glm::vec3> corners;
        ASSERT_EQ(world.FindPath({0, 0, -5}, {0, 0, 5}, corners), NavPathStatus::Complete);
        float length = 0;
        for (std::size_t i = 1; i < corners.size(); ++i) {
            length += glm::distance(corners[i - 1], corners[i]);
        }
        // The shortest way passes one end of the wall at x = 6.5 or -6.5 and is about 17.03 m
        // long, whichever end is taken.
        EXPECT_NEAR(length, 17.0f, 0.5f);
    }
}

// --- Queries, on one tile and on many ---

class NavQueries : public ::testing::TestWithParam<int> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests below can rely on a
    // built mesh. The parameter is the tile size.
    void SetUp() override { ASSERT_TRUE(world.Build(WallLevel(), Tiles(GetParam()))); }
    NavWorld world;
};

TEST_P(NavQueries, PathGoesAroundTheWall) {
    std::vector<glm::vec3> corners;
    const glm::vec3 start(0, 0, -5), end(0, 0, 5);
    ASSERT_EQ(world.FindPath(start, end, corners), NavPathStatus::Complete);
    // Start, at least one turn at the end of the wall, and the end point.
    ASSERT_GE(corners.size(), 3u) << "a straight line would go through the wall";
    EXPECT_LT(Flat(corners.front(), start), 0.05f);
    EXPECT_LT(Flat(corners.back(), end), 0.05f);
    float length = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        length += glm::distance(corners[i - 1], corners[i]);
        // Checks the segments as well as their corners. The longest is just under 8 m, so samples
        // lie at most about 8 cm apart and cannot step over the 1.1 m deep band around the wall.
        for (float t = 0; t <= 1.0f; t += 0.01f) {
            const glm::vec3 p = glm::mix(corners[i - 1], corners[i], t);
            ASSERT_FALSE(InWall(p, 0.3f)) << "segment " << i << " cuts the wall at " << p.x;
        }
    }
    // Round one end of the wall, a radius off it: 2 * |(6.5, 4.25)| + 1.5 = 17.0 m.
    EXPECT_NEAR(length, 17.0f, 0.4f);
}

TEST_P(NavQueries, NearestPointSnapsOntoTheSurfaceOrFindsNothing) {
    // 1.5 m above the floor is still within the default search extents, so the point drops
    // straight down.
    const auto above = world.NearestPoint({3, 1.5f, 3});
    ASSERT_TRUE(above);
    EXPECT_NEAR(above->x, 3, 0.05f);
    EXPECT_NEAR(above->y, 0, 0.15f);
    EXPECT_NEAR(above->z, 3, 0.05f);

    // A point inside the wall, where there is no mesh. The nearest surface starts near z = 0.75,
    // and the check asks for more than 0.65 on either side.
    const auto inWall = world.NearestPoint({2, 0, 0.1f});
    ASSERT_TRUE(inWall);
    EXPECT_GT(std::abs(inWall->z), kWallHalfThickness + 0.4f) << "kept a radius off the wall";

    // 30 m outside the floor, so the search box touches no mesh and the result is empty.
    EXPECT_FALSE(world.NearestPoint({40, 0, 40}));
    EXPECT_FALSE(world.NearestPoint({3, 10, 3})) << "beyond the vertical search extent";
    // The same point with a vertical extent of 12 m, which covers the 10 m down to the floor.
    EXPECT_TRUE(world.NearestPoint({3, 10, 3}, {1, 12, 1}));
}

TEST_P(NavQueries, RaycastStopsAtTheWallAndPassesBesideIt) {
    NavRaycastHit hit;
    // True means the ray was stopped before its end; the hit tells where.
    ASSERT_TRUE(world.Raycast({0, 0, -5}, {0, 0, 5}, &hit));
    // The surface ends a radius (0.5 m) before the wall face at z = -0.25.
    EXPECT_NEAR(hit.position.z, -0.75f, 0.15f);
    EXPECT_NEAR(hit.position.x, 0, 0.01f);
    // From z = -5 to the edge of the mesh at -0.75 is 4.25 m.
    EXPECT_NEAR(hit.distance, 4.25f, 0.15f);
    EXPECT_NEAR(hit.normal.z, -1, 0.05f) << "faces back towards the start";

    EXPECT_FALSE(world.Raycast({-8, 0, -5}, {-8, 0, 5}, &hit)) << "beyond the wall's end";
    EXPECT_TRUE(world.Raycast({40, 0, 40}, {0, 0, 0}, &hit)) << "start off the mesh";
    // With no surface under its start the ray counts as blocked at once, so callers see a hit at
    // distance 0 and not a free line.
    EXPECT_EQ(hit.distance, 0);
}

// Tile size 0 gives one tile, while 16 cuts the 80 cells of a side into 5, or 25 tiles, so paths
// and rays have to cross tile borders. The suffixes must differ, as they are part of the test
// names.
INSTANTIATE_TEST_SUITE_P(OneTileAndTiled, NavQueries, ::testing::Values(0, 16),
                         [](const auto& info) { return info.param == 0 ? "one" : "tiled"; });

// Two floors with a 2 m gap: nothing crosses from one to the other.
NavGeometry Islands() {
    NavGeometry geo;
    AddFloor(geo, -10, -5, -1, 5);
    AddFloor(geo, 1, -5, 10, 5);
    return geo;
}

TEST(NavQuery, UnreachableEndGivesAPartialPathToTheClosestPoint) {
    NavWorld world;
    ASSERT_TRUE(world.Build(Islands(), {}));
    std::vector<glm::vec3> corners;
    EXPECT_EQ(world.FindPath({-5, 0, 0}, {5, 0, 0}, corners), NavPathStatus::Partial);
    ASSERT_FALSE(corners.empty());
    // The floor ends at x = -1, and the agent radius takes off another 0.5 m.
    EXPECT_NEAR(corners.back().x, -1.5f, 0.3f) << "stops at the near edge of the gap";
    // The end lies 40 m off the mesh, so there is no polygon to aim for. The corners left by the
    // call before must be cleared, not kept as a stale path.
    EXPECT_EQ(world.FindPath({-5, 0, 0}, {50, 0, 0}, corners), NavPathStatus::Invalid);
    EXPECT_TRUE(corners.empty());
}

struct AccessCase {
    const char* name;
    float platformHeight;
    float rampDegrees;  // 0: a bare step up to the platform
    bool reachable;
};

// A platform at x 2..8 reached from the floor by a ramp or a plain step.
TEST(NavQuery, SlopeAndClimbLimitsDecideWhatCanBeWalkedUp) {
    // One case on each side of both limits: 20 and 60 degrees around the slope limit of 45, and
    // 0.3 and 0.6 m around the climb limit of 0.4.
    const AccessCase cases[] = {
        {"gentle ramp", 1.0f, 20, true},
        {"steep ramp", 1.0f, 60, false},
        {"low step", 0.3f, 0, true},
        {"high step", 0.6f, 0, false},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavGeometry geo;
        AddFloor(geo, -10, -10, 10, 10);
        const float h = c.platformHeight;
        // Centred at half its height, so the top lies at exactly h.
        ASSERT_TRUE(geo.AddBox({5, h / 2, 0}, {3, h / 2, 3}));
        if (c.rampDegrees > 0) {
            // The horizontal run of the ramp: 1 m of height takes 2.75 m at 20 degrees but only
            // 0.58 m at 60.
            const float length = h / std::tan(glm::radians(c.rampDegrees));
            // A ramp climbs along its own z axis; this quarter turn about y makes it climb along
            // +x, towards the platform.
            const glm::quat towardsX = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
            // The centre lies half a run before x = 2, so the high end meets the platform's edge.
            // At 20 degrees the ramp covers x -0.75 to 2.
            ASSERT_TRUE(
                geo.AddRamp({2 - length / 2, h / 2, 0}, {1.5f, h / 2, length / 2}, towardsX));
        }
        NavBuildSettings s;  // max slope 45 degrees, max climb 0.4 m
        NavWorld world;
        ASSERT_TRUE(world.Build(geo, s));
        std::vector<glm::vec3> corners;
        const NavPathStatus status = world.FindPath({-5, 0, 0}, {5, h, 0}, corners);
        // The platform's top has mesh of its own in every case, so an end point that cannot be
        // reached gives a partial path and not an invalid one.
        EXPECT_EQ(status, c.reachable ? NavPathStatus::Complete : NavPathStatus::Partial);
        ASSERT_FALSE(corners.empty());
        // The last corner tells whether the path got up: at platform height when it is reachable,
        // otherwise still on the floor.
        EXPECT_NEAR(corners.back().y, c.reachable ? h : 0.0f, 0.2f);
    }
}

TEST(NavQuery, NotWalkableAreasAreWalkedAround) {
    // The same level twice, so the detour in the second round can only come from the area type of
    // the strip.
    for (NavArea strip : {NavArea::Walkable, NavArea::NotWalkable}) {
        SCOPED_TRACE(strip == NavArea::Walkable ? "walkable strip" : "blocked strip");
        // A strip across the middle (x -1..1) that leaves a passage at z 5..10.
        NavGeometry geo;
        AddFloor(geo, -10, -10, -1, 10);
        AddFloor(geo, 1, -10, 10, 10);
        AddFloor(geo, -1, 5, 1, 10);
        AddFloor(geo, -1, -10, 1, 5, 0, strip);
        NavWorld world;
        ASSERT_TRUE(world.Build(geo, {}));
        std::vector<glm::vec3> corners;
        ASSERT_EQ(world.FindPath({-5, 0, -5}, {5, 0, -5}, corners), NavPathStatus::Complete);
        float maxZ = -10;
        for (const glm::vec3& p : corners) maxZ = std::max(maxZ, p.z);
        if (strip == NavArea::Walkable) {
            EXPECT_EQ(corners.size(), 2u) << "straight across";
        } else {
            // The strip blocks z up to 5, so a path across has to have a corner beyond that.
            EXPECT_GT(maxZ, 5.0f) << "through the passage";
        }
    }
}

// --- Agents ---

using WalkParam = std::tuple<int, float>;  // tile size, stopping distance
// Runs each walk for every pairing of tile size and stopping distance given below.
class NavWalk : public ::testing::TestWithParam<WalkParam> {};

TEST_P(NavWalk, AgentWalksAroundTheWallAndStopsAtItsStoppingDistance) {
    const auto [tileSize, stopping] = GetParam();
    NavWorld world;
    ASSERT_TRUE(world.Build(WallLevel(), Tiles(tileSize)));
    NavAgentSettings settings;
    settings.stoppingDistance = stopping;
    const NavAgentId agent = world.AddAgent({0, 0, -5}, settings);
    ASSERT_TRUE(world.IsValid(agent));
    const glm::vec3 target(0, 0, 5);
    ASSERT_TRUE(world.SetDestination(agent, target));
    // The path is not ready when SetDestination returns; later Updates work it out. Until then the
    // agent must not pass for arrived.
    EXPECT_TRUE(world.PathPending(agent));
    EXPECT_FALSE(world.HasArrived(agent));

    std::vector<float> remaining;
    float furthestX = 0;
    Simulate(
        world, 20,
        [&] {
            const glm::vec3 p = world.Position(agent);
            // A failing ASSERT in a lambda leaves only the lambda, so the simulation goes on and
            // may report further steps.
            ASSERT_FALSE(InWall(p, 0.3f)) << "walked into the wall at " << p.x << ", " << p.z;
            // Both ways round the wall are equally long, so either end is right and only the
            // magnitude counts.
            furthestX = std::max(furthestX, std::abs(p.x));
            // Skipped while pending, since the distance is then a straight line through the wall
            // and would rise once the path is known.
            if (!world.PathPending(agent)) remaining.push_back(world.RemainingDistance(agent));
        },
        [&] { return world.HasArrived(agent); });

    ASSERT_TRUE(world.HasArrived(agent));
    EXPECT_GT(furthestX, kWallHalfLength) << "went round the end of the wall";

    // Makes front() and the loop below meaningful: more than 100 samples are over 1.6 s of
    // walking.
    ASSERT_GT(remaining.size(), 100u);
    // The crowd's first path may take a detour that later steps straighten.
    EXPECT_NEAR(remaining.front(), 17.3f, 0.5f);
    for (std::size_t i = 1; i < remaining.size(); ++i) {
        // The distance may not grow along the way, apart from 2 cm of jitter.
        ASSERT_LE(remaining[i], remaining[i - 1] + 0.02f) << "step " << i;
    }

    // It comes to rest within the stopping distance, not short of it nor beyond it.
    Simulate(world, 1, [] {});
    const glm::vec3 rest = world.Position(agent);
    const float d = Flat(rest, target);
    // With a stopping distance of 0 the limit is 0.06 m, with 1.5 it is 1.51 m.
    EXPECT_LE(d, std::max(stopping, 0.05f) + 0.01f);
    // Has effect only for the 1.5 m case, where the agent must rest at least 1.35 m away.
    EXPECT_GE(d, stopping - 0.15f) << "braked too late and walked on";
    Simulate(world, 1, [] {});
    EXPECT_LT(glm::distance(world.Position(agent), rest), 0.02f);
    EXPECT_LT(glm::length(world.Velocity(agent)), 0.02f);
    // Arriving does not drop the destination.
    EXPECT_TRUE(world.HasDestination(agent));
}

// Two tile sizes by two stopping distances make four walks.
INSTANTIATE_TEST_SUITE_P(TilesAndStops, NavWalk,
                         ::testing::Combine(::testing::Values(0, 16),
                                            ::testing::Values(0.0f, 1.5f)));

// Walls from alternate sides make a slalom with more turns than the crowd looks ahead.
TEST(NavAgents, RemainingDistanceCountsTurnsBeyondTheNextCorners) {
    NavGeometry geo;
    AddFloor(geo, -20, -6, 20, 6);
    for (int i = 0; i < 5; ++i) {
        // Even walls cover z -3..6 and leave a gap along the -z edge; odd ones cover -6..3 and
        // leave it along +z. Each gap is 3 m wide, so the way through swings from side to side.
        const float side = i % 2 == 0 ? 1.0f : -1.0f;
        ASSERT_TRUE(geo.AddBox({-12.0f + 6.0f * i, 1, side * 1.5f}, {0.25f, 1, 4.5f}));
    }
    NavWorld world;
    ASSERT_TRUE(world.Build(geo, {}));
    std::vector<glm::vec3> corners;
    const glm::vec3 start(-18, 0, 0), end(18, 0, 0);
    ASSERT_EQ(world.FindPath(start, end, corners), NavPathStatus::Complete);
    // Five walls with gaps on alternate sides need a turn at each, besides the start and the end.
    ASSERT_GT(corners.size(), 6u);
    float length = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        length += glm::distance(corners[i - 1], corners[i]);
    }
    ASSERT_GT(length, 45.0f) << "the slalom is much longer than the straight 36 m";

    const NavAgentId agent = world.AddAgent(start);
    ASSERT_TRUE(world.SetDestination(agent, end));
    // Before the first Update no path is known, so the figure is the direct 36 m and not the
    // length of the slalom.
    EXPECT_NEAR(world.RemainingDistance(agent), glm::distance(start, end), 0.2f)
        << "straight-line while pending";
    std::vector<float> remaining;
    Simulate(
        world, 30,
        [&] {
            if (!world.PathPending(agent)) remaining.push_back(world.RemainingDistance(agent));
        },
        [&] { return world.HasArrived(agent); });
    ASSERT_TRUE(world.HasArrived(agent));
    ASSERT_GT(remaining.size(), 100u);
    // Once the path is ready, the first figure has to match the full length FindPath gave.
    // Counting only the next few corners would come out far shorter.
    EXPECT_NEAR(remaining.front(), length, 1.0f);
    for (std::size_t i = 1; i < remaining.size(); ++i) {
        ASSERT_LE(remaining[i], remaining[i - 1] + 0.05f) << "step " << i;
    }
    EXPECT_LE(remaining.back(), 0.06f);
}

struct CrossingCase {
    const char* name;
    glm::vec3 fromA, toA, fromB, toB;
};

TEST(NavAgents, CrossingAgentsKeepApart) {
    // In the head-on case the lanes are 0.2 m apart, less than the two radii together, so going
    // straight on would collide. In the crossing case both start 6 m from the origin and would
    // meet there.
    const CrossingCase cases[] = {
        {"head on", {-6, 0, 0.1f}, {6, 0, 0.1f}, {6, 0, -0.1f}, {-6, 0, -0.1f}},
        {"crossing", {-6, 0, 0}, {6, 0, 0}, {0, 0, -6}, {0, 0, 6}},
    };
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld world;
        ASSERT_TRUE(world.Build(OpenLevel(), {}));
        NavAgentSettings settings;
        settings.radius = 0.5f;
        const NavAgentId a = world.AddAgent(c.fromA, settings);
        const NavAgentId b = world.AddAgent(c.fromB, settings);
        ASSERT_TRUE(world.SetDestination(a, c.toA));
        ASSERT_TRUE(world.SetDestination(b, c.toB));
        // The smallest distance seen in any step; it starts far above anything the level allows.
        float closest = 1e9f;
        Simulate(
            world, 15,
            [&] { closest = std::min(closest, Flat(world.Position(a), world.Position(b))); },
            [&] { return world.HasArrived(a) && world.HasArrived(b); });
        EXPECT_TRUE(world.HasArrived(a));
        EXPECT_TRUE(world.HasArrived(b));
        // Two agents of radius 0.5 touch when their centres are 1.0 m apart; an overlap of up to
        // 0.1 m is tolerated.
        EXPECT_GT(closest, 2 * settings.radius - 0.1f);
    }
}

struct BadDestination {
    const char* name;
    glm::vec3 target;
};

// A target near the mesh snaps onto it; one far from it, or not reachable, is refused and
// leaves the previous destination in place.
TEST(NavAgents, DestinationsSnapOntoTheMeshOrAreRefused) {
    NavGeometry geo = Islands();
    NavWorld world;
    ASSERT_TRUE(world.Build(geo, {}));
    const NavAgentId agent = world.AddAgent({-5, 0, 0});
    ASSERT_TRUE(world.IsValid(agent));

    // The floor ends at z = 5 and the mesh at about 4.5, so the target is pulled back by 1.5 m and
    // down to the floor.
    ASSERT_TRUE(world.SetDestination(agent, {-3, 1.5f, 6}));  // above and beyond the edge
    const glm::vec3 snapped = world.Destination(agent);
    EXPECT_NEAR(snapped.x, -3, 0.05f);
    EXPECT_NEAR(snapped.y, 0, 0.15f);
    EXPECT_NEAR(snapped.z, 4.5f, 0.3f);

    // The last target does lie on the mesh but across the gap. FindPath would answer with a
    // partial path there, whereas a destination has to be reachable.
    const BadDestination cases[] = {
        {"far off the mesh", {-5, 0, 40}},
        {"far below", {-5, -20, 0}},
        {"other island", {5, 0, 0}},
    };
    for (const BadDestination& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(world.SetDestination(agent, c.target));
        EXPECT_TRUE(world.HasDestination(agent));
        // Compared exactly: a refused call may not touch the stored destination.
        EXPECT_EQ(world.Destination(agent), snapped);
    }
    Simulate(
        world, 10, [] {}, [&] { return world.HasArrived(agent); });
    // The agent still walks to the first target, so the refused calls did not disturb its path
    // either.
    EXPECT_LT(Flat(world.Position(agent), snapped), 0.06f);
}

TEST(NavAgents, WarpTeleportsAndDropsThePath) {
    NavWorld world;
    ASSERT_TRUE(world.Build(OpenLevel(), {}));
    const NavAgentId agent = world.AddAgent({-5, 0, -5});
    ASSERT_TRUE(world.SetDestination(agent, {5, 0, -5}));
    Simulate(world, 1, [] {});
    // Makes sure the agent is really moving; otherwise the zero velocity after the warp would
    // prove nothing.
    ASSERT_GT(glm::length(world.Velocity(agent)), 1.0f);
    const glm::vec3 facing = world.Facing(agent);

    ASSERT_TRUE(world.Warp(agent, {6, 0.5f, 7}));
    EXPECT_LT(Flat(world.Position(agent), {6, 0, 7}), 0.01f);
    EXPECT_NEAR(world.Position(agent).y, 0, 0.15f) << "put on the surface";
    EXPECT_FALSE(world.HasDestination(agent));
    EXPECT_EQ(world.Velocity(agent), glm::vec3(0));
    // A warp changes the place and drops the motion but leaves the facing alone.
    EXPECT_EQ(world.Facing(agent), facing);
    Simulate(world, 1, [] {});
    EXPECT_LT(Flat(world.Position(agent), {6, 0, 7}), 0.01f) << "no leftover motion";

    // A target off the mesh is refused, and the agent stays where it was.
    EXPECT_FALSE(world.Warp(agent, {60, 0, 60}));
    EXPECT_LT(Flat(world.Position(agent), {6, 0, 7}), 0.01f);
    ASSERT_TRUE(world.SetDestination(agent, {-6, 0, 7}));
    Simulate(
        world, 10, [] {}, [&] { return world.HasArrived(agent); });
    EXPECT_TRUE(world.HasArrived(agent));
}

TEST(NavAgents, StoppedAgentHoldsAndResumes) {
    NavWorld world;
    ASSERT_TRUE(world.Build(OpenLevel(), {}));
    const NavAgentId agent = world.AddAgent({-8, 0, 0});
    ASSERT_TRUE(world.SetDestination(agent, {8, 0, 0}));
    Simulate(world, 1, [] {});
    ASSERT_TRUE(world.SetStopped(agent, true));
    EXPECT_TRUE(world.IsStopped(agent));
    // One second to brake; the resting place is recorded only after that.
    Simulate(world, 1, [] {});
    const glm::vec3 held = world.Position(agent);
    Simulate(world, 1, [] {});
    EXPECT_LT(glm::distance(world.Position(agent), held), 0.01f);
    // Well short of the target at x = 8, so the agent rests because it was stopped and not because
    // it got there.
    EXPECT_LT(held.x, 4.0f);
    // Stopping only pauses: the destination stays, so the agent can resume without being sent
    // again.
    EXPECT_TRUE(world.HasDestination(agent));
    EXPECT_FALSE(world.HasArrived(agent));

    ASSERT_TRUE(world.SetStopped(agent, false));
    Simulate(
        world, 10, [] {}, [&] { return world.HasArrived(agent); });
    EXPECT_TRUE(world.HasArrived(agent));
    EXPECT_LT(Flat(world.Position(agent), {8, 0, 0}), 0.06f);

    // An arrived agent takes a new destination.
    ASSERT_TRUE(world.SetDestination(agent, {-8, 0, 3}));
    EXPECT_FALSE(world.HasArrived(agent));
    Simulate(
        world, 10, [] {}, [&] { return world.HasArrived(agent); });
    EXPECT_LT(Flat(world.Position(agent), {-8, 0, 3}), 0.06f);
}

TEST(NavAgents, FacingTurnsTowardsTheVelocityAtTheAngularSpeed) {
    // 0 means the agent never turns, however it moves; at 90 degrees a second the turn from +z to
    // +x takes about one second.
    for (float degreesPerSecond : {0.0f, 90.0f}) {
        SCOPED_TRACE(degreesPerSecond);
        NavWorld world;
        ASSERT_TRUE(world.Build(OpenLevel(), {}));
        NavAgentSettings settings;
        settings.angularSpeed = degreesPerSecond;
        const NavAgentId agent = world.AddAgent({-8, 0, 0}, settings);
        EXPECT_EQ(world.Facing(agent), glm::vec3(0, 0, 1));
        ASSERT_TRUE(world.SetDestination(agent, {8, 0, 0}));  // walks along +x
        glm::vec3 last = world.Facing(agent);
        Simulate(world, 2, [&] {
            const glm::vec3 f = world.Facing(agent);
            EXPECT_NEAR(glm::length(f), 1.0f, 1e-4f);
            const float turned =
                glm::degrees(std::acos(std::clamp(glm::dot(f, last), -1.0f, 1.0f)));
            // 90 degrees a second is 1.5 a step. The extra 0.05 covers acos near 1, where a single
            // rounding step in the dot product already reads as 0.02 degrees.
            EXPECT_LE(turned, degreesPerSecond * kDt + 0.05f);
            last = f;
        });
        if (degreesPerSecond == 0) {
            EXPECT_EQ(world.Facing(agent), glm::vec3(0, 0, 1));
        } else {
            // An x above 0.99 is within about 8 degrees of straight along +x.
            EXPECT_GT(world.Facing(agent).x, 0.99f) << "has turned to face its way";
        }
    }
}

TEST(NavAgents, AgentsNeedAMeshPointToStandOn) {
    NavWorld world;
    {
        LogCapture log;
        // Without a mesh AddAgent reports failure through an invalid id and a log line.
        EXPECT_FALSE(world.IsValid(world.AddAgent({0, 0, 0})));
        EXPECT_TRUE(log.Contains("Build first"));
    }
    ASSERT_TRUE(world.Build(OpenLevel(), {}));
    LogCapture log;
    EXPECT_FALSE(world.IsValid(world.AddAgent({30, 0, 0})));
    EXPECT_TRUE(log.Contains("not near the navigation mesh"));
    EXPECT_EQ(world.AgentCount(), 0);
    // A default id must not match an agent even when a mesh is present.
    EXPECT_FALSE(world.IsValid(NavAgentId{}));
}

TEST(NavAgents, RemovedIdsStayInvalidWhenTheSlotIsReused) {
    NavWorld world;
    ASSERT_TRUE(world.Build(OpenLevel(), {}));
    const NavAgentId first = world.AddAgent({-3, 0, 0});
    const NavAgentId other = world.AddAgent({3, 0, 0});
    ASSERT_TRUE(world.RemoveAgent(first));
    // A second removal fails and must not free the slot twice.
    EXPECT_FALSE(world.RemoveAgent(first));
    const NavAgentId reused = world.AddAgent({0, 0, 4});
    // The freed slot is used again, so the index alone does not identify an agent; the rest of the
    // id has to differ, or the old handle would steer the newcomer.
    EXPECT_EQ(reused.index, first.index);
    EXPECT_NE(reused, first);
    EXPECT_FALSE(world.IsValid(first));
    EXPECT_FALSE(world.SetDestination(first, {0, 0, 0}));
    EXPECT_TRUE(world.IsValid(other));
    EXPECT_LT(Flat(world.Position(reused), {0, 0, 4}), 0.01f);
    EXPECT_EQ(world.AgentCount(), 2);
}

TEST(NavWorldLifetime, ClearFreesEverythingAndARebuildStartsAfresh) {
    NavWorld world;
    ASSERT_TRUE(world.Build(WallLevel(), {}));
    const NavAgentId old = world.AddAgent({0, 0, -5});
    ASSERT_TRUE(world.SetDestination(old, {0, 0, 5}));
    // Lets the agent get under way, so Clear meets an active path.
    Simulate(world, 0.5f, [] {});

    world.Clear();
    EXPECT_FALSE(world.HasMesh());
    EXPECT_FALSE(world.IsValid(old));
    EXPECT_EQ(world.AgentCount(), 0);
    // Getters on a dead id answer with a neutral value, and the setters below return false.
    EXPECT_EQ(world.Position(old), glm::vec3(0));
    EXPECT_FALSE(world.SetDestination(old, {0, 0, 5}));
    EXPECT_FALSE(world.Warp(old, {0, 0, 5}));
    std::vector<glm::vec3> corners;
    EXPECT_EQ(world.FindPath({0, 0, -5}, {0, 0, 5}, corners), NavPathStatus::Invalid);
    EXPECT_FALSE(world.NearestPoint({0, 0, -5}));
    // Without a mesh a ray counts as blocked, as it does when it starts off the mesh; the hit
    // argument may be left out.
    EXPECT_TRUE(world.Raycast({0, 0, -5}, {0, 0, 5}));
    world.Update(kDt);  // harmless without a mesh

    // Rebuild a different level: the wall is gone, so the walk is straight.
    ASSERT_TRUE(world.Build(OpenLevel(), {}));
    // A new agent could get the same slot, so old ids have to stay invalid across the rebuild and
    // not just until it.
    EXPECT_FALSE(world.IsValid(old)) << "ids from before the rebuild stay dead";
    const NavAgentId fresh = world.AddAgent({0, 0, -5});
    ASSERT_TRUE(world.IsValid(fresh));
    ASSERT_TRUE(world.SetDestination(fresh, {0, 0, 5}));
    float furthestX = 0;
    Simulate(
        world, 10, [&] { furthestX = std::max(furthestX, std::abs(world.Position(fresh).x)); },
        [&] { return world.HasArrived(fresh); });
    EXPECT_TRUE(world.HasArrived(fresh));
    EXPECT_LT(furthestX, 0.1f);

    // Building again replaces the mesh and its agents.
    ASSERT_TRUE(world.Build(WallLevel(), {}));
    EXPECT_FALSE(world.IsValid(fresh));
    EXPECT_EQ(world.FindPath({0, 0, -5}, {0, 0, 5}, corners), NavPathStatus::Complete);
    // More than two corners means the path bends, so the wall level has replaced the open one.
    EXPECT_GT(corners.size(), 2u);
}

TEST(NavAgents, SettingsAreClampedWithAWarningAndApplied) {
    NavWorld world;
    ASSERT_TRUE(world.Build(OpenLevel(), {}));
    NavAgentSettings bad;
    // Bad agent settings are corrected and logged, unlike bad build settings, which make the call
    // fail.
    bad.speed = -3;
    bad.acceleration = 0;
    LogCapture log;
    const NavAgentId agent = world.AddAgent({-5, 0, 0}, bad);
    ASSERT_TRUE(world.IsValid(agent));
    EXPECT_TRUE(log.Contains("settings.speed"));
    EXPECT_TRUE(log.Contains("settings.acceleration"));
    EXPECT_EQ(world.Settings(agent)->speed, 0.0f);

    NavAgentSettings fast;
    fast.speed = 6;
    // At 50 m/s² the agent reaches 6 m/s in 0.12 s. In one second it covers at most 6 of the 10 m,
    // so it does not arrive within the measurement.
    fast.acceleration = 50;
    ASSERT_TRUE(world.SetSettings(agent, fast));
    ASSERT_TRUE(world.SetDestination(agent, {5, 0, 0}));
    float top = 0;
    Simulate(world, 1, [&] { top = std::max(top, glm::length(world.Velocity(agent))); });
    EXPECT_NEAR(top, 6.0f, 0.3f);
}

// --- The crowd at rest ---

// One script of changes played on two worlds, one skipping the crowd while it rests and one
// running it every Update: every agent must be where, how fast and which way the other's
// is, bit for bit, after every Update, and the skipping world must have skipped.
TEST(NavCrowdAtRest, SkippingARestingCrowdChangesNothing) {
    NavWorldSettings skipping;
    NavWorldSettings running;
    running.skipCrowdAtRest = false;
    NavWorld worlds[2] = {NavWorld(skipping), NavWorld(running)};
    // Ids belong to the world that gave them out, so each world keeps its own list; the same
    // position in both lists means the same agent.
    std::vector<NavAgentId> ids[2];
    for (NavWorld& w : worlds) ASSERT_TRUE(w.Build(WallLevel(), {}));

    // Frame -> what happens before that frame's Update, on both worlds alike.
    using Change = std::function<void(NavWorld&, std::vector<NavAgentId>&)>;
    // Must stay sorted by frame: the loop below only looks at the next entry, so one out of order
    // would hold up everything after it.
    const std::vector<std::pair<int, Change>> script = {
        {0,
         [](NavWorld& w, std::vector<NavAgentId>& a) {
             a.push_back(w.AddAgent({-4, 0, 4}));
             a.push_back(w.AddAgent({4, 0, 4}));
             a.push_back(w.AddAgent({0, 0, 6}));
             a.push_back(w.AddAgent({0.3f, 0, 6.2f}));  // overlaps: pushed apart, then rests
         }},
        {90,
         [](NavWorld& w, std::vector<NavAgentId>& a) {
             // The target lies across the wall, and the path is dropped at frame 200, part of the
             // way there.
             w.SetDestination(a[0], {-3, 0, -5});
         }},
        {200, [](NavWorld& w, std::vector<NavAgentId>& a) { w.ResetPath(a[0]); }},
        {300, [](NavWorld& w, std::vector<NavAgentId>& a) { w.SetStopped(a[1], true); }},
        {320,
         [](NavWorld& w, std::vector<NavAgentId>& a) {
             // Given while the agent is stopped, so the crowd has a destination but no movement
             // until frame 400 releases it.
             w.SetDestination(a[1], {5, 0, -6});
         }},
        {400, [](NavWorld& w, std::vector<NavAgentId>& a) { w.SetStopped(a[1], false); }},
        {700,
         [](NavWorld& w, std::vector<NavAgentId>& a) {
             w.Warp(a[2], {-1, 0, 7});
         }},
        {800,
         [](NavWorld& w, std::vector<NavAgentId>& a) {
             NavAgentSettings wide;
             wide.radius = 1.2f;  // now overlaps the agent it stood beside
             w.SetSettings(a[3], wide);
         }},
        {900,
         [](NavWorld& w, std::vector<NavAgentId>& a) {
             w.RemoveAgent(a[3]);
             // Takes over place 3 in the list, so later entries address the new agent and not the
             // removed one.
             a[3] = w.AddAgent({-1.2f, 0, 7.1f});  // on top of the warped one
         }},
        // A long search asked for and dropped at once, and one dropped half-way.
        {1000,
         [](NavWorld& w, std::vector<NavAgentId>& a) {
             w.SetDestination(a[2], {8, 0, -8});
         }},
        {1001, [](NavWorld& w, std::vector<NavAgentId>& a) { w.ResetPath(a[2]); }},
        {1100,
         [](NavWorld& w, std::vector<NavAgentId>& a) {
             w.SetDestination(a[0], {-8, 0, -8});
         }},
        {1102, [](NavWorld& w, std::vector<NavAgentId>& a) { w.ResetPath(a[0]); }},
        {1200,
         [](NavWorld& w, std::vector<NavAgentId>& a) {
             w.SetDestination(a[3], {1, 0, 8});
         }},
    };
    size_t next = 0;
    for (int frame = 0; frame < 1500; ++frame) {
        // Runs all changes due on this frame, each on both worlds before either is updated, so the
        // two get identical input.
        for (; next < script.size() && script[next].first == frame; ++next)
            for (int k = 0; k < 2; ++k) script[next].second(worlds[k], ids[k]);
        // Uneven frame times, as a real frame loop has.
        const float dt = frame % 3 == 0 ? 1.0f / 30.0f : kDt;
        for (NavWorld& w : worlds) w.Update(dt);
        for (size_t i = 0; i < ids[0].size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(frame) + " agent " + std::to_string(i));
            const NavAgentId a = ids[0][i], b = ids[1][i];
            // ASSERT ends the test at the first difference; later frames would only repeat its
            // consequences.
            ASSERT_EQ(worlds[0].IsValid(a), worlds[1].IsValid(b));
            ASSERT_EQ(worlds[0].Position(a), worlds[1].Position(b));
            ASSERT_EQ(worlds[0].Velocity(a), worlds[1].Velocity(b));
            ASSERT_EQ(worlds[0].Facing(a), worlds[1].Facing(b));
            ASSERT_EQ(worlds[0].HasArrived(a), worlds[1].HasArrived(b));
            ASSERT_EQ(worlds[0].HasDestination(a), worlds[1].HasDestination(b));
            ASSERT_EQ(worlds[0].PathPending(a), worlds[1].PathPending(b));
            ASSERT_EQ(worlds[0].RemainingDistance(a), worlds[1].RemainingDistance(b));
        }
    }
    // The agents did walk, and were pushed apart, and at rest the crowd was left alone.
    EXPECT_TRUE(worlds[0].HasArrived(ids[0][1]));
    // The trip from (4, 4) to (5, -6) is about 10 m, so 5 m is passed only if the agent really
    // went.
    EXPECT_GT(Flat(worlds[0].Position(ids[0][1]), {4, 0, 4}), 5.0f);
    // Both counts matter: with no skipped updates the comparison would test nothing, and with
    // hardly any run the agents could not have walked.
    EXPECT_GT(worlds[0].CrowdUpdatesSkipped(), 600u);
    EXPECT_GT(worlds[0].CrowdUpdates(), 200u);
    EXPECT_EQ(worlds[1].CrowdUpdatesSkipped(), 0u);
    // The other world runs its crowd on each of the 1500 frames.
    EXPECT_EQ(worlds[1].CrowdUpdates(), 1500u);
}

// A crowd left alone at rest wakes for a destination and walks there.
TEST(NavCrowdAtRest, ARestingAgentSentSomewhereWalksThere) {
    NavWorld world;
    ASSERT_TRUE(world.Build(OpenLevel(), {}));
    const NavAgentId a = world.AddAgent({-5, 0, 0});
    // Gives the new agent time to settle, so the crowd counts as at rest before the counter is
    // read.
    Simulate(world, 1, [] {});
    const std::uint64_t ran = world.CrowdUpdates();
    Simulate(world, 1, [] {});
    // Exactly equal: not one crowd update ran during that second.
    EXPECT_EQ(world.CrowdUpdates(), ran);  // nothing to do
    // Has to end the rest; otherwise the skipping would go on and the agent would never set off.
    ASSERT_TRUE(world.SetDestination(a, {5, 0, 0}));
    Simulate(
        world, 10, [] {}, [&] { return world.HasArrived(a); });
    EXPECT_TRUE(world.HasArrived(a));
    EXPECT_LT(Flat(world.Position(a), {5, 0, 0}), 0.1f);
}

}  // namespace
}  // namespace engine
