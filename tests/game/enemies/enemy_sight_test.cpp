// Enemies of a real escape level, with bodies and cones, under a game manager: who notices
// what, and when.

#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/render/mesh.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "game/enemies/enemy.h"
#include "game/enemies/field_of_view.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_manager_settings.h"
#include "game/flow/level_preset.h"

#include "tests/game/enemies/sight_scene.h"
#include "tests/game/flow/level_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

namespace fletch {
namespace {

using engine::Physics;

using testing::SimpleEnemyAt;

// Station 0: the watcher at the origin looking along +Z; the comrade 6 m ahead with its
// back to it; a bystander 5 m to the right, also looking along +Z (it sees neither).
// Station 1 (20 m on) holds one enemy, asleep while the character is at station 0.
LevelData SightLevel() {
    LevelData level;
    level.name = "sight";
    level.guid = "g-sight";
    level.escape.emplace();
    StationData first;
    first.name = "Station_0";
    first.path = {{0, 0, -5}, {0, 0, -3}};
    first.alarmButton = AlarmButtonData{{{-6, 0, 0}, 90}, {-5, 0, 0}};
    first.enemies = {SimpleEnemyAt({0, 0, 0}, 0), SimpleEnemyAt({0, 0, 6}, 0),
                     SimpleEnemyAt({5, 0, 0}, 0)};
    StationData second;
    second.name = "Station_1";
    second.pose.position = {0, 0, 20};
    second.path = {{0, 0, 15}, {0, 0, 20}};
    second.alarmButton = AlarmButtonData{{{-6, 0, 20}, 90}, {-5, 0, 20}};
    second.enemies = {SimpleEnemyAt({0, 0, 22}, 0)};
    StationData last;
    last.name = "Station_2";
    last.pose.position = {0, 0, 40};
    last.path = {{0, 0, 35}, {0, 0, 40}};
    level.escape->stations = {first, second, last};
    return level;
}

class EnemySightTest : public ::testing::Test {
protected:
    void SetUp() override {
        gm = testing::StartSightLevel(e, SightLevel(), kDt);
        ASSERT_EQ(gm->GetGameState(), GameState::TapToPlay);
        level = gm->GetLevelManager()->CurrentLevel().GetLevel<Level>();
        ASSERT_NE(level, nullptr);
        const auto& enemies = level->LevelPresets()[0]->Enemies();
        ASSERT_EQ(enemies.size(), 3u);
        watcher = enemies[0];
        comrade = enemies[1];
        bystander = enemies[2];
        sleeper = level->LevelPresets()[1]->Enemies()[0];
        ASSERT_TRUE(watcher->IsEnabledAi());
        ASSERT_FALSE(sleeper->IsEnabledAi());
    }
    void TearDown() override {
        engine::Prefs::Close();
        Settings::Reset();
    }
    engine::Transform& BodyOf(Enemy* enemy) { return *enemy->GetTransform().Find("Body"); }
    // Moves a body and lets sight see it where it now is.
    void Place(Enemy* enemy, glm::vec3 position) {
        enemy->GetTransform().SetPosition(position);
        Physics::SyncTransforms();
    }
    // Two detections in a row: the first searches, the second acts on what was found.
    void LookTwice(Enemy* enemy) {
        enemy->DetectVisibleTargets();
        enemy->DetectVisibleTargets();
    }

    static constexpr float kDt = 1.0f / 60;
    engine::Engine e;
    GameManager* gm = nullptr;
    Level* level = nullptr;
    Enemy* watcher = nullptr;
    Enemy* comrade = nullptr;
    Enemy* bystander = nullptr;
    Enemy* sleeper = nullptr;
};

TEST_F(EnemySightTest, ASeenBodyRaisesTheAlarmOneStepAfterItCameIntoView) {
    gm->SetGameState(GameState::Gameplay);
    Place(comrade, {0, 0, -6});       // behind the watcher
    watcher->DetectVisibleTargets();  // the list no longer holds it
    comrade->Kill(true);
    LookTwice(watcher);
    ASSERT_FALSE(watcher->IsAlert());

    Place(comrade, {0, 0, 6});
    watcher->DetectVisibleTargets();  // acts on the old list, then finds the body
    EXPECT_FALSE(watcher->IsAlert());
    watcher->DetectVisibleTargets();
    ASSERT_TRUE(watcher->IsAlert());
    ASSERT_EQ(watcher->AlertCalls().size(), 1u);
    const Enemy::AlertCall& call = watcher->AlertCalls()[0];
    EXPECT_TRUE(call.isSeeBody);
    EXPECT_FALSE(call.isInst);
    EXPECT_EQ(call.alertObjectPosition, BodyOf(comrade).Position());
    EXPECT_FALSE(bystander->IsAlert());
}

// The list is judged when it is read, not when it was found: a comrade seen calm and killed
// or alerted before the next step is acted on at that step. (Casting sight rays only to
// targets that qualify when the cone looks would make the watcher a step late here.)
class EnemySightChangeTest : public EnemySightTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EnemySightChangeTest, AComradeSeenCalmAndThenKilledOrAlertedIsActedOnAtTheNextStep) {
    const bool kill = GetParam();
    gm->SetGameState(GameState::Gameplay);
    Place(comrade, {0, 0, 6});
    watcher->DetectVisibleTargets();  // sees the calm comrade, no cause
    ASSERT_FALSE(watcher->IsAlert());
    if (kill)
        comrade->Kill(true);
    else
        comrade->StartAlert({0, 0, 30}, true);
    watcher->DetectVisibleTargets();
    ASSERT_TRUE(watcher->IsAlert());
    ASSERT_EQ(watcher->AlertCalls().size(), 1u);
    EXPECT_EQ(watcher->AlertCalls()[0].isSeeBody, kill);
    EXPECT_EQ(watcher->AlertCalls()[0].alertObjectPosition, BodyOf(comrade).Position());
}

INSTANTIATE_TEST_SUITE_P(KilledOrAlerted, EnemySightChangeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Killed" : "Alerted"; });

TEST_F(EnemySightTest, ThePhysicsStepRunsDetectionOnlyInGameplay) {
    comrade->Kill(true);
    for (GameState state : {GameState::TapToPlay, GameState::Lose, GameState::Win}) {
        gm->SetGameState(state);
        e.Run(10, kDt);
        EXPECT_FALSE(watcher->IsAlert()) << GameStateName(state);
    }
    gm->SetGameState(GameState::Gameplay);
    e.Run(10, kDt);
    EXPECT_TRUE(watcher->IsAlert());
    EXPECT_EQ(watcher->AlertCalls().size(), 1u);
}

TEST_F(EnemySightTest, ACalmComradeIsIgnoredAndAnAlertedOneIsSeenAsAnEnemy) {
    gm->SetGameState(GameState::Gameplay);
    e.Run(10, kDt);
    EXPECT_FALSE(watcher->IsAlert());
    comrade->StartAlert({0, 0, 30}, true);
    e.Run(3, kDt);
    ASSERT_TRUE(watcher->IsAlert());
    EXPECT_FALSE(watcher->AlertCalls()[0].isSeeBody);
    EXPECT_EQ(watcher->AlertCalls()[0].alertObjectPosition, BodyOf(comrade).Position());
}

TEST_F(EnemySightTest, NoReactionWithTheAiOffOrOnceAlerted) {
    gm->SetGameState(GameState::Gameplay);
    watcher->SetEnableAI(false);
    comrade->Kill(true);
    e.Run(10, kDt);
    EXPECT_FALSE(watcher->IsAlert());
    watcher->SetEnableAI(true);
    e.Run(3, kDt);
    ASSERT_TRUE(watcher->IsAlert());
    // The body stays in view, but an alerted enemy does not alert again.
    e.Run(10, kDt);
    EXPECT_EQ(watcher->AlertCalls().size(), 1u);
}

TEST_F(EnemySightTest, AKilledEnemysConeGoesOffAndSeesNoMore) {
    gm->SetGameState(GameState::Gameplay);
    FieldOfView* cone = bystander->GetFieldOfView();
    ASSERT_NE(cone, nullptr);
    ASSERT_TRUE(cone->GetSceneObject().ActiveInHierarchy());
    bystander->Kill(true);
    EXPECT_FALSE(cone->GetSceneObject().ActiveInHierarchy());
    // A dead comrade right in front of the dead bystander changes nothing.
    Place(comrade, {5, 0, 5});
    comrade->Kill(true);
    e.Run(10, kDt);
    EXPECT_FALSE(bystander->IsAlert());
    EXPECT_TRUE(bystander->AlertCalls().empty());
}

TEST_F(EnemySightTest, ConesAreDrawnWhileTheAiIsOnAndTurnRedOnAlert) {
    e.Step(kDt);
    // Bodies do not block sight: the comrade leaves the watcher's fan whole.
    EXPECT_EQ(watcher->GetFieldOfView()->ViewMesh()->Vertices().size(), 22u);
    EXPECT_EQ(bystander->GetFieldOfView()->ViewMesh()->Vertices().size(), 22u);
    EXPECT_TRUE(sleeper->GetFieldOfView()->ViewMesh()->Vertices().empty());

    const glm::vec4 calm = watcher->GetFieldOfView()->DrawnColor();
    gm->SetGameState(GameState::Gameplay);
    comrade->Kill(true);
    e.Run(3, kDt);
    ASSERT_TRUE(watcher->IsAlert());
    e.Run(30, kDt);  // half a second: the 0.3 s tint is over
    const glm::vec4 alert = watcher->GetFieldOfView()->DrawnColor();
    EXPECT_NE(alert, calm);
    EXPECT_NEAR(alert.r, 1.0f, 1e-5f);
    EXPECT_NEAR(alert.g, 0.0f, 1e-5f);
    EXPECT_NEAR(alert.a, 0.6f, 1e-5f);
}

TEST_F(EnemySightTest, AWatcherDoesNotSeeItsOwnBody) {
    LookTwice(watcher);
    for (const engine::Transform* t : watcher->GetFieldOfView()->VisibleTargets())
        EXPECT_NE(t, &BodyOf(watcher));
}

}  // namespace
}  // namespace fletch
