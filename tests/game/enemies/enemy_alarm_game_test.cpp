// The alarm run in the Game scene over the shipped levels, with the ordinary enemy on the
// level's own navigation mesh: an alerted enemy loses the first level at its button, and a
// kill before the press keeps the game going.

#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/world/navigation.h"
#include "game/enemies/alert_button.h"
#include "game/enemies/simple_enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_scene.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/flow/level_visuals.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_sink.h"
#include "ui/pages/tap_to_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fletch {
namespace {

namespace fs = std::filesystem;

class EnemyAlarmGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Prefs::OpenInMemory();
        AnalyticsSink::SetPath({});
        AnalyticsManager::ResetForTests();
        Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
        auto catalogue = std::make_shared<LevelCatalogue>(
            LevelCatalogue::Load(fs::path(FLETCH_SOURCE_DIR) / "data" / "levels"));
        RegisterDressedLevelTemplates(e, *catalogue);  // ordinary enemies, dressed
        e.CreateObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        BuildGameScene(e, catalogue);
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        e.Step(kDt);  // Init, then RestartLevel
        e.Step(kDt);  // the navigation mesh, the first station wakes
        e.Step(kDt);
        gm->GetTapToStart()->PointerClick();
        ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
        Level* level = gm->GetLevelManager()->CurrentLevel().GetLevel<Level>();
        ASSERT_NE(level, nullptr);
        station = level->CurrentPresset();
        ASSERT_NE(station, nullptr);
        ASSERT_FALSE(station->Enemies().empty());
        enemy = station->Enemies()[0];
        ASSERT_NE(enemy->Agent(), nullptr);
        ASSERT_TRUE(enemy->Agent()->IsOnNavMesh());
    }
    void TearDown() override {
        engine::Time::SetTimeScale(1.0f);
        Settings::Reset();
        engine::Prefs::Close();
    }
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) return true;
            e.Step(kDt);
        }
        return done();
    }

    static constexpr float kDt = 1.0f / 60;
    engine::Engine e;
    GameManager* gm = nullptr;
    LevelPreset* station = nullptr;
    Enemy* enemy = nullptr;
};

TEST_F(EnemyAlarmGameTest, AnAlertedEnemyReachesTheButtonAndLosesTheLevel) {
    enemy->StartAlert(enemy->GetTransform().Position() + glm::vec3(0, 0, -3), true);
    ASSERT_TRUE(RunUntil([&] { return enemy->IsNearAlertButton(); }, 15.0f));
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    ASSERT_TRUE(RunUntil([&] { return gm->GetGameState() != GameState::Gameplay; }, 6.0f));
    EXPECT_EQ(gm->GetGameState(), GameState::Lose);
    EXPECT_TRUE(station->GetAlertButton()->IsAlert());
}

TEST_F(EnemyAlarmGameTest, KillingItAtTheButtonKeepsTheLevel) {
    enemy->StartAlert(enemy->GetTransform().Position() + glm::vec3(0, 0, -3), true);
    ASSERT_TRUE(RunUntil([&] { return enemy->IsNearAlertButton(); }, 15.0f));
    enemy->Kill(enemy->HeadPoint().Position());
    RunUntil([&] { return gm->GetGameState() == GameState::Lose; }, 6.0f);
    EXPECT_NE(gm->GetGameState(), GameState::Lose);
    EXPECT_FALSE(station->GetAlertButton()->IsAlert());
}

}  // namespace
}  // namespace fletch
