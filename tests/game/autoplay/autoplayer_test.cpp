// The autoplayer on the shipped levels, in the Game scene, pressing the screen only.

#include "game/autoplay/autoplayer.h"

#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "game/enemies/enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_scene.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/flow/level_visuals.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_sink.h"
#include "ui/pause_manager.h"

#include "core/input/input_controller.h"
#include "engine/core/transform.h"
#include "game/player/aim_controller.h"
#include "game/player/main_character.h"

#include "tests/game/ui/game_scene_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace fletch {
namespace {

constexpr float kDt = 1.0f / 60;

using testing_pages::GameScene;

// Steps the scene with the autoplayer until it is done or `seconds` of game time pass;
// `each` runs after every frame.
void Drive(GameScene& g, Autoplayer& player, float seconds,
           const std::function<void()>& each = {}) {
    for (int i = 0; i < static_cast<int>(seconds / kDt) && !player.IsDone(); ++i) {
        player.BeforeFrame();
        g.e.Step(kDt);
        if (each) each();
    }
}

TEST(Autoplayer, ShootsTheWatcherBeforeTheGuardItWatches) {
    GameScene g(1);  // the second opening level: its second station is a watched pair
    AutoplayOptions options;
    Autoplayer player(g.e, options);
    // Where the second station's guards stood, in the order they fell (the level object is
    // gone once CONTINUE builds the next one).
    std::vector<const Enemy*> deaths;
    std::vector<float> deathDepths;
    Drive(g, player, 120.0f, [&] {
        Level* level = g.CurrentLevel();
        if (!level || level->LevelPresets().size() < 2) return;
        for (const Enemy* e : level->LevelPresets()[1]->Enemies()) {
            if (!e->IsLive() && std::find(deaths.begin(), deaths.end(), e) == deaths.end()) {
                deaths.push_back(e);
                deathDepths.push_back(e->GetTransform().Position().z);
            }
        }
    });
    ASSERT_TRUE(player.IsDone());
    EXPECT_TRUE(player.AllWon());
    ASSERT_EQ(player.Attempts().size(), 1u);
    const AutoplayAttempt& a = player.Attempts()[0];
    EXPECT_EQ(a.result, AutoplayResult::Won);
    EXPECT_EQ(a.levelIndex, 1);
    EXPECT_EQ(a.kind, "Escape");
    EXPECT_EQ(a.shots, 3);  // one per guard
    EXPECT_GT(a.gameSeconds, 0.0);
    // The continue was pressed: the next level waits on its start screen.
    EXPECT_EQ(PrefsContainer::Level, 2);
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    // The watcher (the second guard authored, further back) fell before the watched one.
    ASSERT_EQ(deathDepths.size(), 2u);
    EXPECT_GT(deathDepths[0], deathDepths[1]);
}

TEST(Autoplayer, AfterALossItRetriesUntilTheAttemptLimit) {
    struct Case {
        int forcedLosses;
        int attempts;  // the limit
        bool won;
        int storedLevelAfter;
    };
    for (const Case c : {Case{1, 3, true, 1}, Case{3, 3, false, 0}}) {
        SCOPED_TRACE(c.forcedLosses);
        GameScene g(0);
        AutoplayOptions options;
        options.attemptsPerLevel = c.attempts;
        Autoplayer player(g.e, options);
        int losses = 0;
        // The test, not the player, loses the level shortly after each start.
        Drive(g, player, 200.0f, [&] {
            if (losses < c.forcedLosses && g.gm->GetGameState() == GameState::Gameplay) {
                ++losses;
                g.gm->SetGameStateIfChanged(GameState::Lose);
            }
        });
        ASSERT_TRUE(player.IsDone());
        EXPECT_EQ(player.AllWon(), c.won);
        ASSERT_EQ(player.Attempts().size(),
                  static_cast<size_t>(c.won ? c.forcedLosses + 1 : c.attempts));
        for (size_t i = 0; i < player.Attempts().size(); ++i) {
            const AutoplayAttempt& a = player.Attempts()[i];
            EXPECT_EQ(a.attempt, static_cast<int>(i) + 1);
            EXPECT_EQ(a.levelIndex, 0);
            const bool forced = static_cast<int>(i) < c.forcedLosses;
            EXPECT_EQ(a.result, forced ? AutoplayResult::Lost : AutoplayResult::Won);
        }
        EXPECT_EQ(PrefsContainer::Level, c.storedLevelAfter);
    }
}

TEST(Autoplayer, ARetryRemembersWhereAGuardLooked) {
    GameScene g(1);  // the second station: the watcher (guard 1) looks at the other (guard 0)
    AutoplayOptions options;
    options.observeSeconds = 1.0f;
    Autoplayer player(g.e, options);
    std::vector<int> fallen;  // guards of the second station, in the order they fell
    int losses = 0;
    double arrived = -1;
    Drive(g, player, 200.0f, [&] {
        Level* level = g.CurrentLevel();
        if (g.gm->GetGameState() != GameState::Gameplay || level->CurrentPressetIndex() != 1) {
            arrived = -1;
            return;
        }
        if (arrived < 0) arrived = g.e.GetTime().gameTime;
        const std::vector<Enemy*>& guards = level->CurrentPresset()->Enemies();
        if (losses == 0) {
            // First attempt: it is seen looking at the other guard, then the test loses the
            // level before a shot.
            if (g.e.GetTime().gameTime - arrived > 0.5) {
                ++losses;
                g.gm->SetGameStateIfChanged(GameState::Lose);
            }
            return;
        }
        // The retry: the watcher keeps its back turned the whole time.
        Enemy* watcher = guards[1];
        if (watcher->IsLive())
            watcher->GetTransform().SetRotation(engine::EulerToQuat(glm::vec3(0, 20, 0)));
        for (int i = 0; i < 2; ++i) {
            if (!guards[i]->IsLive() && std::find(fallen.begin(), fallen.end(), i) == fallen.end())
                fallen.push_back(i);
        }
    });
    ASSERT_TRUE(player.IsDone());
    EXPECT_TRUE(player.AllWon());
    ASSERT_EQ(player.Attempts().size(), 2u);
    EXPECT_EQ(player.Attempts()[0].result, AutoplayResult::Lost);
    EXPECT_EQ(player.Attempts()[1].result, AutoplayResult::Won);
    // Turned away, the watcher would be the later, further shot; remembered, it goes first.
    EXPECT_EQ(fallen, (std::vector<int>{1, 0}));
}

TEST(Autoplayer, HitsWithEveryAimingStyle) {
    struct Case {
        ShootingInputType style;
        float sensitivity;
    };
    for (const Case c :
         {Case{ShootingInputType::AimTapPosition, 1.0f}, Case{ShootingInputType::WithoutAim, 1.0f},
          Case{ShootingInputType::AimBetweenCenterAndTap, 1.0f},
          Case{ShootingInputType::AimBetweenCenterAndTap, 1.7f}}) {
        SCOPED_TRACE(static_cast<int>(c.style) * 10 + c.sensitivity);
        GameScene g(0);
        auto* aim =
            g.gm->GetMainCharacter()->GetSceneObject().GetComponentInChildren<AimController>();
        ASSERT_NE(aim, nullptr);
        aim->_shootingInputType = c.style;
        aim->_swapSensitivity = c.sensitivity;
        Autoplayer player(g.e, AutoplayOptions{});
        Drive(g, player, 120.0f);
        ASSERT_TRUE(player.IsDone());
        ASSERT_EQ(player.Attempts().size(), 1u);
        EXPECT_EQ(player.Attempts()[0].result, AutoplayResult::Won);
        EXPECT_EQ(player.Attempts()[0].shots, 2);  // no arrow went astray
        // The first station's guaranteed cage, shot while the guards were calm: one arrow,
        // one key, and nobody killed by it.
        EXPECT_EQ(player.Attempts()[0].cageShots, 1);
        EXPECT_EQ(PrefsContainer::LootKey, 1);
    }
}

TEST(Autoplayer, AStuckLevelEndsAsATimeout) {
    GameScene g(0);
    AutoplayOptions options;
    options.levelTimeout = 2.0f;  // shorter than the first station's watch
    Autoplayer player(g.e, options);
    Drive(g, player, 30.0f);
    ASSERT_TRUE(player.IsDone());
    EXPECT_FALSE(player.AllWon());
    ASSERT_EQ(player.Attempts().size(), 1u);
    EXPECT_EQ(player.Attempts()[0].result, AutoplayResult::Timeout);
    EXPECT_EQ(player.Attempts()[0].shots, 0);
}

}  // namespace
}  // namespace fletch
