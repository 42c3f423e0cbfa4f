/*
 * Reads level looks from JSON, resolves them into lists per level kind and applies or selects them
 * by theme flags. Names go from LevelThemesSettings into LoadFromSettings, which swaps them for
 * shared theme assets, so the settings must be loaded before it runs. GetTheme then searches those
 * lists, and the look it returns writes itself into the render settings through Setup. Selection
 * and scenery visibility share the ThemeFits test, where the order of the arguments matters.
 */
#include "game/flow/level_theme.h"

#include "core/helpers/enum_json.h"
#include "engine/assets/json_reader.h"
#include "engine/core/log.h"

#include <algorithm>

namespace fletch {
namespace {

constexpr auto kThemeNames = EnumJsonNames<LevelThemeType>();
constexpr auto kLevelTypeNames = EnumJsonNames<LevelType>();
constexpr engine::EnumName kSkyModeNames[] = {
    {"Gradient", static_cast<int>(engine::Sky::Mode::Gradient)},
    {"Solid", static_cast<int>(engine::Sky::Mode::Solid)},
};

// The reader's colour call works with four components, so the fallback gets an alpha of 1, and the
// alpha of the result is dropped.
glm::vec3 Rgb(const engine::JsonReader& r, std::string_view key, glm::vec3 fallback) {
    return glm::vec3(r.Colour(key, glm::vec4(fallback, 1.0f)));
}

}  // namespace

// Overwrites only the fields below; other light settings, such as direction, stay as the scene had
// them.
void LevelThemeData::Setup(engine::RenderSettings& scene) const {
    scene.sky = Skybox;
    scene.ambient = AmbientColor;
    scene.fog.enabled = true;
    scene.fog.colour = FogColor;
    scene.fog.start = FogSize.Min;
    scene.fog.end = FogSize.Max;
    scene.light.colour = DirectionLightColor;
}

void LevelThemeData::Load(const engine::JsonReader& r) {
    // Read without a fallback, unlike the fields after it, which pass their current value so that
    // a partial file keeps the defaults.
    Theme = r.Enum<LevelThemeType>("Theme", kThemeNames);
    if (auto sky = r.OptionalObject("Skybox")) {
        Skybox.mode = sky->Enum<engine::Sky::Mode>("Mode", kSkyModeNames, Skybox.mode);
        Skybox.top = Rgb(*sky, "Top", Skybox.top);
        Skybox.bottom = Rgb(*sky, "Bottom", Skybox.bottom);
    }
    DirectionLightColor = Rgb(r, "DirectionLightColor", DirectionLightColor);
    AmbientColor = Rgb(r, "AmbientColor", AmbientColor);
    FogColor = Rgb(r, "FogColor", FogColor);
    if (auto fog = r.OptionalObject("FogSize")) {
        FogSize.Min = fog->Float("Min", FogSize.Min);
        FogSize.Max = fog->Float("Max", FogSize.Max);
        if (FogSize.Min < 0.0f) fog->Fail("Min", "must be 0 metres or more");
        // Checked after both values are read, so a file that gives only Min = 70 fails against the
        // default Max of 60. Equal distances fail too.
        if (FogSize.Max <= FogSize.Min) fog->Fail("Max", "must be more than Min");
    }
}

void LevelThemesSettings::Load(const engine::JsonReader& r) {
    LevelDatas.clear();
    const engine::JsonReader map = r.Object("LevelDatas");
    for (const std::string& key : map.Keys()) {
        LevelType type = LevelType::Nan;
        // Nan is a valid enum name and would parse, so it is excluded separately, here and in the
        // list of expected names.
        if (!EnumExtensions::TryParse(key, type) || type == LevelType::Nan) {
            std::string list;
            for (const engine::EnumName& n : kLevelTypeNames) {
                if (n.value == static_cast<int>(LevelType::Nan)) continue;
                if (!list.empty()) list += ", ";
                list += n.name;
            }
            map.Fail(key, "is not a level kind (expected one of " + list + ")");
        }
        LevelDatas[type] = map.StringList(key);
    }
}

void LevelThemesManager::SetThemes(LevelType levelType, ThemeList themes) {
    _levelDatas[levelType] = std::move(themes);
}

void LevelThemesManager::LoadFromSettings() {
    _levelDatas.clear();
    const LevelThemesSettings* settings = Settings::GetSettingsObject<LevelThemesSettings>();
    if (!settings) {
        engine::Log::Error(
            "LevelThemesManager: no LevelThemesSettings in data/Core; levels "
            "get no theme");
        return;
    }
    const auto all = Settings::GetAllSettingsObjects<LevelThemeData>();
    for (const auto& [type, names] : settings->LevelDatas) {
        // Creates the entry before its names are resolved. A kind whose names all fail therefore
        // has an empty list, and GetTheme returns null for it without logging.
        ThemeList& list = _levelDatas[type];
        for (const std::string& name : names) {
            const auto found = std::find_if(all.begin(), all.end(),
                                            [&](const auto& a) { return a->Name() == name; });
            if (found == all.end()) {
                engine::Log::Error("LevelThemesManager: no LevelThemeData asset named \"{}\"",
                                   name);
                continue;
            }
            // Keeps the order of the settings file, which decides the winner when several looks
            // fit.
            list.push_back(*found);
        }
    }
}

// The returned pointer does not share ownership; replacing or clearing the lists may end the
// look's life while a caller still holds it.
const LevelThemeData* LevelThemesManager::GetTheme(LevelType levelType,
                                                   LevelThemeType levelThemeType) const {
    const auto entry = _levelDatas.find(levelType);
    if (entry == _levelDatas.end()) {
        engine::Log::Error("LevelThemesManager: no themes for levels of kind {}",
                           EnumExtensions::Name(levelType));
        return nullptr;
    }
    for (const auto& data : entry->second) {
        // The look's flags must lie within the request. For a Day request (4), a look marked All
        // (6) leaves 6 & ~4 = 2 and is passed over; a Day look leaves 0 and is taken.
        if (data && ThemeFits(data->Theme, levelThemeType)) return data.get();
    }
    return nullptr;
}

void LevelThemeObject::SetTheme(LevelThemeType type) {
    engine::SceneObject& target = _controlledObject ? *_controlledObject : GetSceneObject();
    // Here the level's theme comes first and the object's second. A Day level hides a Night
    // object, since 4 & ~2 = 4, and shows an All object, since 4 & ~6 = 0.
    target.SetActive(ThemeFits(type, _levelTheme));
}

}  // namespace fletch
