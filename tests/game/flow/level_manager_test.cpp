/*
 * Drives a LevelManager through its choice of level, the replacement of one level by the next, and
 * the lookup of level groups. Tests fill the catalogue, call Register() so the templates exist,
 * set the start and loop lists, and then generate either from the stored index or through the
 * debug level. Generating swaps the level at once, while building navigation and destroying the
 * old level wait for engine.Step(), so tests step the engine wherever those effects matter. The
 * stored index lives in the static PrefsContainer rather than in the manager.
 */
#include "game/flow/level_manager.h"

#include "engine/core/log.h"
#include "engine/render/render_settings.h"
#include "game/flow/level.h"
#include "game/flow/level_theme.h"
#include "tests/game/flow/level_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace fletch {
namespace {

using ::testing::ElementsAre;
using testing::EscapeLevel;

// A level of another kind, to show what leaving a non-escape level does.
class BonusStandIn : public LevelBase {
public:
    LevelType ClassLevelType() const override { return LevelType::Bonus; }
};

// Adds nothing to the shared scene; it only gives these tests their own suite name.
class LevelManagerTest : public testing::LevelSceneTest {};

// With 5 start and 7 loop levels, an index from 5 up maps to loop entry (index - 5) % 7: 12 gives
// 7 % 7 = 0, and 28 gives 23 % 7 = 2. The cases sit on both sides of each boundary, where an
// off-by-one would show.
TEST_F(LevelManagerTest, StoredIndexRunsThroughStartListThenLoopsForEver) {
    for (int i = 0; i < 5; ++i) settings->StartLevels.push_back("start" + std::to_string(i));
    for (int i = 0; i < 7; ++i) settings->LoopLevels.push_back("loop" + std::to_string(i));
    const struct {
        int index;
        const char* level;
    } cases[] = {{0, "start0"}, {4, "start4"},           {5, "loop0"}, {11, "loop6"}, {12, "loop0"},
                 {13, "loop1"}, {5 + 7 * 3 + 2, "loop2"}};
    for (const auto& c : cases) {
        EXPECT_EQ(manager->LevelTemplateForIndex(c.index), c.level) << "index " << c.index;
    }
    // Index 3 would otherwise give "start3", so this shows that the debug level wins over the
    // lists.
    settings->IsUseDebugLevel = true;
    settings->DebugLevel = "debug";
    EXPECT_EQ(manager->LevelTemplateForIndex(3), "debug");
}

// With no start levels the loop begins at index 0, so index 3 of two loop levels gives 3 % 2 = 1,
// "b".
TEST_F(LevelManagerTest, EmptyStartListLoopsFromIndexZeroAndEmptyLoopServesNothing) {
    settings->LoopLevels = {"a", "b"};
    EXPECT_EQ(manager->LevelTemplateForIndex(0), "a");
    EXPECT_EQ(manager->LevelTemplateForIndex(3), "b");
    settings->StartLevels = {"s"};
    settings->LoopLevels.clear();
    engine::LogCapture log;
    EXPECT_EQ(manager->LevelTemplateForIndex(0), "s");
    // Index 1 is past the one start level and the loop is empty, so the answer is an empty name
    // and a log line, which the capture opened above must already be listening for.
    EXPECT_EQ(manager->LevelTemplateForIndex(1), "");
    EXPECT_TRUE(log.Contains("no loop levels"));
    EXPECT_EQ(manager->GenerateLevel(), nullptr);  // index 0 is "s", which is not registered
}

TEST_F(LevelManagerTest, GenerateLevelBuildsTheTemplateOfTheStoredIndex) {
    catalogue->Add(EscapeLevel("first", "g-first", {1, 0}));
    catalogue->Add(EscapeLevel("second", "g-second", {2, 0}));
    Register();
    settings->StartLevels = {"first"};
    settings->LoopLevels = {"second"};
    // One start level and one loop level: index 3 gives loop entry (3 - 1) % 1 = 0, "second". Its
    // two enemies also tell it apart from "first", which has one.
    PrefsContainer::Level = 3;
    LevelBase* level = manager->GenerateLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GUID(), "g-second");
    EXPECT_EQ(level->GetSceneObject().Name(), "second");
    EXPECT_EQ(manager->CurrentLevel().Type, LevelType::Escape);
    EXPECT_EQ(manager->CurrentLevel().GetLevel<Level>(), level);
    // Asking for the wrong level class gives null rather than a bad cast.
    EXPECT_EQ(manager->CurrentLevel().GetLevel<BonusStandIn>(), nullptr);
    EXPECT_EQ(manager->CurrentLevel().GetLevel<Level>()->EnemiesOnLevel().size(), 2u);
}

TEST_F(LevelManagerTest, EachGenerateReplacesTheLevelWithAFreshCopy) {
    catalogue->Add(EscapeLevel("only", "g", {1, 0}));
    Register();
    Level* first = dynamic_cast<Level*>(Generate("only"));
    ASSERT_NE(first, nullptr);
    engine.Step(0.02f);
    // Moves the first copy off station 0, so that a second copy sharing its state would start at 1
    // and fail the index check.
    first->NextPresset();
    // A Ref turns false once its object is destroyed, so it can be tested after the raw pointer
    // `first` has gone stale.
    engine::Ref<LevelBase> firstRef(first);
    Level* second = dynamic_cast<Level*>(Generate("only"));
    ASSERT_NE(second, nullptr);
    // The old level still exists at this point, so the two addresses can't be equal by reuse of
    // memory.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->CurrentPressetIndex(), 0);  // the authored state, not the played one
    engine.Step(0.02f);
    EXPECT_FALSE(firstRef);  // destroyed at the end of the frame
}

// Starts from the state a ride leaves behind, a character parented to a car and scaled by 2, and
// expects generating the level to undo both.
TEST_F(LevelManagerTest, CharacterIsDetachedAndItsScaleResetAndTheThemeApplied) {
    catalogue->Add(EscapeLevel("night", "g", {1, 0}, LevelThemeType::Night));
    Register();
    auto day = std::make_shared<LevelThemeData>();
    day->Theme = LevelThemeType::Day;
    auto night = std::make_shared<LevelThemeData>();
    night->Theme = LevelThemeType::Night;
    night->FogSize = {11, 33};
    night->DirectionLightColor = {0.1f, 0.2f, 0.3f};
    // Day comes first in the list, so taking the first theme instead of matching the level's own
    // would fail.
    manager->ThemesManager().SetThemes(LevelType::Escape, {day, night});

    engine::SceneObject* car = engine.CreateObject("Car");
    engine::SceneObject* character = engine.CreateObject("Character", &car->GetTransform());
    character->GetTransform().SetLocalScale(glm::vec3(2.0f));
    engine::RenderSettings look;
    LevelSceneLinks links;
    links.mainCharacter = &character->GetTransform();
    links.renderSettings = &look;
    manager->SetSceneLinks(links);

    LevelBase* level = Generate("night");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(character->GetTransform().Parent(), nullptr);
    EXPECT_EQ(character->GetTransform().LocalScale(), glm::vec3(1.0f));
    // Compares addresses: the level points at the very theme object handed in, not at a copy.
    EXPECT_EQ(level->GetLevelThemeData(), night.get());
    EXPECT_TRUE(look.fog.enabled);
    EXPECT_EQ(look.fog.start, 11.0f);
    EXPECT_EQ(look.fog.end, 33.0f);
    EXPECT_EQ(look.light.colour, glm::vec3(0.1f, 0.2f, 0.3f));
}

TEST_F(LevelManagerTest, LeavingAnEscapeLevelRemovesNavigationDataBeforeTheNextBuilds) {
    catalogue->Add(EscapeLevel("a", "ga", {1, 0}));
    catalogue->Add(EscapeLevel("b", "gb", {1, 0}));
    Register();
    // EscapeLevel makes only escape levels, so the bonus level is registered with the engine
    // directly, under the name Generate() asks for.
    engine.RegisterTemplate(
        {"bonus", [](engine::SceneObject& root) { root.AddComponent<BonusStandIn>(); }});
    std::vector<std::string> events;
    LevelSceneLinks links;
    links.navigation.buildNavMesh = [&](Level& level) {
        events.push_back("build " + level.GUID());
    };
    links.navigation.removeAllNavigationData = [&] { events.push_back("remove"); };
    manager->SetSceneLinks(links);

    Generate("a");
    engine.Step(0.02f);
    Generate("b");
    // This marker splits Generate() from the following step: "remove" lands before it, so old data
    // goes while generating, and "build gb" after it, so the new mesh is built during the step.
    events.push_back("generated b");
    engine.Step(0.02f);
    Generate("bonus");
    engine.Step(0.02f);
    EXPECT_EQ(manager->CurrentLevel().Type, LevelType::Bonus);
    EXPECT_TRUE(manager->CurrentLevel().IsBonusLevel());
    Generate("a");  // leaving the bonus level removes nothing
    engine.Step(0.02f);
    EXPECT_THAT(events,
                ElementsAre("build ga", "remove", "generated b", "build gb", "remove", "build ga"));
}

// Three levels want a mesh and two of them are left for the next, so each warning has several
// chances to appear but must be logged once.
TEST_F(LevelManagerTest, MissingNavigationHooksAreLoggedOnce) {
    catalogue->Add(EscapeLevel("a", "ga", {1, 0}));
    Register();
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        Generate("a");
        engine.Step(0.02f);
    }
    EXPECT_EQ(log.Count("no navigation hook; levels get no navigation mesh"), 1u);
    EXPECT_EQ(log.Count("no navigation hook; old navigation data stays"), 1u);
}

// Four levels in two groups, plus "lonely", which belongs to none. All five are start levels, so
// stored indices 0 to 4 pick them in order and index 5 loops back to "a".
class LevelGroupsTest : public testing::LevelSceneTest {
protected:
    LevelGroupsTest() {
        for (const char* name : {"a", "b", "c", "d", "lonely"}) {
            catalogue->Add(EscapeLevel(name, std::string("guid-") + name, {1, 0}));
        }
        Register();
        LevelGroupsData first;
        first.Levels = {{"a", {}}, {"b", {}}};
        first.FillsByIndex = {0, 0.5f, 1};
        LevelGroupsData second;
        second.Levels = {{"c", {}}, {"d", {}}};
        second.FillsByIndex = {0, 0.5f, 1};
        settings->LevelGroupsDatas = {first, second};
        settings->StartLevels = {"a", "b", "c", "d", "lonely"};
        settings->LoopLevels = {"a"};
        // The base constructor already ran Init() while the settings were still empty; it runs
        // again now that the groups and templates are in place.
        manager->Init();
    }

    // The current group follows from the level that was generated, not from the stored index
    // alone, so a level is built each time. EXPECT is used because ASSERT returns without a value
    // and can't stand in a function that returns one.
    LevelGroupPosition CurrentAt(int storedIndex) {
        PrefsContainer::Level = storedIndex;
        EXPECT_NE(manager->GenerateLevel(), nullptr);
        return manager->GetCurrentLevelGroups();
    }
};

TEST_F(LevelGroupsTest, CurrentLevelIsFoundByGuidInItsGroup) {
    const auto& groups = manager->LevelGroupsDatas();
    ASSERT_EQ(groups.size(), 2u);
    // The group pointers are compared by address, so the answer must point into the manager's own
    // list. A level outside the groups falls back to the start of the first one.
    const struct {
        int storedIndex;
        const LevelGroupsData* group;
        int position;
    } cases[] = {{0, &groups[0], 0}, {1, &groups[0], 1}, {2, &groups[1], 0},
                 {3, &groups[1], 1}, {4, &groups[0], 0},  // "lonely" is in no group
                 {5, &groups[0], 0}};
    for (const auto& c : cases) {
        const LevelGroupPosition at = CurrentAt(c.storedIndex);
        EXPECT_EQ(at.group, c.group) << "index " << c.storedIndex;
        EXPECT_EQ(at.indexLevelInGroup, c.position) << "index " << c.storedIndex;
    }
}

// Index 2 is "c", and the next index, 3, is "d": second group, position 1. The stored index itself
// is not moved for this.
TEST_F(LevelGroupsTest, NextGroupsLooksAtTheLevelOfTheNextIndex) {
    CurrentAt(2);
    const LevelGroupPosition next = manager->GetNextGroups();
    EXPECT_EQ(next.group, &manager->LevelGroupsDatas()[1]);
    EXPECT_EQ(next.indexLevelInGroup, 1);
}

TEST_F(LevelGroupsTest, IndexOfLevelMatchesGuidsNotNames) {
    const LevelGroupsData& group = manager->LevelGroupsDatas()[1];
    EXPECT_EQ(group.LevelsCount(), 2);
    EXPECT_EQ(group.IndexOfLevel("guid-d"), 1);
    EXPECT_EQ(group.IndexOfLevel("d"), -1);
    EXPECT_EQ(group.IndexOfLevel("guid-a"), -1);
}

// Three independent draws would repeat a number 7 times in 9, so getting each of 0, 1 and 2 once
// shows a shuffled cycle. The order is free, hence the sort.
TEST_F(LevelManagerTest, CarDestructionStylesComeWithoutRepeatsWithinACycle) {
    std::vector<int> cycle;
    for (int i = 0; i < 3; ++i) cycle.push_back(manager->RandomCarDestructType());
    std::sort(cycle.begin(), cycle.end());
    EXPECT_THAT(cycle, ElementsAre(0, 1, 2));
}

}  // namespace
}  // namespace fletch
