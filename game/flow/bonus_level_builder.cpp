/*
 * Turns level data into the objects and the component of a bonus level under a given root.
 * BuildBonusLevel picks the on-foot or the car variant by which block of the data is present.
 * Either builder first sees to it that its templates are registered, then copies the tuning
 * numbers, creates marker objects with Point and hands them over in one SetParts call. The level
 * is only assembled here; its Init is left to the caller's side.
 */
#include "game/flow/bonus_level_builder.h"

#include "core/pools/pool.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "game/enemies/bonus_enemy_models.h"
#include "game/flow/bonus_level.h"
#include "game/flow/bonus_level_with_car.h"
#include "game/flow/box_random_point.h"
#include "game/flow/chase_level_markers.h"
#include "game/flow/level_data.h"
#include "game/vehicles/car_models.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace fletch {
namespace {

// Enemies each pool makes before the level starts (more are made when a wave needs them).
constexpr int kPoolPrewarm = 6;

engine::Transform& Point(engine::SceneObject& parent, std::string name, const glm::vec3& at) {
    engine::SceneObject* o =
        parent.GetEngine().CreateObject(std::move(name), &parent.GetTransform());
    o->GetTransform().SetPosition(at);
    return o->GetTransform();
}

BonusLevel* BuildOnFoot(engine::SceneObject& root, const LevelData& data) {
    engine::Engine& e = root.GetEngine();
    // The pools below are created by template name, so the templates have to be registered before
    // them.
    RegisterBonusEnemyTemplates(e);
    const BonusLevelData& b = *data.bonus;
    auto* level = root.AddComponent<BonusLevel>();
    engine::Transform& start = Point(root, "StartLevelPoint", data.start.position);
    level->SetAuthoredData(data.guid, data.theme, data.groupIcon, &start);
    level->_levelDuration = b.duration;
    level->_startEnemiesCount = b.startEnemies;
    level->_rangeCountSpawn = b.waveSize;
    level->_rangeSpawnTime = b.waveSeconds;

    BonusLevel::Parts parts;
    parts.lookPoint = &Point(root, "LookPoint", b.lookPoint);
    engine::Transform& box = Point(root, "StartBox", b.startBoxCentre);
    box.SetRotation(engine::EulerToQuat(glm::vec3(0.0f, b.startBoxYaw, 0.0f)));
    parts.startRandomPoint = box.GetSceneObject().AddComponent<BoxRandomPoint>();
    parts.startRandomPoint->_size = b.startBoxSize;
    for (size_t i = 0; i < b.spawnLines.size(); ++i) {
        // The segment lies along its object's local X, centred on it.
        const glm::vec3 from = b.spawnLines[i].from, to = b.spawnLines[i].to;
        engine::Transform& line = Point(root, fmt::format("SpawnLine_{}", i), (from + to) * 0.5f);
        const glm::vec3 along = to - from;
        const float length = glm::length(along);
        if (length > 1e-4f) {
            // The cross product with up gives a horizontal forward at right angles to the segment,
            // which puts local X along a level segment. From (0, 0, 0) to (6, 0, 0) the centre is
            // (3, 0, 0), the length 6 and forward (0, 0, 1).
            const glm::vec3 forward = glm::cross(along / length, glm::vec3(0, 1, 0));
            // A vertical segment makes the product zero, so there is no direction to look in and
            // the rotation stays as created.
            if (glm::length(forward) > 1e-4f) line.SetRotation(engine::LookRotation(forward));
        }
        auto* random = line.GetSceneObject().AddComponent<LineRandomPoint>();
        random->_size = length;
        parts.lineRandomPoints.push_back(random);
    }
    for (size_t i = 0; i < b.destinations.size(); ++i)
        parts.destinations.push_back(
            &Point(root, fmt::format("Destination_{}", i), b.destinations[i]));
    for (size_t i = 0; i < b.enemies.size(); ++i) {
        const std::string name = BonusEnemyTemplate(b.enemies[i].kind);
        // The index keeps the object names apart when one kind is listed twice.
        Pool* pool = Pool::Create(name, kPoolPrewarm, fmt::format("Pool_{}_{}", i, name),
                                  &root.GetTransform());
        // A kind without a pool is left out, so the weights count only among the pools that exist:
        // with 1, 1 and 2, losing the 2 makes the others equally likely.
        if (pool) parts.spawnerData.push_back({pool, b.enemies[i].chance});
    }
    level->SetParts(std::move(parts));
    return level;
}

BonusLevelWithCar* BuildWithCars(engine::SceneObject& root, const LevelData& data) {
    engine::Engine& e = root.GetEngine();
    // One template stands for the whole set: if the player car is known, the registration is
    // skipped.
    if (!e.FindTemplate(kPlayerCarTemplate)) RegisterVehicleTemplates(e);
    const BonusWithCarLevelData& b = *data.bonusWithCar;
    auto* level = root.AddComponent<BonusLevelWithCar>();
    engine::Transform& start = Point(root, "StartLevelPoint", data.start.position);
    level->SetAuthoredData(data.guid, data.theme, data.groupIcon, &start);
    level->_levelDuration = b.duration;
    level->_torqueMultiplayer = b.torque;
    level->_maxTorque = b.maxTorque;
    level->_maxVelocity = b.maxVelocity;
    std::vector<BonusLevelWithCarSpawnerData> lanes;
    for (size_t i = 0; i < b.lanes.size(); ++i) {
        engine::SceneObject* lane = e.CreateObject(fmt::format("Lane_{}", i), &root.GetTransform());
        BonusLevelWithCarSpawnerData d;
        d.SpawnPoint = &Point(*lane, "Spawn", b.lanes[i].from);
        d.DestinationPoint = &Point(*lane, "Destination", b.lanes[i].to);
        d.RangeSpawnTime = b.lanes[i].spawnSeconds;
        lanes.push_back(std::move(d));
    }
    std::vector<BonusLevelWithCarObjectsData> groups;
    for (const BonusCarGroupData& g : b.carGroups) {
        BonusLevelWithCarObjectsData d;
        for (EnemyCarKind kind : g.cars) d.Cars.push_back(EnemyCarTemplate(kind));
        d.Chance = g.chance;
        groups.push_back(std::move(d));
    }
    level->SetParts(&Point(root, "LookPoint", b.lookPoint), std::move(lanes), std::move(groups));
    return level;
}

}  // namespace

LevelBase* BuildBonusLevel(engine::SceneObject& root, const LevelData& data) {
    // When both blocks are present the on-foot one wins; with neither, no component is added and
    // the result is null.
    if (data.bonus) return BuildOnFoot(root, data);
    if (data.bonusWithCar) return BuildWithCars(root, data);
    return nullptr;
}

}  // namespace fletch
