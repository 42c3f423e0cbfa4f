// The super-shot button on levels played with each weapon: only the bow fires a super shot,
// so elsewhere the button stays hidden and a press spends nothing.

#include "game_scene_fixture.h"

#include "game/flow/level.h"
#include "game/player/super_shoot.h"

namespace fletch {
namespace {

TEST(SuperShootButtonByWeapon, ShownOnlyWhereTheBowIsHeldAndNeverSpentForNothing) {
    bool sawBow = false, sawOther = false;
    // Stored levels past the lesson, in the opening list, until one of each kind was seen.
    for (int level = 3; level < 24 && !(sawBow && sawOther); ++level) {
        testing_pages::GameScene g(level);
        Level* escape = g.CurrentLevel();
        if (!escape) continue;  // chase and bonus levels are covered by their own tests
        const bool bow = escape->GetWeaponType() == WeaponType::Bow;
        if (bow ? sawBow : sawOther) continue;
        (bow ? sawBow : sawOther) = true;
        SCOPED_TRACE(level);
        EXPECT_EQ(g.Shown("UI/SuperShootButton"), bow) << "on the start screen";
        PrefsContainer::SuperShootCount = 2;
        g.TapOn("UI/TapToStart/TapArea");
        g.Run(0.1f);
        ASSERT_EQ(g.gm->GetGameState(), GameState::Gameplay);
        EXPECT_EQ(g.Shown("UI/SuperShootButton"), bow) << "in play";
        EXPECT_EQ(g.gm->GetSuperShootButton()->Press(), bow);
        EXPECT_EQ(PrefsContainer::SuperShootCount, bow ? 1 : 2);
    }
    EXPECT_TRUE(sawBow);
    EXPECT_TRUE(sawOther);
}

}  // namespace
}  // namespace fletch
