/*
 * Bakes many mesh renderers into a few combined meshes. Markers collect the renderers below them,
 * CalculateCombineMeshesGroup joins markers with equal group names, and Combine sorts a group's
 * sub-meshes by material name into batches limited by vertex count. The batches are then written
 * out in world space as children of a new object. CombineMeshOnStart runs these steps in order.
 * Matrices and visibility are read while combining, so the scenery has to be in place by then.
 */
#include "core/mesh_combiner/mesh_combiner.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/render_system.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <algorithm>

namespace fletch {
namespace {

// MaterialOf relies on the material list being non-empty: size() - 1 would wrap around on an empty
// one.
bool Draws(const engine::MeshRenderer& r) {
    return r.visible && r.mesh && !r.materials.empty();
}

// Adds a renderer before those of its children. The early returns come before the recursion, which
// is how an inactive or excluded object cuts off everything below it.
void Walk(const engine::Transform& t, std::vector<engine::MeshRenderer*>& out) {
    const engine::SceneObject& object = t.GetSceneObject();
    if (!object.ActiveInHierarchy()) return;
    if (const auto* keepOut = object.GetComponent<UncombinedMesh>();
        keepOut && keepOut->IsUncombinedChilds())
        return;
    if (auto* r = object.GetComponent<engine::MeshRenderer>(); r && Draws(*r)) out.push_back(r);
    for (const engine::Transform* child : t.Children()) Walk(*child, out);
}

// Starts at `t` itself, so a marker placed on the root counts as under it.
bool IsUnder(const engine::Transform& t, const engine::Transform& root) {
    for (const engine::Transform* p = &t; p; p = p->Parent())
        if (p == &root) return true;
    return false;
}

// The material a renderer draws sub-mesh i with (the last repeats).
std::shared_ptr<engine::Material> MaterialOf(const engine::MeshRenderer& r, size_t i) {
    // With two materials and three sub-meshes, sub-mesh 2 uses index min(2, 1) = 1.
    const engine::MaterialRef& ref = r.materials[std::min(i, r.materials.size() - 1)];
    // A tinted renderer merges with its own colours.
    if (ref.HasInstance()) return std::make_shared<engine::Material>(*ref.Get());
    return ref.Shared();
}

// Sub-mesh `index` of `source` moved by `m`, appended to `vertices`/`indices`.
void AppendPart(const CombineEntry& e, std::vector<engine::Vertex>& vertices,
                std::vector<uint32_t>& indices) {
    const engine::Mesh& source = *e.mesh;
    // Taken before anything is appended: with 100 vertices already there, source index 3 becomes
    // 103.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    // The inverse transpose keeps normals perpendicular under uneven scale: scale (2, 1, 1) turns
    // a normal along (1, 1, 0) into one along (0.5, 1, 0).
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(e.localToWorld)));
    // The loop variable is a copy, so the shared source mesh stays as it is. The whole vertex list
    // is appended even for one sub-mesh, which lets the source indices work with just the base
    // added.
    for (engine::Vertex v : source.Vertices()) {
        v.position = glm::vec3(e.localToWorld * glm::vec4(v.position, 1.0f));
        const glm::vec3 n = normalMatrix * v.normal;
        const float length = glm::length(n);
        // A normal of almost no length cannot be normalised and falls back to up.
        v.normal = length > 1e-12f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
        vertices.push_back(v);
    }
    const std::vector<uint32_t>& from = source.Indices();
    // A mesh without a sub-mesh table is one part that uses the whole index list.
    uint32_t first = 0, count = static_cast<uint32_t>(from.size());
    if (!source.SubMeshes().empty()) {
        const engine::SubMesh& s = source.SubMeshes()[static_cast<size_t>(e.subMeshIndex)];
        first = s.firstIndex;
        count = s.indexCount;
    }
    for (uint32_t i = first; i < first + count && i < from.size(); ++i)
        indices.push_back(base + from[i]);
}

}  // namespace

// ParentForCombineMesh ---------------------------------------------------------------------

std::vector<engine::MeshRenderer*> ParentForCombineMesh::FindMeshesForCombine() const {
    std::vector<engine::MeshRenderer*> out;
    Walk(GetTransform(), out);
    return out;
}

std::vector<engine::MeshRenderer*> ParentForCombineMesh::MeshRenderersForCombine() const {
    return _alwaysFind ? FindMeshesForCombine() : _meshRenderersForCombine;
}

void ParentForCombineMesh::RefindMeshes() {
    _meshRenderersForCombine = FindMeshesForCombine();
}

// CombineMaterialsData ---------------------------------------------------------------------

void CombineMaterialsData::AddCombiner(const engine::MeshRenderer& meshFilter, int submeshIndex) {
    // The whole source mesh counts, even when only one of its sub-meshes is baked.
    const size_t vertices = meshFilter.mesh ? meshFilter.mesh->Vertices().size() : 0;
    // Only the last batch is tried. With 40000 vertices in it, a mesh of 30000 would make 70000,
    // so a new list starts and its count becomes 30000. A total of exactly 65536 also starts a new
    // one.
    if (Combines.empty() || _lastCombinerVertexCount + vertices >= kMaxVertices) {
        Combines.emplace_back();
        _lastCombinerVertexCount = 0;
    }
    _lastCombinerVertexCount += vertices;
    // The matrix is copied now, so moving the source later does not change the bake.
    Combines.back().push_back(
        {meshFilter.mesh, submeshIndex, meshFilter.GetTransform().LocalToWorldMatrix()});
}

// MeshCombiner -----------------------------------------------------------------------------

std::vector<ParentForCombineMesh*> MeshCombiner::FindCombiners(
    engine::Engine& engine, const engine::Transform* findInParent) {
    std::vector<ParentForCombineMesh*> all;
    engine.FindObjectsOfType(all);
    if (!findInParent) return all;
    std::vector<ParentForCombineMesh*> under;
    for (ParentForCombineMesh* p : all)
        if (IsUnder(p->GetTransform(), *findInParent)) under.push_back(p);
    return under;
}

void MeshCombiner::RefindMeshesInParent(
    const std::vector<ParentForCombineMesh*>& parentForCombineMesh) {
    for (ParentForCombineMesh* p : parentForCombineMesh)
        if (p) p->RefindMeshes();
}

std::vector<CombineMeshesGroup> MeshCombiner::CalculateCombineMeshesGroup(
    const std::vector<ParentForCombineMesh*>& parentsForCombineMeshes) {
    std::vector<CombineMeshesGroup> groups;
    for (const ParentForCombineMesh* p : parentsForCombineMeshes) {
        if (!p) continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const CombineMeshesGroup& g) {
            return g.GroupName == p->GroupName();
        });
        if (it == groups.end()) it = groups.insert(groups.end(), {p->GroupName(), {}});
        // Held in a local because both iterators below must come from one vector, and the call
        // returns a new one each time.
        const std::vector<engine::MeshRenderer*> renderers = p->MeshRenderersForCombine();
        it->MeshRenderers.insert(it->MeshRenderers.end(), renderers.begin(), renderers.end());
    }
    return groups;
}

engine::SceneObject* MeshCombiner::Combine(engine::Engine& engine, const CombineMeshesGroup& group,
                                           engine::Transform* parentForCombines,
                                           const std::string& groupName, bool isDisableCombined) {
    std::vector<CombineMaterialsData> materials;
    int layer = -1;
    for (engine::MeshRenderer* renderer : group.MeshRenderers) {
        // Tested again because a prepared list may hold renderers hidden since. With
        // isDisableCombined this also drops duplicates: the first pass hides the renderer, so its
        // second entry fails here.
        if (!renderer || !Draws(*renderer)) continue;
        // The first renderer that draws gives its layer to the whole result; -1 means none was
        // found and leaves the new objects' layer alone.
        if (layer < 0) layer = renderer->GetSceneObject().Layer();
        // At least one round, so a mesh without a sub-mesh table is still added, as part 0.
        const size_t subMeshes = std::max<size_t>(1, renderer->mesh->SubMeshes().size());
        for (size_t i = 0; i < subMeshes; ++i) {
            std::shared_ptr<engine::Material> material = MaterialOf(*renderer, i);
            if (!material) continue;
            // Materials match by name: equal names merge, drawn with the first one seen.
            auto it = std::find_if(
                materials.begin(), materials.end(),
                [&](const CombineMaterialsData& d) { return d.Material->name == material->name; });
            if (it == materials.end()) {
                it = materials.insert(materials.end(), CombineMaterialsData{});
                it->Material = material;
            }
            it->AddCombiner(*renderer, static_cast<int>(i));
        }
        // Only the drawing stops: the object keeps its colliders, children and behaviours.
        if (isDisableCombined) {
            renderer->visible = false;
            // A still renderer is drawn by the renderer's static batch: that must drop it.
            if (renderer->isStatic) engine.GetOrAddSystem<engine::RenderSystem>().RebuildStatic();
        }
    }

    // Made even when nothing was collected; the parent then has no children.
    engine::SceneObject* parent = engine.CreateObject(
        groupName.empty() ? std::string("Combined_Group") : "Combined_Group_" + groupName,
        parentForCombines);
    if (layer >= 0) parent->SetLayer(layer);
    for (const CombineMaterialsData& data : materials) {
        for (size_t k = 0; k < data.Combines.size(); ++k) {
            engine::SceneObject* child = engine.CreateObject(
                fmt::format("{}_{}", data.Material->name, k), &parent->GetTransform());
            // Vertices are baked in world space: the child sits at the world origin.
            child->GetTransform().SetPositionAndRotation(glm::vec3(0.0f),
                                                         glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            child->GetTransform().SetLocalScale(glm::vec3(1.0f));
            if (layer >= 0) child->SetLayer(layer);
            // Fresh buffers for each child, so its indices count from 0 again.
            std::vector<engine::Vertex> vertices;
            std::vector<uint32_t> indices;
            for (const CombineEntry& e : data.Combines[k]) AppendPart(e, vertices, indices);
            auto mesh = std::make_shared<engine::Mesh>();
            mesh->Set(std::move(vertices), std::move(indices));
            mesh->name = "Mesh_" + groupName + "_" + child->Name();
            auto* renderer = child->AddComponent<engine::MeshRenderer>();
            renderer->mesh = std::move(mesh);
            renderer->SetMaterial(data.Material);
        }
    }
    return parent;
}

// CombineMeshOnStart -----------------------------------------------------------------------

void CombineMeshOnStart::Start() {
    // The stored lists are refreshed before grouping, because markers without AlwaysFind hand out
    // their stored list. With the search off, groups prepared beforehand are combined as they are.
    if (_findAndReclculateOnStart) {
        _parentForCombineMeshes = MeshCombiner::FindCombiners(GetEngine(), _findInParent);
        MeshCombiner::RefindMeshesInParent(_parentForCombineMeshes);
        _combineMeshesGroups = MeshCombiner::CalculateCombineMeshesGroup(_parentForCombineMeshes);
    }
    _combined.clear();
    for (const CombineMeshesGroup& group : _combineMeshesGroups) {
        engine::SceneObject* parent =
            MeshCombiner::Combine(GetEngine(), group, _parentForCombined, group.GroupName, true);
        // The new renderers are flagged before the rebuild, so that the static batch can take them
        // in.
        if (_combinedStatic) {
            for (engine::Transform* child : parent->GetTransform().Children())
                if (auto* r = child->GetSceneObject().GetComponent<engine::MeshRenderer>())
                    r->isStatic = true;
            GetEngine().GetOrAddSystem<engine::RenderSystem>().RebuildStatic();
        }
        _combined.push_back(parent);
    }
}

}  // namespace fletch
