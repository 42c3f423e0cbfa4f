#pragma once
// Triangle soup that a navigation mesh is built from: the level's static geometry in world
// space (metres), collected from boxes, ramps and triangle meshes.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

// What a triangle means to walkers. NotWalkable triangles are still solid (they block and
// carve the surface below them) but nothing is ever walked on top of them.
enum class NavArea : std::uint8_t { NotWalkable = 0, Walkable = 1 };

class NavGeometry {
public:
    // Adds world-space triangles. Each index triple is one triangle, wound counter-clockwise
    // seen from the side that can be walked on (outward normals, as for rendering); slopes
    // steeper than the build's max slope are not walkable whatever their area.
    // On bad input (index count not a multiple of 3, index out of range, non-finite vertex)
    // logs an error naming `source` and the field, adds nothing and returns false.
    bool AddTriangles(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> indices,
                      NavArea area = NavArea::Walkable, std::string_view source = "triangles");

    // A solid box: centre and half extents in metres, rotated about its centre.
    bool AddBox(const glm::vec3& center, const glm::vec3& halfExtents,
                const glm::quat& rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                NavArea area = NavArea::Walkable);

    // A solid wedge filling the box (centre, half extents, rotation) whose top rises from the
    // bottom face at local -z to the top face at local +z. Its slope is
    // atan(2 * halfExtents.y / (2 * halfExtents.z)).
    bool AddRamp(const glm::vec3& center, const glm::vec3& halfExtents,
                 const glm::quat& rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                 NavArea area = NavArea::Walkable);

    void Clear();
    bool Empty() const { return _areas.empty(); }
    std::size_t TriangleCount() const { return _areas.size(); }

    // Flat storage for the builder: x, y, z per vertex; three indices and one area a triangle.
    const std::vector<float>& Vertices() const { return _vertices; }
    const std::vector<int>& Indices() const { return _indices; }
    const std::vector<NavArea>& Areas() const { return _areas; }

    // Axis-aligned bounds of every vertex added; both zero while empty.
    glm::vec3 BoundsMin() const { return _boundsMin; }
    glm::vec3 BoundsMax() const { return _boundsMax; }

private:
    bool AddShape(std::span<const glm::vec3> localCorners, std::span<const std::uint32_t> indices,
                  const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                  NavArea area, std::string_view source);

    std::vector<float> _vertices;
    std::vector<int> _indices;
    std::vector<NavArea> _areas;
    glm::vec3 _boundsMin{0.0f};
    glm::vec3 _boundsMax{0.0f};
};

}  // namespace engine
