#pragma once
// Small levels written in code for the level tests, and a scene around the level manager.

#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_data.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_manager_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fletch::testing {

// A plain enemy standing at `position`, facing `yaw` degrees (0 looks along +Z).
inline EnemyData SimpleEnemyAt(glm::vec3 position, float yaw = 0.0f) {
    EnemyData e;
    e.pose = {position, yaw};
    return e;
}

// A station with `enemies` enemies standing in a row, an alarm button and a look point.
inline StationData Station(int enemies, float z) {
    StationData s;
    s.name = "Station_" + std::to_string(static_cast<int>(z));
    s.pose.position = {0, 0, z};
    s.path = {{0, 0, z - 5}, {0, 0, z}};
    s.lookPoint = glm::vec3(0, 1.6f, z + 5);
    if (enemies > 0) s.alarmButton = AlarmButtonData{{{4, 0, z}, 270}, {3, 0, z}};
    for (int i = 0; i < enemies; ++i) {
        s.enemies.push_back(SimpleEnemyAt({static_cast<float>(i) * 2, 0, z + 2}));
    }
    return s;
}

// An escape level whose stations hold the given enemy counts (the last should be 0).
inline LevelData EscapeLevel(std::string name, std::string guid, std::vector<int> enemies,
                             LevelThemeType theme = LevelThemeType::Day) {
    LevelData level;
    level.name = std::move(name);
    level.guid = std::move(guid);
    level.theme = theme;
    level.escape.emplace();
    for (size_t i = 0; i < enemies.size(); ++i) {
        level.escape->stations.push_back(Station(enemies[i], 20.0f * static_cast<float>(i)));
    }
    return level;
}

// An engine, an in-memory preference store and a level manager with settings written in
// code; levels go into `catalogue` and are registered with `Register()`.
class LevelSceneTest : public ::testing::Test {
protected:
    LevelSceneTest() {
        engine::Prefs::OpenInMemory();
        settings = std::make_shared<LevelManagerSettings>();
        catalogue = std::make_shared<LevelCatalogue>();
        manager = engine.CreateObject("LevelManager")->AddComponent<LevelManager>();
        manager->SetSettings(settings);
        manager->SetCatalogue(catalogue);
        // An entry (even empty) keeps Init from reading themes from data/Core.
        manager->ThemesManager().SetThemes(LevelType::Escape, {});
        manager->Init();
    }
    ~LevelSceneTest() override {
        engine::Prefs::Close();
        Settings::Reset();
    }

    void Register(const LevelContentHooks& hooks = {}) {
        catalogue->RegisterTemplates(engine, hooks);
    }

    // Builds a fresh copy of `name` through the manager (as the debug level).
    LevelBase* Generate(const std::string& name) {
        settings->IsUseDebugLevel = true;
        settings->DebugLevel = name;
        return manager->GenerateLevel();
    }

    engine::Engine engine;
    std::shared_ptr<LevelManagerSettings> settings;
    std::shared_ptr<LevelCatalogue> catalogue;
    LevelManager* manager = nullptr;
};

}  // namespace fletch::testing
