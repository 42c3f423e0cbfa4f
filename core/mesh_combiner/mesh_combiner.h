#pragma once
// Merging level scenery into as few meshes as the 16-bit index limit allows.
//
// Marked subtrees (ParentForCombineMesh) are searched for enabled mesh renderers; every
// renderer is split by material (sub-mesh), and all parts whose materials share a name are
// baked into combined meshes of fewer than 65536 vertices each, under one new parent per
// group name ("Combined_Group_<name>"). The sources stop drawing. UncombinedMesh keeps a
// subtree out; CombineMeshOnStart does it all when its object starts.
//
// Matrices are taken when a part is added: combine after the scenery is in its final place
// and before anything of it moves.

#include "engine/core/object.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Mesh;
class MeshRenderer;
struct Material;
}  // namespace engine

namespace fletch {

// Marks the root of a subtree whose renderers are merged with every other marker's of the
// same group name.
class ParentForCombineMesh : public engine::Behaviour {
public:
    const std::string& GroupName() const { return _groupName; }
    void SetGroupName(std::string name) { _groupName = std::move(name); }
    // Search the subtree every time the renderers are asked for, instead of the stored list.
    bool AlwaysFind() const { return _alwaysFind; }
    void SetAlwaysFind(bool always) { _alwaysFind = always; }

    // A fresh search when AlwaysFind(), else the stored list.
    std::vector<engine::MeshRenderer*> MeshRenderersForCombine() const;
    // Replaces the stored list with a fresh search.
    void RefindMeshes();
    // The stored list as it is (authored or from the last RefindMeshes).
    std::vector<engine::MeshRenderer*>& StoredMeshRenderers() { return _meshRenderersForCombine; }

    // The subtree's renderers to merge: depth first from this object, children in order; an
    // inactive object or one with an UncombinedMesh that excludes its children cuts off its
    // whole subtree; only renderers that draw are kept.
    std::vector<engine::MeshRenderer*> FindMeshesForCombine() const;

private:
    std::string _groupName = "CombineGroup";
    bool _alwaysFind = false;
    std::vector<engine::MeshRenderer*> _meshRenderersForCombine;
};

// Keeps its object's subtree out of the merge when IsUncombinedChilds() is set.
class UncombinedMesh : public engine::Behaviour {
public:
    bool IsUncombinedChilds() const { return _isUncombinedChilds; }
    void SetUncombinedChilds(bool on) { _isUncombinedChilds = on; }

private:
    bool _isUncombinedChilds = true;
};

// The renderers of one group name, in the order the markers gave them.
struct CombineMeshesGroup {
    std::string GroupName;
    std::vector<engine::MeshRenderer*> MeshRenderers;
};

// One part to bake: a source mesh, the sub-mesh drawn with the material, and where it stood.
struct CombineEntry {
    std::shared_ptr<const engine::Mesh> mesh;
    int subMeshIndex = 0;
    glm::mat4 localToWorld{1.0f};
};

// Everything of one material (by name): each inner list becomes one combined mesh.
struct CombineMaterialsData {
    // Vertices of a combined mesh stay below this, for 16-bit indices.
    static constexpr size_t kMaxVertices = 65536;

    std::shared_ptr<engine::Material> Material;
    std::vector<std::vector<CombineEntry>> Combines;

    // Appends the renderer's mesh as sub-mesh `submeshIndex`, starting a new inner list when
    // the whole source mesh's vertices would bring the last one to kMaxVertices.
    void AddCombiner(const engine::MeshRenderer& meshFilter, int submeshIndex);
    size_t LastCombinerVertexCount() const { return _lastCombinerVertexCount; }

private:
    size_t _lastCombinerVertexCount = 0;
};

class MeshCombiner {
public:
    // Every marker active in the scene when `findInParent` is null, else those in its subtree.
    static std::vector<ParentForCombineMesh*> FindCombiners(engine::Engine& engine,
                                                            const engine::Transform* findInParent);
    static void RefindMeshesInParent(
        const std::vector<ParentForCombineMesh*>& parentForCombineMesh);
    // One group per distinct name, in the order names first appear.
    static std::vector<CombineMeshesGroup> CalculateCombineMeshesGroup(
        const std::vector<ParentForCombineMesh*>& parentsForCombineMeshes);
    // Merges one group; returns the new parent ("Combined_Group" or "Combined_Group_<name>")
    // with one child "<material>_<k>" per combined mesh. With isDisableCombined the sources
    // stop drawing (their objects, colliders and children stay as they are).
    static engine::SceneObject* Combine(engine::Engine& engine, const CombineMeshesGroup& group,
                                        engine::Transform* parentForCombines,
                                        const std::string& groupName, bool isDisableCombined);
};

// Merges when its object starts: with IsFindAndRecalculateOnStart() the markers under
// FindInParent() (all of the scene when none) are searched afresh and grouped; then every
// group is combined under ParentForCombined() with its sources switched off.
class CombineMeshOnStart : public engine::Behaviour {
public:
    engine::Transform* FindInParent() const { return _findInParent; }
    void SetFindInParent(engine::Transform* t) { _findInParent = t; }
    engine::Transform* ParentForCombined() const { return _parentForCombined; }
    void SetParentForCombined(engine::Transform* t) { _parentForCombined = t; }
    bool IsFindAndRecalculateOnStart() const { return _findAndReclculateOnStart; }
    void SetFindAndRecalculateOnStart(bool on) { _findAndReclculateOnStart = on; }
    // Prepared ahead (kept when the search does not run on start).
    std::vector<ParentForCombineMesh*>& ParentForCombineMeshes() { return _parentForCombineMeshes; }
    std::vector<CombineMeshesGroup>& CombineMeshesGroups() { return _combineMeshesGroups; }
    // The parents made by the last start, one per group.
    const std::vector<engine::SceneObject*>& Combined() const { return _combined; }
    // The combined meshes never move: they join the renderer's static batch, merged there
    // with the other still renderers of their material (default off: drawn one by one).
    bool IsCombinedStatic() const { return _combinedStatic; }
    void SetCombinedStatic(bool on) { _combinedStatic = on; }

protected:
    void Start() override;

private:
    engine::Transform* _findInParent = nullptr;
    engine::Transform* _parentForCombined = nullptr;
    bool _findAndReclculateOnStart = true;
    bool _combinedStatic = false;
    std::vector<ParentForCombineMesh*> _parentForCombineMeshes;
    std::vector<CombineMeshesGroup> _combineMeshesGroups;
    std::vector<engine::SceneObject*> _combined;
};

}  // namespace fletch
