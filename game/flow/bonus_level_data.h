#pragma once
// The blocks of the bonus levels in a level file (data/levels/README.md): `bonus` for the
// on-foot gallery, `bonusWithCar` for the one over car lanes.

#include "game/enemies/enemy.h"
#include "game/vehicles/vehicle_kinds.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace engine {
class JsonReader;
}

namespace fletch {

// Limits of the authored numbers (inclusive).
inline constexpr float kMinBonusDuration = 5.0f, kMaxBonusDuration = 120.0f;  // s
inline constexpr int kMaxBonusStartEnemies = 30;
inline constexpr int kMaxBonusWave = 10;  // enemies
inline constexpr float kMinBonusWaveSeconds = 0.5f, kMaxBonusWaveSeconds = 30.0f;
inline constexpr float kMaxBonusChance = 100.0f;

struct BonusSpawnLineData {
    glm::vec3 from{0.0f};  // metres, level space
    glm::vec3 to{0.0f};
};

struct BonusSpawnerEntryData {
    EnemyType kind = EnemyType::Bonus;  // Bonus or BonusExplosion
    float chance = 1.0f;                // relative weight, 0..100
};

struct BonusLevelData {
    glm::vec3 lookPoint{0.0f};  // where the character looks, level space
    float duration = 30.0f;     // s of the countdown, 5..120
    int startEnemies = 5;       // placed in the start box when the level is built, 0..30
    glm::vec3 startBoxCentre{0.0f};
    glm::vec3 startBoxSize{1.0f};                // metres, each side 0..500
    float startBoxYaw = 0.0f;                    // degrees
    std::vector<BonusSpawnLineData> spawnLines;  // at least one
    std::vector<glm::vec3> destinations;         // at least one
    std::vector<BonusSpawnerEntryData> enemies;  // at least one, weights not all 0
    glm::ivec2 waveSize{1, 3};          // [min, max) enemies per wave draw, 1..10, min < max
    glm::vec2 waveSeconds{3.0f, 4.0f};  // [min, max] s between waves, 0.5..30
};

struct BonusCarLaneData {
    glm::vec3 from{0.0f};                // spawn point, level space
    glm::vec3 to{0.0f};                  // destination
    glm::vec2 spawnSeconds{2.0f, 4.0f};  // [min, max] real s between cars, 0.5..30
};

struct BonusCarGroupData {
    std::vector<EnemyCarKind> cars;  // at least one; one is drawn uniformly
    float chance = 1.0f;             // relative weight, 0..100
};

struct BonusWithCarLevelData {
    glm::vec3 lookPoint{0.0f};
    float duration = 30.0f;               // s, 5..120
    float torque = 100.0f;                // N m handed to each car, 50..2000, not above maxTorque
    float maxTorque = 200.0f;             // N m, 50..5000
    float maxVelocity = 10.0f;            // units/s, 5..40
    std::vector<BonusCarLaneData> lanes;  // at least one
    std::vector<BonusCarGroupData> carGroups;  // at least one, weights not all 0
};

// Read the blocks; engine::DataError ("FILE: PATH: what is wrong") on the first fault.
BonusLevelData ReadBonusBlock(const engine::JsonReader& r);
BonusWithCarLevelData ReadBonusWithCarBlock(const engine::JsonReader& r);

}  // namespace fletch
