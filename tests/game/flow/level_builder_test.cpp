/*
 * Builds levels from the repository's own data/levels folder and compares the resulting scene
 * objects with literal values, so an edit to that data can fail these tests as surely as a change
 * in the building code. The fixture fills the catalogue and registers it, then each test generates
 * one level by name and walks from the level to its stations, enemies and scenery. The last test
 * goes a step further and has the level's info object summarise the built enemies as text.
 */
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

// Absorbs the rounding that rotations and parent transforms leave in world positions: points less
// than 0.1 mm apart count as equal, taking one unit as a metre.
bool Near(const glm::vec3& a, const glm::vec3& b) {
    return glm::distance(a, b) < 1e-4f;
}

class ShippedLevelTest : public testing::LevelSceneTest {
protected:
    // The base fixture is already constructed here, so its catalogue can be overwritten in place.
    // The path starts from the source directory, which keeps the tests independent of the working
    // directory.
    ShippedLevelTest() {
        *catalogue = LevelCatalogue::Load(fs::path(FLETCH_SOURCE_DIR) / "data" / "levels");
        Register();
    }
};

TEST_F(ShippedLevelTest, OpeningLevelIsBuiltAsAuthored) {
    // The cast yields null both for a null result and for an object of another type, so the one
    // assertion below covers both.
    Level* level = dynamic_cast<Level*>(Generate("level_001"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GUID(), "3f6c2a9e-1d47-4b8a-9c05-7e21d0a40001");
    EXPECT_EQ(level->GetLevelType(), LevelType::Escape);
    EXPECT_EQ(level->GetWeaponType(), WeaponType::Bow);  // not written: the default
    EXPECT_TRUE(Near(level->StartLevelPoint()->Position(), {0, 2, 0}));
    // The sizes are asserted, not just expected, because the indexing further down would run past
    // the end of a shorter list.
    ASSERT_EQ(level->LevelPresets().size(), 3u);
    ASSERT_EQ(level->EnemiesOnLevel().size(), 2u);

    LevelPreset* yard = level->LevelPresets()[0];
    EXPECT_EQ(yard->GetSceneObject().Name(), "Yard");
    ASSERT_EQ(yard->Enemies().size(), 1u);
    Enemy* guard = yard->Enemies()[0];
    // Compares pointers: the station and the level must list the same enemy object, not two equal
    // copies.
    EXPECT_EQ(guard, level->EnemiesOnLevel()[0]);
    EXPECT_EQ(guard->GetLevelPreset(), yard);
    EXPECT_TRUE(Near(guard->GetTransform().Position(), {1, 0, 12}));
    EXPECT_TRUE(Near(guard->GetTransform().Forward(), {1, 0, 0}));  // yaw 90
    EXPECT_TRUE(Near(guard->HeadPoint().Position(), {1, kEnemyHeadHeight, 12}));
    EXPECT_FALSE(guard->Rotator().has_value());
    EXPECT_FALSE(guard->Movement().has_value());
    EXPECT_EQ(guard->Looks().Material, "EnemyOrange");
    EXPECT_THAT(guard->Looks().Accessories, ::testing::ElementsAre("Cap"));

    AlertButton* button = yard->GetAlertButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(Near(button->GetTransform().Position(), {7, 0, 13}));
    EXPECT_TRUE(Near(button->MovementTarget().Position(), {6, 0, 13}));  // 1 m in front
    EXPECT_FALSE(button->AlertLight()->GetSceneObject().ActiveSelf());
    // Ground (-0.5, 0, 12) + OffsetCameraLook: the manager's settings here are the defaults.
    EXPECT_TRUE(Near(yard->LookPressetPoint()->Position(), {-0.5f, 0, 12}));

    LevelPreset* courtyard = level->LevelPresets()[1];
    EXPECT_EQ(courtyard->GetMovementTrafficType(), MovementTrafficType::Walk);
    EXPECT_TRUE(courtyard->HasAdditionalPath());
    ASSERT_EQ(courtyard->PathToPresset().size(), 4u);
    EXPECT_TRUE(Near(courtyard->PathToPresset().back(), {0, 2, 24}));

    LevelPreset* gate = level->LevelPresets()[2];
    EXPECT_EQ(gate->GetMovementTrafficType(), MovementTrafficType::Ladder);
    EXPECT_TRUE(gate->Enemies().empty());
    EXPECT_EQ(gate->GetAlertButton(), nullptr);

    engine::Transform* scenery = level->GetTransform().Find("Scenery");
    ASSERT_NE(scenery, nullptr);
    auto* platform = scenery->Find("Platform_0")->GetSceneObject().GetComponent<SceneryPiece>();
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->Shape, SceneryShape::Box);
    EXPECT_EQ(platform->Size, glm::vec3(3, 2, 3));
    EXPECT_EQ(platform->Material, "Concrete");
    EXPECT_TRUE(platform->IsStatic);
    auto* ladder = scenery->Find("Ladder_2")->GetSceneObject().GetComponent<SceneryPiece>();
    ASSERT_NE(ladder, nullptr);
    EXPECT_EQ(ladder->Shape, SceneryShape::Ladder);
    // The lamp is built on a day level too and merely switched off, so Find still returns it.
    EXPECT_FALSE(scenery->Find("Lamp_0")->GetSceneObject().ActiveSelf());  // a day level
}

TEST_F(ShippedLevelTest, NightLevelsLightTheirLamps) {
    Level* level = dynamic_cast<Level*>(Generate("level_003"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Theme(), LevelThemeType::Night);
    EXPECT_TRUE(
        level->GetTransform().Find("Scenery")->Find("Lamp_0")->GetSceneObject().ActiveSelf());
}

TEST_F(ShippedLevelTest, PatrolPointsStayBesideTheWalkingEnemy) {
    Level* level = dynamic_cast<Level*>(Generate("level_003"));
    ASSERT_NE(level, nullptr);
    Enemy* patrolling = level->LevelPresets()[0]->Enemies()[0];
    ASSERT_TRUE(patrolling->Movement().has_value());
    const engine::Transform* path = patrolling->Movement()->ParentPath;
    ASSERT_NE(path, nullptr);
    // Points parented to the enemy would move along with it, and it could never reach them.
    EXPECT_FALSE(path->IsChildOf(patrolling->GetTransform()));
    ASSERT_EQ(path->ChildCount(), 2u);
    EXPECT_TRUE(Near(path->GetChild(0)->Position(), {-3, 0, 15}));
    EXPECT_TRUE(Near(path->GetChild(1)->Position(), {3, 0, 15}));
    EXPECT_EQ(patrolling->Movement()->LoopType, ModifierLoopType::Yoyo);
    // Exact comparison is fine here, as 2.0 has an exact float representation.
    EXPECT_EQ(patrolling->Movement()->DelayStay, 2.0f);
}

TEST_F(ShippedLevelTest, LevelInfoSummarisesEnemiesAndExperience) {
    Level* level = dynamic_cast<Level*>(Generate("level_002"));
    ASSERT_NE(level, nullptr);
    // Ranks 0, 0 and 1 with 3, 3 and 5 coins.
    level->GetLevelInfo().CalculateData(*level, [](int rank) { return rank == 0 ? 3 : 5; });
    // The coin total is 3 + 3 + 5 = 11, and the expected experience is ten times that, 110. Types
    // with no enemies are still listed, with a zero.
    EXPECT_EQ(level->GetLevelInfo().DisplayString,
              "Level name: level_002\n\nEnemies:\n-Simple = 3\n-WithButton = 0\n"
              "-NightVision = 0\n-Armored = 0\n-WithRadio = 0\n-InCar = 0\n-Bonus = 0\n"
              "-BonusExplosion = 0\n\nXp coins for level = 11\nXp for level = 110");
}

}  // namespace
}  // namespace fletch
