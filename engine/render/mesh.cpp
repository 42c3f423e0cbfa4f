/*
 * Edits a triangle mesh's CPU lists, derives its bounds and hands its GPU objects over for
 * deletion. Changes to geometry raise a version counter, which GetBounds compares with the version
 * it last measured and the renderer with the one it last uploaded. Set, Append and MakeFlat
 * rebuild the lists, and Transform is built on Append. GPU handles belong to one mesh at a time:
 * copying never carries them over, moves pass them on, and the destructor queues them for the
 * context that made them.
 */
#include "engine/render/mesh.h"

#include "engine/render/gpu_release.h"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace engine {

void Bounds::Encapsulate(const glm::vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
}

void Bounds::Encapsulate(const Bounds& b) {
    // An empty box must be skipped: its corners, fed in as points, would stretch this box to 1e30
    // on each axis.
    if (b.Empty()) return;
    Encapsulate(b.min);
    Encapsulate(b.max);
}

Bounds Bounds::Transformed(const glm::mat4& m) const {
    Bounds out;
    if (Empty()) return out;
    for (int i = 0; i < 8; ++i) {
        // The three bits of `i` pick min or max per axis: 5 is binary 101, giving max.x, min.y,
        // max.z.
        glm::vec3 corner((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
        out.Encapsulate(glm::vec3(m * glm::vec4(corner, 1.0f)));
    }
    return out;
}

Mesh::~Mesh() {
    ReleaseGpu();
}

// `_version`, the bounds cache and `_gpu` keep their defaults, so the copy measures and uploads
// itself.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      _vertices(other._vertices),
      _indices(other._indices),
      _subMeshes(other._subMeshes),
      _parts(other._parts),
      _dynamic(other._dynamic) {}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    name = other.name;
    _vertices = other._vertices;
    _indices = other._indices;
    _subMeshes = other._subMeshes;
    _parts = other._parts;
    _dynamic = other._dynamic;
    MarkChanged();
    return *this;
}

Mesh::Mesh(Mesh&& other) noexcept
    : name(std::move(other.name)),
      _vertices(std::move(other._vertices)),
      _indices(std::move(other._indices)),
      _subMeshes(std::move(other._subMeshes)),
      _parts(std::move(other._parts)),
      _version(other._version),
      _dynamic(other._dynamic),
      _gpu(other._gpu) {
    // Without this, `other`'s destructor would queue objects that this mesh now owns.
    other._gpu = {};
    other.Clear();
}

Mesh& Mesh::operator=(Mesh&& other) noexcept {
    if (this == &other) return *this;
    ReleaseGpu();
    name = std::move(other.name);
    _vertices = std::move(other._vertices);
    _indices = std::move(other._indices);
    _subMeshes = std::move(other._subMeshes);
    _parts = std::move(other._parts);
    _dynamic = other._dynamic;
    _gpu = other._gpu;
    other._gpu = {};
    other.Clear();
    // A fresh version so nothing mistakes the moved-in contents for what was uploaded before.
    _version = std::max(_version, other._version) + 1;
    // Versions count from 1, so 0 matches none and the taken-over GPU objects count as out of
    // date.
    _gpu.version = 0;
    return *this;
}

// GL objects must be deleted on the context that owns them, so the names are queued instead. The
// queue ignores a zero context or name, which covers a mesh that was never uploaded.
void Mesh::ReleaseGpu() {
    using Kind = detail::GpuRelease::Kind;
    detail::QueueGpuRelease(_gpu.context, Kind::VertexArray, _gpu.vao);
    detail::QueueGpuRelease(_gpu.context, Kind::Buffer, _gpu.vbo);
    detail::QueueGpuRelease(_gpu.context, Kind::Buffer, _gpu.ibo);
    if (_gpu.pbo) detail::QueueGpuRelease(_gpu.context, Kind::Buffer, _gpu.pbo);
    _gpu = {};
}

std::vector<uint8_t>& Mesh::EditPartIndices() {
    MarkChanged();
    return _parts;
}

// The version rises when the reference is handed out, not when it is written through. Code that
// keeps the reference and writes after a draw or GetBounds must call MarkChanged itself.
std::vector<Vertex>& Mesh::EditVertices() {
    MarkChanged();
    return _vertices;
}

std::vector<uint32_t>& Mesh::EditIndices() {
    MarkChanged();
    return _indices;
}

std::vector<SubMesh>& Mesh::EditSubMeshes() {
    MarkChanged();
    return _subMeshes;
}

void Mesh::MarkChanged() {
    ++_version;
}

void Mesh::Set(std::vector<Vertex> vertices, std::vector<uint32_t> indices,
               std::vector<SubMesh> subMeshes) {
    _vertices = std::move(vertices);
    _indices = std::move(indices);
    _subMeshes = std::move(subMeshes);
    // Part indices are per vertex, so the old ones don't fit the new list.
    _parts.clear();
    if (_subMeshes.empty() && !_indices.empty())
        _subMeshes.push_back({0, static_cast<uint32_t>(_indices.size())});
    MarkChanged();
}

void Mesh::Clear() {
    _vertices.clear();
    _indices.clear();
    _subMeshes.clear();
    _parts.clear();
    MarkChanged();
}

void Mesh::Append(const Mesh& other, const glm::mat4& transform, int intoSubMesh) {
    const uint32_t base = static_cast<uint32_t>(_vertices.size());
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // where the plain matrix would tilt them.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    _vertices.reserve(_vertices.size() + other._vertices.size());
    for (Vertex v : other._vertices) {
        v.position = glm::vec3(transform * glm::vec4(v.position, 1.0f));
        const glm::vec3 n = normalMatrix * v.normal;
        const float len = glm::length(n);
        v.normal = len > 0.0f ? n / len : v.normal;
        _vertices.push_back(v);
    }
    // A mirroring transform turns the winding inside out; swap two corners to keep it.
    const bool flip = glm::determinant(glm::mat3(transform)) < 0.0f;
    const bool merge = intoSubMesh >= 0 && intoSubMesh < static_cast<int>(_subMeshes.size());
    std::vector<uint32_t> added;
    added.reserve(other._indices.size());
    std::vector<SubMesh> ranges = other._subMeshes;
    if (ranges.empty() && !other._indices.empty())
        ranges.push_back({0, static_cast<uint32_t>(other._indices.size())});
    for (const SubMesh& sm : ranges) {
        // `added` is not yet in `_indices`, so both sizes count: with 6 indices present, ranges of
        // 3 and 6 start at 6 and 9.
        const uint32_t first = static_cast<uint32_t>(_indices.size() + added.size());
        for (uint32_t i = 0; i + 2 < sm.indexCount; i += 3) {
            const uint32_t* t = &other._indices[sm.firstIndex + i];
            added.push_back(base + t[0]);
            added.push_back(base + (flip ? t[2] : t[1]));
            added.push_back(base + (flip ? t[1] : t[2]));
        }
        if (!merge) _subMeshes.push_back({first, sm.indexCount});
    }
    if (merge) {
        // Put the new triangles right after the target sub-mesh and shift the ones behind it.
        SubMesh& target = _subMeshes[intoSubMesh];
        const uint32_t at = target.firstIndex + target.indexCount;
        _indices.insert(_indices.begin() + at, added.begin(), added.end());
        const uint32_t count = static_cast<uint32_t>(added.size());
        // With sub-meshes {0, 6} and {6, 3}, merging 3 indices into the first inserts at 6, moves
        // the second to {9, 3} and grows the first to {0, 9}. The target is left out because an
        // empty one starts at `at` itself and would be shifted too.
        for (SubMesh& sm : _subMeshes)
            if (&sm != &target && sm.firstIndex >= at) sm.firstIndex += count;
        target.indexCount += count;
    } else {
        _indices.insert(_indices.end(), added.begin(), added.end());
    }
    MarkChanged();
}

void Mesh::Transform(const glm::mat4& transform) {
    // The lists move into a temporary and come back through Append, which also corrects normals
    // and winding. Vertex order is unchanged, so `_parts`, left in place, still matches.
    Mesh copy;
    copy._vertices = std::move(_vertices);
    copy._indices = std::move(_indices);
    copy._subMeshes = std::move(_subMeshes);
    _vertices.clear();
    _indices.clear();
    _subMeshes.clear();
    Append(copy, transform);
}

void Mesh::SetColour(const glm::vec4& colour) {
    for (Vertex& v : _vertices) v.colour = colour;
    MarkChanged();
}

void Mesh::MakeFlat() {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(_indices.size());
    indices.reserve(_indices.size());
    for (size_t i = 0; i + 2 < _indices.size(); i += 3) {
        Vertex a = _vertices[_indices[i]], b = _vertices[_indices[i + 1]],
               c = _vertices[_indices[i + 2]];
        const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        const float len = glm::length(n);
        // A zero-area triangle has no face normal; it keeps its vertex normals and is still
        // written out, so later index positions don't shift.
        if (len > 0.0f) a.normal = b.normal = c.normal = n / len;
        for (const Vertex* v : {&a, &b, &c}) {
            indices.push_back(static_cast<uint32_t>(vertices.size()));
            vertices.push_back(*v);
        }
    }
    // Sub-mesh ranges stay the same: index i still belongs to the same triangle.
    _vertices = std::move(vertices);
    _indices = std::move(indices);
    MarkChanged();
}

const Bounds& Mesh::GetBounds() const {
    if (_boundsVersion != _version) {
        _bounds = Bounds{};
        for (const Vertex& v : _vertices) _bounds.Encapsulate(v.position);
        _boundsVersion = _version;
    }
    return _bounds;
}

bool Mesh::Validate(std::string* reason) const {
    auto fail = [&](std::string text) {
        if (reason) *reason = std::move(text);
        return false;
    };
    if (_indices.size() % 3 != 0)
        return fail("index count " + std::to_string(_indices.size()) + " is not a multiple of 3");
    for (size_t i = 0; i < _indices.size(); ++i)
        if (_indices[i] >= _vertices.size())
            return fail("index " + std::to_string(i) + " points at vertex " +
                        std::to_string(_indices[i]) + " of " + std::to_string(_vertices.size()));
    for (size_t s = 0; s < _subMeshes.size(); ++s) {
        const SubMesh& sm = _subMeshes[s];
        // Where size_t has 64 bits, widening first keeps the sum from wrapping: in 32 bits,
        // firstIndex 4294967295 plus 3 would come out as 2 and pass.
        if (sm.indexCount % 3 != 0 || size_t(sm.firstIndex) + sm.indexCount > _indices.size())
            return fail("sub-mesh " + std::to_string(s) + " range [" +
                        std::to_string(sm.firstIndex) + ", +" + std::to_string(sm.indexCount) +
                        ") does not fit " + std::to_string(_indices.size()) + " indices");
    }
    return true;
}

}  // namespace engine
