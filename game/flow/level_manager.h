#pragma once
// Turns the stored level index into a level: picks the level template from the opening
// list or the endless loop, builds it, lets it initialise, gives it its look and publishes
// it as CurrentLevel. Also holds the level-wide tuning values and answers which chapter of
// the progression strip the current level belongs to.
//
// Set-up by the game scene, before Init:
//   SetSceneLinks(...)   the main character, the scene's render settings, the navigation
//                        hooks, the target markers and the selected bow's kill effect;
//   SetCatalogue(...)    the loaded level files (GUIDs of the group levels);
//   SetSettings(...)     optional; by default LevelManagerSettings from data/Core.
// Level templates must be registered with the engine (LevelCatalogue::RegisterTemplates).

#include "core/helpers/controlled_random.h"
#include "engine/core/object.h"
#include "game/enemies/enemy.h"
#include "game/flow/dynamic_level_type.h"
#include "game/flow/level_groups_data.h"
#include "game/flow/level_theme.h"
#include "game/flow/navigation_hooks.h"

#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
struct RenderSettings;
}

namespace fletch {

class LevelCatalogue;
class LevelManagerSettings;

// What the levels need from the game scene around them.
struct LevelSceneLinks {
    // The main character: detached from any parent when a level starts, its local scale
    // reset after every level build. May be null (tests, tools).
    engine::Transform* mainCharacter = nullptr;
    // The scene's light, ambient, fog and sky, set from the level's theme. May be null.
    engine::RenderSettings* renderSettings = nullptr;
    NavigationHooks navigation;
    // Removes every on-screen target marker (a station is left).
    std::function<void()> disableAllTargets;
    // Puts a loot-key marker on a cage, `offset` metres from it in world space.
    std::function<void(engine::Transform& target, const glm::vec3& offset)> enableLootKeyTarget;
    // The kill effect of the selected bow; Default when not set.
    std::function<KillEffect()> selectedKillEffect;
};

// A level's chapter and its position in it.
struct LevelGroupPosition {
    const LevelGroupsData* group = nullptr;  // null only when there are no groups
    int indexLevelInGroup = 0;
};

class LevelManager : public engine::Behaviour {
public:
    LevelManager();
    ~LevelManager() override;

    void SetSceneLinks(LevelSceneLinks links) { _links = std::move(links); }
    const LevelSceneLinks& SceneLinks() const { return _links; }
    void SetCatalogue(std::shared_ptr<const LevelCatalogue> catalogue);
    void SetSettings(std::shared_ptr<const LevelManagerSettings> settings);
    LevelThemesManager& ThemesManager() { return _themes; }
    const LevelThemesManager& ThemesManager() const { return _themes; }

    // Takes the settings (data/Core when none were set), resolves the group levels' GUIDs,
    // loads the themes from data/Core when none were set, and fills the car destruction bag.
    void Init();

    // Replaces the current level with a fresh copy of the template of the stored level
    // index; returns it (null when the template is missing or builds no level, logged).
    LevelBase* GenerateLevel();
    const DynamicLevelType& CurrentLevel() const { return _currentLevel; }

    // The template played at a stored level index: the debug level when it is on, else the
    // start list, else the loop; empty when there is none (logged).
    std::string LevelTemplateForIndex(int storedIndex) const;

    // The chapter holding the current level; the first chapter, position 0, when none does.
    LevelGroupPosition GetCurrentLevelGroups() const;
    // The same for the level the next stored index selects.
    LevelGroupPosition GetNextGroups() const;
    const std::vector<LevelGroupsData>& LevelGroupsDatas() const { return _levelGroupsDatas; }

    // Each read draws the next car destruction style (a CarDestructionType value) from the
    // no-repeat bag.
    int RandomCarDestructType();
    const std::string& BackgroundCarPool() const;
    const std::string& LodGroupTemplate() const;
    glm::vec3 OffsetCameraLook() const;
    float OffsetCameraLookBySide() const;
    float ArrowEnemyDetectionRadiusForDefaultLevel() const;
    float ArrowEnemyDetectionRadiusForLevelWithCar() const;
    int RankEnemiesOnBonusLevel() const;

    // The navigation hooks, or a log line (once) when the scene gave none.
    void BuildNavMesh(Level& level);
    void RemoveAllNavigationData();

private:
    std::string GuidOfTemplate(const std::string& name) const;
    LevelGroupPosition GroupsOf(const std::string& guid) const;

    LevelSceneLinks _links;
    std::shared_ptr<const LevelCatalogue> _catalogue;
    std::shared_ptr<const LevelManagerSettings> _settings;
    std::vector<LevelGroupsData> _levelGroupsDatas;
    LevelThemesManager _themes;
    ControlledRandom<int> _randomCarDestructType;
    DynamicLevelType _currentLevel;
    bool _loggedNoBuildHook = false;
    bool _loggedNoRemoveHook = false;
};

}  // namespace fletch
