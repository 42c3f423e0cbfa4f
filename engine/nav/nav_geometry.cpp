/*
 * Gathers level geometry into flat arrays of coordinates, indices and one area per triangle, and
 * tracks the bounds of what was added. Boxes and ramps start as unit corner tables; AddShape
 * scales, turns and places them, winds their faces outwards and passes them on to AddTriangles,
 * where the arrays grow. AddTriangles finishes its checks before its first write, so a rejected
 * call leaves arrays and bounds as they were.
 */
#include "engine/nav/nav_geometry.h"

#include "engine/core/log.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Unit box corners: bit 0 is +x, bit 1 is +y, bit 2 is +z.
constexpr glm::vec3 kBoxCorners[8] = {
    {-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1},
};
// The winding is mixed: the first -x triangle as listed has its normal along +x, into the box.
// AddShape turns such triangles round, so the order within a triple carries no meaning here.
constexpr std::uint32_t kBoxTriangles[36] = {
    0, 2, 6, 0, 6, 4,  // -x
    1, 3, 7, 1, 7, 5,  // +x
    0, 1, 5, 0, 5, 4,  // -y
    2, 3, 7, 2, 7, 6,  // +y
    0, 1, 3, 0, 3, 2,  // -z
    4, 5, 7, 4, 7, 6,  // +z
};

// Wedge: the bottom face, and the top edge along local +z.
constexpr glm::vec3 kRampCorners[6] = {
    {-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1},
};
constexpr std::uint32_t kRampTriangles[24] = {
    0, 1, 3, 0, 3, 2,  // bottom
    0, 1, 5, 0, 5, 4,  // slope
    2, 3, 5, 2, 5, 4,  // back
    0, 2, 4,           // -x side
    1, 3, 5,           // +x side
};

}  // namespace

bool NavGeometry::AddTriangles(std::span<const glm::vec3> vertices,
                               std::span<const std::uint32_t> indices, NavArea area,
                               std::string_view source) {
    if (indices.size() % 3 != 0) {
        Log::Error("nav geometry '{}': indices count {} is not a multiple of 3", source,
                   indices.size());
        return false;
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (!Finite(vertices[i])) {
            Log::Error("nav geometry '{}': vertices[{}] is not a finite position", source, i);
            return false;
        }
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= vertices.size()) {
            Log::Error("nav geometry '{}': indices[{}] = {} is out of range ({} vertices)", source,
                       i, indices[i], vertices.size());
            return false;
        }
    }
    // No triangles is a success, and the vertices passed along are dropped.
    if (indices.empty()) return true;

    // Indices count from the caller's first vertex, so they are shifted past those already stored:
    // with 8 vertices in place, index 3 becomes 11.
    const int base = static_cast<int>(_vertices.size() / 3);
    // The first triangle seeds the bounds. Growing them from their initial zero would pull the
    // world origin into the build area.
    if (_areas.empty()) _boundsMin = _boundsMax = vertices[indices[0]];
    for (const glm::vec3& v : vertices) _vertices.insert(_vertices.end(), {v.x, v.y, v.z});
    // Only referenced vertices count: a stray one must not grow the build area.
    for (std::uint32_t index : indices) {
        _boundsMin = glm::min(_boundsMin, vertices[index]);
        _boundsMax = glm::max(_boundsMax, vertices[index]);
    }
    for (std::uint32_t index : indices) _indices.push_back(base + static_cast<int>(index));
    _areas.insert(_areas.end(), indices.size() / 3, area);
    return true;
}

bool NavGeometry::AddBox(const glm::vec3& center, const glm::vec3& halfExtents,
                         const glm::quat& rotation, NavArea area) {
    return AddShape(kBoxCorners, kBoxTriangles, center, halfExtents, rotation, area, "box");
}

bool NavGeometry::AddRamp(const glm::vec3& center, const glm::vec3& halfExtents,
                          const glm::quat& rotation, NavArea area) {
    return AddShape(kRampCorners, kRampTriangles, center, halfExtents, rotation, area, "ramp");
}

bool NavGeometry::AddShape(std::span<const glm::vec3> localCorners,
                           std::span<const std::uint32_t> indices, const glm::vec3& center,
                           const glm::vec3& halfExtents, const glm::quat& rotation, NavArea area,
                           std::string_view source) {
    if (!Finite(center)) {
        Log::Error("nav geometry '{}': center is not a finite position", source);
        return false;
    }
    // A zero extent would flatten the shape and leave some faces without a normal, and the winding
    // test below relies on one.
    if (!Finite(halfExtents) || halfExtents.x <= 0 || halfExtents.y <= 0 || halfExtents.z <= 0) {
        Log::Error("nav geometry '{}': halfExtents ({}, {}, {}) must all be > 0 m", source,
                   halfExtents.x, halfExtents.y, halfExtents.z);
        return false;
    }
    // Any quaternion of usable length is accepted and scaled to unit length, so that rotating the
    // corners does not also resize them. Near-zero length cannot be divided out.
    const float len = glm::length(glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w));
    if (!std::isfinite(len) || len < 1e-6f) {
        Log::Error("nav geometry '{}': rotation is not a valid quaternion", source);
        return false;
    }
    const glm::quat q = rotation / len;

    std::vector<glm::vec3> corners;
    corners.reserve(localCorners.size());
    glm::vec3 centroid(0.0f);
    for (const glm::vec3& c : localCorners) {
        corners.push_back(center + q * (c * halfExtents));
        centroid += corners.back();
    }
    centroid /= static_cast<float>(corners.size());

    // Both shapes are convex: wind every face outwards so its top counts as walkable.
    std::vector<std::uint32_t> wound(indices.begin(), indices.end());
    for (std::size_t t = 0; t + 2 < wound.size(); t += 3) {
        const glm::vec3& a = corners[wound[t]];
        const glm::vec3& b = corners[wound[t + 1]];
        const glm::vec3& c = corners[wound[t + 2]];
        const glm::vec3 normal = glm::cross(b - a, c - a);
        // The centroid lies inside a convex shape, so the vector from it to a face's middle points
        // outwards. A negative dot product means the normal points inwards, and swapping two
        // corners reverses it. For a top face at y = 1 around a centroid at 0, a normal of (0, -4,
        // 0) gives -4 and is turned.
        if (glm::dot(normal, (a + b + c) / 3.0f - centroid) < 0)
            std::swap(wound[t + 1], wound[t + 2]);
    }
    return AddTriangles(corners, wound, area, source);
}

// The bounds return to zero with the arrays; the next AddTriangles seeds them again because the
// areas are empty.
void NavGeometry::Clear() {
    _vertices.clear();
    _indices.clear();
    _areas.clear();
    _boundsMin = _boundsMax = glm::vec3(0.0f);
}

}  // namespace engine
