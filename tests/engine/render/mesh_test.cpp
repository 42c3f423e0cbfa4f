/*
 * Tests the mesh container and the functions that build basic shapes, mostly by measuring the
 * geometry instead of comparing stored vertex lists. A table of shapes feeds the parameterised
 * tests, which check counts, closure, winding, normals and spare capacity for each entry. Two
 * small helpers carry most of the proof: the cross product of a triangle's edges gives its facing
 * and area, and a map of directed edges shows whether a surface is closed. The remaining tests
 * take single shapes or hand-made meshes through appending, editing, flattening and validation.
 */
#include "engine/render/mesh.h"

#include "engine/render/mesh_builders.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>

namespace engine {
namespace {

// The result is not normalised: its direction shows which side the corners run counter-clockwise
// on, and its length is twice the triangle's area. Callers normalise it or halve its length as
// they need.
glm::vec3 FaceNormal(const Mesh& m, size_t tri) {
    const auto& v = m.Vertices();
    const auto& i = m.Indices();
    const glm::vec3 a = v[i[tri * 3]].position, b = v[i[tri * 3 + 1]].position,
                    c = v[i[tri * 3 + 2]].position;
    return glm::cross(b - a, c - a);
}

// Every edge, with vertices welded by position, is used once in each direction: no holes, no
// flipped triangles.
bool IsClosed(const Mesh& m, std::string* why) {
    // Flat-shaded shapes repeat a position once per face, so comparing indices would report holes
    // everywhere. Rounding to 1/10000 of a unit gives such copies one key: 0.5 becomes 5000.
    auto key = [](const glm::vec3& p) {
        return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4),
                               std::lround(p.z * 1e4));
    };
    using Key = decltype(key(glm::vec3()));
    // Edges are counted with their direction. A triangle 0, 1, 2 adds 0-1, 1-2 and 2-0, and its
    // neighbour across the first edge must add 1-0. A flipped neighbour adds 0-1 again and raises
    // that count to 2.
    std::map<std::pair<Key, Key>, int> edges;
    const auto& v = m.Vertices();
    const auto& idx = m.Indices();
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
        for (int e = 0; e < 3; ++e)
            ++edges[{key(v[idx[t + e]].position), key(v[idx[t + (e + 1) % 3]].position)}];
    for (const auto& [edge, count] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        // The end check must come before back->second is read. A missing reverse edge is a hole.
        if (count != 1 || back == edges.end() || back->second != 1) {
            *why = "an edge is used " + std::to_string(count) + " times forwards and " +
                   std::to_string(back == edges.end() ? 0 : back->second) + " backwards";
            return false;
        }
    }
    // A mesh without triangles also gets here and counts as closed, so callers check the triangle
    // count separately where it matters.
    return true;
}

float Area(const Mesh& m) {
    float a = 0;
    for (size_t t = 0; t < m.TriangleCount(); ++t) a += glm::length(FaceNormal(m, t)) * 0.5f;
    return a;
}

struct BuilderCase {
    // Also the test's name suffix, and a name containing "smooth" selects the looser normal check,
    // so renaming a case can change what it tests.
    std::string name;
    std::function<Mesh()> build;
    size_t triangles;
    // When false, the edge check and the outward-facing check are skipped, as for the flat fan and
    // plane.
    bool closed;
    // Left at zero, the bounds are not compared.
    glm::vec3 size;  // of the bounds
};

std::vector<BuilderCase> BuilderCases() {
    // Triangle counts are written as formulas where that helps. A sphere of 8 by 6 has two
    // triangles per slice in each middle band and one at each pole: 2 * 8 * (6 - 1) = 80. The
    // capsule without a straight part loses its side band, two triangles for each of 6 slices,
    // leaving 24 - 12 = 12.
    return {
        {"box",
         [] {
             return BuildBox({2, 3, 4});
         },
         12,
         true,
         {2, 3, 4}},
        {"sphere", [] { return BuildSphere(1.0f, 8, 6); }, 8 * 10, true, {2, 2, 2}},
        {"sphere_min", [] { return BuildSphere(1.0f, 3, 2); }, 3 * 2, true, {}},
        {"capsule", [] { return BuildCapsule(0.5f, 2.0f, 8, 2); }, 4 * 8 * 2, true, {1, 2, 1}},
        // No straight part: the two hemispheres meet, the side band has no height.
        {"capsule_ball", [] { return BuildCapsule(0.5f, 1.0f, 6, 1); }, 4 * 6 - 2 * 6, true, {}},
        {"cylinder", [] { return BuildCylinder(0.5f, 2.0f, 8); }, 32, true, {1, 2, 1}},
        {"cone", [] { return BuildCone(1.0f, 2.0f, 6); }, 12, true, {}},
        {"ramp",
         [] {
             return BuildRamp({2, 1, 3});
         },
         8,
         true,
         {2, 1, 3}},
        {"fan", [] { return BuildFan(3.0f, 90.0f, 7); }, 7, false, {}},
        {"plane",
         [] {
             return BuildPlane({4, 6}, 3);
         },
         18,
         false,
         {4, 0, 6}},
        {"sphere_smooth",
         [] { return BuildSphere(1.0f, 8, 6, Shading::Smooth); },
         80,
         true,
         {2, 2, 2}},
        {"capsule_smooth",
         [] { return BuildCapsule(0.4f, 1.8f, 8, 3, Shading::Smooth); },
         4 * 8 * 3,
         true,
         {0.8f, 1.8f, 0.8f}},
        {"cylinder_smooth", [] { return BuildCylinder(1, 1, 5, Shading::Smooth); }, 20, true, {}},
        {"cone_smooth", [] { return BuildCone(1, 1, 5, Shading::Smooth); }, 10, true, {}},
    };
}

class Builders : public testing::TestWithParam<BuilderCase> {};

TEST_P(Builders, CountsClosureAndNormals) {
    const BuilderCase& c = GetParam();
    const Mesh m = c.build();
    std::string why;
    // Fatal, because the loops below use the indices to reach into the vertex list without
    // checking them.
    ASSERT_TRUE(m.Validate(&why)) << why;
    EXPECT_EQ(m.TriangleCount(), c.triangles);
    ASSERT_EQ(m.SubMeshes().size(), 1u);
    EXPECT_EQ(m.SubMeshes()[0].indexCount, m.Indices().size());
    if (c.closed) {
        EXPECT_TRUE(IsClosed(m, &why)) << why;
    }
    // One non-zero component is enough to turn the check on, so the plane's height of 0 is
    // compared as well.
    if (c.size != glm::vec3(0.0f)) {
        const glm::vec3 s = m.GetBounds().Size();
        EXPECT_NEAR(s.x, c.size.x, 1e-4f);
        EXPECT_NEAR(s.y, c.size.y, 1e-4f);
        EXPECT_NEAR(s.z, c.size.z, 1e-4f);
    }

    glm::vec3 inside(0.0f);  // mean of the vertices: inside a convex shape
    // Each position is divided before it is added, so the sum is already the mean.
    for (const Vertex& v : m.Vertices()) inside += v.position / float(m.Vertices().size());
    const bool smooth = c.name.find("smooth") != std::string::npos;
    for (size_t t = 0; t < m.TriangleCount(); ++t) {
        const glm::vec3 face = glm::normalize(FaceNormal(m, t));
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = m.Vertices()[m.Indices()[t * 3 + k]];
            ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << "triangle " << t;
            const float agree = glm::dot(v.normal, face);
            // Flat normals must match their face to within about 0.8 degrees. Smooth ones are
            // blended across neighbouring faces, so they need only lie on the same side.
            ASSERT_GT(agree, smooth ? 0.0f : 0.9999f) << "triangle " << t;
        }
        // Counter-clockwise front faces point away from the inside (closed shapes).
        if (c.closed) {
            const auto& i = m.Indices();
            const glm::vec3 centroid =
                (m.Vertices()[i[t * 3]].position + m.Vertices()[i[t * 3 + 1]].position +
                 m.Vertices()[i[t * 3 + 2]].position) /
                3.0f;
            // This holds for convex shapes only: from an inner point, each face centre lies on the
            // side its outward normal points to. A closed but concave shape in the table could
            // fail here without being wrong.
            ASSERT_GT(glm::dot(face, centroid - inside), 0.0f) << "triangle " << t;
        }
    }
}

// Built meshes live as long as what shows them: no spare room is kept in their lists.
TEST_P(Builders, KeepNoSpareRoom) {
    // Initialised directly from the returned mesh. Copying it first could trim the lists and hide
    // spare capacity.
    const Mesh m = GetParam().build();
    EXPECT_EQ(m.Vertices().capacity(), m.Vertices().size());
    EXPECT_EQ(m.Indices().capacity(), m.Indices().size());
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the table.
INSTANTIATE_TEST_SUITE_P(All, Builders, testing::ValuesIn(BuilderCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Builders, SmoothSphereNormalsPointFromTheCentre) {
    const Mesh m = BuildSphere(2.0f, 10, 7, Shading::Smooth);
    for (const Vertex& v : m.Vertices()) {
        EXPECT_NEAR(glm::length(v.position), 2.0f, 1e-4f);
        EXPECT_GT(glm::dot(v.normal, glm::normalize(v.position)), 0.9999f);
    }
}

TEST(Builders, BoxAreaAndRampVolumeShape) {
    // Two each of 2 x 3, 3 x 4 and 2 x 4 faces: 2 * 26 = 52.
    EXPECT_NEAR(Area(BuildBox({2, 3, 4})), 2 * (6 + 12 + 8), 1e-3f);
    // The slope rises toward forward (-Z): the top edge is at the back.
    const Mesh ramp = BuildRamp({2, 1, 3});
    for (const Vertex& v : ramp.Vertices()) {
        // The ramp is 1 high and centred, so its top edge is at y = 0.5; the threshold picks out
        // those vertices. Half of the depth of 3 gives the expected z of -1.5.
        if (v.position.y > 0.4f) {
            EXPECT_NEAR(v.position.z, -1.5f, 1e-5f);
        }
    }
    EXPECT_NEAR(Area(BuildPlane({4, 6}, 5)), 24.0f, 1e-3f);
}

TEST(Builders, FanSpansItsAngleAroundForward) {
    for (float angle : {30.0f, 90.0f, 200.0f, 360.0f}) {
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        const float radius = 4.0f;
        const Mesh m = BuildFan(radius, angle, 16);
        ASSERT_EQ(m.TriangleCount(), 16u);
        float minA = 1e9f, maxA = -1e9f, apexSum = 0.0f;
        for (const Vertex& v : m.Vertices()) {
            EXPECT_NEAR(v.position.y, 0.0f, 1e-6f);
            EXPECT_GT(v.normal.y, 0.9999f);  // faces up
            // The apex has no direction, so it is left out of the radius and angle checks.
            if (glm::length(v.position) < 1e-6f) continue;
            EXPECT_NEAR(glm::length(v.position), radius, 1e-4f);
            // Signed angle from -Z, positive toward -X (counter-clockwise from above).
            const float a = glm::degrees(std::atan2(-v.position.x, -v.position.z));
            minA = std::min(minA, a);
            maxA = std::max(maxA, a);
        }
        for (size_t t = 0; t < m.TriangleCount(); ++t) {
            const auto& i = m.Indices();
            // Relies on each triangle starting at the apex, which leaves corners 1 and 2 on the
            // rim. For 90 degrees, each of the 16 triangles adds 5.625.
            const glm::vec3 b = m.Vertices()[i[t * 3 + 1]].position;
            const glm::vec3 c = m.Vertices()[i[t * 3 + 2]].position;
            apexSum += glm::degrees(std::acos(glm::dot(glm::normalize(b), glm::normalize(c))));
        }
        EXPECT_NEAR(apexSum, angle, 1e-2f);
        // On a full circle the ends meet at 180 degrees, where rounding decides whether atan2
        // gives plus or minus, so the extremes prove nothing. At 200 they are still distinct, at
        // -100 and 100.
        if (angle < 360.0f) {
            EXPECT_NEAR(minA, -angle / 2, 1e-3f);
            EXPECT_NEAR(maxA, angle / 2, 1e-3f);
        }
    }
}

TEST(Mesh, AppendMovesGeometryAndKeepsSubMeshes) {
    Mesh m = BuildBox();
    Mesh other = BuildBox();
    other.EditSubMeshes() = {{0, 18}, {18, 18}};  // two halves
    m.Append(other, glm::translate(glm::mat4(1.0f), {10, 0, 0}));
    ASSERT_EQ(m.SubMeshes().size(), 3u);
    // The appended ranges move up by the 36 indices already present: 0 becomes 36 and 18 becomes
    // 54.
    EXPECT_EQ(m.SubMeshes()[1].firstIndex, 36u);
    EXPECT_EQ(m.SubMeshes()[2].firstIndex, 54u);
    EXPECT_EQ(m.SubMeshes()[2].indexCount, 18u);
    EXPECT_NEAR(m.GetBounds().max.x, 10.5f, 1e-5f);
    std::string why;
    EXPECT_TRUE(m.Validate(&why)) << why;

    // Merging into an earlier sub-mesh shifts the ones after it.
    m.Append(BuildBox(), glm::mat4(1.0f), 0);
    ASSERT_EQ(m.SubMeshes().size(), 3u);
    EXPECT_EQ(m.SubMeshes()[0].indexCount, 72u);
    // Sub-mesh 0 grows from 36 to 72 indices, so its followers move by 36, to 72 and 90. Otherwise
    // the ranges would overlap.
    EXPECT_EQ(m.SubMeshes()[1].firstIndex, 72u);
    EXPECT_EQ(m.SubMeshes()[2].firstIndex, 90u);
    EXPECT_TRUE(m.Validate(&why)) << why;
}

TEST(Mesh, MirroredAppendKeepsFacesOutward) {
    Mesh m;
    // The negative x scale reverses the winding, which Append has to undo. The uneven scale also
    // means normals cannot be transformed like positions and need their length restored.
    m.Append(BuildCone(1, 2, 5), glm::scale(glm::mat4(1.0f), {-1, 2, 1}));
    std::string why;
    EXPECT_TRUE(IsClosed(m, &why)) << why;
    for (size_t t = 0; t < m.TriangleCount(); ++t) {
        const glm::vec3 face = glm::normalize(FaceNormal(m, t));
        const glm::vec3 n = m.Vertices()[m.Indices()[t * 3]].normal;
        // The closure check alone would accept a mesh turned entirely inside out, so the winding
        // is compared with the stored normals too.
        EXPECT_GT(glm::dot(face, n), 0.999f) << "triangle " << t;
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
    }
}

TEST(Mesh, EditsBumpTheVersionAndRefreshBounds) {
    Mesh m = BuildBox();
    const uint64_t v0 = m.Version();
    EXPECT_NEAR(m.GetBounds().max.y, 0.5f, 1e-6f);
    m.EditVertices()[0].position.y = 7.0f;
    EXPECT_GT(m.Version(), v0);
    // The bounds were already read once before the edit, so a cached result that was not refreshed
    // would still say 0.5.
    EXPECT_NEAR(m.GetBounds().max.y, 7.0f, 1e-6f);
    const uint64_t v1 = m.Version();
    (void)m.Vertices();  // reading changes nothing
    EXPECT_EQ(m.Version(), v1);
}

TEST(Mesh, MakeFlatSplitsSharedVertices) {
    // A tetrahedron with four shared vertices and meaningless normals.
    Mesh m;
    std::vector<Vertex> v(4);
    v[0].position = {0, 0, 0};
    v[1].position = {1, 0, 0};
    v[2].position = {0, 1, 0};
    v[3].position = {0, 0, 1};
    // Wound to face outwards: 0, 2, 1 gives a normal along -Z, and 1, 2, 3 gives one along (1, 1,
    // 1).
    m.Set(v, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
    m.MakeFlat();
    // Four triangles with three corners each and nothing shared, since a vertex can hold just one
    // normal.
    ASSERT_EQ(m.Vertices().size(), 12u);
    std::string why;
    EXPECT_TRUE(IsClosed(m, &why)) << why;
    for (size_t t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k) {
            const glm::vec3 n = m.Vertices()[t * 3 + k].normal;
            EXPECT_GT(glm::dot(n, glm::normalize(FaceNormal(m, t))), 0.9999f);
        }
    // Vertex 9 is the first corner of the fourth triangle, whose unit normal has 1 / sqrt(3),
    // about 0.577, on each axis.
    EXPECT_GT(m.Vertices()[9].normal.x, 0.5f);  // the slanted face leans out along +X, +Y, +Z
}

TEST(Mesh, ValidateNamesTheFault) {
    Mesh m;
    std::vector<Vertex> v(3);
    m.Set(v, {0, 1, 5});
    std::string why;
    EXPECT_FALSE(m.Validate(&why));
    EXPECT_NE(why.find("vertex 5"), std::string::npos) << why;
    // The indices are valid now, but the sub-mesh claims six of them where three exist, so the
    // message has to name the range instead of a vertex.
    m.Set(v, {0, 1, 2}, {{0, 6}});
    EXPECT_FALSE(m.Validate(&why));
    EXPECT_NE(why.find("sub-mesh 0"), std::string::npos) << why;
}

}  // namespace
}  // namespace engine
