/*
 * Fills the settings assets from JSON and registers their classes with Settings. A Load passes a
 * scalar field's current value as its fallback, so a key left out of the file keeps what the
 * object already holds. Nested records take another path: a helper or a loop builds a new default
 * record, overwrites it from its own reader and then stores it whole in the asset.
 */
#include "core/settings/settings_assets.h"

#include "core/audio/audio_settings_manager.h"
#include "engine/assets/json_reader.h"

#include <string>

namespace fletch {
namespace {

// The texts a file may use for a ScenesName. A scene added to the enum needs a row here before
// LoadSceneAfterInitialize can name it.
constexpr engine::EnumName kScenesNames[] = {
    {"Init", static_cast<int>(ScenesName::Init)},
    {"Game", static_cast<int>(ScenesName::Game)},
};

using PrefsEnum = PrefsSettingsManager::PrefsEnum;
constexpr engine::EnumName kPrefsEnumNames[] = {
    {"Int", static_cast<int>(PrefsEnum::Int)},
    {"Float", static_cast<int>(PrefsEnum::Float)},
    {"String", static_cast<int>(PrefsEnum::String)},
    {"Bool", static_cast<int>(PrefsEnum::Bool)},
};

// The value slots are read whatever KeyType says, so a record may carry values for types it does
// not select, and they are kept.
PrefsSettingsManager::DynamicValue LoadDynamicValue(const engine::JsonReader& r) {
    PrefsSettingsManager::DynamicValue v;
    v.KeyType = r.Enum<PrefsEnum>("KeyType", kPrefsEnumNames, v.KeyType);
    v.IntValue = r.Int("IntValue", v.IntValue);
    v.FloatValue = r.Float("FloatValue", v.FloatValue);
    v.StringValue = r.String("StringValue", v.StringValue);
    v.BoolValue = r.Bool("BoolValue", v.BoolValue);
    return v;
}

// KeyType is read here and again inside DefaultValue, and neither is copied to the other: an entry
// with KeyType "Float" whose DefaultValue names no type ends up Float outside and Int inside.
PrefsSettingsManager::PrefsData LoadPrefsData(const engine::JsonReader& r) {
    PrefsSettingsManager::PrefsData d;
    d.KeyName = r.String("KeyName", d.KeyName);
    d.KeyType = r.Enum<PrefsEnum>("KeyType", kPrefsEnumNames, d.KeyType);
    if (auto value = r.OptionalObject("DefaultValue")) d.DefaultValue = LoadDynamicValue(*value);
    d.IsAdded = r.Bool("IsAdded", d.IsAdded);
    return d;
}

}  // namespace

void OtherSettings::Load(const engine::JsonReader& r) {
    IsSetTargetFrameRate = r.Bool("IsSetTargetFrameRate", IsSetTargetFrameRate);
    TargetFrameRate = r.Int("TargetFrameRate", TargetFrameRate);
    // Checked after the fallback is applied and even when IsSetTargetFrameRate is false. Both
    // limits are allowed: 1 and 1000 pass, 0 and 1001 fail.
    if (TargetFrameRate < kMinFrameRate || TargetFrameRate > kMaxFrameRate) {
        r.Fail("TargetFrameRate", "must be between " + std::to_string(kMinFrameRate) + " and " +
                                      std::to_string(kMaxFrameRate) + " frames per second");
    }
    IsMultiTouch = r.Bool("IsMultiTouch", IsMultiTouch);
    IsUseUsings = r.Bool("IsUseUsings", IsUseUsings);
    Usings = r.StringList("Usings", Usings);
    IsUseNamespace = r.Bool("IsUseNamespace", IsUseNamespace);
    Namespace = r.String("Namespace", Namespace);
    IsCoreDebugLog = r.Bool("IsCoreDebugLog", IsCoreDebugLog);
}

void InitializeSettingsManager::Load(const engine::JsonReader& r) {
    InputController = r.Bool("InputController", InputController);
    TapticManager = r.Bool("TapticManager", TapticManager);
    MonoUpdator = r.Bool("MonoUpdator", MonoUpdator);
    NetworkConnection = r.Bool("NetworkConnection", NetworkConnection);
    CheatManager = r.Bool("CheatManager", CheatManager);
    CheatManagerTemplate = r.String("CheatManagerTemplate", CheatManagerTemplate);
    IsIncludeCheatManagerInBuild =
        r.Bool("IsIncludeCheatManagerInBuild", IsIncludeCheatManagerInBuild);
    ServiceInitializers = r.StringList("ServiceInitializers", ServiceInitializers);
}

void SceneSettingsManager::Load(const engine::JsonReader& r) {
    SceneNames = r.StringList("SceneNames", SceneNames);
    IsLoadInitialScene = r.Bool("IsLoadInitialScene", IsLoadInitialScene);
    LoadSceneAfterInitialize =
        r.Enum<ScenesName>("LoadSceneAfterInitialize", kScenesNames, LoadSceneAfterInitialize);
}

void PrefsSettingsManager::Load(const engine::JsonReader& r) {
    // Replaced whole when present: fields missing from the object take the PrefsData defaults, not
    // the values of the previous EditingKey.
    if (auto editing = r.OptionalObject("EditingKey")) EditingKey = LoadPrefsData(*editing);
    // Emptied first so that loading into the same object again replaces the entries instead of
    // appending to them.
    CustomKeys.clear();
    for (const engine::JsonReader& entry : r.OptionalList("CustomKeys")) {
        CustomKeys.push_back(LoadPrefsData(entry));
    }
}

void EnumsSettingManager::Load(const engine::JsonReader& r) {
    EnumsContainers.clear();
    for (const engine::JsonReader& entry : r.OptionalList("EnumsContainers")) {
        // A new container for each entry, so one without a Name gets "EnumName" and not the name
        // of the entry before it.
        EnumsContainer c;
        c.Name = entry.String("Name", c.Name);
        c.IsFlag = entry.Bool("IsFlag", c.IsFlag);
        c.EnumKeys = entry.StringList("EnumKeys", c.EnumKeys);
        EnumsContainers.push_back(std::move(c));
    }
}

// Assets without fields: anything but "class" is reported as unknown by the loader.
void PoolSettingsManager::Load(const engine::JsonReader&) {}
void PackageSettingsManager::Load(const engine::JsonReader&) {}
void BuildChecker::Load(const engine::JsonReader&) {}
void ScriptCreationSettings::Load(const engine::JsonReader&) {}

// A settings class added to the core needs a line here as well as its Load. AudioSettingsManager
// is declared with the audio code but registered along with the others.
void RegisterCoreSettings() {
    Settings::Register<OtherSettings>();
    Settings::Register<InitializeSettingsManager>();
    Settings::Register<SceneSettingsManager>();
    Settings::Register<PrefsSettingsManager>();
    Settings::Register<EnumsSettingManager>();
    Settings::Register<PoolSettingsManager>();
    Settings::Register<PackageSettingsManager>();
    Settings::Register<BuildChecker>();
    Settings::Register<ScriptCreationSettings>();
    Settings::Register<AudioSettingsManager>();
}

}  // namespace fletch
