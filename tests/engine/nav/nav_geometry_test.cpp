/*
 * Checks that NavGeometry gathers triangle meshes, boxes and ramps into one list of triangles, and
 * that it refuses malformed input with a log line while staying empty. The shape tests read the
 * stored vertex and index arrays back through one small helper and rebuild the face normals from
 * them, so winding and slope are judged on the stored data itself. Each test makes its own
 * geometry, so the tests do not depend on their order.
 */
#include "engine/nav/nav_geometry.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

// One mesh that must be refused; `message` is a fragment the log has to contain.
struct BadTriangles {
    const char* name;
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
    const char* message;
};

TEST(NavGeometry, RejectsMalformedTrianglesNamingTheField) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row breaks one rule: 4 indices do not divide into triples, index 5 lies past the last
    // of 3 vertices, and one coordinate is NaN.
    const BadTriangles cases[] = {
        {"count", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2, 0}, "indices count 4"},
        {"range", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 5}, "indices[2] = 5 is out of range"},
        {"nan", {{0, 0, 0}, {nan, 0, 0}, {0, 0, 1}}, {0, 1, 2}, "vertices[1] is not a finite"},
    };
    for (const BadTriangles& c : cases) {
        SCOPED_TRACE(c.name);
        NavGeometry geo;
        LogCapture log;
        EXPECT_FALSE(geo.AddTriangles(c.vertices, c.indices, NavArea::Walkable, "level.json"));
        // A refused mesh must leave nothing behind, vertices included, or the indices of a later
        // mesh would be offset by orphans.
        EXPECT_TRUE(geo.Empty());
        EXPECT_TRUE(geo.Vertices().empty());
        EXPECT_TRUE(log.Contains("level.json")) << "error names the source";
        EXPECT_TRUE(log.Contains(c.message));
    }
}

TEST(NavGeometry, RejectsDegenerateShapes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    NavGeometry geo;
    LogCapture log;
    // A y half extent of 0 gives a box without volume; the ramp below tries a negative one.
    EXPECT_FALSE(geo.AddBox({0, 0, 0}, {1, 0, 1}));
    EXPECT_TRUE(log.Contains("halfExtents"));
    EXPECT_FALSE(geo.AddRamp({0, 0, 0}, {1, -1, 1}));
    EXPECT_FALSE(geo.AddBox({nan, 0, 0}, {1, 1, 1}));
    EXPECT_TRUE(log.Contains("center"));
    // A quaternion of four zeros has length 0, so it cannot be normalised into a rotation.
    EXPECT_FALSE(geo.AddBox({0, 0, 0}, {1, 1, 1}, glm::quat(0, 0, 0, 0)));
    EXPECT_TRUE(log.Contains("rotation"));
    EXPECT_TRUE(geo.Empty());
}

glm::vec3 Vertex(const NavGeometry& geo, int index) {
    // Vertices are stored as a flat float array, three per vertex, so vertex 2 starts at element
    // 6. The index is not checked here and must be below size / 3.
    const float* v = geo.Vertices().data() + index * 3;
    return {v[0], v[1], v[2]};
}

struct ShapeCase {
    const char* name;
    bool ramp;
    glm::quat rotation;
    glm::vec3 boundsMin, boundsMax;
};

// Every face must point away from the solid, or Recast would take floors for ceilings.
TEST(NavGeometry, ShapesAreWoundOutwardsAndPlacedByTheirTransform) {
    const glm::vec3 center(10, 1, -4);
    const glm::vec3 half(2, 1, 0.5f);
    // A quarter turn about y swaps the x and z half extents: (2, 1, 0.5) then spans x 9.5..10.5
    // and z -6..-2 around the centre.
    const glm::quat yaw90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const ShapeCase cases[] = {
        {"box", false, glm::quat(1, 0, 0, 0), {8, 0, -4.5f}, {12, 2, -3.5f}},
        {"box turned", false, yaw90, {9.5f, 0, -6}, {10.5f, 2, -2}},
        {"ramp", true, glm::quat(1, 0, 0, 0), {8, 0, -4.5f}, {12, 2, -3.5f}},
        {"ramp turned", true, yaw90, {9.5f, 0, -6}, {10.5f, 2, -2}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavGeometry geo;
        ASSERT_TRUE(c.ramp ? geo.AddRamp(center, half, c.rotation)
                           : geo.AddBox(center, half, c.rotation));
        // A box has 6 quads of two triangles each; a ramp has 3 quads and 2 triangular sides, so 6
        // + 2 = 8.
        EXPECT_EQ(geo.TriangleCount(), c.ramp ? 8u : 12u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(geo.BoundsMin()[k], c.boundsMin[k], 1e-4f);
            EXPECT_NEAR(geo.BoundsMax()[k], c.boundsMax[k], 1e-4f);
        }
        glm::vec3 inside(0);  // the mean of the corners lies inside a convex solid
        const int corners = static_cast<int>(geo.Vertices().size() / 3);
        for (int i = 0; i < corners; ++i) inside += Vertex(geo, i) / static_cast<float>(corners);
        int upFacing = 0;
        for (std::size_t t = 0; t < geo.TriangleCount(); ++t) {
            const glm::vec3 a = Vertex(geo, geo.Indices()[t * 3]);
            const glm::vec3 b = Vertex(geo, geo.Indices()[t * 3 + 1]);
            const glm::vec3 d = Vertex(geo, geo.Indices()[t * 3 + 2]);
            const glm::vec3 n = glm::normalize(glm::cross(b - a, d - a));
            // The winding decides the sign of the normal, so a positive dot product with the line
            // from the inner point to the face's centroid means the face looks outwards.
            EXPECT_GT(glm::dot(n, (a + b + d) / 3.0f - inside), 0.01f) << "triangle " << t;
            // This ramp rises 2 m over 1 m, which still gives its slope a normal with y of about
            // 0.45; upright sides have 0 and the underside -1.
            if (n.y > 0.1f) ++upFacing;
        }
        EXPECT_EQ(upFacing, 2) << "only the top (or slope) faces up";
    }
}

TEST(NavGeometry, RampSlopeFollowsItsProportions) {
    NavGeometry geo;
    // Rises 1 m over 2 m: atan(0.5) = 26.6 degrees.
    ASSERT_TRUE(geo.AddRamp({0, 0.5f, 0}, {1, 0.5f, 1}));
    float steepestUp = 0;
    for (std::size_t t = 0; t < geo.TriangleCount(); ++t) {
        const glm::vec3 a = Vertex(geo, geo.Indices()[t * 3]);
        const glm::vec3 b = Vertex(geo, geo.Indices()[t * 3 + 1]);
        const glm::vec3 d = Vertex(geo, geo.Indices()[t * 3 + 2]);
        const glm::vec3 n = glm::normalize(glm::cross(b - a, d - a));
        // The y of a unit normal is the cosine of its angle to the vertical, which equals the
        // slope of the face. The filter leaves out upright faces and the underside.
        if (n.y > 0.1f) steepestUp = std::max(steepestUp, glm::degrees(std::acos(n.y)));
    }
    EXPECT_NEAR(steepestUp, 26.57f, 0.05f);
}

TEST(NavGeometry, AppendsMeshesWithOffsetIndicesAndStrayVerticesDoNotGrowBounds) {
    NavGeometry geo;
    // No index refers to the fourth vertex, so it is stored but must not stretch the bounds.
    const glm::vec3 tri[] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {500, 500, 500}};
    const std::uint32_t idx[] = {0, 1, 2};
    ASSERT_TRUE(geo.AddTriangles(tri, idx, NavArea::NotWalkable));
    ASSERT_TRUE(geo.AddTriangles(tri, idx));
    ASSERT_EQ(geo.Indices().size(), 6u);
    // The first mesh stored 4 vertices, the stray one included, so index 0 of the second becomes
    // 4.
    EXPECT_EQ(geo.Indices()[3], 4) << "second mesh's indices follow the first mesh's vertices";
    EXPECT_EQ(geo.Areas()[0], NavArea::NotWalkable);
    EXPECT_EQ(geo.Areas()[1], NavArea::Walkable);
    EXPECT_EQ(geo.BoundsMax(), glm::vec3(1, 0, 1));
    geo.Clear();
    EXPECT_TRUE(geo.Empty());
    EXPECT_EQ(geo.BoundsMax(), glm::vec3(0));
}

}  // namespace
}  // namespace engine
