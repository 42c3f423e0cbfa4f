/*
 * Turns parsed level data into a tree of scene objects with their components. BuildLevel hands
 * chase and bonus data to their own builders; otherwise it adds a Level component and, for an
 * escape, calls BuildStation once per station. BuildStation creates the station's points, button,
 * enemies, cameras and cages, collects pointers in LevelPreset::Parts and hands them over at the
 * end, while the enemies also go into one list shared by the whole level. The Level component has
 * to exist before the stations, because enemies and cameras are mapped in it as they are built.
 */
#include "game/flow/level_builder.h"
#include "game/progression/key_cage.h"

#include "engine/world/navigation.h"
#include "game/enemies/armored_enemy.h"
#include "game/enemies/enemy_with_button.h"
#include "game/enemies/enemy_with_radio.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/simple_enemy.h"
#include "game/enemies/surveillance_camera.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "game/enemies/alert_button.h"
#include "game/enemies/enemy.h"
#include "game/flow/bonus_level_builder.h"
#include "game/flow/chase_level_builder.h"
#include "game/flow/level.h"
#include "game/flow/level_preset.h"
#include "game/flow/level_theme.h"
#include "game/flow/level_with_car.h"
#include "game/flow/scenery_piece.h"
#include "game/flow/station_parts.h"
#include "game/flow/tutorial_controller.h"
#include "game/vehicles/car_models.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builders.h"

#include <fmt/format.h>

namespace fletch {
namespace {

// Turns about the y axis only, so a PoseData cannot tilt an object. BuildScenery needs all three
// angles and therefore does not use this.
glm::quat Yaw(float degrees) {
    return engine::EulerToQuat(glm::vec3(0.0f, degrees, 0.0f));
}

engine::SceneObject& Child(engine::SceneObject& parent, std::string name) {
    return *parent.GetEngine().CreateObject(std::move(name), &parent.GetTransform());
}

// Takes level space, not an offset from the parent: an enemy authored at (12, 0, 5) under a
// station at (10, 0, 5) ends up at (12, 0, 5), not (22, 0, 10).
engine::Transform& Place(engine::SceneObject& object, const PoseData& pose) {
    object.GetTransform().SetPositionAndRotation(pose.position, Yaw(pose.yaw));
    return object.GetTransform();
}

engine::Transform* Point(engine::SceneObject& parent, std::string name, const glm::vec3& at) {
    engine::SceneObject& object = Child(parent, std::move(name));
    object.GetTransform().SetPosition(at);
    return &object.GetTransform();
}

// Visits t itself before its descendants, and one callable serves the whole subtree, so its
// captures are shared by every visit.
template <class F>
void ForEachTransform(engine::Transform& t, const F& f) {
    f(t);
    for (engine::Transform* child : t.Children()) ForEachTransform(*child, f);
}

// The class of each kind that walks the stations; NightVision is the plain enemy's look.
Enemy* AddEnemyOfKind(engine::SceneObject& object, const EnemyData& data) {
    switch (data.kind) {
        case EnemyType::Armored:
            return object.AddComponent<ArmoredEnemy>();
        case EnemyType::WithRadio: {
            auto* radio = object.AddComponent<EnemyWithRadio>();
            radio->SetRadiofrequency(data.radiofrequency);
            return radio;
        }
        case EnemyType::WithButton: {
            auto* button = object.AddComponent<EnemyWithButton>();
            button->SetTimeWaitForPressButton(data.buttonSeconds);
            return button;
        }
        // A kind without a case of its own lands here. SetEnemyType in DefaultEnemy is what still
        // tells such kinds apart.
        default:
            return object.AddComponent<SimpleEnemy>();
    }
}

// Runs only when no buildEnemy hook is set. The head point, patrol and ragdoll mapping are not
// done here, because BuildEnemy applies them to hook-built enemies as well.
Enemy* DefaultEnemy(engine::SceneObject& object, const EnemyData& data) {
    Enemy* enemy = AddEnemyOfKind(object, data);
    enemy->SetEnemyType(data.kind);
    enemy->SetRankIndex(data.rank);
    enemy->SetRotator(data.rotator);
    enemy->SetLooks(data.looks);
    enemy->SetFieldOfView(BuildFieldOfView(object));
    enemy->SetAgent(object.AddComponent<engine::NavMeshAgent>());
    return enemy;
}

// Gives null when the hook returns null. The object and its Head stay in the tree then, but
// nothing is mapped and BuildStation lists no enemy for it.
Enemy* BuildEnemy(engine::SceneObject& station, const EnemyData& data, size_t index,
                  const LevelContentHooks& hooks, Level& level) {
    engine::SceneObject& object = Child(station, fmt::format("Enemy_{}", index));
    Place(object, data.pose);
    // Created before the behaviour, so a hook already finds the Head child. Feet at y = 2.0 put
    // the head at y = 3.7.
    engine::Transform* head =
        Point(object, "Head", data.pose.position + glm::vec3(0, kEnemyHeadHeight, 0));
    Enemy* enemy = hooks.buildEnemy ? hooks.buildEnemy(object, data) : DefaultEnemy(object, data);
    if (!enemy) return nullptr;
    enemy->SetHeadPoint(head);
    if (data.patrol) {
        // Beside the enemy, not under it: the points must stay put while it walks.
        engine::SceneObject& path = Child(station, fmt::format("PatrolPath_{}", index));
        for (size_t j = 0; j < data.patrol->points.size(); ++j) {
            Point(path, fmt::format("Point_{}", j), data.patrol->points[j]);
        }
        // The movement receives the path's transform, whose children Point_0, Point_1 and so on
        // stand in patrol order.
        enemy->SetMovement(
            EnemyMovementSettings{&path.GetTransform(), data.patrol->loop, data.patrol->delayStay});
    }
    // Comes after the behaviour is built so that body parts added by the hook or by DefaultEnemy
    // are mapped too. Transforms added under the enemy later are not covered.
    ForEachTransform(object.GetTransform(),
                     [&](engine::Transform& t) { level.MapRagdoll(&t, enemy); });
    return enemy;
}

AlertButton* BuildAlarmButton(engine::SceneObject& station, const AlarmButtonData& data) {
    engine::SceneObject& object = Child(station, "AlarmButton");
    engine::Transform& button = Place(object, data.pose);
    engine::Transform* target = Point(object, "MovementTarget", data.approach);
    // The light hangs 2 m above the button: a button at y = 1.2 has its light at y = 3.2.
    engine::Transform* light = Point(object, "AlertLight", data.pose.position + glm::vec3(0, 2, 0));
    auto* alert = object.AddComponent<AlertButton>();
    alert->SetParts(target, &button, light);
    return alert;
}

// Appends to levelEnemies without clearing it, so after the last station the list holds the
// enemies in station order and, within a station, in file order.
LevelPreset* BuildStation(engine::SceneObject& root, const StationData& data,
                          const LevelContentHooks& hooks, Level& level,
                          std::vector<Enemy*>& levelEnemies) {
    engine::SceneObject& object = Child(root, data.name);
    Place(object, data.pose);
    auto* preset = object.AddComponent<LevelPreset>();

    LevelPreset::Parts parts;
    parts.movementTrafficType = data.travel;
    parts.pathToPresset = data.path;
    parts.hasAdditionalPath = data.hasAdditionalPath;
    if (data.ground) parts.ground = Point(object, "Ground", *data.ground);
    if (data.upperPlatform)
        parts.upperPlatform = Point(object, "UpperPlatform", *data.upperPlatform);
    if (data.lookPoint || data.ground) {
        parts.lookPoint = Point(object, "LookPoint", data.lookPoint.value_or(*data.ground));
    }
    if (data.alarmButton) parts.alertButton = BuildAlarmButton(object, *data.alarmButton);
    for (size_t i = 0; i < data.enemies.size(); ++i) {
        // Names count file entries, the lists only built enemies: if Enemy_1 comes back null,
        // parts.enemies[1] is Enemy_2.
        if (Enemy* enemy = BuildEnemy(object, data.enemies[i], i, hooks, level)) {
            parts.enemies.push_back(enemy);
            levelEnemies.push_back(enemy);
        }
    }
    for (size_t i = 0; i < data.cameras.size(); ++i) {
        engine::SceneObject& camera = Child(object, fmt::format("SurveillanceCamera_{}", i));
        Place(camera, data.cameras[i].pose);
        // A hook replaces the default camera entirely. When the result is null, the camera is
        // neither listed in the parts nor mapped in the level.
        SurveillanceCameraBase* built = hooks.buildSurveillanceCamera
                                            ? hooks.buildSurveillanceCamera(camera, data.cameras[i])
                                            : BuildSurveillanceCamera(camera, data.cameras[i]);
        if (built) {
            parts.surveillanceCameras.push_back(built);
            ForEachTransform(camera.GetTransform(),
                             [&](engine::Transform& t) { level.MapSurveillanceCamera(&t, built); });
        }
    }
    for (size_t i = 0; i < data.keyCages.size(); ++i) {
        engine::SceneObject& cage = Child(object, fmt::format("KeyCage_{}", i));
        Place(cage, data.keyCages[i].pose);
        // The cage stays out of the parts, so the preset gets no pointer to it; without a hook,
        // BuildKeyCage supplies the behaviour.
        if (hooks.buildKeyCage)
            hooks.buildKeyCage(cage, data.keyCages[i]);
        else
            BuildKeyCage(cage, data.keyCages[i]);
    }
    // Must come last: parts is moved away here, so a member filled in afterwards would not reach
    // the preset.
    preset->SetParts(std::move(parts));
    return preset;
}

// Takes LevelBase because chase, bonus and escape levels all pass through it. Without pieces not
// even the group object is made.
void BuildScenery(engine::SceneObject& root, const LevelData& data, LevelBase& level) {
    if (data.scenery.empty()) return;
    engine::SceneObject& group = Child(root, "Scenery");
    for (const SceneryPieceData& piece : data.scenery) {
        engine::SceneObject& object = Child(group, piece.name);
        object.GetTransform().SetPositionAndRotation(piece.position,
                                                     engine::EulerToQuat(piece.rotation));
        auto* component = object.AddComponent<SceneryPiece>();
        component->Shape = piece.shape;
        component->Size = piece.size;
        component->Material = piece.material;
        component->IsStatic = piece.isStatic;
        // Only a piece with a theme is registered with the level; the others get no
        // LevelThemeObject.
        if (piece.theme) {
            auto* themed = object.AddComponent<LevelThemeObject>();
            themed->SetLevelTheme(*piece.theme);
            level.AddLevelThemeObject(themed);
        }
    }
}

// The level's hint: a screen text under the pages, faded by TutorialText.
void BuildHint(engine::SceneObject& root, const std::string& hint) {
    engine::Canvas* canvas =
        engine::CreateCanvas(root.GetEngine(), "Hint", -1, {1080.0f, 1920.0f}, 0.0f);
    engine::Transform& t = canvas->GetSceneObject().GetTransform();
    t.SetParent(&root.GetTransform(), false);
    engine::RectTransform* panel =
        engine::CreateUiElement(t, "Panel", {0.5f, 0.74f}, {0.0f, 0.0f}, {980.0f, 170.0f});
    engine::Text* text =
        engine::CreateText(panel->GetTransform(), "Text", hint, 66.0f, {1.0f, 1.0f, 1.0f, 1.0f},
                           engine::TextAnchor::MiddleCenter, true);
    // Lets a long hint shrink from 66 towards the minimum of 36 to stay inside the 980 by 170
    // panel.
    text->bestFit = true;
    text->minSize = 36.0f;
    text->outlineColor = {0.05f, 0.05f, 0.1f, 1.0f};
    text->outlineWidth = 4.0f;
    text->shadowColor = {0.0f, 0.0f, 0.0f, 0.5f};
    auto* fader = canvas->GetSceneObject().AddComponent<TutorialText>();
    fader->_texts = {text};
}

}  // namespace

// The route follows from which optional block is set, not from data.kind; ParseLevel fills at most
// one of them. Chase is tested first, then bonus, and both return early.
LevelBase* BuildLevel(engine::SceneObject& root, const LevelData& data,
                      const LevelContentHooks& hooks) {
    if (data.chase) {
        LevelBase* chase = BuildChaseLevel(root, data);
        BuildScenery(root, data, *chase);
        return chase;
    }
    if (data.bonus || data.bonusWithCar) {
        LevelBase* bonus = BuildBonusLevel(root, data);
        // A null bonus level is passed on to the caller, without scenery.
        if (bonus) BuildScenery(root, data, *bonus);
        return bonus;
    }
    auto* level = root.AddComponent<Level>();
    engine::SceneObject& start = Child(root, "StartLevelPoint");
    level->SetAuthoredData(data.guid, data.theme, data.groupIcon, &Place(start, data.start));
    level->SetWeaponType(data.weapon);
    if (data.escape) {
        std::vector<LevelPreset*> stations;
        std::vector<Enemy*> enemies;
        for (const StationData& station : data.escape->stations) {
            stations.push_back(BuildStation(root, station, hooks, *level, enemies));
        }
        level->SetStations(std::move(stations));
        if (data.escape->finishCar) {
            engine::Engine& e = root.GetEngine();
            // Vehicle templates are registered on first need; the lookup keeps a later level on
            // the same engine from registering them again.
            if (!e.FindTemplate(kFinishCarTemplate)) RegisterVehicleTemplates(e);
            if (engine::SceneObject* car = e.Instantiate(kFinishCarTemplate, &root.GetTransform()))
                Place(*car, *data.escape->finishCar);
        }
        // Waits until every station has appended its enemies, since the list is moved into the
        // level.
        level->SetEnemiesOnLevel(std::move(enemies));
    }
    BuildScenery(root, data, *level);
    if (!data.hint.empty()) BuildHint(root, data.hint);
    return level;
}

}  // namespace fletch
