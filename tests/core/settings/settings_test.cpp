/*
 * Checks how Settings turns the JSON files of the Core folder into typed assets, matched by the
 * "class" field in each file. A lookup loads the folder for its class and caches a hit, while
 * LoadAll reads it once and serves later lookups from that. The folder, the cache and the load
 * counter are static, so the fixtures set the directory first and reset it afterwards. Tests
 * change files between calls and use FolderLoadCount to tell a cached answer from a new read. Bad
 * files must surface as engine::DataError with file, field and problem.
 */
#include "core/settings/settings.h"

#include "core/settings/settings_assets.h"
#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "tests/engine/assets/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace fletch {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A settings class outside core/settings, to show that any class the program looks up is
// known to LoadAll() without an explicit registration.
class TestTuning : public SettingsAsset {
public:
    // The text a file must give in its "class" field to be loaded as this type.
    static constexpr const char* ClassName = "TestTuning";
    float Speed = 1.0f;  // m/s
    // The current value is passed as the fallback, so a file without Speed keeps 1.0.
    void Load(const engine::JsonReader& r) { Speed = r.Float("Speed", Speed); }
};

// Shares its name with OtherSettings on purpose and serves only the registration test at the end.
class ClashingName : public SettingsAsset {
public:
    static constexpr const char* ClassName = "OtherSettings";
    void Load(const engine::JsonReader&) {}
};

// The frame rate tells the tests which file, or which version of a file, was loaded. Use 1 to 1000
// for files that should load, as other values are rejected.
std::string OtherSettingsJson(int frameRate) {
    return R"({"class": "OtherSettings", "TargetFrameRate": )" + std::to_string(frameRate) + "}";
}

class SettingsTest : public ::testing::Test {
protected:
    // Sets only the path. Core itself appears with the first Write, which the missing-folder test
    // depends on.
    void SetUp() override { Settings::SetDataDir(_dir.Path()); }
    void TearDown() override { Settings::Reset(); }

    // Returns the full path, because the text of a DataError begins with it.
    fs::path Write(const std::string& name, const std::string& text) {
        return _dir.Write(fs::path("Core") / name, text);
    }

    engine::testing::TempDir _dir;
};

TEST_F(SettingsTest, FirstAssetOfTheClassInFileNameOrder) {
    // Written before a.json, so picking by creation order would give 20 and not 10. The file
    // 0.json sorts before both but has another class and must be passed over.
    Write("b.json", OtherSettingsJson(20));
    Write("a.json", OtherSettingsJson(10));
    Write("0.json", R"({"class": "SceneSettingsManager"})");
    const OtherSettings* other = Settings::GetSettingsObject<OtherSettings>();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->TargetFrameRate, 10);
    EXPECT_EQ(other->Name(), "a");
}

TEST_F(SettingsTest, AFoundAssetIsCachedForGood) {
    const fs::path file = Write("OtherSettings.json", OtherSettingsJson(30));
    const OtherSettings* first = Settings::GetSettingsObject<OtherSettings>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Settings::FolderLoadCount(), 1u);

    Write("OtherSettings.json", OtherSettingsJson(45));
    // With the file gone, a new folder load would find nothing, so the same pointer below can only
    // come from the cache.
    fs::remove(file);
    EXPECT_EQ(Settings::GetSettingsObject<OtherSettings>(), first);
    EXPECT_EQ(first->TargetFrameRate, 30);
    EXPECT_EQ(Settings::FolderLoadCount(), 1u);

    // The cache is per class: another class loads the folder itself.
    Write("Scene.json", R"({"class": "SceneSettingsManager"})");
    EXPECT_NE(Settings::GetSettingsObject<SceneSettingsManager>(), nullptr);
    EXPECT_EQ(Settings::FolderLoadCount(), 2u);
}

TEST_F(SettingsTest, AMissIsStoredEmptySoTheNextCallTriesAgain) {
    Write("Scene.json", R"({"class": "SceneSettingsManager"})");
    EXPECT_EQ(Settings::GetSettingsObject<OtherSettings>(), nullptr);
    EXPECT_EQ(Settings::GetSettingsObject<OtherSettings>(), nullptr);
    // Each miss read the folder, hence 2.
    EXPECT_EQ(Settings::FolderLoadCount(), 2u);

    Write("Other.json", OtherSettingsJson(50));
    const OtherSettings* found = Settings::GetSettingsObject<OtherSettings>();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->TargetFrameRate, 50);
    EXPECT_EQ(Settings::GetSettingsObject<OtherSettings>(), found);
    // Two misses and one hit make 3; the repeated lookup after the hit was answered from the
    // cache.
    EXPECT_EQ(Settings::FolderLoadCount(), 3u);
}

TEST_F(SettingsTest, BadDataThrowsNamingFileAndFieldAndIsNotCached) {
    const fs::path file =
        Write("OtherSettings.json", R"({"class": "OtherSettings", "TargetFrameRate": "sixty"})");
    try {
        Settings::GetSettingsObject<OtherSettings>();
        FAIL() << "no error";
    } catch (const engine::DataError& e) {
        // Compares the whole text, so the order of file, field and problem and the colons between
        // them are fixed as well.
        EXPECT_EQ(std::string(e.what()),
                  file.string() + R"(: TargetFrameRate: expected an integer, found "sixty")");
    }
    Write("OtherSettings.json", OtherSettingsJson(60));
    // If the failed lookup had left anything behind, the corrected file would not be seen without
    // setting the folder again.
    ASSERT_NE(Settings::GetSettingsObject<OtherSettings>(), nullptr);
}

// One row of the parameterised test. The name becomes part of the test name, so it must be unique
// and hold only letters, digits and underscores.
struct BadFile {
    const char* name;
    const char* text;
    std::string message;  // after "FILE: "
};

// Each row runs as its own test with its own folder, so Bad.json is the only file there.
class SettingsBadFiles : public SettingsTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SettingsBadFiles, AreReportedByLookupAndLoadAll) {
    const fs::path file = Write("Bad.json", GetParam().text);
    const std::string expected = file.string() + ": " + GetParam().message;
    // Both ways of loading must give the same message for the same file. Some rows hold a
    // different class, such as SceneSettingsManager, so the lookup of OtherSettings has to report
    // errors in files of other known classes too.
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0) Settings::GetSettingsObject<OtherSettings>();
            if (i == 1) Settings::LoadAll();
            // Does not end the test, so LoadAll is still tried when the lookup gave no error.
            ADD_FAILURE() << "no error";
        } catch (const engine::DataError& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}

const BadFile kBadFiles[] = {
    {"UnknownField", R"({"class": "OtherSettings", "TargetFramerate": 30})",
     R"(TargetFramerate: unknown field (did you mean "TargetFrameRate"?))"},
    {"FrameRateOutOfRange", R"({"class": "OtherSettings", "TargetFrameRate": 0})",
     "TargetFrameRate: must be between 1 and 1000 frames per second"},
    {"NoClass", R"({"TargetFrameRate": 30})", "class: required field is missing"},
    {"ClassNotText", R"({"class": 3})", "class: expected a string, found 3"},
    {"Malformed", "{\"class\": \"OtherSettings\",\n}",
     "line 2, column 1: syntax error while parsing object key - unexpected '}'; expected string "
     "literal"},
    {"BadSceneName", R"({"class": "SceneSettingsManager", "LoadSceneAfterInitialize": "game"})",
     R"(LoadSceneAfterInitialize: expected one of Init, Game, found "game")"},
    {"FieldOnFieldlessAsset", R"({"class": "BuildChecker", "Enabled": true})",
     "Enabled: unknown field"},
    {"NestedPrefsEntry",
     R"({"class": "PrefsSettingsManager", "CustomKeys": [{"KeyName": "A"},
        {"KeyName": "B", "DefaultValue": {"KeyType": "Double"}}]})",
     R"(CustomKeys[1].DefaultValue.KeyType: expected one of Int, Float, String, Bool, found "Double")"},
};

// Names each test after its row instead of its index, so a failure tells at once which text caused
// it.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsBadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, UnknownClassIsSkippedByLookupButRejectedByLoadAll) {
    Write("Other.json", OtherSettingsJson(60));
    // The class name lacks a "t". A lookup cannot notice that and simply passes over the file, so
    // such a mistake comes to light only in LoadAll.
    const fs::path typo = Write("Typo.json", R"({"class": "OtherSetings"})");
    EXPECT_NE(Settings::GetSettingsObject<OtherSettings>(), nullptr);
    try {
        Settings::LoadAll();
        FAIL() << "no error";
    } catch (const engine::DataError& e) {
        EXPECT_EQ(e.File(), typo.string());
        EXPECT_EQ(e.Path(), "class");
        EXPECT_THAT(e.Problem(), HasSubstr("unknown settings class \"OtherSetings\""));
        EXPECT_THAT(e.Problem(), HasSubstr("OtherSettings"));  // the known classes are listed
    }
}

TEST_F(SettingsTest, LoadAllKnowsLookedUpClassesAndFillsTheCache) {
    Write("Other.json", OtherSettingsJson(24));
    Write("Tuning.json", R"({"class": "TestTuning", "Speed": 2.5})");
    // The TestTuning file counts too, although this test looks that class up only after this call.
    EXPECT_EQ(Settings::LoadAll(), 2u);
    EXPECT_EQ(Settings::FolderLoadCount(), 1u);
    // Changed after the load, so the lookups below must still give 24 and not 99.
    Write("Other.json", OtherSettingsJson(99));
    ASSERT_NE(Settings::GetSettingsObject<OtherSettings>(), nullptr);
    EXPECT_EQ(Settings::GetSettingsObject<OtherSettings>()->TargetFrameRate, 24);
    ASSERT_NE(Settings::GetSettingsObject<TestTuning>(), nullptr);
    EXPECT_FLOAT_EQ(Settings::GetSettingsObject<TestTuning>()->Speed, 2.5f);
    EXPECT_EQ(Settings::FolderLoadCount(), 1u);
}

TEST_F(SettingsTest, AfterLoadAllLookupsUseWhatItReadUntilTheFolderIsSetAgain) {
    Write("a.json", R"({"class": "TestTuning", "Speed": 1})");
    Write("b.json", R"({"class": "TestTuning", "Speed": 2})");
    Write("Scene.json", R"({"class": "SceneSettingsManager"})");
    ASSERT_EQ(Settings::LoadAll(), 3u);
    // Changed files are not read again: every class comes from the one folder load.
    Write("a.json", R"({"class": "TestTuning", "Speed": 7})");
    Write("c.json", OtherSettingsJson(40));
    // The second pass shows that asking again gives the same list and causes no further load.
    for (int i = 0; i < 2; ++i) {
        const auto all = Settings::GetAllSettingsObjects<TestTuning>();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_FLOAT_EQ(all[0]->Speed, 1.0f);
        EXPECT_EQ(all[1]->Name(), "b");
    }
    EXPECT_NE(Settings::GetSettingsObject<SceneSettingsManager>(), nullptr);
    // c.json was written after LoadAll, so this is a miss. Unlike a miss without LoadAll, it does
    // not read the folder again.
    EXPECT_EQ(Settings::GetSettingsObject<OtherSettings>(), nullptr);
    EXPECT_EQ(Settings::FolderLoadCount(), 1u);

    // Setting the same path again is enough to drop the cached assets, so the edits made above
    // become visible.
    Settings::SetDataDir(_dir.Path());
    const auto again = Settings::GetAllSettingsObjects<TestTuning>();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_FLOAT_EQ(again[0]->Speed, 7.0f);
    ASSERT_NE(Settings::GetSettingsObject<OtherSettings>(), nullptr);
    // One load by LoadAll and one for each of the two classes looked up since. Setting the folder
    // does not set the counter back.
    EXPECT_EQ(Settings::FolderLoadCount(), 3u);
}

TEST_F(SettingsTest, AFailedLoadAllKeepsNothing) {
    Write("a.json", R"({"class": "TestTuning", "Speed": 1})");
    Write("Typo.json", R"({"class": "OtherSetings"})");
    // a.json is valid and sorts before the bad file, so it may already be loaded when the error
    // comes. Reading 3 below, not 1, shows that it was dropped.
    EXPECT_THROW(Settings::LoadAll(), engine::DataError);
    Write("a.json", R"({"class": "TestTuning", "Speed": 3})");
    const auto all = Settings::GetAllSettingsObjects<TestTuning>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FLOAT_EQ(all[0]->Speed, 3.0f);
}

TEST_F(SettingsTest, GetAllReturnsEveryAssetOfTheClassInOrder) {
    Write("b.json", R"({"class": "TestTuning", "Speed": 2})");
    Write("a.json", R"({"class": "TestTuning", "Speed": 1})");
    Write("c.json", OtherSettingsJson(60));
    // Files of other classes are left out and the rest come in file name order, although b.json
    // was written first.
    const auto all = Settings::GetAllSettingsObjects<TestTuning>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->Name(), "a");
    EXPECT_FLOAT_EQ(all[1]->Speed, 2.0f);
}

TEST_F(SettingsTest, MissingCoreFolderIsNamed) {
    try {
        Settings::GetSettingsObject<OtherSettings>();
        FAIL() << "no error";
    } catch (const engine::DataError& e) {
        EXPECT_EQ(std::string(e.what()),
                  (_dir.Path() / "Core").string() + ": folder does not exist");
    }
}

TEST_F(SettingsTest, AbsentFieldsKeepTheDefaults) {
    // The file names can be plain numbers, since the "class" field alone decides the type.
    Write("1.json", R"({"class": "OtherSettings"})");
    Write("2.json", R"({"class": "InitializeSettingsManager"})");
    Write("3.json", R"({"class": "SceneSettingsManager"})");
    // The list holds one empty object, so the defaults of a nested entry are checked and not just
    // those of the asset.
    Write("4.json", R"({"class": "EnumsSettingManager", "EnumsContainers": [{}]})");
    Write("5.json", R"({"class": "PrefsSettingsManager", "CustomKeys": [{}]})");

    const OtherSettings& o = *Settings::GetSettingsObject<OtherSettings>();
    EXPECT_TRUE(o.IsSetTargetFrameRate);
    EXPECT_EQ(o.TargetFrameRate, 60);
    EXPECT_FALSE(o.IsMultiTouch);
    EXPECT_FALSE(o.IsUseUsings);
    EXPECT_TRUE(o.Usings.empty());
    EXPECT_FALSE(o.IsUseNamespace);
    EXPECT_EQ(o.Namespace, "Core");
    EXPECT_TRUE(o.IsCoreDebugLog);

    const InitializeSettingsManager& i = *Settings::GetSettingsObject<InitializeSettingsManager>();
    EXPECT_TRUE(i.InputController);
    EXPECT_TRUE(i.TapticManager);
    EXPECT_FALSE(i.MonoUpdator);
    EXPECT_FALSE(i.NetworkConnection);
    EXPECT_FALSE(i.CheatManager);
    EXPECT_EQ(i.CheatManagerTemplate, "");
    EXPECT_FALSE(i.IsIncludeCheatManagerInBuild);
    EXPECT_TRUE(i.ServiceInitializers.empty());

    const SceneSettingsManager& s = *Settings::GetSettingsObject<SceneSettingsManager>();
    EXPECT_TRUE(s.SceneNames.empty());
    EXPECT_TRUE(s.IsLoadInitialScene);
    // The default is Init, so a data folder that wants the Game scene after start-up must name it.
    EXPECT_EQ(s.LoadSceneAfterInitialize, ScenesName::Init);

    const auto& e = Settings::GetSettingsObject<EnumsSettingManager>()->EnumsContainers;
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Name, "EnumName");
    EXPECT_FALSE(e[0].IsFlag);

    const auto& keys = Settings::GetSettingsObject<PrefsSettingsManager>()->CustomKeys;
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].KeyName, "KeyName");
    EXPECT_EQ(keys[0].DefaultValue.KeyType, PrefsSettingsManager::PrefsEnum::Int);
}

TEST(SettingsRegistry, TwoClassesCannotShareAName) {
    // OtherSettings is already known through the lookups in this program, so a second type with
    // its name is refused. That is a mistake in the code and not in a file, hence logic_error and
    // not DataError.
    EXPECT_THROW(Settings::Register<ClashingName>(), std::logic_error);
    EXPECT_NO_THROW(Settings::Register<OtherSettings>());  // the same class again is fine
}

// The files the game ships.
class ShippedSettings : public ::testing::Test {
protected:
    // Reads the data folder of the source tree itself, so tests with this fixture must not write
    // to it.
    void SetUp() override { Settings::SetDataDir(fs::path(FLETCH_SOURCE_DIR) / "data"); }
    void TearDown() override { Settings::Reset(); }
};

TEST_F(ShippedSettings, EveryCoreAssetLoadsWithTheValuesTheGameNeeds) {
    const OtherSettings* other = Settings::GetSettingsObject<OtherSettings>();
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->IsSetTargetFrameRate);
    EXPECT_EQ(other->TargetFrameRate, 60);

    const auto* init = Settings::GetSettingsObject<InitializeSettingsManager>();
    ASSERT_NE(init, nullptr);
    EXPECT_TRUE(init->MonoUpdator);  // every Timer needs the update dispatcher
    EXPECT_EQ(init->ServiceInitializers, std::vector<std::string>{"AnalyticsInitializer"});

    const auto* scenes = Settings::GetSettingsObject<SceneSettingsManager>();
    ASSERT_NE(scenes, nullptr);
    EXPECT_EQ(scenes->LoadSceneAfterInitialize, ScenesName::Game);

    // For these classes loading is the whole test: a missing file gives null, and an unknown field
    // or a bad value throws.
    EXPECT_NE(Settings::GetSettingsObject<PrefsSettingsManager>(), nullptr);
    EXPECT_NE(Settings::GetSettingsObject<EnumsSettingManager>(), nullptr);
    EXPECT_NE(Settings::GetSettingsObject<PoolSettingsManager>(), nullptr);
    EXPECT_NE(Settings::GetSettingsObject<PackageSettingsManager>(), nullptr);
    EXPECT_NE(Settings::GetSettingsObject<BuildChecker>(), nullptr);
    EXPECT_NE(Settings::GetSettingsObject<ScriptCreationSettings>(), nullptr);
}

TEST_F(ShippedSettings, CoreFilesPassTheStartUpCheck) {
    // LoadAll() over copies of the files of the classes defined here; files of other
    // modules' classes are checked by the programs that link those modules.
    engine::testing::TempDir copy;
    // One file for each class. A settings file added to Core later is checked here only once its
    // name is in this list.
    const char* files[] = {"OtherSettings",          "InitializeSettingsManager",
                           "SceneSettingsManager",   "PrefsSettingsManager",
                           "EnumsSettingManager",    "PoolSettingsManager",
                           "PackageSettingsManager", "BuildChecker",
                           "ScriptCreationSettings"};
    fs::create_directories(copy.Path() / "Core");
    for (const char* name : files) {
        const std::string file = std::string(name) + ".json";
        fs::copy_file(fs::path(FLETCH_SOURCE_DIR) / "data" / "Core" / file,
                      copy.Path() / "Core" / file);
    }
    // Replaces the folder from SetUp, so LoadAll sees the copies and nothing else.
    Settings::SetDataDir(copy.Path());
    // One asset per copied file; a smaller number would mean that a file was passed over.
    EXPECT_EQ(Settings::LoadAll(), std::size(files));
}

TEST(ScenesName, TextRoundTrip) {
    for (ScenesName scene : {ScenesName::Init, ScenesName::Game}) {
        // Starts as Game, so the parse of Init has to overwrite it to pass.
        ScenesName parsed = ScenesName::Game;
        ASSERT_TRUE(ParseScenesName(ScenesNameText(scene), parsed));
        EXPECT_EQ(parsed, scene);
    }
    EXPECT_EQ(ScenesNameText(ScenesName::Game), "Game");
    ScenesName out = ScenesName::Init;
    // Scene names must match exactly, capitals included, just as in the settings files.
    EXPECT_FALSE(ParseScenesName("game", out));
    EXPECT_EQ(ScenesNameText(static_cast<ScenesName>(7)), "");
}

}  // namespace
}  // namespace fletch
