#pragma once
// CPU-side triangle meshes: vertices, indices and sub-meshes, uploaded to the GPU lazily by the
// renderer the first time they are drawn and again after every edit.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  // unit length
    glm::vec4 colour{1.0f};              // linear 0..1, multiplied with the material colour
    glm::vec2 uv{0.0f};
};

// Axis-aligned box. An empty box has min > max.
struct Bounds {
    glm::vec3 min{1e30f};
    glm::vec3 max{-1e30f};

    bool Empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    glm::vec3 Centre() const { return (min + max) * 0.5f; }
    glm::vec3 Size() const { return Empty() ? glm::vec3(0.0f) : max - min; }
    void Encapsulate(const glm::vec3& p);
    void Encapsulate(const Bounds& b);
    // The box around this one after `m` (all eight corners transformed).
    Bounds Transformed(const glm::mat4& m) const;
};

// A range of the index list drawn with one material.
struct SubMesh {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;  // a multiple of 3
};

namespace detail {
// GPU objects of one mesh; owned by whichever renderer uploaded them (see renderer.h).
struct GpuMesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    uint32_t pbo = 0;      // part indices, for meshes that have them
    uint64_t context = 0;  // id of the renderer that made the objects, 0 for none
    uint64_t version = 0;  // mesh version last uploaded
    size_t vertexCapacity = 0, indexCapacity = 0;
};
}  // namespace detail

class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    // Copies share no GPU objects: the copy is uploaded on its own when drawn.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(Mesh&& other) noexcept;

    // For people reading logs and tools; copies and moves take it along.
    std::string name;

    const std::vector<Vertex>& Vertices() const { return _vertices; }
    const std::vector<uint32_t>& Indices() const { return _indices; }
    const std::vector<SubMesh>& SubMeshes() const { return _subMeshes; }

    // The rigid part each vertex moves with (a figure drawn at once, see PartedItem), one per
    // vertex; empty for an ordinary mesh.
    const std::vector<uint8_t>& PartIndices() const { return _parts; }
    std::vector<uint8_t>& EditPartIndices();

    // Editing access: each call marks the mesh changed, so it is uploaded again before its next
    // draw and its bounds are recomputed.
    std::vector<Vertex>& EditVertices();
    std::vector<uint32_t>& EditIndices();
    std::vector<SubMesh>& EditSubMeshes();
    void MarkChanged();

    // Replaces everything; with no sub-meshes given, one sub-mesh covers all indices.
    void Set(std::vector<Vertex> vertices, std::vector<uint32_t> indices,
             std::vector<SubMesh> subMeshes = {});
    void Clear();

    // Appends `other` moved by `transform` (normals follow, re-normalised). Its sub-meshes are
    // added after this mesh's ones, or merged into sub-mesh `intoSubMesh` when that is >= 0.
    void Append(const Mesh& other, const glm::mat4& transform, int intoSubMesh = -1);
    // Moves every vertex by `transform` in place.
    void Transform(const glm::mat4& transform);
    // Sets every vertex colour (the builders make white meshes).
    void SetColour(const glm::vec4& colour);
    // Gives every triangle its own three vertices with the face normal: the low-poly look for a
    // mesh authored with shared, smooth vertices.
    void MakeFlat();

    // Hint: the mesh is edited often (streamed buffer usage). Does not change the contents.
    void SetDynamic(bool dynamic) { _dynamic = dynamic; }
    bool Dynamic() const { return _dynamic; }

    // Local bounds of all vertices, recomputed lazily after a change.
    const Bounds& GetBounds() const;
    size_t TriangleCount() const { return _indices.size() / 3; }
    // Increases on every change; the renderer compares it with what it uploaded.
    uint64_t Version() const { return _version; }

    // Checks indices and sub-meshes against the vertex list; false with a reason otherwise.
    bool Validate(std::string* reason = nullptr) const;

    // The renderer's bookkeeping of this mesh's GPU objects; not for game code.
    detail::GpuMesh& Gpu() const { return _gpu; }

private:
    void ReleaseGpu();

    std::vector<Vertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<SubMesh> _subMeshes;
    std::vector<uint8_t> _parts;
    uint64_t _version = 1;
    bool _dynamic = false;
    mutable Bounds _bounds;
    mutable uint64_t _boundsVersion = 0;
    mutable detail::GpuMesh _gpu;
};

}  // namespace engine
