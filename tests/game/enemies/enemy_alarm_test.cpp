// The alarm run of a real escape level on a navigation mesh: an enemy that sees a body runs
// to its station's button, waits there under slow motion and presses it, unless it is
// killed first.

#include "core/animation/ragdoll_controller.h"
#include "core/settings/settings.h"
#include "engine/animation/animation_clip.h"
#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/render/material.h"
#include "engine/world/collider.h"
#include "engine/world/navigation.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "game/enemies/alert_button.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_body.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/simple_enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_manager_settings.h"
#include "game/flow/level_preset.h"
#include "game/player/super_shoot_effect.h"

#include "tests/game/flow/level_fixtures.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace fletch {
namespace {

using engine::Physics;

using testing::SimpleEnemyAt;

// Station 0: the watcher at the origin looking along +Z, a comrade 6 m ahead of it, a
// second watcher 3 m to its left also looking at the comrade; the button stands 6 m to the
// left, alerted enemies run to 5 m left. Station 1 lies 20 m on.
LevelData AlarmLevel() {
    LevelData level;
    level.name = "alarm";
    level.guid = "g-alarm";
    // `escape` starts empty and has to be created before the stations are written through it at
    // the end.
    level.escape.emplace();
    StationData first;
    first.name = "Station_0";
    first.path = {{0, 0, -5}, {0, 0, -3}};
    // The first part is the button's own pose, turned by 90 degrees to look along +X at the
    // enemies. The second is the point where an alerted enemy stops, 1 m in front of it.
    first.alarmButton = AlarmButtonData{{{-6, 0, 0}, 90}, {-5, 0, 0}};
    // SetUp picks the enemies by this order: watcher, comrade, second watcher. The comrade is
    // turned by 180 degrees, so it looks back at the watcher.
    first.enemies = {SimpleEnemyAt({0, 0, 0}, 0), SimpleEnemyAt({0, 0, 6}, 180),
                     SimpleEnemyAt({-3, 0, 0}, 0)};
    StationData second;
    second.name = "Station_1";
    second.pose.position = {0, 0, 20};
    second.path = {{0, 0, 15}, {0, 0, 20}};
    second.alarmButton = AlarmButtonData{{{-6, 0, 20}, 90}, {-5, 0, 20}};
    // This enemy belongs to a station that is not being played, which the test of a hit on another
    // station relies on.
    second.enemies = {SimpleEnemyAt({0, 0, 22}, 0)};
    level.escape->stations = {first, second};
    return level;
}

// A walking enemy with the game's body (its push animation ends the level), a cone and a
// navigation agent; the builder maps the body's colliders to it.
Enemy* AlarmEnemy(engine::SceneObject& object, const EnemyData&) {
    // The enemy's data is not used, so each enemy of the test level gets the same parts. The body
    // comes last, because it is built for an enemy component that must already exist.
    auto* enemy = object.AddComponent<SimpleEnemy>();
    enemy->SetFieldOfView(BuildFieldOfView(object));
    enemy->SetAgent(object.AddComponent<engine::NavMeshAgent>());
    BuildEnemyBody(*enemy, nullptr);
    return enemy;
}

// Game seconds from the start of the push to its FailLevel event.
float PushEventTime() {
    // Returns -1 both when the clip is missing and when it has no such event, so callers assert a
    // positive time first. The key's time counts as game seconds as long as the clip plays at
    // normal speed.
    const auto clip = engine::AnimationLibrary::Shared().FindClip("Humanoid_PressButton");
    if (!clip) return -1.0f;
    for (const engine::AnimationEventKey& key : clip->events)
        if (key.name == "FailLevel") return key.time;
    return -1.0f;
}

// Runs the real game and level managers over the small level above, with no shipped level
// involved. The raw pointers refer to objects that live in the engine `e` and must not be deleted
// here. The tests start in TapToPlay and switch to Gameplay themselves when they need reactions.
class EnemyAlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Preferences are kept in memory, so progress stored by an earlier run cannot change the
        // outcome and nothing is written to disk.
        engine::Prefs::OpenInMemory();
        Settings::SetDataDir(std::filesystem::path(FLETCH_SOURCE_DIR) / "data");
        auto settings = std::make_shared<LevelManagerSettings>();
        settings->IsUseDebugLevel = true;
        // Must match the name given in AlarmLevel, since that is how the level is picked from the
        // catalogue.
        settings->DebugLevel = "alarm";
        auto catalogue = std::make_shared<LevelCatalogue>();
        catalogue->Add(AlarmLevel());
        LevelContentHooks hooks;
        // The hook has to be in place before the templates are registered, and both before the
        // first step, which builds the level.
        hooks.buildEnemy = AlarmEnemy;
        catalogue->RegisterTemplates(e, hooks);
        auto* levels = e.CreateObject("LevelManager")->AddComponent<LevelManager>();
        levels->SetSettings(settings);
        levels->SetCatalogue(catalogue);
        levels->ThemesManager().SetThemes(LevelType::Escape, {});
        // A flat floor under both stations; only the scenery layer shapes the mesh, so the
        // enemies' bodies cut no holes into it.
        LevelSceneLinks links;
        // The level calls this back from its start routine on the second step, so the mesh does
        // not exist until then.
        links.navigation.buildNavMesh = [](Level& level) {
            engine::SceneObject& root = level.GetSceneObject();
            engine::SceneObject* floor =
                root.GetEngine().CreateObject("Floor", &root.GetTransform());
            // The box is 0.2 m thick and centred at y = -0.1, which puts its top at y = 0 where
            // the enemies stand. Along Z it covers 10 ± 25, from -15 to 35, so both stations at 0
            // and 20 lie on it.
            floor->GetTransform().SetPosition({0, -0.1f, 10});
            floor->AddComponent<engine::BoxCollider>()->SetSize({30, 0.2f, 50});
            auto* surface = root.AddComponent<engine::NavMeshSurface>();
            surface->SetLayerMask(engine::LayerMask(1) << Physics::NameToLayer("Default"));
            // Inside a lambda a failed ASSERT leaves the lambda and not SetUp. SetUp goes on and
            // stops later, at its own check that the watcher is on the mesh.
            ASSERT_TRUE(surface->BuildNavMesh());
        };
        links.navigation.removeAllNavigationData = [] {
            engine::NavMeshSurface::RemoveAllNavMeshData();
        };
        levels->SetSceneLinks(std::move(links));
        gm = e.CreateObject("GameManager")->AddComponent<GameManager>();
        GameSceneParts parts;
        parts.levelManager = levels;
        // The manager reads its parts during Init in the first step, so they have to be set before
        // it.
        gm->SetParts(parts);
        e.Step(kDt);  // Init, RestartLevel: the level is built, TapToPlay
        e.Step(kDt);  // the level's start routine builds the mesh and wakes station 0
        e.Step(kDt);  // agents are placed on the mesh
        ASSERT_EQ(gm->GetGameState(), GameState::TapToPlay);
        level = levels->CurrentLevel().GetLevel<Level>();
        ASSERT_NE(level, nullptr);
        station = level->LevelPresets()[0];
        const auto& enemies = station->Enemies();
        ASSERT_EQ(enemies.size(), 3u);
        watcher = enemies[0];
        comrade = enemies[1];
        second = enemies[2];
        button = station->GetAlertButton();
        ASSERT_NE(button, nullptr);
        // Station 0 must have been woken, or the watcher would never react and the tests that
        // expect silence would pass for the wrong reason.
        ASSERT_TRUE(watcher->IsEnabledAi());
        ASSERT_NE(watcher->Agent(), nullptr);
        ASSERT_TRUE(watcher->Agent()->IsOnNavMesh());
    }
    // The time scale, the preferences and the settings are shared by the whole process. A test may
    // end while slow motion is on, and without the reset the next one would start with it.
    void TearDown() override {
        engine::Time::SetTimeScale(1.0f);
        engine::Prefs::Close();
        Settings::Reset();
    }

    // Steps frames until `done` holds or `seconds` of real time have passed; whether it held.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        // At 60 steps a second, 6 s allow about 360 steps. Slow motion does not add steps, so
        // under it the same limit covers less game time.
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) return true;
            e.Step(kDt);
        }
        return done();
    }
    // Never stops early, which suits checks that something does not happen. The cast drops a part
    // of a step, so the run may be one frame short.
    void RunFor(float seconds) { e.Run(static_cast<int>(seconds / kDt), kDt); }
    // Holds the others out of play, so only `watcher` reacts (the comrade faces the watcher
    // and would see it alerted).
    void OnlyTheWatcherWatches() {
        second->SetEnableAI(false);
        comrade->SetEnableAI(false);
    }
    // Height is left out, because the agent's origin and the target point need not be level with
    // each other.
    float DistanceToApproach(const Enemy* enemy) const {
        glm::vec3 d = enemy->GetTransform().Position() - button->MovementTarget().Position();
        d.y = 0;
        return glm::length(d);
    }

    static constexpr float kDt = 1.0f / 60;
    engine::Engine e;
    GameManager* gm = nullptr;
    Level* level = nullptr;
    LevelPreset* station = nullptr;
    AlertButton* button = nullptr;
    Enemy* watcher = nullptr;
    Enemy* comrade = nullptr;
    Enemy* second = nullptr;
};

// The one full run from sight to loss: the kill is noticed through the watcher's own cone, with no
// direct call to StartAlert. Each stage is timed on game time from the moment the stage before it
// was seen to end.
TEST_F(EnemyAlarmTest, AKillSeenByAnotherEnemyLosesTheLevelAfterTheButtonWait) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    comrade->Kill(true);
    ASSERT_TRUE(RunUntil([&] { return watcher->IsAlert(); }, 0.5f));
    const double alertedAt = engine::Time::GameTime();
    // It turns and screams first: no run during the first second.
    ASSERT_TRUE(RunUntil([&] { return watcher->IsMovement(); }, 2.0f));
    // The tolerance of 0.1 s is six frames at 60 a second and absorbs the frames between a change
    // and its being noticed.
    EXPECT_NEAR(engine::Time::GameTime() - alertedAt, SimpleEnemy::kAlertRunDelay, 0.1);
    EXPECT_FLOAT_EQ(watcher->Agent()->Speed(), Enemy::kRunSpeed);

    ASSERT_TRUE(RunUntil([&] { return watcher->IsNearAlertButton(); }, 6.0f));
    EXPECT_LT(DistanceToApproach(watcher), Enemy::kAlertButtonReach);
    EXPECT_FALSE(watcher->IsMovement());
    const auto& atButton = station->EnemiesAlertSlowmotion();
    // The station keeps a list of enemies waiting at its button, and that list is what holds the
    // slow motion. Arrival must have put the watcher on it.
    EXPECT_NE(std::find(atButton.begin(), atButton.end(), watcher), atButton.end());
    const double arrivedAt = engine::Time::GameTime();
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    // The time scale is given 0.3 s of real time to reach its slow value before it is compared.
    RunFor(0.3f);
    EXPECT_NEAR(engine::Time::TimeScale(), LevelPreset::kAlertSlowmotionTimeScale, 1e-3);

    ASSERT_TRUE(RunUntil([&] { return gm->GetGameState() != GameState::Gameplay; }, 6.0f));
    EXPECT_EQ(gm->GetGameState(), GameState::Lose);
    // The wait runs on game time, so it is the full wait even under slow motion; then the
    // push plays up to its event.
    const float push = PushEventTime();
    ASSERT_GT(push, 0.0f);
    // Game time from arrival to loss must be the wait plus the push up to its event. The 0.05 s
    // allowed are three frames at full speed.
    EXPECT_NEAR(engine::Time::GameTime() - arrivedAt, Enemy::kTimeWaitForPressButton + push, 0.05);
    // The event lies inside the clip, so the animator is still in the push state when the level is
    // lost.
    EXPECT_EQ(watcher->GetAnimator()->CurrentStateName(), "PushingButton");
    EXPECT_TRUE(button->IsAlert());
}

// Where the alerted enemy is killed; none of these may end in a press.
struct KillMoment {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    bool (*reached)(const Enemy&);
};

// GoogleTest finds this by its name and parameter type and prints the moment's name in a failure,
// where it would otherwise dump the raw bytes of the struct.
void PrintTo(const KillMoment& moment, std::ostream* os) {
    *os << moment.name;
}

// In the order of the run. IsAlert already holds when StartAlert returns, so the first case kills
// before a single frame is stepped; the other two need the run to begin and to end.
const KillMoment kKillMoments[] = {
    {"DuringTheWait", [](const Enemy& e) { return e.IsAlert(); }},
    {"OnTheRun", [](const Enemy& e) { return e.IsMovement(); }},
    {"AtTheButton", [](const Enemy& e) { return e.IsNearAlertButton(); }},
};

class EnemyAlarmKillTest : public EnemyAlarmTest,
                           public ::testing::WithParamInterface<KillMoment> {};

// Whatever the alert had pending at the moment of death, be it the delay before the run, the run
// itself or the wait, must be dropped with the enemy.
TEST_P(EnemyAlarmKillTest, KillingTheAlertedEnemyBeforeThePressSavesTheLevel) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    watcher->StartAlert({0, 0, 6}, true);
    ASSERT_TRUE(RunUntil([&] { return GetParam().reached(*watcher); }, 6.0f));
    watcher->Kill(true);
    const glm::vec3 diedAt = watcher->GetTransform().Position();
    // Long enough for a delay, run or wait that survived the kill to show itself as a press or as
    // movement.
    RunFor(6.0f);
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    EXPECT_FALSE(button->IsAlert());
    EXPECT_TRUE(station->EnemiesAlertSlowmotion().empty());
    EXPECT_NEAR(engine::Time::TimeScale(), 1.0f, 1e-3);
    // Measured on the enemy's own transform, so it shows that the agent stopped; the falling
    // ragdoll does not enter into it.
    EXPECT_LT(glm::length(watcher->GetTransform().Position() - diedAt), 0.05f);
}

// The names become part of the test names, where GoogleTest accepts letters, digits and
// underscores, so new moments must be named without spaces.
INSTANTIATE_TEST_SUITE_P(Moments, EnemyAlarmKillTest, ::testing::ValuesIn(kKillMoments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyAlarmTest, SlowMotionHoldsWhileAnotherEnemyStillWaitsAtTheButton) {
    comrade->SetEnableAI(false);
    gm->SetGameState(GameState::Gameplay);
    // The steps below take at most 8 + 0.5 + 0.5 = 9 s, so with waits of 30 s neither enemy can
    // press the button while the other is still on its way or being checked.
    watcher->SetTimeWaitForPressButton(30.0f);
    second->SetTimeWaitForPressButton(30.0f);
    watcher->StartAlert({0, 0, 6}, true);
    second->StartAlert({0, 0, 6}, true);
    ASSERT_TRUE(RunUntil(
        [&] { return watcher->IsNearAlertButton() && second->IsNearAlertButton(); }, 8.0f));
    second->Kill(true);
    RunFor(0.5f);
    // Compared as a whole list: the dead enemy is gone from it and the living one is there exactly
    // once.
    EXPECT_EQ(station->EnemiesAlertSlowmotion(), std::vector<Enemy*>{watcher});
    EXPECT_NEAR(engine::Time::TimeScale(), LevelPreset::kAlertSlowmotionTimeScale, 1e-3);
    watcher->Kill(true);
    // The list and the flag are checked without a step, so Kill itself must clear them. The time
    // scale gets half a second to return to 1.
    EXPECT_TRUE(station->EnemiesAlertSlowmotion().empty());
    EXPECT_FALSE(station->IsEnabledAlertSlowmotion());
    RunFor(0.5f);
    EXPECT_NEAR(engine::Time::TimeScale(), 1.0f, 1e-3);
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
}

TEST_F(EnemyAlarmTest, NothingHappensOutsideGameplay) {
    OnlyTheWatcherWatches();
    comrade->Kill(true);
    RunFor(6.0f);  // TapToPlay: the body is in view, but nobody reacts
    // In Gameplay the same kill alerts the watcher within half a second, so 6 s of calm here come
    // from the game state and not from a body out of view.
    EXPECT_FALSE(watcher->IsAlert());
    EXPECT_EQ(gm->GetGameState(), GameState::TapToPlay);
}

TEST_F(EnemyAlarmTest, APressAfterGameplayEndedLosesNothing) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    watcher->StartAlert({0, 0, 6}, true);
    ASSERT_TRUE(RunUntil([&] { return watcher->IsNearAlertButton(); }, 6.0f));
    // The state changes while the enemy stands at the button with its press still to come. A press
    // that arrives after this must leave the result alone.
    gm->SetGameState(GameState::Win);
    RunFor(4.0f);
    EXPECT_EQ(gm->GetGameState(), GameState::Win);
}

TEST_F(EnemyAlarmTest, AnInstantAlertRunsInTheNextFrameWithoutTheWait) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    // The third argument skips the usual delay before the run. The alert is set inside the call,
    // while the movement is seen one frame later.
    watcher->StartAlert({0, 0, -6}, false, true);
    EXPECT_TRUE(watcher->IsAlert());
    e.Step(kDt);
    EXPECT_TRUE(watcher->IsMovement());
}

TEST_F(EnemyAlarmTest, AnAlertTurnsTheEnemyToFaceTheCause) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    watcher->StartAlert({6, 0, 0}, false);  // to its right
    RunFor(0.5f);
    // An enemy faces along its local +Z, so a full turn toward a cause at +X gives (1, 0, 0). A
    // value of 0.98 or more for x allows about 11 degrees of error.
    const glm::vec3 forward = watcher->GetTransform().Rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(forward.x, 1.0f, 0.02f);
    // Half a second is shorter than the delay before the run, so the enemy has turned but still
    // stands.
    EXPECT_FALSE(watcher->IsMovement());
}

TEST_F(EnemyAlarmTest, ADeadEnemyIgnoresAlertsAndMoves) {
    watcher->Kill(true);
    gm->SetGameState(GameState::Gameplay);
    watcher->StartAlert({0, 0, 6}, true);
    // A direct move is tried as well as the alert, since both can set an enemy walking and both
    // have to check that it is alive.
    watcher->MoveTo(glm::vec3(5, 0, 5));
    RunFor(3.0f);
    EXPECT_FALSE(watcher->IsAlert());
    EXPECT_FALSE(watcher->IsMovement());
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
}

TEST_F(EnemyAlarmTest, ACompletedMoveRunsItsCallbacksOnceAndAnEarlierMovesAreDropped) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    int dropped = 0;
    int completed = 0;
    // The second MoveTo comes before any frame has run, so the first move is replaced rather than
    // finished and its callback must never be called.
    watcher->MoveTo(glm::vec3(3, 0, 0)).OnCompleteMovement([&](Enemy&) { ++dropped; });
    watcher->MoveTo(glm::vec3(2, 0, -2)).OnCompleteMovement([&](Enemy&) { ++completed; });
    ASSERT_TRUE(RunUntil([&] { return !watcher->IsMovement(); }, 5.0f));
    // The extra half second would reveal a callback that runs again in the frames after arrival.
    RunFor(0.5f);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(completed, 1);
    glm::vec3 d = watcher->GetTransform().Position() - glm::vec3(2, 0, -2);
    d.y = 0;
    EXPECT_LT(glm::length(d), Enemy::kToCompleteMovement);
}

// Kills and their looks ---------------------------------------------------------------------

engine::Rigidbody& Pelvis(const Enemy* enemy) {
    // Relies on the ragdoll listing the pelvis first. The reference is not checked, so this is for
    // enemies whose body has been built.
    return *enemy->GetRagdollController()->Rigidbodies()[0].Get();
}

int Count(const std::vector<std::string>& keys, const std::string& key) {
    return static_cast<int>(std::count(keys.begin(), keys.end(), key));
}

TEST_F(EnemyAlarmTest, AHitDuringASuperShotPlaysNoKillSound) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    engine::SceneObject* fx = e.CreateObject("SuperShotEffect");
    fx->AddComponent<SuperShootEffect>()->StartCharge(nullptr, glm::vec3(0.0f));
    // That a super shot is active is asked of the class and not of an object, so Hit can find out
    // without being told. The reset at the end keeps the state from reaching later tests.
    ASSERT_TRUE(SuperShootEffect::IsActiveSuperShot());
    watcher->Hit(KillEffect::Default, nullptr, watcher->HeadPoint().Position(), {0, 0, 1});
    EXPECT_FALSE(watcher->IsLive());
    EXPECT_EQ(Count(watcher->PlayedSounds(), "Core.SoundKillEffect.Default"), 0);
    SuperShootEffect::ResetForTests();
}

TEST_F(EnemyAlarmTest, ASecondProjectileInADeadBodyPlaysHitGroundAndPushesItAgain) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    const glm::vec3 along(0, 0, 1);
    watcher->Hit(KillEffect::Default, nullptr, watcher->HeadPoint().Position(), along);
    ASSERT_FALSE(watcher->IsLive());
    ASSERT_TRUE(watcher->GetRagdollController()->IsEnabledRagdoll());
    EXPECT_EQ(watcher->PlayedSounds(), std::vector<std::string>{"Core.SoundKillEffect.Default"});
    // Read straight after the hit, before a step lets gravity or contacts change it: the push
    // along the shot plus 1 m/s upward.
    EXPECT_NEAR(
        glm::distance(Pelvis(watcher).Velocity(), Enemy::kForceOnFoot * along + glm::vec3(0, 1, 0)),
        0.0f, 1e-3f);
    RunFor(1.0f);  // it lands and slows down
    const glm::vec3 side(1, 0, 0);
    // The direction is three times unit length here, yet the velocity expected below uses plain
    // `side`. The strength of the push must not depend on the length of the vector passed in.
    watcher->Hit(KillEffect::Default, nullptr, watcher->HeadPoint().Position(), side * 3.0f);
    EXPECT_EQ(watcher->PlayedSounds(), (std::vector<std::string>{"Core.SoundKillEffect.Default",
                                                                 "Core.SoundGameplay.HitGround"}));
    EXPECT_NEAR(
        glm::distance(Pelvis(watcher).Velocity(), Enemy::kForceOnFoot * side + glm::vec3(0, 1, 0)),
        0.0f, 1e-3f);
    // The second hit adds a sound and a push but must not run the kill effect again.
    EXPECT_EQ(watcher->KillEffectCalls().size(), 1u);
}

// Such a hit has to be turned away before it leaves any trace, so life, ragdoll, sounds, stuck
// ammunition and face are each checked.
TEST_F(EnemyAlarmTest, AHitOnAnotherStationsEnemyChangesNothing) {
    gm->SetGameState(GameState::Gameplay);
    Enemy* far = level->LevelPresets()[1]->Enemies()[0];
    far->Hit(KillEffect::Default, nullptr, far->HeadPoint().Position(), {0, 0, 1});
    e.Step(kDt);
    EXPECT_TRUE(far->IsLive());
    EXPECT_FALSE(far->GetRagdollController()->IsEnabledRagdoll());
    EXPECT_TRUE(far->PlayedSounds().empty());
    EXPECT_TRUE(far->HittedAmmos().empty());
    EXPECT_EQ(far->GetEnemyBase()->CurrentEmotion(), EnemyEmotion::Default);
}

TEST_F(EnemyAlarmTest, AFrozenEnemyStaysUprightWithItsAnimationStoppedAndIsNotLaunched) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    RunFor(0.2f);
    // The animation runs for 0.2 s first, so the pelvis is compared with a pose in motion. Had the
    // animation gone on after the freeze, the later distance could show it.
    const glm::vec3 pelvisBefore = Pelvis(watcher).GetTransform().Position();
    watcher->Hit(KillEffect::Freese, nullptr, watcher->HeadPoint().Position(), {0, 0, 1});
    EXPECT_FALSE(watcher->IsLive());
    EXPECT_FALSE(watcher->GetRagdollController()->IsEnabledRagdoll());
    EXPECT_FLOAT_EQ(watcher->GetAnimator()->Speed(), 0.0f);
    EXPECT_TRUE(watcher->GetEnemyBase()->Ice()->ActiveSelf());
    RunFor(1.0f);
    // The pelvis stays kinematic, which means that no push reached it and physics does not move
    // the body.
    EXPECT_TRUE(Pelvis(watcher).IsKinematic());
    EXPECT_LT(glm::distance(Pelvis(watcher).GetTransform().Position(), pelvisBefore), 0.02f);
    watcher->GetEnemyBase()->ResetKillEffects();
    EXPECT_FLOAT_EQ(watcher->GetAnimator()->Speed(), 1.0f);
    EXPECT_FALSE(watcher->GetEnemyBase()->Ice()->ActiveSelf());
}

// One row per kill effect. A new effect needs a row in the table below, or nothing here tests its
// look.
struct KillLook {
    KillEffect effect;
    bool ragdoll;  // the body falls
    EnemyEmotion face;
    const char* sound;    // the one kill sound
    bool greyAfterwards;  // greyed out at the end of the grey-out
};

void PrintTo(const KillLook& look, std::ostream* os) {
    *os << EnumExtensions::Name(look.effect);
}

class EnemyKillLookTest : public EnemyAlarmTest, public ::testing::WithParamInterface<KillLook> {};

TEST_P(EnemyKillLookTest, EachKillEffectHasItsBodyFaceSoundAndGreyness) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    const KillLook& look = GetParam();
    watcher->Hit(look.effect, nullptr, watcher->HeadPoint().Position(), {0, 0, 1});
    EXPECT_FALSE(watcher->IsLive());
    EXPECT_EQ(watcher->GetRagdollController()->IsEnabledRagdoll(), look.ragdoll);
    EXPECT_EQ(watcher->GetEnemyBase()->CurrentEmotion(), look.face);
    // The whole list is compared, so an extra sound fails the test just as a wrong one does.
    EXPECT_EQ(watcher->PlayedSounds(), std::vector<std::string>{look.sound});
    RunFor(0.7f);
    const auto& materials = watcher->GetEnemyBase()->SkinnedMaterialStates();
    ASSERT_FALSE(materials.empty());
    EXPECT_FLOAT_EQ(materials.front().coloress, look.greyAfterwards ? 1.0f : 0.0f);
    if (look.effect == KillEffect::Cupid) {
        // On foot a love-struck enemy dances one of the three dances.
        const std::string state(watcher->GetAnimator()->CurrentStateName());
        // `rfind` with position 0 can match at the very start alone, which makes this a test for
        // the prefix, whichever dance was picked.
        EXPECT_EQ(state.rfind("LoveDance", 0), 0u) << state;
    }
}

// The two effects that leave the enemy standing, Freese and Cupid, also give it the Alert face and
// keep its colours. The others drop the body and show the Dead face.
const KillLook kKillLooks[] = {
    {KillEffect::Default, true, EnemyEmotion::Dead, "Core.SoundKillEffect.Default", true},
    {KillEffect::Freese, false, EnemyEmotion::Alert, "Core.SoundKillEffect.Frost", false},
    {KillEffect::Electro, true, EnemyEmotion::Dead, "Core.SoundKillEffect.Electro", true},
    {KillEffect::Cupid, false, EnemyEmotion::Alert, "Core.SoundKillEffect.Cupid", false},
    // Poison runs the plain kill inside without its sound and without the grey-out.
    {KillEffect::Poison, true, EnemyEmotion::Dead, "Core.SoundKillEffect.Poison", false},
    {KillEffect::NANO, true, EnemyEmotion::Dead, "Core.SoundKillEffect.Nano", true},
};

INSTANTIATE_TEST_SUITE_P(Effects, EnemyKillLookTest, ::testing::ValuesIn(kKillLooks),
                         [](const auto& info) {
                             return std::string(EnumExtensions::Name(info.param.effect));
                         });

TEST_F(EnemyAlarmTest, TheGreyOutIsLinearAndTheLastStartedTweenWins) {
    EnemyBase* body = watcher->GetEnemyBase();
    body->SetColoress(1.0f);
    // Halfway through a linear fade from 0 to 1 the value is 0.5. The 0.04 allowed covers the
    // whole frames into which the time is cut.
    RunFor(EnemyBase::kColoressTime / 2);
    EXPECT_NEAR(body->SkinnedMaterialStates().front().coloress, 0.5f, 0.04f);
    // A new grey-out starts from where the running one is and replaces it.
    body->SetColoress(0.0f);
    RunFor(EnemyBase::kColoressTime + 0.1f);
    EXPECT_FLOAT_EQ(body->SkinnedMaterialStates().front().coloress, 0.0f);

    body->SetEmission({0, 0, 1, 1}, 1.0f);
    RunFor(0.1f);
    body->SetEmission({1, 0, 0, 1}, 2.0f);
    RunFor(EnemyBase::kColoressTime / 2);
    // Most of the way early (each update closes the rest of the gap by the progress).
    const EnemyBase::SkinnedMaterial half = body->SkinnedMaterialStates().front();
    // A linear blend from no red would give about 0.5 at this point, so the lower bound tells the
    // faster curve from a linear one.
    EXPECT_GT(half.tint.r, 0.6f);
    EXPECT_LT(half.tint.r, 1.0f);
    RunFor(EnemyBase::kColoressTime);
    for (const EnemyBase::SkinnedMaterial& m : body->SkinnedMaterialStates()) {
        EXPECT_EQ(m.tint, glm::vec4(1, 0, 0, 1));
        EXPECT_FLOAT_EQ(m.emission, 2.0f);
    }
    const engine::Material* drawn = body->GetSkinnedMaterials().front();
    // The drawn red is the tint's red of 1 times the strength of 2 times the constant. Blue must
    // be 0, so nothing of the first, replaced emission is left.
    EXPECT_NEAR(drawn->emission.r, 2.0f * EnemyBase::kEmissionPerStrength, 1e-5f);
    EXPECT_FLOAT_EQ(drawn->emission.b, 0.0f);
}

TEST_F(EnemyAlarmTest, AFullGreyOutDrawsTheBodyGreyAndResetBringsItsColoursBack) {
    EnemyBase* body = watcher->GetEnemyBase();
    const glm::vec4 own = body->GetSkinnedMaterials().front()->colour;
    // If the body's own colour were grey already, the checks below would hold without any
    // grey-out.
    ASSERT_FALSE(own.r == own.g && own.g == own.b);
    // The second argument applies the value at once, which is why no frame is stepped before the
    // materials are read.
    body->SetColoress(1.0f, true);
    for (const engine::Material* m : body->GetSkinnedMaterials()) {
        EXPECT_NEAR(m->colour.r, m->colour.g, 1e-5f);
        EXPECT_NEAR(m->colour.g, m->colour.b, 1e-5f);
    }
    body->ResetKillEffects();
    EXPECT_EQ(body->GetSkinnedMaterials().front()->colour, own);
}

TEST_F(EnemyAlarmTest, ABodyWithoutActiveVisualsHasNoMaterialsToGrey) {
    EnemyBase* body = watcher->GetEnemyBase();
    body->SelectVisual(EnemyType::BonusExplosion);  // no such variant: all hidden
    EXPECT_TRUE(body->GetSkinnedMaterials().empty());
    // The material list follows the visuals that are active now, so selecting the enemy's own type
    // must fill it again.
    body->SelectVisual(watcher->GetEnemyType());
    EXPECT_FALSE(body->GetSkinnedMaterials().empty());
}

TEST_F(EnemyAlarmTest, TheElectricShocksStopOnceTheEnemyIsSwitchedOff) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    watcher->Hit(KillEffect::Electro, nullptr, watcher->HeadPoint().Position(), {0, 0, 1});
    RunFor(1.0f);
    EXPECT_TRUE(watcher->GetEnemyBase()->IsElectroRunning());
    // Switching the object off is what has to end the shocks; they were still running a second
    // after the hit.
    watcher->GetSceneObject().SetActive(false);
    RunFor(0.5f);
    EXPECT_FALSE(watcher->GetEnemyBase()->IsElectroRunning());
}

TEST_F(EnemyAlarmTest, ThePushEndsTheLevelAtItsAnimationEventAndAKillBeforeItSavesIt) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    const float push = PushEventTime();
    ASSERT_GT(push, 0.0f);
    // The push is started directly, without alert, run or wait, so the time up to the event can be
    // measured alone. Two enemies are needed because the first one dies on the way.
    second->PushAlertButton();
    RunFor(push * 0.5f);
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    second->Kill(true);  // no kill look: its animation plays on
    // By now 2.5 times the push time has passed since it began, so the dead enemy's animation has
    // gone past its event. The event itself must therefore do nothing for a dead enemy.
    RunFor(push * 2.0f);
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);

    const double pushedAt = engine::Time::GameTime();
    watcher->PushAlertButton();
    ASSERT_TRUE(RunUntil([&] { return gm->GetGameState() != GameState::Gameplay; }, 3.0f));
    EXPECT_EQ(gm->GetGameState(), GameState::Lose);
    EXPECT_NEAR(engine::Time::GameTime() - pushedAt, push, 0.05);
    EXPECT_TRUE(button->IsAlert());
}

TEST_F(EnemyAlarmTest, AnAlertScreamsOnceAndShowsTheFaceOfWhatWasSeen) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    watcher->StartAlert({0, 0, 6}, true);
    EXPECT_EQ(watcher->GetEnemyBase()->CurrentEmotion(), EnemyEmotion::SeeBody);
    ASSERT_EQ(watcher->PlayedSounds().size(), 1u);
    // Compared by prefix, so the test does not depend on which scream is played.
    EXPECT_EQ(watcher->PlayedSounds()[0].rfind("Core.SoundStartAlert.Scream", 0), 0u);
    ASSERT_TRUE(RunUntil([&] { return watcher->IsMovement(); }, 2.0f));
    EXPECT_EQ(watcher->GetEnemyBase()->CurrentEmotion(), EnemyEmotion::Alert);
}

TEST_F(EnemyAlarmTest, TheAlarmLightSpinsAQuarterTurnASecondOnceStarted) {
    engine::Transform* light = button->AlertLight();
    ASSERT_NE(light, nullptr);
    EXPECT_FALSE(light->GetSceneObject().ActiveSelf());
    const glm::quat before = light->LocalRotation();
    button->StartAlert();
    button->StartAlert();  // once only: no faster spin
    EXPECT_TRUE(light->GetSceneObject().ActiveSelf());
    e.Run(30, kDt);  // 0.5 s
    const glm::quat half = light->LocalRotation();
    // Undoing the starting rotation leaves the turn made since then. At 90 degrees a second, 0.5 s
    // give 45; if the second StartAlert had doubled the speed, it would be 90.
    EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(before) * half)), 45.0f, 1.5f);
    e.Run(60, kDt);  // 1.5 s: 135 degrees in all
    EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(before) * light->LocalRotation())), 135.0f,
                1.5f);
    const glm::vec3 axis = glm::axis(glm::inverse(before) * light->LocalRotation());
    // The absolute value accepts a spin in either direction, as long as it is about the light's
    // own Y axis.
    EXPECT_NEAR(std::abs(axis.y), 1.0f, 1e-3f);
}

TEST_F(EnemyAlarmTest, APoisonedBodySinksIntoItsPuddleAndResetBringsItBack) {
    OnlyTheWatcherWatches();
    gm->SetGameState(GameState::Gameplay);
    EnemyBase* body = watcher->GetEnemyBase();
    engine::SceneObject* puddle = body->PoisonPuddle();
    ASSERT_NE(puddle, nullptr);
    // The puddle's full size is noted before the hit, because the effect has to bring it back to
    // exactly this scale once it has appeared.
    const glm::vec3 grown = puddle->GetTransform().LocalScale();
    engine::Transform& model = *watcher->GetTransform().Find("Model");
    const float standing = model.Position().y;
    watcher->Hit(KillEffect::Poison, nullptr, watcher->HeadPoint().Position(), {0, 0, 1});
    e.Run(54, kDt);  // 0.9 s: not yet
    EXPECT_FALSE(puddle->ActiveSelf());
    // 54 and then 12 steps make 66, or 1.1 s at 60 a second, so the two checks enclose the
    // puddle's appearance between 0.9 and 1.1 s.
    e.Run(12, kDt);  // 1.1 s
    EXPECT_TRUE(puddle->ActiveSelf());
    // The body first falls as a ragdoll. It must be kinematic again before it sinks, or physics
    // would work against the downward move.
    EXPECT_TRUE(Pelvis(watcher).IsKinematic());
    RunFor(EnemyBase::kPoisonSinkTime + 0.2f);
    // The depth is measured on the Model child, which is what gets lowered. Reset must bring its
    // local position back to exactly zero.
    EXPECT_NEAR(model.Position().y, standing - EnemyBase::kPoisonSinkDepth, 0.01f);
    EXPECT_EQ(puddle->GetTransform().LocalScale(), grown);
    // Under the hips (the body sank straight down).
    const glm::vec3 hips = Pelvis(watcher).GetTransform().Position();
    EXPECT_NEAR(puddle->GetTransform().Position().x, hips.x, 0.01f);
    EXPECT_NEAR(puddle->GetTransform().Position().z, hips.z, 0.01f);
    body->ResetKillEffects();
    EXPECT_FALSE(puddle->ActiveSelf());
    EXPECT_EQ(model.LocalPosition(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace fletch
