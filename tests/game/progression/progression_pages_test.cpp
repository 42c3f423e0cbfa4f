// The start and win pages in the whole Game scene: the strip and the rank bar from the
// stored progress, and the win page's one payout per showing, plain or multiplied.

#include "../ui/game_scene_fixture.h"

#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/flow/level_manager.h"
#include "game/player/main_character.h"
#include "game/progression/progression.h"
#include "ui/pages/pages.h"
#include "ui/pages/start_screen_widgets.h"
#include "ui/pages/tap_to_start.h"
#include "ui/rewarded/rewarded_block.h"

#include <string>

namespace fletch {
namespace {

using testing_pages::GameScene;

TEST(StartPage, TheRankBarShowsTheStoredXpAgainstTheNextRank) {
    struct Case {
        int xp;
        const char* text;
        float fill;
        const char* icon;
        const char* nextIcon;
    };
    const Case cases[] = {
        // Stored lifetime XP against the rank table 0, 300, 800, 1600, ... 12000: the label
        // and the fill both count within the rank.
        {0, "0/300", 0.0f, "RankRecruit", "RankScout"},
        {299, "299/300", 299.0f / 300.0f, "RankRecruit", "RankScout"},
        {450, "150/500", 0.3f, "RankScout", "RankHunter"},
        {800, "0/800", 0.0f, "RankHunter", "RankMarksman"},
        {1200, "400/800", 0.5f, "RankHunter", "RankMarksman"},
        {20000, "MAX", 1.0f, "RankLegend", "RankLegend"},  // the top rank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xp);
        GameScene g;
        PrefsContainer::XP = c.xp;
        g.gm->GetTapToStart()->RefreshPage();
        RankBarView* bar = g.gm->GetTapToStart()->_rankProgressMenu;
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->_progressText->text, c.text);
        EXPECT_NEAR(bar->_progressionFill->fillAmount, c.fill, 1e-6f);
        EXPECT_EQ(bar->RankIconName(), c.icon);
        EXPECT_EQ(bar->NextRankIconName(), c.nextIcon);
    }
}

TEST(StartPage, TheStripShowsTheChapterOfTheStoredLevel) {
    struct Case {
        int level;
        float fill;
    };
    // The shipped chapters: level_001 .. level_004 and chase_001 (fills 0, 1/6 .. 1),
    // level_005 .. level_008, chase_002 and bonus_001 (stored 6-11), then two chapters of
    // seven ending in a bonus level (stored indices 12-18 and 19-25); after the opening list
    // the loop starts again at level_001 (stored index 26).
    struct Chapter {
        int dots, dot;
        const char* first;  // the number on the first tile
        const char* last;   // and on the last
    };
    const std::pair<Case, Chapter> cases[] = {
        {{0, 0.0f}, {6, 0, "1", "6"}},       {{1, 0.1667f}, {6, 1, "1", "6"}},
        {{7, 0.1667f}, {6, 1, "7", "12"}},   {{12, 0.0f}, {7, 0, "13", "19"}},
        {{21, 0.2857f}, {7, 2, "20", "26"}}, {{26, 0.0f}, {6, 0, "27", "32"}}};
    float sixWide = 0.0f, sevenWide = 0.0f;
    for (const auto& [c, chapter] : cases) {
        SCOPED_TRACE(c.level);
        GameScene g(c.level);
        LevelStripView* strip = g.gm->GetTapToStart()->_levelProgression;
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->ShownDots(), chapter.dots);
        EXPECT_EQ(strip->CurrentDot(), chapter.dot);
        EXPECT_FLOAT_EQ(strip->FillShown(), c.fill);
        EXPECT_TRUE(g.Shown("UI/TapToStart/LevelStrip"));
        EXPECT_EQ(strip->TileNumber(0), chapter.first);
        EXPECT_EQ(strip->TileNumber(chapter.dots - 1), chapter.last);
        EXPECT_EQ(strip->TileNumber(chapter.dots), "") << "no tile past the chapter";
        for (int i = 0; i < chapter.dots; ++i)
            EXPECT_EQ(strip->IsTileDone(i), i < chapter.dot) << "tile " << i;
        // The track fits its chapter and stays centred under the title.
        const engine::UiRect r =
            g.ui->Find<engine::RectTransform>("UI/TapToStart/LevelStrip")->ScreenRect();
        EXPECT_NEAR(r.x + r.width * 0.5f, g.e.Config().screenWidth * 0.5f, 1.0f);
        (chapter.dots == 6 ? sixWide : sevenWide) = r.width;
    }
    EXPECT_LT(sixWide, sevenWide * 0.95f) << "a chapter of six sits in a shorter track";
}

TEST(StartPage, ALevelPlayedOutOfTurnNumbersItsStripFromOne) {
    // --level can start the fourth level of a chapter on a fresh store: the tiles before it
    // would otherwise read 0, -1, -2.
    GameScene g(0);
    LevelStripView* strip = g.gm->GetTapToStart()->_levelProgression;
    ASSERT_NE(strip, nullptr);
    const LevelGroupPosition here = g.gm->GetLevelManager()->GetCurrentLevelGroups();
    ASSERT_NE(here.group, nullptr);
    strip->Show({here.group, 3});
    EXPECT_EQ(strip->TileNumber(0), "1");
    EXPECT_EQ(strip->TileNumber(3), "4");
}

struct WinScene : GameScene {
    explicit WinScene(int level, int lifetimeXp, int levelXp) : GameScene(level) {
        PrefsContainer::XP = lifetimeXp;
        Tap(CentreOf("UI/TapToStart/TapArea"));
        gm->GetMainCharacter()->CollectXp(levelXp);
        PlayToWin();
        Settle();
        page = gm->GetWinPage();
    }
    WinPage* page = nullptr;
};

TEST(WinPage, ATutorialLevelPaysThePlainTotalAtOnceWithoutAnOffer) {
    WinScene g(0, 100, 40);
    ASSERT_TRUE(g.Shown("UI/WinPage"));
    const int xp = g.page->XpForLevel();
    EXPECT_GE(xp, 40);
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), 100 + xp);
    EXPECT_FALSE(g.Shown("UI/WinPage/Multiply"));
    g.TapOn("UI/WinPage/Continue");
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), 100 + xp);
}

TEST(WinPage, ContinuePaysThePlainTotalOnceAfterTheOffer) {
    WinScene g(5, 100, 40);
    ASSERT_TRUE(g.Shown("UI/WinPage/Multiply"));
    const int xp = g.page->XpForLevel();
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), 100);  // nothing before a choice
    const glm::vec2 button = g.CentreOf("UI/WinPage/Continue");
    // CONTINUE is the offer's no-thanks: it cannot be pressed before it has shown.
    g.Tap(button);
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), 100);
    EXPECT_EQ(PrefsContainer::Level, 5);
    g.Run(AdvertisingManager::Instance()->NoThanksDelay() + RewardedBlock::kNoThanksFade);
    g.Tap(button);
    g.Tap(button);
    g.Run(0.6f);
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), 100 + xp);
    EXPECT_EQ(PrefsContainer::Level, 6);
}

TEST(WinPage, TheMultiplyOfferPaysTheFactorUnderTheNeedleTruncated) {
    WinScene g(5, 100, 25);  // x1.5 of an odd total shows a fraction
    MultiplierXp* dial = g.page->_multiplierXp;
    ASSERT_NE(dial, nullptr);
    const int xp = g.page->XpForLevel();
    ASSERT_GT(xp, 0);
    // Every angle is worth x1.5 on this dial.
    dial->_multiplierContainers = {{{360.0f, 0.0f}, 1.5f}};
    g.Run(0.05f);
    EXPECT_EQ(dial->_xpCountText->text, "GET\n" + std::to_string(static_cast<int>(1.5f * xp)));
    g.TapOn("UI/WinPage/Multiply");
    EXPECT_FALSE(dial->IsSwinging());
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), 100 + static_cast<int>(1.5f * xp));
    EXPECT_EQ(g.page->_xpForLevel->text, fmt::format("+{}", 1.5f * static_cast<float>(xp)));
    g.TapOn("UI/WinPage/Continue");  // already paid: only goes on
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), 100 + static_cast<int>(1.5f * xp));
}

TEST(WinPage, APayoutAcrossTwoThresholdsShowsOneNewRankWithTheFinalBadge) {
    WinScene g(5, 250, 600);  // 250 + 600 and more passes 300 and 800
    const int xp = g.page->XpForLevel();
    ASSERT_LT(250 + xp, 1600);
    RankProgressMenu* bar = g.page->_rankProgressMenu;
    EXPECT_EQ(bar->RankIconName(), "RankRecruit");
    engine::LogCapture log;
    g.page->_multiplierXp->_multiplierContainers = {{{360.0f, 0.0f}, 1.0f}};
    g.Run(0.05f);
    g.TapOn("UI/WinPage/Multiply");
    EXPECT_EQ(log.Count("Analytics -> rank"), 1u);
    EXPECT_TRUE(log.Contains("rank 3|level_6"));
    g.Run(1.5f);
    EXPECT_EQ(bar->RankIconName(), "RankHunter");
    EXPECT_EQ(bar->_progressText->text, std::to_string(250 + xp - 800) + "/800");
    EXPECT_EQ(bar->NextRankIconName(), "RankMarksman") << "the badge of the rank after the new one";
    EXPECT_FALSE(bar->IsAnimating());
}

TEST(WinPage, AtTheTopRankThePayoutPlaysNoNewRank) {
    WinScene g(5, 20000, 300);
    RankProgressMenu* bar = g.page->_rankProgressMenu;
    g.TapOn("UI/WinPage/Multiply");
    for (int i = 0; i < 60; ++i) {
        g.e.Step(testing_pages::kDt);
        ASSERT_FALSE(bar->IsAnimating());
    }
    EXPECT_EQ(bar->RankIconName(), "RankLegend");
    EXPECT_FLOAT_EQ(bar->_progressionFill->fillAmount, 1.0f);
}

}  // namespace
}  // namespace fletch
