/*
 * Resolves a stored level index to a template name, instantiates that template and keeps the
 * result as the current level. Init has to run first, because it takes over the settings, copies
 * the level groups, fills in their GUIDs and prepares the themes and the car destruction styles.
 * GenerateLevel then reads the index from PrefsContainer but does not advance it. Group lookups go
 * from template name to GUID to position, and the tuning getters fall back to built-in defaults
 * while no settings are held.
 */
#include "game/flow/level_manager.h"

#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render_settings.h"
#include "game/flow/car_destruction_type.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager_settings.h"

#include <glm/vec3.hpp>

#include <algorithm>

namespace fletch {
namespace {

// Settings assets are cached for the life of the process: share without owning.
std::shared_ptr<const LevelManagerSettings> Unowned(const LevelManagerSettings* settings) {
    // Aliasing an empty shared_ptr gives a pointer that tests as non-null but has no owner, so
    // dropping the last copy never deletes the cached asset.
    return std::shared_ptr<const LevelManagerSettings>(std::shared_ptr<void>(), settings);
}

// One static instance, so the getters that return references have something lasting to refer to
// when there are no settings.
const LevelManagerSettings& Defaults() {
    static const LevelManagerSettings defaults;
    return defaults;
}

}  // namespace

LevelManager::LevelManager() = default;
LevelManager::~LevelManager() = default;

void LevelManager::SetCatalogue(std::shared_ptr<const LevelCatalogue> catalogue) {
    _catalogue = std::move(catalogue);
}

void LevelManager::SetSettings(std::shared_ptr<const LevelManagerSettings> settings) {
    _settings = std::move(settings);
}

void LevelManager::Init() {
    // Settings given through SetSettings win; the data folder is asked only when none are held.
    if (!_settings) {
        const LevelManagerSettings* fromData = Settings::GetSettingsObject<LevelManagerSettings>();
        if (fromData) {
            _settings = Unowned(fromData);
        } else {
            engine::Log::Error("LevelManager: no LevelManagerSettings in data/Core; no levels");
        }
    }
    // Works on a copy because the settings are const and the GUIDs are written into the entries
    // below. Running Init again replaces this vector, which invalidates group pointers handed out
    // earlier in a LevelGroupPosition.
    _levelGroupsDatas = _settings ? _settings->LevelGroupsDatas : std::vector<LevelGroupsData>{};
    for (LevelGroupsData& group : _levelGroupsDatas) {
        for (LevelGroupsData::LevelEntry& entry : group.Levels) {
            if (!entry.Guid.empty()) continue;
            // The catalogue has to be set by now, since names are looked up there first. An entry
            // that stays empty is logged and can't be matched to a level later.
            entry.Guid = GuidOfTemplate(entry.Name);
            if (entry.Guid.empty()) {
                engine::Log::Error("LevelManager: group level \"{}\" is not in the level catalogue",
                                   entry.Name);
            }
        }
    }
    // A single theme entry of any level type counts as themes already supplied, and then nothing
    // is loaded over them.
    bool hasThemes = false;
    for (const LevelType type : EnumExtensions::Values<LevelType>())
        hasThemes = hasThemes || _themes.HasEntry(type);
    if (!hasThemes) _themes.LoadFromSettings();

    std::vector<int> styles;
    for (const CarDestructionType type : EnumExtensions::Values<CarDestructionType>())
        styles.push_back(static_cast<int>(type));
    _randomCarDestructType = ControlledRandom<int>(std::move(styles));
}

std::string LevelManager::LevelTemplateForIndex(int storedIndex) const {
    if (!_settings) return {};
    const LevelManagerSettings& s = *_settings;
    if (s.IsUseDebugLevel) return s.DebugLevel;
    // A negative stored index plays as index 0.
    const int index = std::max(storedIndex, 0);
    const int starts = static_cast<int>(s.StartLevels.size());
    if (index < starts) return s.StartLevels[static_cast<size_t>(index)];
    if (s.LoopLevels.empty()) {
        engine::Log::Error("LevelManager: no loop levels for level index {}", index);
        return {};
    }
    // With 3 start levels and 2 loop levels, index 6 gives (6 - 3) % 2 = 1, the second loop level.
    // The check above keeps the modulo from dividing by zero.
    return s.LoopLevels[static_cast<size_t>(index - starts) % s.LoopLevels.size()];
}

// The order matters: the previous level and its navigation data go first, then the new level is
// built, initialised and themed, and only then published as current.
LevelBase* LevelManager::GenerateLevel() {
    engine::Engine& engine = GetEngine();
    if (LevelBase* previous = _currentLevel.GetLevelBase()) {
        engine.Destroy(&previous->GetSceneObject());
    }
    // Escape levels build their own navigation mesh; the next level must not find it.
    if (_currentLevel.Type == LevelType::Escape) RemoveAllNavigationData();

    const std::string name = LevelTemplateForIndex(PrefsContainer::Level);
    engine::SceneObject* root = name.empty() ? nullptr : engine.Instantiate(name);
    LevelBase* level = root ? root->GetComponent<LevelBase>() : nullptr;
    // The template was instantiated but carries no LevelBase, so its object is destroyed rather
    // than left in the scene.
    if (root && !level) {
        engine::Log::Error("LevelManager: template \"{}\" builds no level", name);
        engine.Destroy(root);
    }
    if (!level) {
        // Clears the record, which would otherwise still refer to the previous level destroyed
        // above.
        _currentLevel = DynamicLevelType();
        return nullptr;
    }
    // Set before Init so that the level already has its manager while it initialises.
    level->SetManager(this);
    level->Init();  // CurrentLevel still describes the previous level here
    // Without theme data or render settings the scene keeps the look it had.
    if (const LevelThemeData* theme = level->GetLevelThemeData(); theme && _links.renderSettings) {
        theme->Setup(*_links.renderSettings);
    }
    _currentLevel = DynamicLevelType(level);
    if (_links.mainCharacter) _links.mainCharacter->SetLocalScale(glm::vec3(1.0f));
    return level;
}

std::string LevelManager::GuidOfTemplate(const std::string& name) const {
    if (_catalogue) {
        if (const LevelData* data = _catalogue->Find(name)) return data->guid;
    }
    // Falls back to a group entry of the same name that already has a GUID, which also covers
    // running without a catalogue.
    for (const LevelGroupsData& group : _levelGroupsDatas)
        for (const LevelGroupsData::LevelEntry& entry : group.Levels)
            if (entry.Name == name && !entry.Guid.empty()) return entry.Guid;
    return {};
}

LevelGroupPosition LevelManager::GroupsOf(const std::string& guid) const {
    for (const LevelGroupsData& group : _levelGroupsDatas) {
        // An empty GUID is never searched for, because it would match the first entry whose own
        // GUID could not be resolved.
        const int index = guid.empty() ? -1 : group.IndexOfLevel(guid);
        if (index >= 0) return {&group, index};
    }
    if (_levelGroupsDatas.empty()) return {};
    // An unmatched level is shown as the start of the first group, so callers get a null group
    // only when no groups exist.
    return {&_levelGroupsDatas.front(), 0};
}

LevelGroupPosition LevelManager::GetCurrentLevelGroups() const {
    const LevelBase* level = _currentLevel.GetLevelBase();
    return GroupsOf(level ? level->GUID() : std::string());
}

LevelGroupPosition LevelManager::GetNextGroups() const {
    // Goes through the same index rule as GenerateLevel, so the step from the last start level
    // into the loop is handled here too.
    return GroupsOf(GuidOfTemplate(LevelTemplateForIndex(PrefsContainer::Level + 1)));
}

int LevelManager::RandomCarDestructType() {
    return _randomCarDestructType.GetRandom();
}

// The reference points into the held settings or the static defaults, so it should not be kept
// across a call to SetSettings.
const std::string& LevelManager::BackgroundCarPool() const {
    return (_settings ? *_settings : Defaults()).BackgroundCarPool;
}
const std::string& LevelManager::LodGroupTemplate() const {
    return (_settings ? *_settings : Defaults()).LodGroupTemplate;
}
glm::vec3 LevelManager::OffsetCameraLook() const {
    return (_settings ? *_settings : Defaults()).OffsetCameraLook;
}
float LevelManager::OffsetCameraLookBySide() const {
    return (_settings ? *_settings : Defaults()).OffsetCameraLookBySide;
}
float LevelManager::ArrowEnemyDetectionRadiusForDefaultLevel() const {
    return (_settings ? *_settings : Defaults()).ArrowEnemyDetectionRadiusForDefaultLevel;
}
float LevelManager::ArrowEnemyDetectionRadiusForLevelWithCar() const {
    return (_settings ? *_settings : Defaults()).ArrowEnemyDetectionRadiusForLevelWithCar;
}
int LevelManager::RankEnemiesOnBonusLevel() const {
    return (_settings ? *_settings : Defaults()).RankEnemiesOnBonusLevel;
}

void LevelManager::BuildNavMesh(Level& level) {
    if (_links.navigation.buildNavMesh) {
        _links.navigation.buildNavMesh(level);
    } else if (!_loggedNoBuildHook) {
        // Each hook has its own flag, so a missing build hook does not silence the warning about a
        // missing remove hook.
        _loggedNoBuildHook = true;
        engine::Log::Warning("LevelManager: no navigation hook; levels get no navigation mesh");
    }
}

void LevelManager::RemoveAllNavigationData() {
    if (_links.navigation.removeAllNavigationData) {
        _links.navigation.removeAllNavigationData();
    } else if (!_loggedNoRemoveHook) {
        _loggedNoRemoveHook = true;
        engine::Log::Warning("LevelManager: no navigation hook; old navigation data stays");
    }
}

}  // namespace fletch
