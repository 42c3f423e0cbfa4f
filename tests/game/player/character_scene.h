#pragma once
// The Game scene over levels written in code: level_001 has a station of three enemies, a
// station of one and an empty finish, so a test can clear stations and watch the character.

#include "core/input/input_controller.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "game/enemies/enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_scene.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/flow/level_visuals.h"
#include "game/player/main_character.h"
#include "game/player/super_shoot_effect.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_sink.h"
#include "tests/game/flow/level_fixtures.h"
#include "ui/pages/tap_to_start.h"
#include "ui/pause_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fletch::testing_player {

constexpr float kDt = 1.0f / 60;

class CharacterScene : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        PauseManager::ResetForTests();
        SuperShootEffect::ResetForTests();
        engine::Prefs::OpenInMemory();
        PrefsContainer::Level = 0;
        AnalyticsSink::SetPath({});
        AnalyticsManager::ResetForTests();
        Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data");
        auto catalogue = std::make_shared<LevelCatalogue>();
        catalogue->Add(testing::EscapeLevel("level_001", "guid-1", {3, 1, 0}));
        // level_002 rides a zipline to its second station.
        LevelData zipline = testing::EscapeLevel("level_002", "guid-2", {1, 1, 0});
        zipline.escape->stations[1].travel = MovementTrafficType::Zipline;
        zipline.escape->stations[1].hasAdditionalPath = false;
        catalogue->Add(std::move(zipline));
        RegisterDressedLevelTemplates(e, *catalogue);
        e.CreateObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        e.CreateObject("InputController")->AddComponent<InputController>();
        BuildGameScene(e, catalogue);
        gm = GameManager::Instance();
        mc = gm->GetMainCharacter();
        e.Step(kDt);  // Init, then RestartLevel
    }
    void TearDown() override {
        SuperShootEffect::ResetForTests();
        Settings::Reset();
        engine::Prefs::Close();
    }

    // Real seconds of frames.
    void Run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kDt) e.Step(kDt);
    }
    Level* CurrentLevel() const { return gm->GetLevelManager()->CurrentLevel().GetLevel<Level>(); }
    const std::vector<Enemy*>& StationEnemies() const {
        return CurrentLevel()->CurrentPresset()->Enemies();
    }
    void StartPlay() {
        gm->GetTapToStart()->PointerClick();
        e.Step(kDt);
        ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
    }
    static void KillEnemy(Enemy* enemy) { enemy->Kill(enemy->GetTransform().Position()); }
    // Kills the station and waits for the arrival (Gameplay at the next station, or Win).
    void ClearStation() {
        for (Enemy* enemy : StationEnemies()) KillEnemy(enemy);
        int i = 0;
        for (; i < 600 && gm->GetGameState() == GameState::Gameplay; ++i) e.Step(kDt);
        for (; i < 1200 && gm->GetGameState() == GameState::MoveToNextPreset; ++i) e.Step(kDt);
    }

    engine::Engine e;
    GameManager* gm = nullptr;
    MainCharacter* mc = nullptr;
};

}  // namespace fletch::testing_player
