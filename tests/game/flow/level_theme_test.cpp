/*
 * Checks how a level's look is chosen and how scenery is shown or hidden to suit it. The lookup
 * tests fill a LevelThemesManager by level kind and compare the pointers it hands back, so they
 * prove which entry was picked and not just that an equal one was. The component test then drives
 * LevelThemeObject by hand. The last test builds a whole level from data, to show that the level
 * passes its own theme on to its themed pieces.
 */
#include "game/flow/level_theme.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/flow/level.h"
#include "game/flow/level_builder.h"
#include "tests/game/flow/level_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace fletch {
namespace {

std::shared_ptr<LevelThemeData> Theme(LevelThemeType type) {
    auto data = std::make_shared<LevelThemeData>();
    data->Theme = type;
    return data;
}

// Order in the list matters. For Escape the list is night, all, day: a Day request passes over
// night and all, since each holds a flag beyond Day, and takes the third entry, while an All
// request accepts the first entry it meets, night.
TEST(LevelThemesManagerTest, FirstEntryWithNoFlagOutsideTheRequestWins) {
    const auto night = Theme(LevelThemeType::Night);
    const auto all = Theme(LevelThemeType::All);
    const auto day = Theme(LevelThemeType::Day);
    LevelThemesManager themes;
    themes.SetThemes(LevelType::Escape, {night, all, day});
    themes.SetThemes(LevelType::Chase, {all});
    const struct {
        LevelType level;
        LevelThemeType request;
        const LevelThemeData* expected;
    } cases[] = {
        {LevelType::Escape, LevelThemeType::Day, day.get()},
        {LevelType::Escape, LevelThemeType::All, night.get()},
        {LevelType::Escape, LevelThemeType::Night, night.get()},
        {LevelType::Chase, LevelThemeType::All, all.get()},
        {LevelType::Chase, LevelThemeType::Day, nullptr},  // an All look is not a Day look
    };
    for (const auto& c : cases) {
        EXPECT_EQ(themes.GetTheme(c.level, c.request), c.expected)
            << EnumExtensions::Name(c.level) << " " << EnumExtensions::Name(c.request);
    }
}

// A kind with no list gives null and a logged message naming the kind, unlike a kind whose list
// merely holds nothing suitable.
TEST(LevelThemesManagerTest, LevelKindWithoutEntryIsAnAuthoringFault) {
    LevelThemesManager themes;
    themes.SetThemes(LevelType::Escape, {Theme(LevelThemeType::Day)});
    // The capture has to exist before the lookup, because the lookup is what writes the message.
    engine::LogCapture log;
    EXPECT_EQ(themes.GetTheme(LevelType::Bonus, LevelThemeType::Day), nullptr);
    EXPECT_TRUE(log.Contains("no themes for levels of kind Bonus"));
}

TEST(LevelThemeObjectTest, ShownExactlyWhenTheLevelThemeFitsTheObject) {
    engine::Engine engine;
    const struct {
        LevelThemeType object;
        LevelThemeType level;
        bool shown;
    } cases[] = {
        {LevelThemeType::Night, LevelThemeType::Day, false},
        {LevelThemeType::Night, LevelThemeType::Night, true},
        {LevelThemeType::All, LevelThemeType::Day, true},
        {LevelThemeType::All, LevelThemeType::Night, true},
        {LevelThemeType::Day, LevelThemeType::Night, false},
    };
    for (const auto& c : cases) {
        engine::SceneObject* holder = engine.CreateObject("Holder");
        engine::SceneObject* lamp = engine.CreateObject("Lamp");
        auto* themed = holder->AddComponent<LevelThemeObject>();
        // SetLevelTheme gives the themes the object belongs to and SetTheme the theme of the
        // level. An All object stays in both Day and Night, while a Night object goes dark in Day.
        themed->SetLevelTheme(c.object);
        themed->SetControlledObject(lamp);
        themed->SetTheme(c.level);
        EXPECT_EQ(lamp->ActiveSelf(), c.shown)
            << EnumExtensions::Name(c.object) << " in " << EnumExtensions::Name(c.level);
        // With a controlled object set, the component's own object stays active even when the lamp
        // is hidden.
        EXPECT_TRUE(holder->ActiveSelf());
        // Without a controlled object the component's own object is shown or hidden.
        engine::SceneObject* own = engine.CreateObject("Own");
        auto* self = own->AddComponent<LevelThemeObject>();
        self->SetLevelTheme(c.object);
        self->SetTheme(c.level);
        EXPECT_EQ(own->ActiveSelf(), c.shown);
    }
}

class LevelThemeInLevelTest : public testing::LevelSceneTest {};

TEST_F(LevelThemeInLevelTest, InitShowsAndHidesTheLevelsThemedScenery) {
    LevelData data = testing::EscapeLevel("lamps", "g", {1, 0}, LevelThemeType::Night);
    for (auto theme : {LevelThemeType::Night, LevelThemeType::Day, LevelThemeType::All}) {
        SceneryPieceData piece;
        // The piece name becomes the object name, so the Night piece is found below as
        // "NightLamp".
        piece.name = std::string(EnumExtensions::Name(theme)) + "Lamp";
        piece.shape = SceneryShape::Cylinder;
        piece.material = "Lamp";
        piece.theme = theme;
        data.scenery.push_back(piece);
    }
    catalogue->Add(data);
    Register();
    LevelBase* level = Generate("lamps");
    ASSERT_NE(level, nullptr);
    engine::Transform* scenery = level->GetTransform().Find("Scenery");
    ASSERT_NE(scenery, nullptr);
    EXPECT_TRUE(scenery->Find("NightLamp")->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(scenery->Find("DayLamp")->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(scenery->Find("AllLamp")->GetSceneObject().ActiveSelf());
    // The hidden DayLamp is counted too: the level's list holds inactive themed objects as well.
    EXPECT_EQ(level->LevelThemeObjects().size(), 3u);
}

}  // namespace
}  // namespace fletch
