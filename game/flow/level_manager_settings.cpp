/*
 * Reads the level lists, strip groups and tuning values from a JSON reader into the settings
 * object and checks them as it goes. Most fields pass their present value as the fallback, so a
 * key left out keeps the default from the header. Broken rules are reported through the reader's
 * Fail under the key at fault.
 */
#include "game/flow/level_manager_settings.h"

#include "engine/assets/json_reader.h"

#include <fmt/format.h>

namespace fletch {

void LevelManagerSettings::Load(const engine::JsonReader& r) {
    IsUseDebugLevel = r.Bool("IsUseDebugLevel", IsUseDebugLevel);
    DebugLevel = r.String("DebugLevel", DebugLevel);
    // Checked after both fields are read, since an empty DebugLevel is acceptable while the switch
    // is off.
    if (IsUseDebugLevel && DebugLevel.empty()) {
        r.Fail("DebugLevel", "must name a level while IsUseDebugLevel is on");
    }
    StartLevels = r.StringList("StartLevels", StartLevels);
    // Unlike StartLevels, no fallback is passed here, and an empty list is refused because the
    // level manager cycles through it by modulo.
    LoopLevels = r.StringList("LoopLevels");
    if (LoopLevels.empty()) {
        r.Fail("LoopLevels",
               "must name at least one level: the loop serves every level "
               "index after the start levels");
    }
    // Emptied first, so loading into the same object again replaces the groups instead of
    // appending to them.
    LevelGroupsDatas.clear();
    for (const engine::JsonReader& g : r.OptionalList("LevelGroupsDatas")) {
        LevelGroupsData group;
        // Only names are authored here; each GUID starts empty and is filled in by
        // LevelManager::Init.
        for (const std::string& name : g.StringList("Levels")) group.Levels.push_back({name, {}});
        group.FillsByIndex = g.FloatList("FillsByIndex");
        // A group of 3 levels needs 4 fills: indices 0 to 2 for its levels and index 3 for the
        // strip after the last one is won.
        if (group.FillsByIndex.size() != group.Levels.size() + 1) {
            g.Fail("FillsByIndex",
                   fmt::format("has {} entries but needs {}: one more than the group's {} levels",
                               group.FillsByIndex.size(), group.Levels.size() + 1,
                               group.Levels.size()));
        }
        for (float fill : group.FillsByIndex) {
            // Both ends are allowed: 0 is an empty strip and 1 a full one.
            if (fill < 0.0f || fill > 1.0f) {
                g.Fail("FillsByIndex", "every fill must be within 0..1");
            }
        }
        LevelGroupsDatas.push_back(std::move(group));
    }
    ArrowEnemyDetectionRadiusForDefaultLevel = r.Float("ArrowEnemyDetectionRadiusForDefaultLevel",
                                                       ArrowEnemyDetectionRadiusForDefaultLevel);
    if (ArrowEnemyDetectionRadiusForDefaultLevel <= 0.0f) {
        r.Fail("ArrowEnemyDetectionRadiusForDefaultLevel", "must be more than 0 metres");
    }
    RankEnemiesOnBonusLevel = r.Int("RankEnemiesOnBonusLevel", RankEnemiesOnBonusLevel);
    if (RankEnemiesOnBonusLevel < 0) r.Fail("RankEnemiesOnBonusLevel", "must be 0 or more");
    ArrowEnemyDetectionRadiusForLevelWithCar = r.Float("ArrowEnemyDetectionRadiusForLevelWithCar",
                                                       ArrowEnemyDetectionRadiusForLevelWithCar);
    if (ArrowEnemyDetectionRadiusForLevelWithCar <= 0.0f) {
        r.Fail("ArrowEnemyDetectionRadiusForLevelWithCar", "must be more than 0 metres");
    }
    OffsetCameraLook = r.Vec3("OffsetCameraLook", OffsetCameraLook);
    OffsetCameraLookBySide = r.Float("OffsetCameraLookBySide", OffsetCameraLookBySide);
    BackgroundCarPool = r.String("BackgroundCarPool", BackgroundCarPool);
    LodGroupTemplate = r.String("LodGroupTemplate", LodGroupTemplate);
}

}  // namespace fletch
