#pragma once
// The settings assets of the core runtime, one JSON file each in data/Core. A field left
// out of a file keeps the default below (the value a new asset starts with); a field the
// class does not have is an error. Fetch them with Settings::GetSettingsObject<T>().

#include "core/settings/scenes_name.h"
#include "core/settings/settings.h"

#include <string>
#include <vector>

namespace fletch {

// Frame rate, touch and logging switches, and options of the authoring-time generators.
class OtherSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "OtherSettings";
    static constexpr int kMinFrameRate = 1;
    static constexpr int kMaxFrameRate = 1000;

    // At start-up, when true, the engine's target frame rate is set to TargetFrameRate.
    bool IsSetTargetFrameRate = true;
    // Frames per second requested from the engine, kMinFrameRate..kMaxFrameRate.
    int TargetFrameRate = 60;
    // At start-up the engine's multi-touch switch is set to this.
    bool IsMultiTouch = false;
    // Authoring-time only (code generators): add the Usings lines.
    bool IsUseUsings = false;
    std::vector<std::string> Usings;
    // Authoring-time only: wrap generated code in Namespace.
    bool IsUseNamespace = false;
    std::string Namespace = "Core";
    // The core services write their debug lines (played sounds, animator calls, scene-load
    // errors) only while this is on.
    bool IsCoreDebugLog = true;

    void Load(const engine::JsonReader& reader);
};

// What the bootstrap creates. Templates are named by their template name; an empty name
// is a missing entry.
class InitializeSettingsManager : public SettingsAsset {
public:
    static constexpr const char* ClassName = "InitializeSettingsManager";

    bool InputController = true;
    bool TapticManager = true;
    // The update dispatcher; every Timer needs it, so the game ships it on.
    bool MonoUpdator = false;
    bool NetworkConnection = false;
    bool CheatManager = false;
    // Template of the cheat menu, created when CheatManager is on in debug builds (or with
    // IsIncludeCheatManagerInBuild in any build).
    std::string CheatManagerTemplate;
    bool IsIncludeCheatManagerInBuild = false;
    // Service initialiser templates, started in this order and waited for.
    std::vector<std::string> ServiceInitializers;

    void Load(const engine::JsonReader& reader);
};

class SceneSettingsManager : public SettingsAsset {
public:
    static constexpr const char* ClassName = "SceneSettingsManager";

    // Authoring-time only: the list ScenesName is generated from.
    std::vector<std::string> SceneNames;
    // Authoring-time only.
    bool IsLoadInitialScene = true;
    // The scene loaded once start-up is complete; the game ships Game.
    ScenesName LoadSceneAfterInitialize = ScenesName::Init;

    void Load(const engine::JsonReader& reader);
};

// Authoring-time catalogue of persisted keys (the preference keys are generated from it).
class PrefsSettingsManager : public SettingsAsset {
public:
    static constexpr const char* ClassName = "PrefsSettingsManager";

    enum class PrefsEnum { Int = 0, Float = 1, String = 2, Bool = 3 };
    struct DynamicValue {
        PrefsEnum KeyType = PrefsEnum::Int;
        int IntValue = 0;
        float FloatValue = 0.0f;
        std::string StringValue;
        bool BoolValue = false;
    };
    struct PrefsData {
        std::string KeyName = "KeyName";
        PrefsEnum KeyType = PrefsEnum::Int;
        DynamicValue DefaultValue;
        // Whether the entry is in CustomKeys.
        bool IsAdded = false;
    };

    // The entry being edited.
    PrefsData EditingKey;
    std::vector<PrefsData> CustomKeys;

    void Load(const engine::JsonReader& reader);
};

// Authoring-time descriptions of enumerations a generator writes into source; nothing reads
// them at run time.
class EnumsSettingManager : public SettingsAsset {
public:
    static constexpr const char* ClassName = "EnumsSettingManager";

    struct EnumsContainer {
        std::string Name = "EnumName";
        bool IsFlag = false;
        std::vector<std::string> EnumKeys;
    };
    std::vector<EnumsContainer> EnumsContainers;

    void Load(const engine::JsonReader& reader);
};

// Handed to the pool registry at start-up, which ignores it.
class PoolSettingsManager : public SettingsAsset {
public:
    static constexpr const char* ClassName = "PoolSettingsManager";
    void Load(const engine::JsonReader& reader);
};

// Authoring-time markers without fields.
class PackageSettingsManager : public SettingsAsset {
public:
    static constexpr const char* ClassName = "PackageSettingsManager";
    void Load(const engine::JsonReader& reader);
};

class BuildChecker : public SettingsAsset {
public:
    static constexpr const char* ClassName = "BuildChecker";
    void Load(const engine::JsonReader& reader);
};

class ScriptCreationSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "ScriptCreationSettings";
    void Load(const engine::JsonReader& reader);
};

// Registers the classes above with Settings (called by Settings itself before any load).
void RegisterCoreSettings();

}  // namespace fletch
