// The alarm run in the Game scene over the shipped levels, with the ordinary enemy on the
// level's own navigation mesh: an alerted enemy loses the first level at its button, and a
// kill before the press keeps the game going.

#include "core/animation/ragdoll_controller.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "engine/rig/humanoid_rig.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/scene_camera.h"
#include "engine/world/collider.h"
#include "engine/world/navigation.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "game/enemies/alert_button.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/simple_enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_scene.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/flow/level_visuals.h"
#include "game/player/main_character.h"
#include "game/progression/progression.h"
#include "services/analytics/analytics_manager.h"
#include "services/analytics/analytics_sink.h"
#include "ui/pages/tap_to_start.h"

#include "tests/game/ui/game_scene_fixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <functional>
#include <vector>

namespace fletch {
namespace {

// The scene is a protected base, so tests reach its engine `e` and game manager `gm` directly.
// GoogleTest builds a new fixture for each test, which means a lost level or a dead enemy does not
// carry over to the next one.
class EnemyAlarmGameTest : public ::testing::Test, protected testing_pages::GameScene {
protected:
    // A failed assertion here ends SetUp and GoogleTest then skips the test body, so the tests use
    // `station` and `enemy` without checking them again.
    void SetUp() override {
        ASSERT_NE(gm, nullptr);
        e.Step(kDt);  // the navigation mesh, the first station wakes
        e.Step(kDt);
        // The level is started through the start page's own click, as a player would. The alarm
        // and the loss both need the Gameplay state.
        gm->GetTapToStart()->PointerClick();
        ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
        Level* level = gm->GetLevelManager()->CurrentLevel().GetLevel<Level>();
        ASSERT_NE(level, nullptr);
        station = level->CurrentPresset();
        ASSERT_NE(station, nullptr);
        ASSERT_FALSE(station->Enemies().empty());
        enemy = station->Enemies()[0];
        ASSERT_NE(enemy->Agent(), nullptr);
        ASSERT_TRUE(enemy->Agent()->IsOnNavMesh());
    }
    // The condition is tested before each step, so one that already holds costs no frame. It is
    // tested once more after the last step, so a change made by that step still counts.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) return true;
            e.Step(kDt);
        }
        return done();
    }

    static constexpr float kDt = testing_pages::kDt;
    LevelPreset* station = nullptr;
    Enemy* enemy = nullptr;
};

TEST_F(EnemyAlarmGameTest, AnAlertedEnemyReachesTheButtonAndLosesTheLevel) {
    // The cause is given relative to the enemy, 3 m along -Z, because its place comes from the
    // shipped level and may change with it.
    enemy->StartAlert(enemy->GetTransform().Position() + glm::vec3(0, 0, -3), true);
    ASSERT_TRUE(RunUntil([&] { return enemy->IsNearAlertButton(); }, 15.0f));
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    // Arrival alone must not lose the level, hence the check just above. The 6 s leave room for
    // the wait at the button and the push that follow.
    ASSERT_TRUE(RunUntil([&] { return gm->GetGameState() != GameState::Gameplay; }, 6.0f));
    EXPECT_EQ(gm->GetGameState(), GameState::Lose);
    EXPECT_TRUE(station->GetAlertButton()->IsAlert());
}

TEST_F(EnemyAlarmGameTest, KillingItAtTheButtonKeepsTheLevel) {
    enemy->StartAlert(enemy->GetTransform().Position() + glm::vec3(0, 0, -3), true);
    ASSERT_TRUE(RunUntil([&] { return enemy->IsNearAlertButton(); }, 15.0f));
    enemy->Kill(enemy->HeadPoint().Position());
    // The result is ignored on purpose: this runs the full 6 s unless the level is lost, and the
    // next line reports which of the two happened.
    RunUntil([&] { return gm->GetGameState() == GameState::Lose; }, 6.0f);
    EXPECT_NE(gm->GetGameState(), GameState::Lose);
    EXPECT_FALSE(station->GetAlertButton()->IsAlert());
}

TEST_F(EnemyAlarmGameTest, EveryColliderOfTheBodyIsAnEnemyRagdollMappedToItsEnemy) {
    Level* level = gm->GetLevelManager()->CurrentLevel().GetLevel<Level>();
    std::vector<engine::Collider*> colliders;
    // The `true` also collects colliders on inactive objects, so a body part that is switched off
    // now cannot escape the check.
    enemy->GetSceneObject().GetComponentsInChildren(colliders, true);
    ASSERT_GE(colliders.size(), static_cast<size_t>(engine::kRagdollBoneCount));
    const int layer = engine::Physics::NameToLayer("EnemyRagdoll");
    for (engine::Collider* c : colliders) {
        if (c->GetComponentInParent<FieldOfView>()) continue;  // the cone has none, but be sure
        const engine::SceneObject& o = c->GetSceneObject();
        EXPECT_EQ(o.Layer(), layer) << o.Name();
        EXPECT_EQ(o.Tag(), "EnemyRagdoll") << o.Name();
        // The lookup starts from the collider's own transform, so each body part must have its own
        // entry leading back to the enemy.
        EXPECT_EQ(level->RagdollToEnemy(&c->GetTransform()), enemy) << o.Name();
    }
    // Alive, the bodies are kinematic and sit on their animated bones.
    e.Run(30, kDt);
    // The list holds references that may be empty, so each is resolved and checked before use. The
    // distance then compares the physics position with the bone's transform and allows 1 mm.
    for (const auto& ref : enemy->GetRagdollController()->Rigidbodies()) {
        engine::Rigidbody* rb = ref.Get();
        ASSERT_NE(rb, nullptr);
        EXPECT_TRUE(rb->IsKinematic());
        EXPECT_LT(glm::distance(rb->Position(), rb->GetTransform().Position()), 1e-3f);
    }
}

TEST_F(EnemyAlarmGameTest, AKillByTheShotDropsTheRanksCoinsAboveTheEnemyAndPlaysTheHit) {
    Dropper* dropper = gm->GetXpDropper();
    ASSERT_NE(dropper, nullptr);
    const int before = dropper->DroppedCount();
    const int worth = enemy->GetEnemyRankData().DropXpCount;
    // With a worth of 0 the counts below would match even if nothing was ever dropped.
    ASSERT_GT(worth, 0);
    const glm::vec3 at = enemy->HeadPoint().Position();
    enemy->Hit(KillEffect::Default, nullptr, at, {0, 0, 1});
    // No frame is stepped after the hit, so the coins, the particle, the kill count and the hidden
    // view cone must all be done inside Hit itself.
    EXPECT_EQ(dropper->DroppedCount(), before + worth);
    engine::ParticleSystem* hit = enemy->GetEnemyBase()->HitParticle();
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->IsPlaying());
    EXPECT_LT(glm::distance(hit->GetTransform().Position(), at), 1e-4f);
    EXPECT_EQ(gm->GetMainCharacter()->KilledEnemiesOnLevel(), 1);
    EXPECT_FALSE(enemy->GetFieldOfView()->GetSceneObject().ActiveSelf());
    // A remote kill of a dead enemy drops nothing more.
    enemy->Kill(at);
    EXPECT_EQ(dropper->DroppedCount(), before + worth);
}

TEST_F(EnemyAlarmGameTest, TheRankIconFacesTheCameraAboveTheHeadAndGoesAtDeath) {
    engine::SceneObject* icon = enemy->GetEnemyBase()->Rank();
    ASSERT_NE(icon, nullptr);
    // This rank has no icon of its own: shown here by hand to watch it follow.
    EXPECT_EQ(icon->ActiveSelf(), !enemy->GetEnemyRankData().RankIcon.empty());
    // The offset is measured before the icon is shown and before any frame runs, so it is the
    // placement from the setup that the icon has to keep while it follows the head.
    const glm::vec3 offset = icon->GetTransform().Position() - enemy->HeadPoint().Position();
    icon->SetActive(true);
    e.Run(20, kDt);
    const glm::vec3 camera = gm->GetMainCharacter()->Camera()->GetTransform().Position();
    const engine::Transform& t = icon->GetTransform();
    // Both vectors have length 1, so the dot product is the cosine of the angle between them:
    // above 0.999 means less than about 2.6 degrees off the camera.
    EXPECT_GT(glm::dot(t.Forward(), glm::normalize(camera - t.Position())), 0.999f);
    // Where it was set up above the head (the idle sway moves the head by millimetres).
    EXPECT_LT(glm::distance(t.Position(), enemy->HeadPoint().Position() + offset), 0.01f);
    EXPECT_GT(offset.y, 0.3f);
    enemy->Kill(true);
    EXPECT_FALSE(icon->ActiveSelf());
}

}  // namespace
}  // namespace fletch
