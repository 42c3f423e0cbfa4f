#include "game/flow/game_manager.h"

#include "core/cheat/cheat_manager.h"

#include "core/input/input_controller.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene_camera.h"
#include "engine/ui/selectable.h"
#include "engine/world/navigation.h"
#include "engine/world/physics_system.h"
#include "game/enemies/enemy.h"
#include "game/flow/game_scene.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/flow/level_visuals.h"
#include "game/player/main_character.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_sink.h"
#include "ui/pages/chests_page.h"
#include "ui/pages/pages.h"
#include "ui/pages/tap_to_start.h"

#include "tests/game/ui/game_scene_fixture.h"

#include <gtest/gtest.h>

namespace fletch {
namespace {

// The Game scene over the shipped data, run headless.
class GameFlowTest : public ::testing::Test, protected testing_pages::GameScene {
protected:
    using GameScene::Run;  // not the test's own Run
    // Kills the station's enemies as a projectile would, and lets the character travel on.
    void ClearStation() {
        LevelPreset* preset = CurrentLevel()->CurrentPresset();
        ASSERT_NE(preset, nullptr);
        for (Enemy* enemy : preset->Enemies()) enemy->Kill(enemy->GetTransform().Position());
        // The last kill moves the character on after a moment; arrival enters Gameplay at
        // the next station, or Win.
        int i = 0;
        for (; i < 600 && gm->GetGameState() == GameState::Gameplay; ++i) e.Step(kDt);
        for (; i < 1200 && gm->GetGameState() == GameState::MoveToNextPreset; ++i) e.Step(kDt);
    }
    void PlayToWin() {
        gm->GetTapToStart()->PointerClick();
        ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
        for (int guard = 0; guard < 10 && gm->GetGameState() != GameState::Win; ++guard)
            ClearStation();
        ASSERT_EQ(gm->GetGameState(), GameState::Win);
    }

    static constexpr float kDt = testing_pages::kDt;
};

TEST_F(GameFlowTest, BootsIntoTapToPlayOnLevelZero) {
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->GetGameState(), GameState::TapToPlay);
    EXPECT_EQ(PrefsContainer::Level, 0);
    ASSERT_NE(CurrentLevel(), nullptr);
    EXPECT_EQ(CurrentLevel()->CurrentPressetIndex(), 0);
    EXPECT_TRUE(gm->GetTapToStart()->GetSceneObject().ActiveSelf());
    // One frame after the level starts its solid scenery is a navigation mesh, and a ray
    // down from the start point hits the ground.
    e.Step(kDt);
    EXPECT_TRUE(CurrentLevel()->IsNavMeshBuilt());
    EXPECT_TRUE(engine::NavSystem::Of(e).World().HasMesh());
    engine::PhysicsHit hit;
    EXPECT_TRUE(engine::Physics::Raycast(
        CurrentLevel()->StartLevelPoint()->Position() + glm::vec3(0, 0.5f, 0), {0, -1, 0}, hit,
        20.0f));
}

TEST_F(GameFlowTest, WinThenNextLevelStoresLevelPlusOne) {
    std::vector<GameState> seen;
    gm->OnGameStateChanged.Add([&](GameState s) { seen.push_back(s); });
    PlayToWin();
    EXPECT_TRUE(gm->GetWinPage()->GetSceneObject().ActiveSelf());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), GameState::MoveToNextPreset),
              static_cast<long>(CurrentLevel()->LevelPresets().size() - 1));
    gm->GetWinPage()->Continue();
    EXPECT_EQ(PrefsContainer::Level, 0);  // raised under the fade, not before
    Run(0.5f);
    EXPECT_EQ(PrefsContainer::Level, 1);
    EXPECT_EQ(gm->GetGameState(), GameState::TapToPlay);
    EXPECT_FALSE(gm->GetWinPage()->GetSceneObject().ActiveSelf());
    const auto& lines = AnalyticsSink::Instance().RecentLines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.find("\"level_1\"") != std::string::npos &&
                                      l.find("complete") != std::string::npos;
                           }),
              lines.end());
}

TEST_F(GameFlowTest, LoseThenRestartRebuildsTheSameLevel) {
    gm->GetTapToStart()->PointerClick();
    Level* before = CurrentLevel();
    gm->SetGameStateIfChanged(GameState::Lose);
    EXPECT_TRUE(gm->GetLosePage()->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(CurrentLevel()->IsLevelStarted());
    gm->GetLosePage()->Restart();
    EXPECT_EQ(gm->GetGameState(), GameState::TapToPlay);
    e.Step(kDt);
    EXPECT_NE(CurrentLevel(), before);  // a fresh copy
    EXPECT_EQ(PrefsContainer::Level, 0);
    EXPECT_FALSE(gm->GetLosePage()->GetSceneObject().ActiveSelf());
}

TEST_F(GameFlowTest, ThreeKeysGoThroughChestsWhichRaiseTheIndexOnce) {
    PrefsContainer::LootKey = 3;
    PlayToWin();
    gm->GetWinPage()->Continue();
    EXPECT_EQ(gm->GetGameState(), GameState::Chests);
    EXPECT_EQ(PrefsContainer::Level, 1);                     // on entry
    gm->GetChestsPage()->_continueButton->onClick.Invoke();  // NextLevel(false)
    Run(0.5f);
    EXPECT_EQ(PrefsContainer::Level, 1);
    EXPECT_EQ(gm->GetGameState(), GameState::TapToPlay);
}

TEST_F(GameFlowTest, SettingTheCurrentStateDoesNothing) {
    int changes = 0;
    gm->OnGameStateChanged.Add([&](GameState) { ++changes; });
    gm->SetGameStateIfChanged(GameState::TapToPlay);
    EXPECT_EQ(changes, 0);
    gm->SetGameState(GameState::TapToPlay);  // forced: runs again
    EXPECT_EQ(changes, 1);
}

TEST_F(GameFlowTest, ReviveOnAStationRestoresEarlierKillsInGameplay) {
    PrefsContainer::Level = 1;  // the first loop level has two stations with enemies
    gm->RestartLevel();
    gm->GetTapToStart()->PointerClick();
    ClearStation();  // station 0 cleared; now at station 1
    ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
    const int station = CurrentLevel()->CurrentPressetIndex();
    const int killed = gm->GetMainCharacter()->KilledEnemiesOnLevel();
    gm->SetGameStateIfChanged(GameState::Lose);
    gm->Revive();
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    EXPECT_EQ(CurrentLevel()->CurrentPressetIndex(), station);
    EXPECT_EQ(gm->GetMainCharacter()->KilledEnemiesOnLevel(), killed);
}

}  // namespace
}  // namespace fletch

namespace fletch {
namespace {

// The debug menu's shortcuts drive the game like a tester at the keyboard.
TEST_F(GameFlowTest, DebugShortcutsKillTheStationAndRestart) {
    RegisterCheatTemplates(e);
    ASSERT_NE(e.Instantiate(kCheatManagerTemplate), nullptr);
    gm->SetGameState(GameState::Init);  // registers the commands with the menu now present
    gm->RestartLevel();
    gm->GetTapToStart()->PointerClick();
    e.QueueKey({engine::Key::K, true});
    e.Step(kDt);
    e.QueueKey({engine::Key::K, false});
    // The lone guard of level 0's first station died: the character goes on to the second.
    for (int i = 0; i < 1200 && CurrentLevel()->CurrentPressetIndex() == 0; ++i) e.Step(kDt);
    for (int i = 0; i < 1200 && gm->GetGameState() != GameState::Gameplay; ++i) e.Step(kDt);
    EXPECT_EQ(CurrentLevel()->CurrentPressetIndex(), 1);
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    e.QueueKey({engine::Key::R, true});
    e.Step(kDt);
    e.QueueKey({engine::Key::R, false});
    EXPECT_EQ(gm->GetGameState(), GameState::TapToPlay);
    // A: every enemy raises the alarm; the lone enemy runs to its button and the level is lost.
    gm->GetTapToStart()->PointerClick();
    e.QueueKey({engine::Key::A, true});
    e.Step(kDt);
    for (int i = 0; i < 1200 && gm->GetGameState() != GameState::Lose; ++i) e.Step(kDt);
    EXPECT_EQ(gm->GetGameState(), GameState::Lose);
}

}  // namespace
}  // namespace fletch

namespace fletch {
namespace {

// A player's shot: tap to start, then press on the enemy, hold while the bow draws, release.
// The arrow flies, kills the lone guard of the first station, and the character walks on.
TEST_F(GameFlowTest, ATapOnTheEnemyShootsItAndTheLevelIsWon) {
    gm->GetTapToStart()->PointerClick();
    e.Run(5, kDt);
    Enemy* enemy = CurrentLevel()->CurrentPresset()->Enemies().front();
    engine::SceneCamera* cam = engine::SceneCamera::Main();
    ASSERT_NE(cam, nullptr);
    const glm::vec3 chest = enemy->GetTransform().Position() + glm::vec3(0, 1.2f, 0);
    const glm::vec3 screen = cam->WorldToScreenPoint(chest);
    ASSERT_GT(screen.z, 0.0f) << "the enemy is in front of the camera";
    e.QueuePointer({engine::PointerAction::Down, {screen.x, screen.y}});
    e.Run(20, kDt);  // the bow draws
    e.QueuePointer({engine::PointerAction::Up, {screen.x, screen.y}});
    for (int i = 0; i < 120 && enemy->IsLive(); ++i) e.Step(kDt);
    EXPECT_FALSE(enemy->IsLive());
    for (int i = 0; i < 1200 && gm->GetGameState() != GameState::MoveToNextPreset; ++i) e.Step(kDt);
    for (int i = 0; i < 1200 && gm->GetGameState() != GameState::Gameplay; ++i) e.Step(kDt);
    EXPECT_EQ(CurrentLevel()->CurrentPressetIndex(), 1);
}

// The scene is built with every page showing and every bow skin on the bow; the first
// picture must not show them all at once. The interface waits until the game manager has
// put the pages in their first state, and the bow shows only its own skin.
TEST(GameSceneFirstPicture, ShowsNeitherEveryPageNorEveryBowSkin) {
    testing_pages::GameScene scene(0, {}, true, false, /*runFirstFrame=*/false);
    EXPECT_TRUE(scene.Shown("UI/TapToStart"));
    EXPECT_EQ(scene.ui->BuildDrawLists().graphics, 0);
    int bowSkinsShown = 0, bowSkins = 0;
    std::vector<engine::Transform*> open;
    for (engine::SceneObject* root : scene.e.RootObjects()) open.push_back(&root->GetTransform());
    while (!open.empty()) {
        engine::Transform* t = open.back();
        open.pop_back();
        if (t->GetSceneObject().Name().starts_with("BowSkin.")) {
            ++bowSkins;
            if (t->GetSceneObject().ActiveSelf()) ++bowSkinsShown;
        }
        for (engine::Transform* child : t->Children()) open.push_back(child);
    }
    EXPECT_GT(bowSkins, 0);
    EXPECT_EQ(bowSkinsShown, 0);  // the rig's own wooden bow is the one shown

    scene.e.Step(testing_pages::kDt);
    EXPECT_EQ(scene.gm->GetGameState(), GameState::TapToPlay);
    EXPECT_TRUE(scene.Shown("UI/TapToStart"));
    EXPECT_GT(scene.ui->BuildDrawLists().graphics, 0);
}

}  // namespace
}  // namespace fletch
