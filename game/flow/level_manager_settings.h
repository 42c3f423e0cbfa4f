#pragma once
// The level catalogue and the level-wide tuning values
// (data/Core/LevelManagerSettings.json, class "LevelManagerSettings"). Levels are named by
// their template name: the level file's name without .json.

#include "core/settings/settings.h"
#include "game/flow/level_groups_data.h"

#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace fletch {

class LevelManagerSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "LevelManagerSettings";

    // Testing: always play DebugLevel.
    bool IsUseDebugLevel = false;
    std::string DebugLevel;
    // Played once, in order, for stored level indices 0 .. size - 1.
    std::vector<std::string> StartLevels;
    // Played in a cycle after the start levels; must not be empty.
    std::vector<std::string> LoopLevels;
    // Chapters of the level-progression strip.
    std::vector<LevelGroupsData> LevelGroupsDatas;
    // Projectile detection radius on on-foot levels, metres (> 0).
    float ArrowEnemyDetectionRadiusForDefaultLevel = 0.15f;
    // Rank index every enemy takes on a bonus level (>= 0).
    int RankEnemiesOnBonusLevel = 0;
    // Projectile detection radius on car levels, metres (> 0).
    float ArrowEnemyDetectionRadiusForLevelWithCar = 0.3f;
    // Added to a station's ground position to place its look point, metres.
    glm::vec3 OffsetCameraLook{0.0f};
    // Sideways shift of a station's look point toward its upper platform, metres.
    float OffsetCameraLookBySide = 0.0f;
    // Pool of the background traffic cars (a pool name; empty: no traffic).
    std::string BackgroundCarPool;
    // Level-of-detail group template; exposed only, nothing reads it yet.
    std::string LodGroupTemplate;

    void Load(const engine::JsonReader& reader);
};

}  // namespace fletch
