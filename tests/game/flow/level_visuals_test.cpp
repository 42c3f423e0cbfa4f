#include "game/flow/level_visuals.h"

#include "core/mesh_combiner/mesh_combiner.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/static_batch.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/render_system.h"
#include "engine/scene/scene_camera.h"
#include "engine/world/collider.h"
#include "game/flow/level_base.h"
#include "game/flow/level_theme.h"
#include "game/flow/scenery_piece.h"
#include "tests/game/flow/level_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fletch {
namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(FLETCH_SOURCE_DIR) / "data";

// Triangles of the static batch per material name, as the world pass is handed them.
std::map<std::string, size_t> BatchTriangles() {
    std::map<std::string, size_t> out;
    const engine::Frame& frame = engine::RenderSystem::Get().BuildFrame();
    for (const engine::StaticBatch* batch : frame.world.batches)
        for (const engine::StaticBatch::Part& part : batch->Parts())
            out[part.material->name] += part.mesh.TriangleCount();
    return out;
}

class DressedLevelTest : public testing::LevelSceneTest,
                         public ::testing::WithParamInterface<const char*> {
protected:
    DressedLevelTest() {
        Settings::SetDataDir(kData);
        *catalogue = LevelCatalogue::Load(kData / "levels");
        RegisterDressedLevelTemplates(engine, *catalogue);
        engine::SceneObject* eye = engine.CreateObject("Main Camera");
        eye->SetTag("MainCamera");
        eye->AddComponent<engine::SceneCamera>();
    }
};

// Day and night levels, one with a moving fan: the still scenery is drawn from one combined
// mesh per material, and what the world pass draws is the same as before the merge.
TEST_P(DressedLevelTest, StillSceneryIsCombinedAndDrawsTheSameTriangles) {
    LevelBase* level = Generate(GetParam());
    ASSERT_NE(level, nullptr);
    engine::Transform* scenery = level->GetTransform().Find("Scenery");
    ASSERT_NE(scenery, nullptr);
    // Built, not yet started: every piece draws itself through the batch.
    const std::map<std::string, size_t> before = BatchTriangles();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(scenery->Find("Combined_Group_LevelScenery"), nullptr);

    engine.Step(1.0f / 60.0f);  // the level's objects start
    engine::Transform* combined = scenery->Find("Combined_Group_LevelScenery");
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(BatchTriangles(), before);

    std::vector<SceneryPiece*> pieces;
    scenery->GetSceneObject().GetComponentsInChildren(pieces, true);
    std::map<std::string, int> stillMaterials;
    for (SceneryPiece* p : pieces) {
        engine::SceneObject& o = p->GetSceneObject();
        const auto* r = o.GetComponent<engine::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        const bool themed = o.GetComponent<LevelThemeObject>() != nullptr;
        if (!p->IsStatic || themed) {
            // Moving pieces and the lamps the theme shows or hides keep their own renderer.
            EXPECT_TRUE(r->visible) << o.Name();
            EXPECT_EQ(r->isStatic, p->IsStatic) << o.Name();
        } else {
            EXPECT_FALSE(r->visible) << o.Name();
            ++stillMaterials[p->Material];
        }
        // Shots, sight and the navigation mesh still meet the piece.
        if (p->Shape != SceneryShape::Ladder && p->Shape != SceneryShape::Zipline)
            EXPECT_NE(o.GetComponent<engine::Collider>(), nullptr) << o.Name();
    }
    ASSERT_EQ(combined->Children().size(), stillMaterials.size());
    for (const engine::Transform* child : combined->Children()) {
        const auto* r = child->GetSceneObject().GetComponent<engine::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->isStatic);
        EXPECT_TRUE(stillMaterials.count(r->materials[0].Get()->name))
            << child->GetSceneObject().Name();
    }
}

INSTANTIATE_TEST_SUITE_P(DayNightAndBonus, DressedLevelTest,
                         ::testing::Values("level_001", "level_007", "bonus_002"));

// A fan turns: it is never baked into the still scenery.
TEST_F(DressedLevelTest, MovingPiecesAreKeptOutOfTheMerge) {
    LevelBase* level = Generate("level_007");
    ASSERT_NE(level, nullptr);
    engine::Transform* fan = level->GetTransform().Find("Scenery")->Find("Fan_1");
    ASSERT_NE(fan, nullptr);
    const auto* keepOut = fan->GetSceneObject().GetComponent<UncombinedMesh>();
    ASSERT_NE(keepOut, nullptr);
    EXPECT_TRUE(keepOut->IsUncombinedChilds());
    engine.Step(1.0f / 60.0f);
    const auto* r = fan->GetSceneObject().GetComponent<engine::MeshRenderer>();
    EXPECT_TRUE(r->visible);
    EXPECT_FALSE(r->isStatic);
}

}  // namespace
}  // namespace fletch
