// The pages of the Game scene driven the way a player drives them: presses on the screen.

#include "game/progression/key_cage.h"
#include "game_scene_fixture.h"

#include "engine/scene/scene_camera.h"
#include "engine/ui/graphic.h"
#include "game/player/main_character.h"
#include "ui/pages/gameplay_page.h"
#include "ui/pages/move_out_button.h"
#include "ui/pages/pages.h"
#include "ui/pages/skin_selector_window.h"
#include "ui/pages/tap_to_start.h"

#include <algorithm>
#include <string>

namespace fletch {
namespace {

using testing_pages::GameScene;

bool AnalyticsHas(std::string_view a, std::string_view b) {
    const auto& lines = AnalyticsSink::Instance().RecentLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(a) != std::string::npos && l.find(b) != std::string::npos;
    });
}

TEST(StartScreen, ATapOnTheScreenStartsTheLevel) {
    GameScene g;
    ASSERT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    ASSERT_TRUE(g.Shown("UI/TapToStart"));
    EXPECT_FALSE(g.CurrentLevel()->IsLevelStarted());
    // An open spot between the hint and the buttons: only the tap area is there.
    const glm::vec2 spot = g.CentreOf("UI/TapToStart/TapArea");
    EXPECT_EQ(g.ui->Raycast(spot), g.ui->Find<engine::Graphic>("UI/TapToStart/TapArea"));

    g.e.QueuePointer({engine::PointerAction::Down, spot});
    g.e.Step(testing_pages::kDt);
    // The press itself starts the level, so the same touch can go on to aim.
    EXPECT_EQ(g.gm->GetGameState(), GameState::Gameplay);
    EXPECT_TRUE(g.CurrentLevel()->IsLevelStarted());
    g.e.QueuePointer({engine::PointerAction::Up, spot});
    g.e.Step(testing_pages::kDt);
    EXPECT_FALSE(g.Shown("UI/TapToStart"));
    EXPECT_TRUE(g.Shown("UI/GameplayPage"));
    EXPECT_EQ(g.gm->GetGameplayPage()->_level->text, "LEVEL 1");
    EXPECT_TRUE(AnalyticsHas("level_1", "start"));
}

TEST(StartScreen, TheTapThatStartsTheLevelAlsoShootsWhereItWent) {
    GameScene g;
    g.Run(0.5f);  // the level's navigation mesh and its first station
    Level* level = g.CurrentLevel();
    ASSERT_FALSE(level->EnemiesOnLevel().empty());
    Enemy* enemy = level->EnemiesOnLevel().front();
    const glm::vec3 chest = enemy->GetTransform().Position() + glm::vec3(0, 1.2f, 0);
    const glm::vec3 screen = g.gm->GetMainCharacter()->Camera()->WorldToScreenPoint(chest);
    ASSERT_GT(screen.z, 0.0f);
    const glm::vec2 spot(screen.x, screen.y);
    ASSERT_EQ(g.ui->Raycast(spot), g.ui->Find<engine::Graphic>("UI/TapToStart/TapArea"));
    // A finger's tap: down for a tenth of a second.
    g.e.QueuePointer({engine::PointerAction::Down, spot});
    g.Run(0.1f);
    g.e.QueuePointer({engine::PointerAction::Up, spot});
    EXPECT_EQ(g.gm->GetGameState(), GameState::Gameplay);
    g.Run(1.5f);
    EXPECT_FALSE(enemy->IsLive());
}

TEST(StartScreen, ButtonsOverTheTapAreaDoNotStartTheLevel) {
    GameScene g;
    TapToStart* start = g.gm->GetTapToStart();
    g.TapOn("UI/TapToStart/SkinsButton");
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    g.Run(PopupWindow::kSlideTime + 0.1f);  // the window slides up
    EXPECT_TRUE(start->BowSelectorWindow()->IsShown());
    // The open window covers the tap area too.
    g.Tap({270, 480});
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    g.TapOn("UI/TapToStart/SkinSelectorWindow/Panel/Close");
    g.Run(PopupWindow::kSlideTime + 0.1f);
    EXPECT_FALSE(start->BowSelectorWindow()->IsShown());

    // The settings handle is wholly on the screen; opened, the panel shows its two switches
    // below the rank bar, clear of the level title, and the chevron has turned.
    const engine::UiRect handle =
        g.ui->Find<engine::RectTransform>("UI/TapToStart/SettingsPanel/SettingsButton")
            ->ScreenRect();
    EXPECT_GE(handle.y, 0.0f);
    EXPECT_GE(handle.x, 0.0f);
    g.TapOn("UI/TapToStart/SettingsPanel/SettingsButton");
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    g.Run(0.3f);
    EXPECT_TRUE(start->_settingsMoveOut->IsOut());
    EXPECT_NEAR(start->_settingsMoveOut->IconTurn(), 180.0f, 0.01f);
    const engine::UiRect panel =
        g.ui->Find<engine::RectTransform>("UI/TapToStart/SettingsPanel")->ScreenRect();
    const engine::UiRect rank =
        g.ui->Find<engine::RectTransform>("UI/TapToStart/RankBar")->ScreenRect();
    EXPECT_GT(panel.y, rank.y + rank.height) << "below the rank bar and the title above it";
    EXPECT_LT(panel.y + panel.height, static_cast<float>(g.e.Config().screenHeight));
    EXPECT_TRUE(g.Shown("UI/TapToStart/SettingsPanel/SoundSwitch"));
    EXPECT_TRUE(g.Shown("UI/TapToStart/SettingsPanel/HapticSwitch"));
    // A press on a switch stays in the panel: it neither starts the level nor closes it.
    g.TapOn("UI/TapToStart/SettingsPanel/HapticSwitch");
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    EXPECT_FALSE(PrefsContainer::IsUseHaptic);
    // The level's tap slides the panel back in.
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    EXPECT_EQ(g.gm->GetGameState(), GameState::Gameplay);
    EXPECT_FALSE(start->_settingsMoveOut->IsOut());
    g.Run(0.3f);
    EXPECT_NEAR(start->_settingsMoveOut->IconTurn(), 0.0f, 0.01f);
}

TEST(StartScreen, DailyButtonShowsFromTheDailyRewardLevel) {
    struct Case {
        int level;
        bool shown;
    };
    for (const Case c : {Case{0, false}, Case{4, false}, Case{5, true}, Case{9, true}}) {
        SCOPED_TRACE(c.level);
        GameScene g(c.level);
        ASSERT_EQ(g.gm->ShowDailyRewardsOnLevel(), 5);
        EXPECT_EQ(g.Shown("UI/TapToStart/DailyRewardButton"), c.shown);
        EXPECT_EQ(g.gm->GetTapToStart()->_level->text, "LEVEL " + std::to_string(c.level + 1));
        if (!c.shown) continue;
        // It opens the daily page in place of the start screen, and its close comes back.
        g.TapOn("UI/TapToStart/DailyRewardButton");
        EXPECT_TRUE(g.Shown("UI/DailyRewardPage"));
        EXPECT_FALSE(g.Shown("UI/TapToStart"));
        EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
        g.Settle();
        g.TapOn("UI/DailyRewardPage/Panel/Return");
        EXPECT_FALSE(g.Shown("UI/DailyRewardPage"));
        EXPECT_TRUE(g.Shown("UI/TapToStart"));
    }
}

TEST(EndPages, ContinueOnTheWinPageGoesToTheNextLevelOnce) {
    GameScene g;
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    g.gm->GetMainCharacter()->CollectXp(25);
    ASSERT_NO_FATAL_FAILURE(g.PlayToWin());
    g.Settle();
    ASSERT_TRUE(g.Shown("UI/WinPage"));
    EXPECT_EQ(g.gm->GetWinPage()->_xpForLevel->text,
              "+" + std::to_string(g.gm->GetMainCharacter()->XpForLevel()));
    EXPECT_GE(g.gm->GetWinPage()->XpForLevel(), 25);

    const glm::vec2 button = g.CentreOf("UI/WinPage/Continue");
    g.Tap(button);
    g.Tap(button);  // an impatient second press during the fade
    g.Run(0.6f);
    EXPECT_EQ(PrefsContainer::Level, 1);
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    EXPECT_FALSE(g.Shown("UI/WinPage"));
    EXPECT_FALSE(g.Shown("UI/FadeScreen"));
    EXPECT_TRUE(g.Shown("UI/TapToStart"));
    EXPECT_EQ(g.gm->GetTapToStart()->_level->text, "LEVEL 2");
    EXPECT_FLOAT_EQ(g.gm->GetWinPage()->canvasAlpha, 1.0f);

    // The next level starts from the start screen again.
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    EXPECT_EQ(g.gm->GetGameState(), GameState::Gameplay);
    EXPECT_EQ(g.gm->GetGameplayPage()->_level->text, "LEVEL 2");
}

TEST(EndPages, ContinueWithThreeKeysOpensTheChestsWhoseNoThanksGoesOn) {
    GameScene g;
    PrefsContainer::LootKey = 3;
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    ASSERT_NO_FATAL_FAILURE(g.PlayToWin());
    g.Settle();
    g.TapOn("UI/WinPage/Continue");
    EXPECT_EQ(g.gm->GetGameState(), GameState::Chests);
    EXPECT_TRUE(g.Shown("UI/ChestsPage"));
    g.Run(1.0f);
    // No way out while keys remain: the three keys open three chests first.
    EXPECT_FALSE(g.Shown("UI/ChestsPage/Continue"));
    EXPECT_FALSE(g.Shown("UI/ChestsPage/NoThanks"));
    for (int i = 1; i <= 3; ++i) g.TapOn("UI/ChestsPage/Chests/Chest_" + std::to_string(i));
    EXPECT_EQ(PrefsContainer::LootKey, 0);
    g.Run(AdvertisingManager::Instance()->NoThanksDelay() + 0.5f);
    g.TapOn("UI/ChestsPage/NoThanks");
    g.Run(0.6f);
    EXPECT_EQ(PrefsContainer::Level, 1);
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    EXPECT_FALSE(g.Shown("UI/ChestsPage"));
}

TEST(EndPages, RetryOnTheLosePageRestartsTheLevel) {
    GameScene g;
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    g.gm->SetGameStateIfChanged(GameState::Lose);
    g.e.Step(testing_pages::kDt);
    ASSERT_TRUE(g.Shown("UI/LosePage"));
    EXPECT_EQ(g.gm->GetLosePage()->_levelText->text, "LEVEL 1\nFAILED");
    Level* before = g.CurrentLevel();
    g.Settle();
    g.TapOn("UI/LosePage/Retry");
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    EXPECT_FALSE(g.Shown("UI/LosePage"));
    EXPECT_TRUE(g.Shown("UI/TapToStart"));
    g.e.Step(testing_pages::kDt);
    EXPECT_NE(g.CurrentLevel(), before);
    EXPECT_EQ(PrefsContainer::Level, 0);
}

TEST(EndPages, APressBegunBeforeTheLosePageShowedNeverRetries) {
    GameScene g;
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    const glm::vec2 retry = [&] {
        g.gm->SetGameStateIfChanged(GameState::Lose);
        g.e.Step(testing_pages::kDt);
        return g.CentreOf("UI/LosePage/Retry");
    }();
    g.TapOn("UI/LosePage/Retry");
    g.Settle();
    g.TapOn("UI/LosePage/Retry");  // armed now: this one restarts
    ASSERT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
    ASSERT_EQ(g.gm->GetGameState(), GameState::Gameplay);

    struct Case {
        const char* what;
        bool heldThrough;  // the finger went down before the page and lifts over RETRY
        float after;       // or: game s after the page showed that a quick tap lands
    };
    const Case cases[] = {
        {"a shot held as the level is lost", true, 0.0f},
        {"a quick second shot", false, 0.0f},
        {"a tap a moment later", false, 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.heldThrough) {
            g.e.QueuePointer({engine::PointerAction::Down, retry});
            g.e.Step(testing_pages::kDt);
        }
        g.gm->SetGameStateIfChanged(GameState::Lose);
        g.e.Step(testing_pages::kDt);
        ASSERT_TRUE(g.Shown("UI/LosePage"));
        if (c.heldThrough) {
            g.Run(0.5f);  // the finger stays down past the settle time
            g.e.QueuePointer({engine::PointerAction::Up, retry});
            g.e.Step(testing_pages::kDt);
        } else {
            if (c.after > 0.0f) g.Run(c.after);
            g.Tap(retry);
        }
        EXPECT_EQ(g.gm->GetGameState(), GameState::Lose) << "the press did not retry";
        // The page then takes the player's own press.
        g.Settle();
        g.Tap(retry);
        ASSERT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
        g.Tap(g.CentreOf("UI/TapToStart/TapArea"));
        ASSERT_EQ(g.gm->GetGameState(), GameState::Gameplay);
    }
}

TEST(EndPages, RateUsWindowShowsOnceWhenDueAndCloses) {
    GameScene g;
    RateUs* rate = g.gm->GetRateUs();
    EXPECT_FALSE(rate->IsNeedShow());
    PrefsContainer::RateUsDateShow = "\"2020-01-01T00:00:00.0000000+00:00\"";
    EXPECT_TRUE(rate->IsNeedShow());
    rate->Show();
    EXPECT_FALSE(rate->IsNeedShow());  // cleared: once per scheduling
    g.e.Step(testing_pages::kDt);
    ASSERT_TRUE(g.Shown("UI/RateUs"));
    g.Run(RateUs::kSlideTime);  // slides in; presses count once it is up
    g.Settle();
    g.TapOn("UI/RateUs/Panel/Later");
    g.Run(RateUs::kSlideTime);  // and out
    EXPECT_FALSE(g.Shown("UI/RateUs"));
    rate->SetupOnNextDay();
    EXPECT_FALSE(rate->IsNeedShow());  // tomorrow
}

TEST(DailyPage, AWaitingRewardOpensByItselfFromItsLevelAndIsClaimedOnce) {
    for (const int level : {4, 5}) {
        SCOPED_TRACE(level);
        GameScene g(level, {}, true, true);
        EXPECT_EQ(g.Shown("UI/DailyRewardPage"), level >= 5);
        if (level < 5) continue;
        EXPECT_TRUE(g.Shown("UI/DailyRewardPage/Panel/Claim"));
        EXPECT_TRUE(g.Shown("UI/DailyRewardPage/Panel/ClaimX2"));
        EXPECT_FALSE(g.Shown("UI/DailyRewardPage/Panel/Return"));
        EXPECT_TRUE(g.Shown("UI/DailyRewardPage/Panel/Rewards/Day_1/ClaimBackground"));
        EXPECT_FALSE(g.Shown("UI/DailyRewardPage/Panel/Rewards/Day_2/ClaimBackground"));
        const int xp = PrefsContainer::XP;
        g.Settle();
        g.TapOn("UI/DailyRewardPage/Panel/ClaimX2");
        EXPECT_EQ(PrefsContainer::XP, xp + 300);
        EXPECT_EQ(PrefsContainer::DailyRewardIndex, 1);
        EXPECT_FALSE(g.Shown("UI/DailyRewardPage"));
        EXPECT_TRUE(g.Shown("UI/TapToStart"));
        // Opened again the same day: day 1 claimed, nothing to claim, only the way back.
        g.TapOn("UI/TapToStart/DailyRewardButton");
        EXPECT_TRUE(g.Shown("UI/DailyRewardPage/Panel/Rewards/Day_1/Claimed"));
        EXPECT_FALSE(g.Shown("UI/DailyRewardPage/Panel/Rewards/Day_2/Claimed"));
        EXPECT_FALSE(g.Shown("UI/DailyRewardPage/Panel/Claim"));
        EXPECT_TRUE(g.Shown("UI/DailyRewardPage/Panel/Return"));
    }
}

}  // namespace
}  // namespace fletch

namespace fletch {
namespace {

TEST(KeyCageInGame, TheFirstLevelsCageIsShownAndAShotAddsOneKey) {
    testing_pages::GameScene g;
    Level* level = g.CurrentLevel();
    ASSERT_NE(level, nullptr);
    KeyCage* cage = nullptr;
    for (LevelPreset* preset : level->LevelPresets())
        for (KeyCageBase* c : preset->ActiveKeyCages())
            if (!cage) cage = dynamic_cast<KeyCage*>(c);
    ASSERT_NE(cage, nullptr) << "the first station's cage is the level's guaranteed one";
    EXPECT_TRUE(cage->GetSceneObject().ActiveInHierarchy());
    EXPECT_EQ(cage->GetSceneObject().Tag(), "Interact");
    cage->Interact(cage->GetTransform().Position());
    cage->Interact(cage->GetTransform().Position());
    EXPECT_EQ(PrefsContainer::LootKey, 1);
    EXPECT_TRUE(PrefsContainer::IsTutorialLootKey);
}

}  // namespace
}  // namespace fletch
