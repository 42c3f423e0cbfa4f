#pragma once
// The sight tests' game: one debug level whose guards each have a body on the ragdoll layer
// (tagged, so that sight knows it) and a cone, started through the level manager.

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "game/enemies/enemy.h"
#include "game/enemies/field_of_view.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_data.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_manager_settings.h"

#include <memory>
#include <utility>

namespace fletch::testing {

inline Enemy* EnemyWithSight(engine::SceneObject& object, const EnemyData&) {
    auto* enemy = object.AddComponent<Enemy>();
    engine::SceneObject* body = object.GetEngine().CreateObject("Body", &object.GetTransform());
    body->GetTransform().SetLocalPosition({0, 0.9f, 0});
    body->SetLayer(engine::Physics::NameToLayer("EnemyRagdoll"));
    body->SetTag("EnemyRagdoll");
    body->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 1.8f, 0.3f});
    enemy->SetFieldOfView(BuildFieldOfView(object));
    return enemy;
}

// Opens an in-memory preference store, makes the level manager with `level` as the debug
// level and the game manager, and runs two frames of `dt`: Init and RestartLevel build the
// level (TapToPlay), then its start routine wakes station 0. Returns the game manager.
inline GameManager* StartSightLevel(engine::Engine& e, LevelData level, float dt) {
    engine::Prefs::OpenInMemory();
    auto settings = std::make_shared<LevelManagerSettings>();
    settings->IsUseDebugLevel = true;
    settings->DebugLevel = level.name;
    auto catalogue = std::make_shared<LevelCatalogue>();
    catalogue->Add(std::move(level));
    LevelContentHooks hooks;
    hooks.buildEnemy = EnemyWithSight;
    catalogue->RegisterTemplates(e, hooks);
    auto* levels = e.CreateObject("LevelManager")->AddComponent<LevelManager>();
    levels->SetSettings(settings);
    levels->SetCatalogue(catalogue);
    levels->ThemesManager().SetThemes(LevelType::Escape, {});
    auto* gm = e.CreateObject("GameManager")->AddComponent<GameManager>();
    GameSceneParts parts;
    parts.levelManager = levels;
    gm->SetParts(parts);
    e.Step(dt);
    e.Step(dt);
    return gm;
}

}  // namespace fletch::testing
