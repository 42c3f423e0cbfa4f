/*
 * Runs the game data validator over a small data folder written to a temporary directory and
 * checks the faults it lists. ValidatorTest writes a sound set of settings and two levels; a test
 * then overwrites one or more files, validates, and compares messages that begin with the file's
 * full path and the field. The table of broken rules asks for exactly one fault per change, while
 * other tests cover several faults at once, missing files, the loader that throws instead of
 * listing, and the shipped data. Settings are shared static state, so they are reset after each
 * test.
 */
#include "game/flow/game_data_validator.h"

#include "core/settings/settings.h"
#include "engine/assets/data_error.h"
#include "game/flow/level_catalogue.h"
#include "tests/engine/assets/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace fletch {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A small, valid data folder; each case breaks one rule in one file.
const char* kManager = R"({
  "class": "LevelManagerSettings",
  "StartLevels": ["one"],
  "LoopLevels": ["two", "one"],
  "LevelGroupsDatas": [{"Levels": ["one", "two"], "FillsByIndex": [0, 0.5, 1]}]
})";
// Level one uses Day and level two uses Night, so each of the two themes is needed by a level.
const char* kDay = R"({"class": "LevelThemeData", "Theme": "Day"})";
const char* kNight = R"({"class": "LevelThemeData", "Theme": "Night"})";
// Both levels are of kind Escape, so this one list serves them both; dropping a theme from it
// affects the level that uses it.
const char* kThemes = R"({"class": "LevelThemesSettings",
  "LevelDatas": {"Escape": ["Day", "Night"]}})";
// Stone is used by the scenery and Red by the enemy's looks in level one. The cases for unknown
// materials rely on Gold and Pink not being here.
const char* kPalette = R"({"class": "MaterialPalette",
  "Materials": [{"Name": "Stone", "Colour": [0.5, 0.5, 0.5]}, {"Name": "Red", "Colour": [1, 0, 0]}]})";
// No level refers to this file, so it can show that a wrong type in ordinary settings is reported
// next to level faults.
const char* kOther = R"({"class": "OtherSettings", "TargetFrameRate": 60})";
const char* kRanks = R"({"class": "RankSettings",
  "EnemyRankDatas": [{"DropXpCount": 3, "RankIcon": ""}],
  "RankDatas": [{"ReachAfter": 0, "RankIcon": "RankRecruit"}]})";

// The first station has ground, so it takes an upper platform and needs no look point; with an
// enemy on it, it also needs an alarm button. The last station holds no enemies, and enemyCount
// matches the single one before it. Change one of these and the matching rule breaks.
const char* kLevelOne = R"({
  "guid": "guid-one",
  "kind": "Escape",
  "theme": "Day",
  "start": {"position": [0, 2, 0]},
  "escape": {
    "enemyCount": 1,
    "stations": [
      {"ground": [0, 0, 10], "upperPlatform": [-1, 2, 0],
       "alarmButton": {"position": [3, 0, 12]},
       "enemies": [{"kind": "Simple", "position": [0, 0, 11], "looks": {"material": "Red"}}]},
      {"travel": "Walk", "path": [[0, 0, 5], [0, 0, 14]], "lookPoint": [0, 1.6, 20]}
    ]
  },
  "scenery": [{"shape": "Box", "position": [0, 0, 0], "size": [2, 2, 2], "material": "Stone"}]
})";
// Covers what level one does not: stations without ground, which need their own look point, a
// zipline, a patrol and a rank. It leaves out enemyCount, so cases can add or remove enemies here
// without also causing a count fault.
const char* kLevelTwo = R"({
  "guid": "guid-two",
  "kind": "Escape",
  "theme": "Night",
  "start": {"position": [0, 0, 0]},
  "escape": {
    "stations": [
      {"lookPoint": [0, 1, 8], "alarmButton": {"position": [2, 0, 8]},
       "enemies": [{"kind": "Armored", "position": [0, 0, 8], "rank": 1}]},
      {"travel": "Zipline", "hasAdditionalPath": false, "path": [[0, 3, 2], [0, 1, 12]],
       "lookPoint": [0, 1, 20], "alarmButton": {"position": [2, 0, 18]},
       "enemies": [{"kind": "Simple", "position": [0, 0, 18],
                    "patrol": {"points": [[0, 0, 18], [2, 0, 18]], "loop": "Yoyo"}}]},
      {"travel": "Walk", "path": [[0, 0, 22]], "lookPoint": [0, 1, 30]}
    ]
  }
})";

// The way to the last station and the start of the scenery, to change both at once.
const char* kClimbFrom = R"("path": [[0, 0, 5], [0, 0, 14]], "lookPoint": [0, 1.6, 20]}
    ]
  },
  "scenery": [)";

// GoogleTest constructs the fixture anew for each test, so every test starts from the full valid
// set, whatever an earlier one overwrote.
class ValidatorTest : public ::testing::Test {
protected:
    ValidatorTest() {
        Write("Core/LevelManagerSettings.json", kManager);
        Write("Core/Day.json", kDay);
        Write("Core/Night.json", kNight);
        Write("Core/LevelThemesSettings.json", kThemes);
        Write("Core/MaterialPalette.json", kPalette);
        Write("Core/OtherSettings.json", kOther);
        Write("Core/RankSettings.json", kRanks);
        Write("levels/one.json", kLevelOne);
        Write("levels/two.json", kLevelTwo);
    }
    // Keeps settings read from this test's folder from reaching the next test, which has a folder
    // of its own.
    ~ValidatorTest() override { Settings::Reset(); }

    void Write(const std::string& file, const std::string& text) { _dir.Write(file, text); }
    // Replaces text in a fixture file; the text must be there.
    void Replace(const std::string& file, const std::string& from, const std::string& to) {
        // Starts from the constant and not from the file on disk, so two calls for one file do not
        // add up: the second undoes the first. Any name other than the two levels gets the text of
        // kManager, so of the settings files only LevelManagerSettings.json may be changed this
        // way.
        std::string text = file == "levels/one.json"   ? kLevelOne
                           : file == "levels/two.json" ? kLevelTwo
                                                       : kManager;
        const size_t at = text.find(from);
        // A failed ASSERT returns from this helper only. The calling test runs on with the file
        // unchanged, but is marked as failed.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        Write(file, text);
    }
    std::string PathOf(const std::string& file) const { return (_dir.Path() / file).string(); }

    // As a member it exists before the constructor body writes into it, and it is destroyed only
    // after the destructor body has reset the settings.
    engine::testing::TempDir _dir;
};

// The baseline for the other tests: with no faults here, whatever they find must come from their
// own change.
TEST_F(ValidatorTest, CleanDataHasNoFaults) {
    EXPECT_THAT(ValidateGameData(_dir.Path()), ::testing::IsEmpty());
}

// The game plays the levels the validator read (they are read once), and only sound ones.
TEST_F(ValidatorTest, SoundDataHandsOverTheLevelsItRead) {
    LevelCatalogue levels;
    EXPECT_THAT(ValidateGameData(_dir.Path(), &levels), ::testing::IsEmpty());
    ASSERT_EQ(levels.Levels().size(), 2u);
    ASSERT_NE(levels.Find("one"), nullptr);
    EXPECT_EQ(levels.Find("one")->guid, "guid-one");
    ASSERT_NE(levels.Find("two"), nullptr);
    EXPECT_EQ(levels.Find("two")->guid, "guid-two");
}

TEST_F(ValidatorTest, FaultyDataHandsOverNoLevels) {
    Replace("levels/one.json", R"("enemyCount": 1)", R"("enemyCount": 5)");
    LevelCatalogue levels;
    // One fault, since the file says 5 enemies and the stations hold 1. Level two is still sound,
    // yet it is not handed over either: it is all levels or none.
    EXPECT_THAT(ValidateGameData(_dir.Path(), &levels), ::testing::SizeIs(1));
    EXPECT_TRUE(levels.Levels().empty());
}

TEST_F(ValidatorTest, TravelPathsMayPassScenery) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
    };
    // The end of level one's scenery list. A replacement repeats the material and then appends
    // another piece before closing the list.
    const char* kScenery = R"("material": "Stone"}])";
    // Each piece has a counterpart in the broken cases or a reason to be ignored. The crate at x
    // 1.2 is accepted, while one of the same size at x 0.3 is a fault there. The kerb is only 0.2
    // high, the ramp can be walked up, and the lamp stands right on the way but belongs to Night
    // while level one is Day. The last case has the same platform as PathCurveBulgesIntoAPlatform,
    // but closely spaced points keep the curve from bulging into it.
    const Case cases[] = {
        {"a crate beside the way", kScenery,
         R"("material": "Stone"}, {"shape": "Box", "position": [1.2, 0, 9], "size": [1, 1.2, 1],
            "material": "Red"}])"},
        {"a kerb under the feet", kScenery,
         R"("material": "Stone"}, {"shape": "Box", "position": [0, 0, 9], "size": [3, 0.2, 1],
            "material": "Red"}])"},
        {"a night lamp on the way of a day level", kScenery,
         R"("material": "Stone"}, {"shape": "Cylinder", "position": [0, 0, 9],
            "size": [0.3, 3, 0.3], "material": "Red", "theme": "Night"}])"},
        {"a ramp walked up", kScenery,
         R"("material": "Stone"}, {"shape": "Ramp", "position": [0, 0, 9], "size": [2, 1, 4],
            "material": "Red"}])"},
        {"the same climb with evenly spaced points", kClimbFrom,
         R"("path": [[0, 0, 5], [0, 0, 8], [0, 0, 11], [0, 0, 14], [0, 0, 17], [0, 0, 20],
            [0, 1.5, 20], [0, 3, 20], [0, 3, 22]], "lookPoint": [0, 1.6, 30]}
    ]
  },
  "scenery": [{"shape": "Box", "name": "Top", "position": [0, 0, 21.9], "size": [3, 3, 3],
               "material": "Stone"}, )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Begins from the original level each time, so the pieces of earlier cases are gone.
        Replace("levels/one.json", c.from, c.to);
        EXPECT_THAT(ValidateGameData(_dir.Path()), ::testing::IsEmpty());
    }
}

// The file is given relative to the data folder and must be one that Replace knows.
struct BrokenCase {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    const char* expected;  // "PATH: problem" after the file name
};

// Uses WithParamInterface and not TestWithParam, because ValidatorTest already derives from
// ::testing::Test and a second copy of that base would be ambiguous.
class BrokenRuleTest : public ValidatorTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenRuleTest, FaultNamesTheFileAndTheField) {
    const BrokenCase& c = GetParam();
    Replace(c.file, c.from, c.to);
    const std::vector<std::string> faults = ValidateGameData(_dir.Path());
    // Exactly one, so a broken rule must not drag further faults along. Stopping here on a
    // mismatch also protects the access to faults[0].
    ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
    EXPECT_THAT(faults[0], HasSubstr(PathOf(c.file) + ": " + c.expected));
}

// A replacement has to leave every other rule intact, or a second fault appears.
// EnemiesOnLastStation therefore adds an alarm button together with its enemy, and it changes
// level two, where no enemyCount would then disagree. Messages give large numbers in short form: a
// rank written as 2000000000 is reported as 2e+09, so the expected text differs from the input.
// Paths count from 0, so stations[2] is the third station.
const BrokenCase kBrokenCases[] = {
    {"UnknownField", "levels/one.json", R"("enemies": [{"kind": "Simple")",
     R"("enemys": [{"kind": "Simple")",
     "escape.stations[0].enemys: unknown field (did you mean \"enemies\"?)"},
    {"WrongType", "levels/one.json", R"("position": [0, 0, 11])", R"("position": "here")",
     "escape.stations[0].enemies[0].position: expected a list of 3 numbers"},
    {"DuplicateGuid", "levels/two.json", R"("guid": "guid-two")", R"("guid": "guid-one")",
     "guid: \"guid-one\" is also the guid of"},
    {"EnemiesOnLastStation", "levels/two.json", R"("path": [[0, 0, 22]],)",
     R"("path": [[0, 0, 22]], "alarmButton": {"position": [1, 0, 30]},
        "enemies": [{"kind": "Simple", "position": [0, 0, 30]}],)",
     "escape.stations[2].enemies: the last station must have no enemies"},
    {"StationWithoutEnemiesBeforeTheLast", "levels/two.json",
     R"("enemies": [{"kind": "Armored", "position": [0, 0, 8], "rank": 1}])", R"("enemies": [])",
     "escape.stations[0].enemies: a station before the last needs at least one enemy"},
    {"EnemyCountDiffers", "levels/one.json", R"("enemyCount": 1)", R"("enemyCount": 2)",
     "escape.enemyCount: is 2 but the stations hold 1 enemies"},
    {"EnemiesWithoutAlarmButton", "levels/one.json", R"("alarmButton": {"position": [3, 0, 12]},)",
     "", "escape.stations[0].alarmButton: is required on a station with enemies"},
    {"GroundWithoutUpperPlatform", "levels/one.json", R"("upperPlatform": [-1, 2, 0],)", "",
     "escape.stations[0].upperPlatform: is required on a station with ground"},
    {"StationWithoutAnyLookPoint", "levels/two.json", R"("lookPoint": [0, 1, 20], )", "",
     "escape.stations[1].lookPoint: is required on a station without ground"},
    {"LaterStationWithoutPath", "levels/two.json", R"("path": [[0, 0, 22]], )", "",
     "escape.stations[2].path: needs at least one point"},
    {"BonusEnemyOnFoot", "levels/two.json", R"("kind": "Armored")", R"("kind": "Bonus")",
     "escape.stations[0].enemies[0].kind: enemies of kind Bonus belong to bonus levels"},
    {"BonusKindWithTheEscapeBlock", "levels/one.json", R"("kind": "Escape")",
     R"("kind": "Bonus")", "escape: belongs to levels of kind Escape; this level is Bonus"},
    {"BlockOfAnotherKind", "levels/one.json", R"("theme": "Day",)",
     R"("theme": "Day", "bonus": {},)",
     "bonus: belongs to levels of kind Bonus; this level is Escape"},
    {"UnknownWeapon", "levels/one.json", R"("theme": "Day",)",
     R"("theme": "Day", "weapon": "Sword",)", "weapon: expected one of Knife, Bow, Shuriken"},
    {"NewerFormat", "levels/one.json", R"("guid": "guid-one",)",
     R"("format": 2, "guid": "guid-one",)", "format: format 2 is not known to this build"},
    // A travel path through a box: the fault names the level, the station and the piece.
    {"PathThroughABox", "levels/one.json", R"("material": "Stone"}])",
     R"("material": "Stone"},
       {"shape": "Box", "name": "Crate", "position": [0.3, 0, 9], "size": [1, 1.2, 1],
        "material": "Red"}])",
     "escape.stations[1].path[1]: the way from station \"Preset_0\" to station \"Preset_1\" "
     "passes through scenery[1] \"Crate\""},
    {"PathThroughATurnedWall", "levels/one.json", R"("material": "Stone"}])",
     R"("material": "Stone"},
       {"shape": "Wall", "position": [1.2, 0, 9], "size": [4, 3, 0.3], "rotation": [0, 30, 0],
        "material": "Red"}])",
     "escape.stations[1].path[1]: the way from station \"Preset_0\" to station \"Preset_1\" "
     "passes through scenery[1] \"Wall_1\""},
    {"PathThroughAPillar", "levels/one.json", R"("material": "Stone"}])",
     R"("material": "Stone"},
       {"shape": "Cylinder", "name": "Pillar", "position": [0, 0, 12], "size": [0.6, 3, 0.6],
        "material": "Red"}])",
     "escape.stations[1].path[1]: the way from station \"Preset_0\" to station \"Preset_1\" "
     "passes through scenery[1] \"Pillar\""},
    // The run is a curve through the points: a long run up to a short climb bulges forward
    // into the platform on top, though every straight leg stays clear of it.
    {"PathCurveBulgesIntoAPlatform", "levels/one.json", kClimbFrom,
     R"("path": [[0, 0, 5], [0, 0, 20], [0, 3, 20], [0, 3, 22]], "lookPoint": [0, 1.6, 30]}
    ]
  },
  "scenery": [{"shape": "Box", "name": "Top", "position": [0, 0, 21.9], "size": [3, 3, 3],
               "material": "Stone"}, )",
     "escape.stations[1].path[2]: the way from station \"Preset_0\" to station \"Preset_1\" "
     "passes through scenery[0] \"Top\""},
    {"NonPositiveSize", "levels/one.json", R"("size": [2, 2, 2])", R"("size": [2, 0, 2])",
     "scenery[0].size: every side must be more than 0 metres"},
    // Out of the documented ranges: these used to pass and crash the navigation build.
    {"PositionFarAway", "levels/one.json", R"("position": [0, 0, 11])",
     R"("position": [0, 0, 1e9])",
     "escape.stations[0].enemies[0].position: element 2: 1e+09 is outside the range of a "
     "position, from -1000 to 1000 m"},
    {"HugeScenery", "levels/one.json", R"("size": [2, 2, 2])", R"("size": [2, 2, 1e30])",
     "scenery[0].size: element 2: 1e+30 is outside the range of a size, more than 0 and up to "
     "500 m"},
    {"PathPointFarAway", "levels/two.json", R"([[0, 0, 22]])", R"([[0, -5000, 22]])",
     "escape.stations[2].path[0]: element 1: -5000 is outside the range of a position"},
    {"YawOutOfRange", "levels/one.json", R"("start": {"position": [0, 2, 0]})",
     R"("start": {"position": [0, 2, 0], "yaw": 3e38})",
     "start.yaw: 3e+38 is outside the range of an angle, from -360 to 360 degrees"},
    {"LongDelay", "levels/two.json", R"("loop": "Yoyo")", R"("loop": "Yoyo", "delayStay": 1e7)",
     "escape.stations[1].enemies[0].patrol.delayStay: 1e+07 is outside the range of a duration, "
     "from 0 to 600 s"},
    {"HugeRank", "levels/two.json", R"("rank": 1)", R"("rank": 2000000000)",
     "escape.stations[0].enemies[0].rank: 2e+09 is outside the range of a rank, from 0 to 100"},
    {"HugeEnemyCount", "levels/one.json", R"("enemyCount": 1)", R"("enemyCount": 2000000)",
     "escape.enemyCount: 2e+06 is outside the range of a count, from 0 to 1000"},
    {"UnknownSceneryMaterial", "levels/one.json", R"("material": "Stone")", R"("material": "Gold")",
     "scenery[0].material: no material named \"Gold\" in the palette"},
    {"UnknownEnemyMaterial", "levels/one.json", R"({"material": "Red"})", R"({"material": "Pink"})",
     "escape.stations[0].enemies[0].looks.material: no material named \"Pink\""},
    {"UnknownAccessory", "levels/one.json", R"({"material": "Red"})",
     R"({"material": "Red", "accessories": ["Crown"]})",
     "escape.stations[0].enemies[0].looks.accessories[0]: expected one of Cap, Helmet"},
    {"FillsByIndexNotOneMore", "Core/LevelManagerSettings.json", R"("FillsByIndex": [0, 0.5, 1])",
     R"("FillsByIndex": [0, 1])",
     "LevelGroupsDatas[0].FillsByIndex: has 2 entries but needs 3: one more than the group's 2 "
     "levels"},
    {"LoopNamesMissingLevel", "Core/LevelManagerSettings.json", R"(["two", "one"])",
     R"(["two", "three"])", "LoopLevels[1]: no level file named \"three.json\""},
    {"GroupNamesMissingLevel", "Core/LevelManagerSettings.json", R"("Levels": ["one", "two"])",
     R"("Levels": ["one", "twoo"])", "LevelGroupsDatas[0].Levels[1]: no level file named"},
    {"EmptyLoop", "Core/LevelManagerSettings.json", R"("LoopLevels": ["two", "one"])",
     R"("LoopLevels": [])", "LoopLevels: must name at least one level"},
};

// The row's name ends up in the test name, so a new row needs a unique one without spaces or
// hyphens.
INSTANTIATE_TEST_SUITE_P(Rules, BrokenRuleTest, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValidatorTest, EveryBrokenFileIsReportedNotJustTheFirst) {
    Replace("levels/one.json", R"("enemyCount": 1)", R"("enemyCount": 5)");
    Write("levels/two.json", "{ not json");
    // Written whole, because Replace would put the text of kManager into this file.
    Write("Core/OtherSettings.json", R"({"class": "OtherSettings", "TargetFrameRate": "sixty"})");
    const std::vector<std::string> faults = ValidateGameData(_dir.Path());
    // Compares without regard to order, but the number must match: three broken files, three
    // faults.
    EXPECT_THAT(faults, ::testing::UnorderedElementsAre(
                            HasSubstr(PathOf("levels/one.json") + ": escape.enemyCount"),
                            HasSubstr(PathOf("levels/two.json") + ": line 1, column"),
                            HasSubstr(PathOf("Core/OtherSettings.json") + ": TargetFrameRate")));
    // The lists name two.json, which exists but did not load: that is not a second fault.
}

TEST_F(ValidatorTest, OneFaultyRuleDoesNotHideTheNextInTheSameLevel) {
    // Changes a local copy, since repeated calls of Replace would keep only the last of the three
    // changes.
    std::string text = kLevelOne;
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{R"("enemyCount": 1)", R"("enemyCount": 4)"},
          {R"("upperPlatform": [-1, 2, 0],)", ""},
          {R"("material": "Stone")", R"("material": "Gold")"}}) {
        const size_t at = text.find(from);
        // Here the ASSERT stands in the test body itself, so a missing pattern ends the test
        // before anything is validated.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    Write("levels/one.json", text);
    const std::string file = PathOf("levels/one.json");
    // The three faults come from different parts of the level: a station, the count over all
    // stations and the scenery.
    EXPECT_THAT(ValidateGameData(_dir.Path()),
                ::testing::UnorderedElementsAre(
                    HasSubstr(file + ": escape.stations[0].upperPlatform: is required"),
                    HasSubstr(file + ": escape.enemyCount: is 4"),
                    HasSubstr(file + ": scenery[0].material: no material named \"Gold\"")));
}

TEST_F(ValidatorTest, TheGamesLoaderStopsAtTheFirstRuleFault) {
    // The same change as in LaterStationWithoutPath, where the validator lists the fault; the
    // loader has to throw it.
    Replace("levels/two.json", R"("path": [[0, 0, 22]], )", "");
    try {
        LevelCatalogue::Load(_dir.Path() / "levels");
        FAIL() << "a level breaking a rule was loaded";
    } catch (const engine::DataError& e) {
        // The error carries file and field separately, so both can be compared exactly and not as
        // parts of a message.
        EXPECT_EQ(e.File(), PathOf("levels/two.json"));
        EXPECT_EQ(e.Path(), "escape.stations[2].path");
    }
}

TEST_F(ValidatorTest, ThemeListNamingAMissingThemeAsset) {
    Write("Core/LevelThemesSettings.json",
          R"({"class": "LevelThemesSettings", "LevelDatas": {"Escape": ["Day", "Dusk"]}})");
    const std::vector<std::string> faults = ValidateGameData(_dir.Path());
    // The indexed checks below rely on the order: the fault in the theme list comes before the one
    // in the level.
    ASSERT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
    EXPECT_THAT(faults[0], HasSubstr(PathOf("Core/LevelThemesSettings.json") +
                                     ": LevelDatas.Escape[1]: no LevelThemeData asset named "
                                     "\"Dusk\""));
    // and level two (Night) is now left without a look
    EXPECT_THAT(faults[1], HasSubstr(PathOf("levels/two.json") + ": theme: no LevelThemeData"));
}

// The settings file is well formed, but it lists themes only for Chase, while both levels played
// are of kind Escape.
TEST_F(ValidatorTest, PlayedLevelKindWithoutThemes) {
    Write("Core/LevelThemesSettings.json",
          R"({"class": "LevelThemesSettings", "LevelDatas": {"Chase": ["Day"]}})");
    const std::vector<std::string> faults = ValidateGameData(_dir.Path());
    ASSERT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
    EXPECT_THAT(faults[0], HasSubstr(PathOf("Core/LevelThemesSettings.json") +
                                     ": LevelDatas: has no themes for levels of kind Escape"));
}

TEST_F(ValidatorTest, MissingCatalogueSettingsAreFaults) {
    fs::remove(_dir.Path() / "Core/LevelManagerSettings.json");
    fs::remove(_dir.Path() / "Core/LevelThemesSettings.json");
    // Just these two faults are allowed: without the level lists and the theme list, the levels
    // must not be reported as well.
    const std::vector<std::string> faults = ValidateGameData(_dir.Path());
    // Named against the file they belong in, not the folder.
    EXPECT_THAT(faults, ::testing::UnorderedElementsAre(
                            ::testing::StartsWith(PathOf("Core/LevelManagerSettings.json") +
                                                  ": file does not exist: no "
                                                  "LevelManagerSettings asset"),
                            ::testing::StartsWith(PathOf("Core/LevelThemesSettings.json") +
                                                  ": file does not exist: no "
                                                  "LevelThemesSettings asset")));
}

// Each of these used to pass the validator and then trip the game.
TEST_F(ValidatorTest, EveryAssetTheGameNeedsIsChecked) {
    const fs::path core = _dir.Path() / "Core";
    fs::remove(core / "RankSettings.json");
    // A folder whose name ends in .json looks like an asset by name, and must be reported as a
    // folder.
    fs::create_directories(core / "Folder.json");
    // The link's target is its own path, so following it never ends at a file.
    fs::create_symlink(core / "Loop.json", core / "Loop.json");
    Write("Core/SceneSettingsManager.json",
          R"({"class": "SceneSettingsManager", "SceneNames": ["Init", "Game"]})");
    const std::vector<std::string> faults = ValidateGameData(_dir.Path());
    // A superset check, so further faults may be present. The listed strings are compared whole,
    // including the explanation at their end.
    EXPECT_THAT(
        faults,
        ::testing::IsSupersetOf({
            PathOf("Core/RankSettings.json") + ": file does not exist: no RankSettings asset in " +
                core.string() + ": kills pay no experience and there are no ranks",
            PathOf("Core/Folder.json") + ": is a folder, not a file",
            PathOf("Core/Loop.json") + ": is a link that loops (too many levels of links)",
            PathOf("Core/SceneSettingsManager.json") +
                ": LoadSceneAfterInitialize: required field is missing: without it the game "
                "never leaves the Init scene",
        }))
        << ::testing::PrintToString(faults);
    // Now the field is present but names Init, the very scene the game has to leave, so its
    // presence alone is not enough.
    Write("Core/SceneSettingsManager.json",
          R"({"class": "SceneSettingsManager", "LoadSceneAfterInitialize": "Init"})");
    // Contains, because the missing ranks, the folder and the looping link are still in place and
    // keep being reported.
    EXPECT_THAT(
        ValidateGameData(_dir.Path()),
        ::testing::Contains(HasSubstr("SceneSettingsManager.json: LoadSceneAfterInitialize: "
                                      "must name the scene that follows Init")));
}

TEST(ShippedDataTest, ShippedDataPassesTheValidator) {
    const std::vector<std::string> faults = ValidateGameData(fs::path(FLETCH_SOURCE_DIR) / "data");
    // An EXPECT, so the reset below also runs when the data has faults. This test does not use the
    // fixture, whose destructor would otherwise do it.
    EXPECT_THAT(faults, ::testing::IsEmpty());
    Settings::Reset();
}

}  // namespace
}  // namespace fletch
