#include "game/flow/level_builder.h"

#include "game/enemies/alert_button.h"
#include "game/enemies/enemy.h"
#include "game/flow/level.h"
#include "game/flow/level_info.h"
#include "game/flow/level_preset.h"
#include "game/flow/scenery_piece.h"
#include "tests/game/flow/level_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <filesystem>

namespace fletch {
namespace {

namespace fs = std::filesystem;

bool Near(const glm::vec3& a, const glm::vec3& b) {
    return glm::distance(a, b) < 1e-4f;
}

class ShippedLevelTest : public testing::LevelSceneTest {
protected:
    ShippedLevelTest() {
        *catalogue = LevelCatalogue::Load(fs::path(FLETCH_SOURCE_DIR) / "data" / "levels");
        Register();
    }
};

TEST_F(ShippedLevelTest, OpeningLevelIsBuiltAsAuthored) {
    Level* level = dynamic_cast<Level*>(Generate("level_001"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GUID(), "3f6c2a9e-1d47-4b8a-9c05-7e21d0a40001");
    EXPECT_EQ(level->GetLevelType(), LevelType::Escape);
    EXPECT_TRUE(Near(level->StartLevelPoint()->Position(), {0, 4, 0}));
    ASSERT_EQ(level->LevelPresets().size(), 2u);
    ASSERT_EQ(level->EnemiesOnLevel().size(), 1u);

    LevelPreset* yard = level->LevelPresets()[0];
    EXPECT_EQ(yard->GetSceneObject().Name(), "Yard");
    ASSERT_EQ(yard->Enemies().size(), 1u);
    Enemy* guard = yard->Enemies()[0];
    EXPECT_EQ(guard, level->EnemiesOnLevel()[0]);
    EXPECT_EQ(guard->GetLevelPreset(), yard);
    EXPECT_TRUE(Near(guard->GetTransform().Position(), {1, 0, 13}));
    EXPECT_TRUE(Near(guard->GetTransform().Forward(), {0, 0, -1}));  // yaw 180
    EXPECT_TRUE(Near(guard->HeadPoint().Position(), {1, kEnemyHeadHeight, 13}));
    ASSERT_TRUE(guard->Rotator().has_value());
    EXPECT_EQ(guard->Rotator()->RotateOn, 90.0f);
    EXPECT_EQ(guard->Rotator()->LoopType, ModifierLoopType::Yoyo);
    EXPECT_EQ(guard->Looks().Material, "EnemyOrange");
    EXPECT_THAT(guard->Looks().Accessories, ::testing::ElementsAre("Cap"));

    AlertButton* button = yard->GetAlertButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(Near(button->GetTransform().Position(), {5, 0, 16}));
    EXPECT_TRUE(Near(button->MovementTarget().Position(), {4, 0, 16}));  // 1 m in front
    EXPECT_FALSE(button->AlertLight()->GetSceneObject().ActiveSelf());
    // Ground (0, 0, 12) + OffsetCameraLook: the manager's settings here are the defaults.
    EXPECT_TRUE(Near(yard->LookPressetPoint()->Position(), {0, 0, 12}));

    LevelPreset* gate = level->LevelPresets()[1];
    EXPECT_EQ(gate->GetMovementTrafficType(), MovementTrafficType::Walk);
    EXPECT_TRUE(gate->HasAdditionalPath());
    ASSERT_EQ(gate->PathToPresset().size(), 3u);
    EXPECT_TRUE(Near(gate->PathToPresset().back(), {0, 0, 22}));
    EXPECT_TRUE(Near(gate->LookPressetPoint()->Position(), {0, 1.6f, 30}));
    EXPECT_EQ(gate->GetAlertButton(), nullptr);

    engine::Transform* scenery = level->GetTransform().Find("Scenery");
    ASSERT_NE(scenery, nullptr);
    EXPECT_EQ(scenery->ChildCount(), 9u);
    auto* tower = scenery->Find("Tower")->GetSceneObject().GetComponent<SceneryPiece>();
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->Shape, SceneryShape::Box);
    EXPECT_EQ(tower->Size, glm::vec3(3, 4, 3));
    EXPECT_EQ(tower->Material, "Concrete");
    EXPECT_TRUE(tower->IsStatic);
    EXPECT_FALSE(scenery->Find("NightLamp")->GetSceneObject().ActiveSelf());  // a day level
}

TEST_F(ShippedLevelTest, PatrolPointsStayBesideTheWalkingEnemy) {
    Level* level = dynamic_cast<Level*>(Generate("level_002"));
    ASSERT_NE(level, nullptr);
    Enemy* patrolling = level->LevelPresets()[0]->Enemies()[0];
    ASSERT_TRUE(patrolling->Movement().has_value());
    const engine::Transform* path = patrolling->Movement()->ParentPath;
    ASSERT_NE(path, nullptr);
    EXPECT_FALSE(path->IsChildOf(patrolling->GetTransform()));
    ASSERT_EQ(path->ChildCount(), 2u);
    EXPECT_TRUE(Near(path->GetChild(0)->Position(), {-4, 0, 15}));
    EXPECT_TRUE(Near(path->GetChild(1)->Position(), {4, 0, 15}));
    EXPECT_EQ(patrolling->Movement()->LoopType, ModifierLoopType::Yoyo);
    EXPECT_EQ(patrolling->Movement()->DelayStay, 1.5f);
    EXPECT_EQ(level->LevelPresets()[1]->GetMovementTrafficType(), MovementTrafficType::Zipline);
}

TEST_F(ShippedLevelTest, LevelInfoSummarisesEnemiesAndExperience) {
    Level* level = dynamic_cast<Level*>(Generate("level_002"));
    ASSERT_NE(level, nullptr);
    // Ranks 0 and 1 with 3 and 5 coins.
    level->GetLevelInfo().CalculateData(*level, [](int rank) { return rank == 0 ? 3 : 5; });
    EXPECT_EQ(level->GetLevelInfo().DisplayString,
              "Level name: level_002\n\nEnemies:\n-Simple = 2\n-WithButton = 0\n"
              "-NightVision = 0\n-Armored = 0\n-WithRadio = 0\n-InCar = 0\n-Bonus = 0\n"
              "-BonusExplosion = 0\n\nXp coins for level = 8\nXp for level = 80");
}

}  // namespace
}  // namespace fletch
