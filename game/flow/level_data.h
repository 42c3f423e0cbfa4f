#pragma once
// A level as authored in data/levels/NAME.json (the format is described in
// data/levels/README.md). Loading checks the schema and the rules a level must keep by
// itself; rules across files (unique GUIDs, material names, level lists) are checked by
// ValidateGameData.

#include "game/enemies/enemy.h"
#include "game/flow/bonus_level_data.h"
#include "game/flow/level_types.h"
#include "game/flow/scenery_piece.h"
#include "game/player/weapon_type.h"
#include "game/vehicles/vehicle_kinds.h"

#include <glm/vec3.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class JsonFile;
}

namespace fletch {

// The newest level format this build reads.
inline constexpr int kLevelFormatVersion = 1;

struct PoseData {
    glm::vec3 position{0.0f};  // metres, level space
    float yaw = 0.0f;          // degrees about +Y; 0 looks along +Z
};

struct EnemyPatrolData {
    std::vector<glm::vec3> points;  // metres, level space; at least one
    ModifierLoopType loop = ModifierLoopType::Incremental;
    float delayStay = 1.0f;  // seconds at each point, >= 0
};

struct EnemyData {
    EnemyType kind = EnemyType::Simple;
    PoseData pose;
    int rank = 0;  // >= 0
    std::optional<EnemyPatrolData> patrol;
    std::optional<EnemyRotatorSettings> rotator;
    EnemyLooks looks;
    // WithRadio: the radio channel; only enemies on the same one hear a call, 0..99.
    int radiofrequency = 0;
    // WithButton: game seconds from its alert to the press on its belly, 0.5..30.
    float buttonSeconds = Enemy::kTimeWaitForPressButton;
};

inline constexpr size_t kMaxHintLength = 80;

// Limits of the authored numbers (inclusive); the level loader refuses values outside.
inline constexpr int kMaxRadiofrequency = 99;
inline constexpr float kMinButtonSeconds = 0.5f, kMaxButtonSeconds = 30.0f;

struct SurveillanceCameraData {
    PoseData pose;               // the mount, level space; the head hangs here
    float sweepAngle = 30.0f;    // degrees of the sweep, centred on the yaw, 0..180
    float sweepTime = 3.0f;      // seconds per half sweep, 0.2..30
    float sweepPause = 1.0f;     // seconds paused at each end, 0..30
    float viewRadius = 10.0f;    // metres of sight, 1..40
    float viewAngle = 50.0f;     // degrees of the cone's opening, 5..180
    float repairSeconds = 5.0f;  // seconds broken after a hit, 0.5..60
    float floor = 0.0f;          // height of the floor the cone lies on, m; below the mount
};

struct KeyCageData {
    PoseData pose;  // the key bursts out of the cage's back (-Z)
};

struct AlarmButtonData {
    PoseData pose;
    glm::vec3 approach{0.0f};  // where alerted enemies run to, level space
};

struct StationData {
    std::string name;  // object name; "Preset_<index>" when not authored
    PoseData pose;     // the station's own frame: its right decides the look point's shift
    MovementTrafficType travel = MovementTrafficType::Walk;
    std::vector<glm::vec3> path;  // way from the previous station, level space
    bool hasAdditionalPath = true;
    std::optional<glm::vec3> ground;
    std::optional<glm::vec3> upperPlatform;
    std::optional<glm::vec3> lookPoint;
    std::optional<AlarmButtonData> alarmButton;
    std::vector<EnemyData> enemies;
    std::vector<SurveillanceCameraData> cameras;
    std::vector<KeyCageData> keyCages;
};

struct EscapeLevelData {
    std::vector<StationData> stations;
    std::optional<int> authoredEnemyCount;  // "enemyCount", checked against the stations
    // The parked car whose door opens as the character reaches the last station.
    std::optional<PoseData> finishCar;
    // Every enemy of every station: the number of kills that wins the level.
    int EnemyCount() const;
};

// A chase level: the road, the enemy cars and the player's car (data/levels/README.md).
struct ChaseLevelData {
    std::vector<RoadPieceKind> road;  // piece kinds, drawn without repeats; at least one
    int roadPieces = 4;               // pieces kept around the car, 2..8
    std::vector<EnemyCarKind> cars;   // enemy car kinds, drawn without repeats; at least one
    int carsToWin = 8;                // cars the player must destroy, 1..40
    int lives = 3;                    // rams the player's car survives + 1, 1..5
    float speed = 8.0f;               // units/s of the player's car, 2..10
    float followDistance = 9.0f;      // units behind the player's car cars follow, 3..15
    float torque = 200.0f;            // N m given to each enemy car, 50..2000
    float maxTorque = 400.0f;         // N m, 50..5000
    float maxVelocity = 20.0f;        // units/s, 5..40, above `speed`
    float carSpawnX = 30.0f;          // units beside the road where cars appear, 10..45
    bool traffic = true;              // decorative cars on the other lane
};

struct SceneryPieceData {
    std::string name;  // object name; "<Shape>_<index>" when not authored
    SceneryShape shape = SceneryShape::Box;
    glm::vec3 position{0.0f};  // metres, level space
    glm::vec3 size{1.0f};      // metres, see scenery_piece.h
    glm::vec3 rotation{0.0f};  // Euler degrees (pitch x, yaw y, roll z)
    std::string material;
    bool isStatic = true;
    // Shown only in levels whose theme fits; none: always shown.
    std::optional<LevelThemeType> theme;
};

struct LevelData {
    std::string name;  // the file name without ".json": the level's template name
    std::string file;  // the file as it was given to the loader (for messages)
    int format = kLevelFormatVersion;
    std::string guid;
    LevelType kind = LevelType::Escape;
    LevelThemeType theme = LevelThemeType::Day;
    std::string groupIcon;  // sprite of the level on the progression strip; may be empty
    // A hint shown from the first tap until the character leaves the first station; empty:
    // none. At most kMaxHintLength bytes.
    std::string hint;
    PoseData start;
    // The weapon the level is played with; the character takes it up at the level's start.
    WeaponType weapon = WeaponType::Bow;
    std::optional<EscapeLevelData> escape;              // present exactly when kind is Escape
    std::optional<ChaseLevelData> chase;                // present exactly when kind is Chase
    std::optional<BonusLevelData> bonus;                // present exactly when kind is Bonus
    std::optional<BonusWithCarLevelData> bonusWithCar;  // exactly when kind is BonusWithCar
    std::vector<SceneryPieceData> scenery;
};

// Names of the accessories an enemy's looks may list.
const std::vector<std::string>& EnemyAccessoryNames();

// Reads a level file; engine::DataError ("FILE: PATH: what is wrong") on the first fault.
// With `ruleFaults`, faults against the rules of a level (as opposed to the schema: a
// missing or mistyped field, an unknown field, a broken file) are appended there instead,
// all of them, and the level is returned as read.
LevelData LoadLevelFile(const std::filesystem::path& file,
                        std::vector<std::string>* ruleFaults = nullptr);
// The same for a parsed document; `name` is the level's template name.
LevelData ParseLevel(const engine::JsonFile& file, std::string name,
                     std::vector<std::string>* ruleFaults = nullptr);

}  // namespace fletch
