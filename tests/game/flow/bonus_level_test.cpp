// The on-foot bonus level over the shipped data: the countdown, the enemies that run across
// and leave, the balloon's blast and the character's look.

#include "game/flow/bonus_level.h"
#include "core/pools/pool.h"
#include "core/settings/settings.h"
#include "engine/core/transform.h"
#include "engine/world/navigation.h"
#include "game/enemies/bonus_enemy.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_manager_settings.h"
#include "game/player/main_character.h"
#include "tests/game/ui/game_scene_fixture.h"
#include "ui/pages/tap_to_start.h"
#include "ui/pages/ui_timer.h"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace fletch {
namespace {

using testing_pages::kDt;

class BonusScene : public testing_pages::GameScene {
public:
    explicit BonusScene(const char* level = "bonus_001") {
        auto settings = std::make_shared<LevelManagerSettings>(
            *Settings::GetSettingsObject<LevelManagerSettings>());
        settings->IsUseDebugLevel = true;
        settings->DebugLevel = level;
        gm->GetLevelManager()->SetSettings(settings);
        gm->RestartLevel();
        e.Step(kDt);
        e.Step(kDt);
    }
    BonusLevel* Bonus() const {
        return gm->GetLevelManager()->CurrentLevel().GetLevel<BonusLevel>();
    }
    void StartPlay() {
        gm->GetTapToStart()->PointerClick();
        ASSERT_EQ(gm->GetGameState(), GameState::Gameplay);
    }
    Pool& PoolOf(EnemyType kind) const {
        for (const BonusLevelSpawnerData& d : Bonus()->GetParts().spawnerData) {
            const EnemyType enemy = d.Pool->GetTemplate().name == "BonusExplosionEnemy"
                                        ? EnemyType::BonusExplosion
                                        : EnemyType::Bonus;
            if (enemy == kind) return *d.Pool;
        }
        ADD_FAILURE() << "no pool of that kind";
        return *Bonus()->GetParts().spawnerData.front().Pool;
    }
    // An enemy of `kind` standing still at `at`, away from the waves.
    Enemy* Stand(EnemyType kind, glm::vec3 at) {
        Enemy* enemy = PoolOf(kind).Get<Enemy>([at](Enemy* x) {
            if (x->Agent()) x->Agent()->SetEnabled(false);
            x->GetTransform().SetPosition(at);
        });
        enemy->Init();
        return enemy;
    }
};

bool PoolOfContains(BonusScene& s, Enemy* enemy) {
    for (const BonusLevelSpawnerData& d : s.Bonus()->GetParts().spawnerData)
        if (d.Pool->IsFree(&enemy->GetSceneObject())) return true;
    return false;
}

TEST(BonusLevel, BuildsFromItsFileWithEnemiesRunningBeforeTheStart) {
    BonusScene s;
    BonusLevel* level = s.Bonus();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetLevelType(), LevelType::Bonus);
    EXPECT_TRUE(s.gm->GetLevelManager()->CurrentLevel().IsBonusLevel());
    s.Run(0.2f);
    EXPECT_TRUE(level->IsBuilt());
    // The first wave and the start enemies, while the start screen shows.
    EXPECT_GE(level->EnemiesOnLevel().size(), 6u);
    EXPECT_EQ(s.gm->GetGameState(), GameState::TapToPlay);
    for (Enemy* enemy : level->EnemiesOnLevel()) {
        EXPECT_TRUE(enemy->GetEnemyType() == EnemyType::Bonus ||
                    enemy->GetEnemyType() == EnemyType::BonusExplosion);
        EXPECT_EQ(enemy->GetFieldOfView(), nullptr);  // it never sees the player
    }
}

TEST(BonusLevel, CharacterStandsAtTheStartAndLooksAtTheLookPoint) {
    BonusScene s;
    const engine::Transform& character = s.gm->GetMainCharacter()->GetTransform();
    const glm::vec3 start = s.Bonus()->StartLevelPoint()->Position();
    EXPECT_LT(glm::distance(character.Position(), start), 1e-3f);
    const glm::vec3 to = glm::normalize(s.Bonus()->LookPoint()->Position() - start);
    EXPECT_GT(glm::dot(character.Forward(), to), 0.999f);
}

TEST(BonusLevel, CountdownShowsWholeSecondsAndWinsWhenItEndsInGameplay) {
    BonusScene s;
    s.StartPlay();
    s.e.Step(kDt);
    UiTimer* display = s.gm->GetBonusLevelTimer();
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->GetSceneObject().ActiveInHierarchy());
    EXPECT_EQ(display->LastTime(), 30);
    s.Run(29.5f);
    EXPECT_EQ(display->LastTime(), 1);
    EXPECT_EQ(s.gm->GetGameState(), GameState::Gameplay);
    s.Run(0.6f);
    EXPECT_EQ(s.gm->GetGameState(), GameState::Win);
    EXPECT_FALSE(s.Bonus()->IsNeedSpawnEnemies());
}

TEST(BonusLevel, CountdownEndingOutsideGameplayDoesNotWin) {
    BonusScene s;
    s.StartPlay();
    s.Run(10.0f);
    s.gm->SetGameState(GameState::Lose);
    s.Run(25.0f);
    EXPECT_EQ(s.gm->GetGameState(), GameState::Lose);
}

TEST(BonusLevel, EnemyThatArrivesLeavesAliveAndIsNoTargetAnyMore) {
    BonusScene s;
    s.Run(0.3f);
    BonusLevel* level = s.Bonus();
    ASSERT_FALSE(level->EnemiesOnLevel().empty());
    Enemy* runner = level->EnemiesOnLevel().front();
    ASSERT_TRUE(runner->IsMovement());
    runner->CompleteMovement();  // what its agent does at the destination
    EXPECT_TRUE(runner->IsLive());
    EXPECT_FALSE(runner->GetSceneObject().ActiveSelf());  // back in its pool
    for (Enemy* e : level->EnemiesOnLevel()) EXPECT_NE(e, runner);
    level->KillAllEnemies(glm::vec3(0.0f));
    EXPECT_TRUE(runner->IsLive());
    EXPECT_FALSE(runner->KillPosition());
}

// Over a long level the pools stay small: enemies that arrive or sink come back and run
// again.
TEST(BonusLevel, EnemiesAreReusedOverALongLevel) {
    BonusScene s;
    s.Bonus()->_levelDuration = 500.0f;
    s.StartPlay();
    std::set<const engine::SceneObject*> seen;
    int kills = 0;
    for (int second = 0; second < 120; ++second) {
        // Every third second, shoot whoever runs first; the others get away.
        if (second % 3 == 0 && !s.Bonus()->EnemiesOnLevel().empty()) {
            Enemy* target = s.Bonus()->EnemiesOnLevel().front();
            target->Kill(target->HeadPoint().Position());
            ++kills;
        }
        // Those that have run long enough are at their destination.
        for (Enemy* e : std::vector<Enemy*>(s.Bonus()->EnemiesOnLevel()))
            seen.insert(&e->GetSceneObject());
        s.Run(1.0f);
    }
    EXPECT_EQ(s.gm->GetGameState(), GameState::Gameplay);
    size_t made = 0;
    for (const BonusLevelSpawnerData& d : s.Bonus()->GetParts().spawnerData)
        made += d.Pool->AllCount();
    // About 50 waves of 1-2 enemies ran; far fewer bodies were ever made.
    EXPECT_GT(kills, 30);
    EXPECT_LT(made, 40u);
    EXPECT_LE(seen.size(), made);
}

TEST(BonusLevel, KilledEnemySinksAndIsBackInItsPoolAliveAfterFiveSeconds) {
    BonusScene s;
    const glm::vec3 at(0.0f, 0.0f, 40.0f);
    Enemy* enemy = s.Stand(EnemyType::Bonus, at);
    s.Run(0.1f);
    enemy->Kill(enemy->HeadPoint().Position());
    EXPECT_FALSE(enemy->IsLive());
    s.Run(4.0f);
    EXPECT_LT(enemy->GetTransform().Position().y, 0.0f);  // sinking
    EXPECT_TRUE(enemy->GetSceneObject().ActiveSelf());
    s.Run(1.2f);
    EXPECT_FALSE(enemy->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(enemy->IsLive());
    EXPECT_TRUE(PoolOfContains(s, enemy));
}

TEST(BonusExplosionEnemy, BalloonKillsExactlyTheEnemiesInItsRadiusAndChains) {
    BonusScene s;
    const glm::vec3 c(0.0f, 0.0f, 40.0f);
    auto* balloon = dynamic_cast<BonusExplosionEnemy*>(s.Stand(EnemyType::BonusExplosion, c));
    ASSERT_NE(balloon, nullptr);
    ASSERT_FLOAT_EQ(balloon->_explosionRadius, 3.0f);
    Enemy* near = s.Stand(EnemyType::Bonus, c + glm::vec3(1.5f, 0, 1.0f));
    Enemy* far = s.Stand(EnemyType::Bonus, c + glm::vec3(-5.0f, 0, 0));
    // A second balloon in reach, and one enemy only it reaches.
    Enemy* second = s.Stand(EnemyType::BonusExplosion, c + glm::vec3(2.4f, 0, -1.0f));
    Enemy* chained = s.Stand(EnemyType::Bonus, c + glm::vec3(4.8f, 0, -2.5f));
    s.Run(0.1f);  // the bodies' colliders follow the placed enemies
    balloon->Kill(balloon->HeadPoint().Position());
    EXPECT_FALSE(near->IsLive());
    EXPECT_FALSE(second->IsLive());
    EXPECT_FALSE(chained->IsLive());
    EXPECT_TRUE(far->IsLive());
    // Killed by the blast as by the player: at the explosion.
    ASSERT_TRUE(near->KillPosition());
    EXPECT_LT(glm::distance(*near->KillPosition(), c), 1e-4f);
    EXPECT_FALSE(balloon->_normalBalloon->ActiveSelf());
    EXPECT_TRUE(balloon->_destrctedBalloon->ActiveSelf());
}

}  // namespace
}  // namespace fletch
