/*
 * All the merging happens in the constructor: each drawable item picks a part by material and grid
 * cell, its triangles are appended there in world space, and the overall bounds are taken once the
 * parts are complete.
 */
#include "engine/render/static_batch.h"

#include "engine/render/renderer.h"

#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

namespace engine {

StaticBatch::StaticBatch(std::span<const DrawItem> items, Options options) {
    // Group key: material, then grid cell. std::map keeps the parts in a stable order.
    using Key = std::tuple<const Material*, int, int>;
    // Holds indices into _parts rather than pointers, because push_back may move the parts.
    std::map<Key, size_t> partOf;
    for (const DrawItem& item : items) {
        if (!item.mesh || !item.material || item.mesh->Indices().empty()) continue;
        int cx = 0, cz = 0;
        if (options.cellSize > 0.0f) {
            const glm::vec3 c = item.mesh->GetBounds().Transformed(item.world).Centre();
            // floor, not a plain cast, which rounds towards zero: with 10 m cells, centres at x =
            // -3 and x = 3 land in cells -1 and 0, where a cast would put both in 0.
            cx = static_cast<int>(std::floor(c.x / options.cellSize));
            cz = static_cast<int>(std::floor(c.z / options.cellSize));
        }
        const Key key{item.material, cx, cz};
        auto [it, added] = partOf.try_emplace(key, _parts.size());
        if (added) {
            _parts.push_back({item.material, Mesh{}});
            _parts.back().mesh.Set({}, {}, {{0, 0}});
        }
        Mesh& target = _parts[it->second].mesh;
        if (item.subMesh < 0) {
            target.Append(*item.mesh, item.world, 0);
        } else if (item.subMesh < static_cast<int>(item.mesh->SubMeshes().size())) {
            // Only the one sub-mesh: copy its triangles and the vertices they use.
            const SubMesh& sm = item.mesh->SubMeshes()[item.subMesh];
            const auto& srcIdx = item.mesh->Indices();
            const auto& srcVerts = item.mesh->Vertices();
            // Maps source vertex numbers to new ones in order of first use, so shared vertices
            // stay shared: indices 7, 8, 9, 9, 8, 10 become 0, 1, 2, 2, 1, 3 with four vertices
            // copied.
            std::unordered_map<uint32_t, uint32_t> remap;
            std::vector<Vertex> verts;
            std::vector<uint32_t> idx;
            idx.reserve(sm.indexCount);
            for (uint32_t i = sm.firstIndex; i < sm.firstIndex + sm.indexCount; ++i) {
                auto [r, fresh] = remap.try_emplace(srcIdx[i], uint32_t(verts.size()));
                if (fresh) verts.push_back(srcVerts[srcIdx[i]]);
                idx.push_back(r->second);
            }
            Mesh one;
            one.Set(std::move(verts), std::move(idx));
            target.Append(one, item.world, 0);
        }
    }
    for (Part& p : _parts) _bounds.Encapsulate(p.mesh.GetBounds());
}

size_t StaticBatch::TriangleCount() const {
    size_t n = 0;
    for (const Part& p : _parts) n += p.mesh.TriangleCount();
    return n;
}

}  // namespace engine
