// The patrol of a calm enemy: the rotator's turns, the walk along its path points, and how
// an alert or a kill ends both for good. The enemy here has no agent, so a walk only moves
// on when the test completes it.

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_modifiers.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace fletch {
namespace {

constexpr float kDt = 1.0f / 60;

class EnemyPatrolTest : public ::testing::Test {
protected:
    // An enemy at the origin facing +Z, with a path of `points` (1 m apart along +X, the
    // first 1 m away) when given any.
    Enemy& MakeEnemy(std::optional<EnemyRotatorSettings> rotator, int points,
                     ModifierLoopType loop = ModifierLoopType::Incremental) {
        engine::BuildScope scope(e);
        engine::SceneObject* path = e.CreateObject("Path");
        for (int i = 0; i < points; ++i) {
            engine::SceneObject* p =
                e.CreateObject("Point_" + std::to_string(i), &path->GetTransform());
            p->GetTransform().SetPosition({float(i + 1), 0, 5});
        }
        // An inactive point is not on the path.
        e.CreateObject("Hidden", &path->GetTransform())->SetActive(false);
        auto* enemy = e.CreateObject("Enemy")->AddComponent<Enemy>();
        enemy->SetRotator(rotator);
        if (points > 0)
            enemy->SetMovement(EnemyMovementSettings{&path->GetTransform(), loop, kStay});
        return *enemy;
    }
    void RunFor(float seconds) { e.Run(static_cast<int>(seconds / kDt), kDt); }
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) return true;
            e.Step(kDt);
        }
        return done();
    }
    static float Yaw(const Enemy& enemy) {
        const glm::vec3 f = enemy.GetTransform().Rotation() * glm::vec3(0, 0, 1);
        return glm::degrees(std::atan2(f.x, f.z));
    }
    // The path point the enemy walks to (its x is index + 1), or -1.
    static int PointIndex(const Enemy& enemy) {
        const glm::vec3 p = enemy.FollowPosition();
        return p.z == 5.0f ? static_cast<int>(std::lround(p.x)) - 1 : -1;
    }

    static constexpr float kStay = 0.2f;
    engine::Engine e;
};

struct PathCase {
    const char* name;
    ModifierLoopType loop;
    int points;
    std::vector<int> visits;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class EnemyPathTest : public EnemyPatrolTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(EnemyPathTest, VisitsThePointsInTheOrderOfItsLoop) {
    const PathCase& c = GetParam();
    Enemy& enemy = MakeEnemy(std::nullopt, c.points, c.loop);
    ASSERT_EQ(enemy.EnemyModifiers().size(), 1u);
    enemy.SetEnableAI(true);
    std::vector<int> visits;
    for (size_t i = 0; i < c.visits.size(); ++i) {
        const double askedAt = engine::Time::GameTime();
        ASSERT_TRUE(RunUntil([&] { return enemy.IsMovement(); }, 2.0f)) << "visit " << i;
        // It pauses at each point before the next walk (none before the first).
        if (i > 0) EXPECT_NEAR(engine::Time::GameTime() - askedAt, kStay, 2.5 * kDt);
        visits.push_back(PointIndex(enemy));
        enemy.CompleteMovement();
    }
    EXPECT_EQ(visits, c.visits);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, EnemyPathTest,
    ::testing::Values(
        PathCase{"IncrementalOfThree", ModifierLoopType::Incremental, 3, {0, 1, 2, 0, 1}},
        PathCase{"YoyoOfFour", ModifierLoopType::Yoyo, 4, {0, 1, 2, 3, 2, 1, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TurnCase {
    const char* name;
    ModifierLoopType loop;
    float afterFirst;  // yaw, degrees
    float afterSecond;
};

void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.name;
}

class EnemyTurnTest : public EnemyPatrolTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(EnemyTurnTest, TurnsEveryCycleTheWayItsLoopSays) {
    EnemyRotatorSettings rotator;
    rotator.RotateOn = 90.0f;
    rotator.StartDelay = 0.5f;
    rotator.DelayRotation = 1.0f;
    rotator.RotationTime = 0.5f;
    rotator.LoopType = GetParam().loop;
    Enemy& enemy = MakeEnemy(rotator, 0);
    enemy.SetEnableAI(true);
    RunFor(1.4f);  // the start delay and the wait: still facing +Z
    EXPECT_NEAR(Yaw(enemy), 0.0f, 0.5f);
    RunFor(0.7f);  // first turn done (2.0 s)
    EXPECT_NEAR(Yaw(enemy), GetParam().afterFirst, 0.5f);
    RunFor(1.5f);  // second turn done (3.5 s)
    EXPECT_NEAR(std::fmod(Yaw(enemy) + 360.0f, 360.0f),
                std::fmod(GetParam().afterSecond + 360.0f, 360.0f), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Loops, EnemyTurnTest,
                         ::testing::Values(TurnCase{"Incremental", ModifierLoopType::Incremental,
                                                    90.0f, 180.0f},
                                           TurnCase{"Yoyo", ModifierLoopType::Yoyo, 90.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyPatrolTest, BothSettingsGiveTheRotatorThenTheMovement) {
    Enemy& enemy = MakeEnemy(EnemyRotatorSettings{}, 2);
    ASSERT_EQ(enemy.EnemyModifiers().size(), 2u);
    EXPECT_NE(dynamic_cast<EnemyRotator*>(enemy.EnemyModifiers()[0].get()), nullptr);
    const auto* movement = dynamic_cast<EnemyMovement*>(enemy.EnemyModifiers()[1].get());
    ASSERT_NE(movement, nullptr);
    EXPECT_EQ(movement->Path().size(), 2u);  // the inactive point is left out
}

TEST_F(EnemyPatrolTest, AnAlertedEnemysRotatorAndPathStopForGood) {
    EnemyRotatorSettings rotator;
    rotator.StartDelay = 0.0f;
    rotator.DelayRotation = 0.2f;
    rotator.RotationTime = 0.2f;
    Enemy& turner = MakeEnemy(rotator, 0);
    Enemy& walker = MakeEnemy(std::nullopt, 3);
    turner.SetEnableAI(true);
    walker.SetEnableAI(true);
    ASSERT_TRUE(RunUntil([&] { return walker.IsMovement(); }, 1.0f));
    RunFor(0.3f);  // mid-turn
    turner.StartAlert({0, 0, 10}, true, true);
    walker.StartAlert({0, 0, 10}, true, true);
    const glm::quat facing = turner.GetTransform().Rotation();
    EXPECT_FALSE(walker.IsMovement());
    // Even with the AI switched off and on again.
    turner.SetEnableAI(false);
    walker.SetEnableAI(false);
    turner.SetEnableAI(true);
    walker.SetEnableAI(true);
    RunFor(3.0f);
    EXPECT_LT(glm::length(glm::vec4(turner.GetTransform().Rotation().x - facing.x,
                                    turner.GetTransform().Rotation().y - facing.y,
                                    turner.GetTransform().Rotation().z - facing.z,
                                    turner.GetTransform().Rotation().w - facing.w)),
              1e-5f);
    EXPECT_FALSE(walker.IsMovement());
}

TEST_F(EnemyPatrolTest, TheAiSwitchStartsAndStopsThePatrol) {
    Enemy& walker = MakeEnemy(std::nullopt, 3);
    RunFor(1.0f);
    EXPECT_FALSE(walker.IsMovement());  // AI off: standing
    walker.SetEnableAI(true);
    ASSERT_TRUE(RunUntil([&] { return walker.IsMovement(); }, 1.0f));
    walker.CompleteMovement();
    walker.SetEnableAI(false);  // during the pause at the point
    RunFor(1.0f);
    EXPECT_FALSE(walker.IsMovement());
    // Back on, it resumes with the point after the one it reached.
    walker.SetEnableAI(true);
    ASSERT_TRUE(RunUntil([&] { return walker.IsMovement(); }, 1.0f));
    EXPECT_EQ(PointIndex(walker), 1);
}

TEST_F(EnemyPatrolTest, AKilledEnemyNeverWalksAgain) {
    Enemy& walker = MakeEnemy(std::nullopt, 3);
    walker.SetEnableAI(true);
    ASSERT_TRUE(RunUntil([&] { return walker.IsMovement(); }, 1.0f));
    walker.Kill(false);
    EXPECT_FALSE(walker.IsMovement());
    walker.SetEnableAI(true);
    RunFor(2.0f);
    EXPECT_FALSE(walker.IsMovement());
}

}  // namespace
}  // namespace fletch
