/*
 * Checks how renderers below group markers are gathered, baked into shared meshes and switched off
 * at their source. The usual path is to make a marker, hang pieces below it, store its list with
 * RefindMeshes, gather markers by group name with CalculateCombineMeshesGroup and pass a group to
 * Combine, which returns a parent with one child per merged mesh. The stored list is a snapshot,
 * so the pieces must exist before RefindMeshes runs. Two tests leave these steps to
 * CombineMeshOnStart, which does them during an engine step. The fixture gives each test a fresh
 * engine, box mesh and stone material.
 */
#include "core/mesh_combiner/mesh_combiner.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batch.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/render_system.h"
#include "engine/scene/scene_camera.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <memory>
#include <string>
#include <vector>

namespace fletch {
namespace {

// Each call makes a separate object, so two materials can share a name and still be told apart by
// pointer.
std::shared_ptr<engine::Material> MakeMaterial(const std::string& name, glm::vec4 colour) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    m->colour = colour;
    return m;
}

class MeshCombinerTest : public ::testing::Test {
protected:
    // Makes a drawable object below parent. Without a mesh argument it shows the fixture's shared
    // box, 1 unit wide and centred on the object.
    engine::SceneObject* Piece(const std::string& name, engine::Transform* parent, glm::vec3 at,
                               std::shared_ptr<engine::Material> material,
                               std::shared_ptr<const engine::Mesh> mesh = nullptr) {
        engine::SceneObject* o = e.CreateObject(name, parent);
        o->GetTransform().SetPosition(at);
        auto* r = o->AddComponent<engine::MeshRenderer>();
        r->mesh = mesh ? mesh : box;
        r->SetMaterial(std::move(material));
        return o;
    }
    // The group name is independent of the object's name: it decides which markers are merged
    // together. The marker starts without pieces, which the tests add below its transform.
    ParentForCombineMesh* Marker(const std::string& name, const std::string& group) {
        engine::SceneObject* o = e.CreateObject(name);
        auto* marker = o->AddComponent<ParentForCombineMesh>();
        marker->SetGroupName(group);
        return marker;
    }
    static const engine::MeshRenderer* RendererOf(const engine::SceneObject* o) {
        return o->GetComponent<engine::MeshRenderer>();
    }

    engine::Engine e;
    // Pieces share this one mesh, and expected counts are written as multiples of its own counts,
    // so the tests do not depend on how many vertices BuildBox makes.
    std::shared_ptr<const engine::Mesh> box =
        std::make_shared<engine::Mesh>(engine::BuildBox(glm::vec3(1.0f)));
    std::shared_ptr<engine::Material> stone = MakeMaterial("Stone", {0.5f, 0.5f, 0.5f, 1});
};

// Materials are matched by name, not by pointer or settings: three pieces with the names Stone,
// Stone and Wood give two merged meshes, and the red colour of the second Stone is dropped.
TEST_F(MeshCombinerTest, EqualMaterialNamesMergeIntoOneMeshWithTheFirstMaterial) {
    ParentForCombineMesh* marker = Marker("Scenery", "Yard");
    auto stoneAgain = MakeMaterial("Stone", {1, 0, 0, 1});  // same name, other settings
    auto wood = MakeMaterial("Wood", {0.6f, 0.4f, 0.2f, 1});
    engine::SceneObject* a = Piece("A", &marker->GetTransform(), {0, 0, 0}, stone);
    engine::SceneObject* b = Piece("B", &marker->GetTransform(), {3, 0, 0}, stoneAgain);
    engine::SceneObject* c = Piece("C", &marker->GetTransform(), {0, 0, 5}, wood);

    marker->RefindMeshes();
    const auto groups = MeshCombiner::CalculateCombineMeshesGroup({marker});
    // An ASSERT, because groups[0] is read next and would be out of range in an empty list.
    ASSERT_EQ(groups.size(), 1u);
    engine::SceneObject* parent = MeshCombiner::Combine(e, groups[0], nullptr, "Yard", true);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->Name(), "Combined_Group_Yard");
    ASSERT_EQ(parent->GetTransform().ChildCount(), 2u);
    const engine::SceneObject& stones = parent->GetTransform().GetChild(0)->GetSceneObject();
    const engine::SceneObject& woods = parent->GetTransform().GetChild(1)->GetSceneObject();
    // The number counts the merged meshes of one material from 0, so it only rises when a material
    // needs more than one mesh.
    EXPECT_EQ(stones.Name(), "Stone_0");
    EXPECT_EQ(woods.Name(), "Wood_0");
    const engine::MeshRenderer* merged = stones.GetComponent<engine::MeshRenderer>();
    ASSERT_NE(merged, nullptr);
    // Compares pointers, since stone and stoneAgain have the same name and only identity shows
    // which one was kept.
    EXPECT_EQ(merged->materials[0].Get(), stone.get()) << "the first material of that name";
    EXPECT_EQ(merged->mesh->name, "Mesh_Yard_Stone_0");
    // Vertices and indices are appended and not welded or shared, so two boxes give exactly twice
    // the counts of one.
    EXPECT_EQ(merged->mesh->Vertices().size(), 2 * box->Vertices().size());
    EXPECT_EQ(merged->mesh->Indices().size(), 2 * box->Indices().size());
    // Baked where the sources stood: the two boxes span x -0.5..3.5.
    const engine::Bounds bounds = merged->mesh->GetBounds();
    // Vertices left in each box's own space would span only -0.5..0.5, so the far edge at 3 + 0.5
    // shows that the positions were moved into the merged mesh.
    EXPECT_NEAR(bounds.min.x, -0.5f, 1e-4f);
    EXPECT_NEAR(bounds.max.x, 3.5f, 1e-4f);
    // The sources stop drawing; their objects stay on (colliders, children, behaviours).
    for (const engine::SceneObject* o : {a, b, c}) {
        EXPECT_FALSE(RendererOf(o)->visible) << o->Name();
        EXPECT_TRUE(o->ActiveInHierarchy()) << o->Name();
    }
}

TEST_F(MeshCombinerTest, ReachingTheVertexLimitStartsAnotherCombinedMesh) {
    // A mesh just big enough that three of them reach 65536 vertices.
    auto big = std::make_shared<engine::Mesh>();
    // 65536 / 3 rounds down to 21845, and three of those make 65535, one short of the limit. The
    // added 1 makes the sum 65538, so the third piece has to go elsewhere.
    const size_t third = CombineMaterialsData::kMaxVertices / 3 + 1;  // 21846
    // One triangle is enough, because the split depends on the number of vertices and not on the
    // indices.
    big->Set(std::vector<engine::Vertex>(third), {0, 1, 2});
    ParentForCombineMesh* marker = Marker("Scenery", "Big");
    for (int i = 0; i < 3; ++i)
        Piece("P" + std::to_string(i), &marker->GetTransform(), {}, stone, big);
    marker->RefindMeshes();

    // Fills the lists directly first, to see where the split falls before any mesh is built.
    CombineMaterialsData data;
    data.Material = stone;
    for (engine::MeshRenderer* r : marker->MeshRenderersForCombine()) data.AddCombiner(*r, 0);
    ASSERT_EQ(data.Combines.size(), 2u);
    EXPECT_EQ(data.Combines[0].size(), 2u);  // 43692 + 21846 = 65538 would be too many
    EXPECT_EQ(data.Combines[1].size(), 1u);
    // Counts the last list only: the third piece opened it, so it holds 21846 and not the total of
    // 65538.
    EXPECT_EQ(data.LastCombinerVertexCount(), third);

    // The same marker now takes the full path, where the two lists must become two children,
    // Stone_0 and Stone_1.
    const auto groups = MeshCombiner::CalculateCombineMeshesGroup({marker});
    engine::SceneObject* parent = MeshCombiner::Combine(e, groups[0], nullptr, "Big", true);
    ASSERT_EQ(parent->GetTransform().ChildCount(), 2u);
    EXPECT_EQ(parent->GetTransform().GetChild(1)->GetSceneObject().Name(), "Stone_1");
    for (const engine::Transform* child : parent->GetTransform().Children())
        EXPECT_LT(
            child->GetSceneObject().GetComponent<engine::MeshRenderer>()->mesh->Vertices().size(),
            CombineMaterialsData::kMaxVertices);
}

// A renderer with several materials is split up: each material gets its own merged mesh with just
// the triangles of its sub-mesh.
TEST_F(MeshCombinerTest, TheWholeSourceMeshCountsEvenForOneOfItsSubMeshes) {
    // Two sub-meshes with two materials: each material's list counts all the vertices.
    auto twoPart = std::make_shared<engine::Mesh>();
    // The pairs are first index and index count: {0, 3} covers indices 0 to 2 and {3, 3} covers 3
    // to 5, one triangle each.
    twoPart->Set(std::vector<engine::Vertex>(6), {0, 1, 2, 3, 4, 5}, {{0, 3}, {3, 3}});
    ParentForCombineMesh* marker = Marker("Scenery", "Two");
    engine::SceneObject* o = Piece("Two", &marker->GetTransform(), {}, stone, twoPart);
    // Piece has set the first material, so this one lands in the second place and belongs to the
    // second sub-mesh.
    o->GetComponent<engine::MeshRenderer>()->materials.emplace_back(
        MakeMaterial("Glass", {1, 1, 1, 1}));
    marker->RefindMeshes();
    // The group list is a temporary that lives until the end of this full expression, so its first
    // element stays valid while Combine runs.
    engine::SceneObject* parent = MeshCombiner::Combine(
        e, MeshCombiner::CalculateCombineMeshesGroup({marker})[0], nullptr, "", true);
    EXPECT_EQ(parent->Name(), "Combined_Group");
    ASSERT_EQ(parent->GetTransform().ChildCount(), 2u);
    for (const engine::Transform* child : parent->GetTransform().Children()) {
        const auto* r = child->GetSceneObject().GetComponent<engine::MeshRenderer>();
        EXPECT_EQ(r->mesh->Indices().size(), 3u) << "only its own sub-mesh's triangles";
    }
}

// Six of the eight pieces must be left out or kept for a different reason each, and a piece that
// is left out must go on drawing as before, or it would vanish without a merged copy.
TEST_F(MeshCombinerTest, InactiveAndExcludedSubtreesAreNeitherCombinedNorHidden) {
    ParentForCombineMesh* marker = Marker("Scenery", "Yard");
    engine::Transform* root = &marker->GetTransform();
    engine::SceneObject* kept = Piece("Kept", root, {}, stone);
    engine::SceneObject* off = Piece("Off", root, {}, stone);
    engine::SceneObject* offChild = Piece("OffChild", &off->GetTransform(), {}, stone);
    // Only the parent is switched off. OffChild drops out because it is inactive in the hierarchy,
    // though its own switch is still on.
    off->SetActive(false);
    engine::SceneObject* excluded = Piece("Excluded", root, {}, stone);
    engine::SceneObject* excludedChild =
        Piece("ExcludedChild", &excluded->GetTransform(), {}, stone);
    // With true the exclusion reaches the whole subtree, so ExcludedChild is skipped without a
    // component of its own.
    excluded->AddComponent<UncombinedMesh>()->SetUncombinedChilds(true);
    engine::SceneObject* allowed = Piece("Allowed", root, {}, stone);
    // With false the component does not keep its object out: Allowed is found below.
    allowed->AddComponent<UncombinedMesh>()->SetUncombinedChilds(false);
    engine::SceneObject* hidden = Piece("Hidden", root, {}, stone);
    hidden->GetComponent<engine::MeshRenderer>()->visible = false;

    const std::vector<engine::MeshRenderer*> found = marker->FindMeshesForCombine();
    ASSERT_EQ(found.size(), 2u);
    // Results follow the order of the children, so Kept comes before Allowed.
    EXPECT_EQ(found[0], kept->GetComponent<engine::MeshRenderer>());
    EXPECT_EQ(found[1], allowed->GetComponent<engine::MeshRenderer>());

    marker->RefindMeshes();
    MeshCombiner::Combine(e, MeshCombiner::CalculateCombineMeshesGroup({marker})[0], nullptr,
                          "Yard", true);
    // Hidden is not in this list, since its renderer was invisible from the start.
    for (const engine::SceneObject* o : {off, offChild, excluded, excludedChild})
        EXPECT_TRUE(RendererOf(o)->visible) << o->Name();
    EXPECT_FALSE(RendererOf(kept)->visible);
}

// Groups appear in the order in which their names are first met: North opens Walls, Props opens
// the second group, and South joins Walls although it comes last.
TEST_F(MeshCombinerTest, MarkersOfOneNameAcrossTheSceneMakeOneParent) {
    ParentForCombineMesh* north = Marker("North", "Walls");
    ParentForCombineMesh* props = Marker("Props", "Props");
    ParentForCombineMesh* south = Marker("South", "Walls");
    Piece("N", &north->GetTransform(), {0, 0, 10}, stone);
    Piece("P", &props->GetTransform(), {5, 0, 0}, stone);
    Piece("S", &south->GetTransform(), {0, 0, -10}, stone);
    engine::SceneObject* level = e.CreateObject("Level");
    engine::SceneObject* combinedHere = e.CreateObject("Combined", &level->GetTransform());
    // No search root is set, so the whole scene is searched; the markers are found although none
    // of them is below Level.
    auto* starter = level->AddComponent<CombineMeshOnStart>();
    starter->SetParentForCombined(&combinedHere->GetTransform());
    e.Step(1.0f / 60.0f);  // Start

    ASSERT_EQ(starter->CombineMeshesGroups().size(), 2u);
    EXPECT_EQ(starter->CombineMeshesGroups()[0].GroupName, "Walls");
    EXPECT_EQ(starter->CombineMeshesGroups()[0].MeshRenderers.size(), 2u);
    EXPECT_EQ(starter->CombineMeshesGroups()[1].GroupName, "Props");
    ASSERT_EQ(starter->Combined().size(), 2u);
    EXPECT_EQ(starter->Combined()[0]->Name(), "Combined_Group_Walls");
    EXPECT_EQ(starter->Combined()[0]->GetTransform().Parent(), &combinedHere->GetTransform());
    const auto* walls = starter->Combined()[0]
                            ->GetTransform()
                            .GetChild(0)
                            ->GetSceneObject()
                            .GetComponent<engine::MeshRenderer>();
    // The two boxes stand 20 units apart and still share a mesh: the name and the material decide,
    // not the distance.
    EXPECT_EQ(walls->mesh->Vertices().size(), 2 * box->Vertices().size());

    // Under a given root only that root's markers are found.
    EXPECT_EQ(MeshCombiner::FindCombiners(e, &north->GetTransform()).size(), 1u);
    // A null root means the whole scene. The count is still 3 because combining leaves the markers
    // in place.
    EXPECT_EQ(MeshCombiner::FindCombiners(e, nullptr).size(), 3u);
}

TEST_F(MeshCombinerTest, AStoredListIsUsedUnlessTheMarkerAlwaysSearches) {
    ParentForCombineMesh* marker = Marker("Scenery", "Yard");
    Piece("First", &marker->GetTransform(), {}, stone);
    marker->RefindMeshes();
    // Added after the snapshot, so the stored list does not know it.
    Piece("Later", &marker->GetTransform(), {}, stone);
    EXPECT_EQ(marker->MeshRenderersForCombine().size(), 1u);
    // From here the list is searched for when it is asked for, which finds Later without another
    // RefindMeshes.
    marker->SetAlwaysFind(true);
    EXPECT_EQ(marker->MeshRenderersForCombine().size(), 2u);
}

// Still sources are drawn by the renderer's static batch, which was built before the merge:
// the batch must drop them (else they draw twice), and the combined meshes are drawn one by
// one, or join the batch when marked still.
TEST_F(MeshCombinerTest, StillSourcesLeaveTheStaticBatch) {
    // The camera is outside Level, so it survives the destruction of Level at the end of each
    // round.
    engine::SceneObject* eye = e.CreateObject("Main Camera");
    eye->SetTag("MainCamera");
    eye->AddComponent<engine::SceneCamera>();
    // Builds a frame and adds up the triangles of its static batches, so each call shows the batch
    // as it is at that moment.
    const auto batchTriangles = [] {
        size_t n = 0;
        for (const engine::StaticBatch* b : engine::RenderSystem::Get().BuildFrame().world.batches)
            n += b->TriangleCount();
        return n;
    };
    for (const bool combinedStatic : {false, true}) {
        SCOPED_TRACE(combinedStatic);
        engine::SceneObject* level = e.CreateObject("Level");
        ParentForCombineMesh* marker = Marker("Scenery", "Yard");
        // Below Level the marker is within the starter's search root and goes away together with
        // Level.
        marker->GetTransform().SetParent(&level->GetTransform(), false);
        for (float x : {0.0f, 2.0f, 4.0f})
            Piece("Wall", &marker->GetTransform(), {x, 0, 0}, stone)
                ->GetComponent<engine::MeshRenderer>()
                ->isStatic = true;
        const size_t walls = 3 * box->TriangleCount();
        // This frame holds the walls in the batch before the merge, so the later count shows that
        // a batch already built is brought up to date.
        ASSERT_EQ(batchTriangles(), walls);

        auto* starter = level->AddComponent<CombineMeshOnStart>();
        starter->SetFindInParent(&level->GetTransform());
        starter->SetParentForCombined(&level->GetTransform());
        starter->SetCombinedStatic(combinedStatic);
        e.Step(1.0f / 60.0f);
        ASSERT_EQ(starter->Combined().size(), 1u);
        // Merging keeps the number of triangles, so a still result gives the same count as before.
        // Sources left in the batch would double it, or keep it from reaching 0 in the other
        // round.
        EXPECT_EQ(batchTriangles(), combinedStatic ? walls : 0u);
        const engine::Frame& frame = engine::RenderSystem::Get().BuildFrame();
        ASSERT_EQ(frame.world.items.size(), combinedStatic ? 0u : 1u);
        if (!combinedStatic) EXPECT_EQ(frame.world.items[0].mesh->TriangleCount(), walls);
        // Level holds the walls, the marker and the merged mesh. Destroying it and stepping once
        // clears them all, or the next round's first count would be more than three boxes.
        e.Destroy(level);
        e.Step(1.0f / 60.0f);
    }
}

}  // namespace
}  // namespace fletch
