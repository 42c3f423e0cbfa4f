#pragma once
// The day or night look of a level: theme data assets, the manager that picks one for a
// level, and the scenery objects shown only in some themes.

#include "core/helpers/random_extensions.h"
#include "core/settings/settings.h"
#include "engine/core/object.h"
#include "engine/render/render_settings.h"
#include "game/flow/level_types.h"

#include <glm/vec3.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fletch {

// One look (data/Core/LevelTheme_*.json, class "LevelThemeData").
class LevelThemeData : public SettingsAsset {
public:
    static constexpr const char* ClassName = "LevelThemeData";

    // The themes this look is for (required in the file).
    LevelThemeType Theme = LevelThemeType::Day;
    engine::Sky Skybox;
    glm::vec3 DirectionLightColor{1.0f};  // linear 0..1
    glm::vec3 AmbientColor{1.0f};         // linear 0..1
    glm::vec3 FogColor{1.0f};             // linear 0..1
    // Fog start (Min) and end (Max) distances from the camera, metres; 0 <= Min < Max.
    MinMax FogSize{25.0f, 60.0f};

    // Applies the look: sky, ambient colour, fog colour and distances (fog on), light colour.
    void Setup(engine::RenderSettings& scene) const;
    void Load(const engine::JsonReader& reader);
};

// Which looks each level kind may use (data/Core/LevelThemesSettings.json): a list of
// LevelThemeData asset names (file names without .json) per LevelType name.
class LevelThemesSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "LevelThemesSettings";

    std::map<LevelType, std::vector<std::string>> LevelDatas;

    void Load(const engine::JsonReader& reader);
};

// Picks the look of a level from the looks of its kind.
class LevelThemesManager {
public:
    using ThemeList = std::vector<std::shared_ptr<const LevelThemeData>>;

    // Replaces the looks of one level kind (tests, tools).
    void SetThemes(LevelType levelType, ThemeList themes);
    void Clear() { _levelDatas.clear(); }
    bool HasEntry(LevelType levelType) const { return _levelDatas.contains(levelType); }

    // Fills the map from LevelThemesSettings and the LevelThemeData assets of data/Core.
    // A name without an asset is logged and left out; no LevelThemesSettings leaves the map
    // empty (logged).
    void LoadFromSettings();

    // The first look of the kind's list whose Theme has no flag outside `levelThemeType`
    // (All takes the first of any theme), or nullptr when none fits. A kind without an entry
    // is an authoring fault: logged, nullptr.
    const LevelThemeData* GetTheme(LevelType levelType, LevelThemeType levelThemeType) const;

private:
    std::map<LevelType, ThemeList> _levelDatas;
};

// Shows or hides an object of a level by the level's theme.
class LevelThemeObject : public engine::Behaviour {
public:
    // The themes in which the object shows.
    LevelThemeType LevelTheme() const { return _levelTheme; }
    void SetLevelTheme(LevelThemeType theme) { _levelTheme = theme; }
    // The object shown or hidden; this component's own object when not set.
    void SetControlledObject(engine::SceneObject* object) { _controlledObject = object; }

    // Shows the object exactly when `type` has no flag outside the object's themes.
    void SetTheme(LevelThemeType type);

private:
    LevelThemeType _levelTheme = LevelThemeType::All;
    engine::SceneObject* _controlledObject = nullptr;
};

}  // namespace fletch
