// The shipped opening levels: what each one teaches must be in its data, and the lessons
// must hold in play (the wrong order of kills raises the alarm, the right one does not).

#include "core/input/input_controller.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "game/autoplay/sight_judge.h"
#include "game/enemies/enemy.h"
#include "game/enemies/field_of_view.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_scene.h"
#include "game/flow/level.h"
#include "game/flow/level_builder.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_data.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/flow/level_visuals.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_sink.h"
#include "ui/pause_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace fletch {
namespace {

namespace fs = std::filesystem;

// The tests read the game's own data folder from the source tree, so an edit to a level file can
// make them fail without any code change.
const fs::path kData = fs::path(FLETCH_SOURCE_DIR) / "data";

// The play order comes from the settings file, so a level added there is covered by the tests that
// loop over this list.
std::vector<std::string> StartLevels() {
    return engine::JsonFile::Load(kData / "Core" / "LevelManagerSettings.json")
        .Root()
        .StringList("StartLevels");
}

LevelData Opening(const std::string& name) {
    return LoadLevelFile(kData / "levels" / (name + ".json"));
}

// A level in a few lines, with `extra` spliced in among the top-level fields.
std::string SmallLevel(const std::string& extra) {
    // The text in extra lands between two fields, so it must bring its own trailing comma, as in
    // "weapon": "Bow", while an empty string leaves the JSON valid. The second station has no
    // enemies and serves as the end of the level.
    return R"({"guid": "g", "kind": "Escape", "theme": "Day", "start": {"position": [0, 2, 0]},)" +
           extra + R"(
  "escape": {"stations": [
    {"lookPoint": [0, 1, 8], "alarmButton": {"position": [2, 0, 8]},
     "enemies": [{"kind": "Simple", "position": [0, 0, 8]}]},
    {"path": [[0, 0, 4]], "lookPoint": [0, 1, 12]}]}})";
}

TEST(LevelWeapon, IsReadAndGivenToTheBuiltLevel) {
    struct Case {
        const char* field;
        WeaponType expected;
    };
    // The first case leaves the field out and so fixes the default: a level that names no weapon
    // gets the Bow.
    const Case cases[] = {
        {"", WeaponType::Bow},
        {R"("weapon": "Bow",)", WeaponType::Bow},
        {R"("weapon": "Knife",)", WeaponType::Knife},
        {R"("weapon": "Shuriken",)", WeaponType::Shuriken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const LevelData data =
            ParseLevel(engine::JsonFile::Parse(SmallLevel(c.field), "small.json"), "small");
        EXPECT_EQ(data.weapon, c.expected);
        // The engine owns the built objects, so it is declared before the level pointer and made
        // afresh for each case.
        engine::Engine e;
        // The cast gives null for any other class of level, which the next check turns into a
        // clear failure.
        auto* level = dynamic_cast<Level*>(BuildLevel(*e.CreateObject("small"), data));
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->GetWeaponType(), c.expected);
    }
}

TEST(LevelWeapon, AnUnknownWeaponNamesTheFileAndTheField) {
    try {
        ParseLevel(engine::JsonFile::Parse(SmallLevel(R"("weapon": "Sword",)"), "small.json"),
                   "small");
        // Reached only if the parser accepts the weapon without throwing.
        FAIL() << "a sword was taken";
    } catch (const engine::DataError& e) {
        // The message must name the file, the field and the allowed values, since that is what a
        // level author has to go on.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("small.json: weapon: expected one of Knife, "
                                                   "Bow, Shuriken"));
    }
}

TEST(OpeningLevels, InOrderInBothLists) {
    // The third level teaches the super shot (the tutorial's level index 2).
    // Then the whole cast, one new thing per level, and the mixed stations; a bonus level
    // rewards the end of each hard stretch from the second chapter on.
    const std::vector<std::string> expected = {"level_001",         "level_002",
                                               "level_super_shot",  "level_003",
                                               "level_004",         "chase_001",
                                               "level_005",         "level_006",
                                               "level_007",         "level_008",
                                               "chase_002",         "bonus_001",
                                               "level_armor",       "level_radio",
                                               "level_button",      "level_camera",
                                               "level_camera_body", "chase_003",
                                               "bonus_cars_001",    "level_knife_station",
                                               "level_night_watch", "level_shuriken_depot",
                                               "level_mixed_day",   "level_fortress",
                                               "chase_004",         "bonus_003"};
    // The vectors are compared in order, so moving a level fails as surely as dropping one.
    EXPECT_EQ(StartLevels(), expected);
    // The loop plays them all again, with two more chase and two more bonus levels.
    std::vector<std::string> loop =
        engine::JsonFile::Load(kData / "Core" / "LevelManagerSettings.json")
            .Root()
            .StringList("LoopLevels");
    // Each extra is taken out once, and what remains must equal the start list in the same order:
    // 30 loop entries less 4 extras leaves 26. An extra listed twice would leave one copy behind
    // and fail the comparison.
    for (const char* extra : {"chase_005", "chase_006", "bonus_002", "bonus_cars_002"}) {
        auto it = std::find(loop.begin(), loop.end(), extra);
        ASSERT_NE(it, loop.end()) << extra;
        loop.erase(it);
    }
    EXPECT_EQ(loop, expected);
    // The first two kept the identities players' progress already knows.
    EXPECT_EQ(Opening("level_001").guid, "3f6c2a9e-1d47-4b8a-9c05-7e21d0a40001");
    // Progress is kept by guid, so a level file may be reworked but these values must stay as they
    // are.
    EXPECT_EQ(Opening("level_002").guid, "3f6c2a9e-1d47-4b8a-9c05-7e21d0a40002");
}

TEST(OpeningLevels, EachIsThreeToFiveStationsEndingEmpty) {
    for (const std::string& name : StartLevels()) {
        SCOPED_TRACE(name);
        const LevelData level = Opening(name);
        // The chase and bonus levels have their own tests.
        if (level.kind != LevelType::Escape) continue;
        ASSERT_TRUE(level.escape);
        const auto& stations = level.escape->stations;
        EXPECT_GE(stations.size(), 3u);
        EXPECT_LE(stations.size(), 5u);
        // The last station is where the run ends, so it must hold no guards, while each one before
        // it must hold at least one.
        EXPECT_TRUE(stations.back().enemies.empty());
        // Written as i + 1 < size because size is unsigned: size - 1 would wrap round on an empty
        // list.
        for (size_t i = 0; i + 1 < stations.size(); ++i) {
            EXPECT_FALSE(stations[i].enemies.empty()) << i;
        }
    }
}

// Whether a calm guard's cone, as the game builds it, covers where another guard stands.
bool Watches(const EnemyData& watcher, const EnemyData& other) {
    // Uses the default field of view settings, so changing those defaults can change which guards
    // count as watched. The cone starts at eye height above the guard's feet and takes half of the
    // view angle to either side of the yaw.
    const FieldOfViewSettings cone;
    const autoplay::SightCone sight{watcher.pose.position + glm::vec3(0, cone.eyeHeight, 0),
                                    watcher.pose.yaw, cone.viewAngle / 2, cone.viewRadius};
    return autoplay::ConeSees(sight, other.pose.position, {0, 0, 0, 0, 0}, {});
}

TEST(OpeningLevels, TogetherTheyTeachEveryLesson) {
    std::set<MovementTrafficType> travels;
    std::set<LevelThemeType> themes;
    std::vector<WeaponType> weapons;
    int lone = 0, watchedPairs = 0, patrols = 0, rotators = 0;
    for (const std::string& name : StartLevels()) {
        const LevelData level = Opening(name);
        // Levels without escape data have no stations to read, so their themes and weapons are
        // left out as well.
        if (!level.escape) continue;
        themes.insert(level.theme);
        // Weapons are gathered in play order, which lets the checks below speak of the first and
        // second escape levels.
        weapons.push_back(level.weapon);
        for (size_t s = 0; s < level.escape->stations.size(); ++s) {
            const StationData& station = level.escape->stations[s];
            // The first station is where the player starts, so its travel kind teaches nothing and
            // is not counted.
            if (s > 0) travels.insert(station.travel);
            lone += station.enemies.size() == 1;
            for (const EnemyData& e : station.enemies) {
                patrols += e.patrol.has_value();
                rotators += e.rotator.has_value();
                for (const EnemyData& other : station.enemies) {
                    // Pairs are counted by direction: two guards who face each other add 2, one
                    // who watches another's back adds 1.
                    if (&e != &other && Watches(e, other)) ++watchedPairs;
                }
            }
        }
    }
    // Other kinds of travel may appear besides these three, whereas the themes below must be
    // exactly Day and Night, so a level marked All would fail.
    EXPECT_THAT(travels,
                ::testing::IsSupersetOf({MovementTrafficType::Ladder, MovementTrafficType::Fan,
                                         MovementTrafficType::Zipline}));
    EXPECT_THAT(themes,
                ::testing::UnorderedElementsAre(LevelThemeType::Day, LevelThemeType::Night));
    // Guards the two index reads that follow.
    ASSERT_GE(weapons.size(), 2u);
    EXPECT_EQ(weapons[0], WeaponType::Bow);
    EXPECT_EQ(weapons[1], WeaponType::Bow);
    EXPECT_THAT(weapons, ::testing::Contains(WeaponType::Knife));
    EXPECT_THAT(weapons, ::testing::Contains(WeaponType::Shuriken));
    EXPECT_GT(lone, 0);
    EXPECT_GT(watchedPairs, 0);
    EXPECT_GT(patrols, 0);
    EXPECT_GT(rotators, 0);
}

// The Game scene at a stored level, with the touch service the Init scene makes.
class LessonTest : public ::testing::Test {
protected:
    // The order matters. State left by an earlier test is cleared first, and the preferences are
    // opened before the level is written to them. The data folder is set and the templates and
    // services are in place before the scene is built, and the game manager is fetched only after
    // that. Play starts by hand once three frames have run.
    void Open(int storedLevel) {
        PauseManager::ResetForTests();
        engine::Prefs::OpenInMemory();
        PrefsContainer::Level = storedLevel;
        AnalyticsSink::SetPath({});
        AnalyticsManager::ResetForTests();
        Settings::SetDataDir(kData);
        auto catalogue = std::make_shared<LevelCatalogue>(LevelCatalogue::Load(kData / "levels"));
        RegisterDressedLevelTemplates(e, *catalogue);
        e.CreateObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        e.CreateObject("InputController")->AddComponent<InputController>();
        BuildGameScene(e, catalogue);
        gm = GameManager::Instance();
        e.Run(3, kDt);  // Init, RestartLevel, the navigation mesh
        gm->SetGameStateIfChanged(GameState::Gameplay);
    }
    // Time scale, settings and preferences are shared by the whole process, so they are put back
    // here or the next test would inherit them.
    void TearDown() override {
        engine::Time::SetTimeScale(1.0f);
        Settings::Reset();
        engine::Prefs::Close();
    }
    Level* CurrentLevel() const { return gm->GetLevelManager()->CurrentLevel().GetLevel<Level>(); }
    // Kills a station's guards as arrows would and waits for the next station.
    void ClearStation() {
        // Each guard is killed at its own position in the same frame, so none has a step in which
        // to notice another's body.
        for (Enemy* enemy : CurrentLevel()->CurrentPresset()->Enemies())
            enemy->Kill(enemy->GetTransform().Position());
        // Waits for both a new station index and a return to Gameplay, since the move between
        // stations has a state of its own. After 1200 steps, 20 s, it gives up without failing,
        // and the caller's check of the index reports it.
        const int from = CurrentLevel()->CurrentPressetIndex();
        for (int i = 0; i < 1200 && (CurrentLevel()->CurrentPressetIndex() == from ||
                                     gm->GetGameState() != GameState::Gameplay);
             ++i)
            e.Step(kDt);
    }
    void Run(float seconds) {
        // The step count is cut to a whole number, so rounding may leave a run one step short.
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) e.Step(kDt);
    }

    static constexpr float kDt = 1.0f / 60;
    engine::Engine e;
    GameManager* gm = nullptr;
};

struct Lesson {
    const char* name;
    int storedLevel;
    // Counted from zero, which is also the number of stations that must be cleared to reach it.
    int station;
    // Holds indices into the station's list of enemies, each guard once, so its length must match
    // the number of guards.
    std::vector<size_t> safeOrder;  // guards of the station, in an order that stays unseen
    size_t wrongFirst;              // a guard whose body another guard sees
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Lesson. Without it
// a failing case would print raw bytes instead of the lesson's name.
void PrintTo(const Lesson& l, std::ostream* os) {
    *os << l.name;
}

class LessonOrderTest : public LessonTest, public ::testing::WithParamInterface<Lesson> {};

TEST_P(LessonOrderTest, TheWrongFirstKillIsSeenAndLoses) {
    const Lesson& l = GetParam();
    Open(l.storedLevel);
    // For station 0 the loop does nothing and the lesson starts where the level does.
    for (int s = 0; s < l.station; ++s) ASSERT_NO_FATAL_FAILURE(ClearStation());
    ASSERT_EQ(CurrentLevel()->CurrentPressetIndex(), l.station);
    // Uses at() so that an index beyond the station's guards throws instead of reading past the
    // end.
    Enemy* first = CurrentLevel()->CurrentPresset()->Enemies().at(l.wrongFirst);
    first->Kill(first->GetTransform().Position());
    // Allows up to 20 s for a guard to find the body and the alarm to be raised. The loop stops at
    // the first state other than Gameplay, and that state must be Lose.
    for (int i = 0; i < 60 * 20 && gm->GetGameState() == GameState::Gameplay; ++i) e.Step(kDt);
    EXPECT_EQ(gm->GetGameState(), GameState::Lose);
}

TEST_P(LessonOrderTest, TheRightOrderStaysUnseen) {
    const Lesson& l = GetParam();
    Open(l.storedLevel);
    for (int s = 0; s < l.station; ++s) ASSERT_NO_FATAL_FAILURE(ClearStation());
    // A copy of the list, so the indices in safeOrder keep meaning the same guards while they
    // fall.
    const std::vector<Enemy*> guards = CurrentLevel()->CurrentPresset()->Enemies();
    ASSERT_EQ(guards.size(), l.safeOrder.size());
    for (size_t k : l.safeOrder) {
        guards.at(k)->Kill(guards[k]->GetTransform().Position());
        // A second of play after each kill gives the remaining guards time to see the body.
        // Killing them all in one frame, as ClearStation does, would prove nothing about the
        // order.
        Run(1.0f);
        for (const Enemy* g : guards) EXPECT_FALSE(g->IsAlert()) << "after guard " << k;
    }
    // The first state after Gameplay must be the move to the next station; a late alarm would show
    // up here as Lose.
    for (int i = 0; i < 600 && gm->GetGameState() == GameState::Gameplay; ++i) e.Step(kDt);
    EXPECT_EQ(gm->GetGameState(), GameState::MoveToNextPreset);
}

// The fields are name, stored level, station, safe order and wrong first kill.
// "ChainOfThreeMiddle" opens stored level 8, clears station 0, then expects a loss when guard 1
// dies first and no alarm for the order 2, 1, 0. Its neighbour "ChainOfThreeFront" shares the
// station and order and differs only in starting wrongly with guard 0.
const Lesson kLessons[] = {
    {"WatcherBehindTheGuard", 1, 1, {1, 0}, 0}, {"WalkerFacingTheGuard", 3, 1, {0, 1}, 1},
    {"TurnerFacingTheGuard", 4, 1, {0, 1}, 1},  {"ShurikenWatchedPair", 7, 0, {1, 0}, 0},
    {"ChainOfThreeFront", 8, 1, {2, 1, 0}, 0},  {"ChainOfThreeMiddle", 8, 1, {2, 1, 0}, 1},
    {"KnifeWatchedPair", 9, 1, {1, 0}, 0},      {"KnifeTurner", 9, 2, {0, 1}, 1},
};

// The lesson's name becomes part of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Opening, LessonOrderTest, ::testing::ValuesIn(kLessons),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fletch
