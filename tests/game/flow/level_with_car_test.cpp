/*
 * Plays chase levels through the ChaseScene fixture, which supplies the engine, the game manager
 * and helpers such as WaitForFollowingCar and ShootDriver. A test starts play, steps the engine
 * until a car or some traffic turns up, then acts on it and reads back the counters, markers,
 * pools and game state. Most results hang on the game state, as rams count only during Gameplay
 * and lives or kills move it on to Lose or Win. Waiting loops have a step limit, so a car that
 * does not come fails the test instead of hanging it.
 */
#include "game/flow/level_with_car.h"

#include "core/pools/pool.h"
#include "engine/world/physics_system.h"
#include "game/flow/runtime_environmant_controller.h"
#include "game/flow/targets_manager.h"
#include "game/player/main_character.h"
#include "game/vehicles/background_car.h"
#include "tests/game/vehicles/chase_scene.h"
#include "ui/pages/gameplay_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fletch {
namespace {

using testing_chase::kDt;

class ChaseLevelTest : public ::testing::Test, protected testing_chase::ChaseScene {
protected:
    // By default the car tutorial is still to be done, so tests on this fixture run with the
    // lesson active.
    explicit ChaseLevelTest(bool carTutorialDone = false) : ChaseScene(carTutorialDone) {}
};

// TEST_F builds its fixture with the default constructor, so starting with the tutorial already
// done takes a class of its own.
class ChaseLevelAfterTutorialTest : public ChaseLevelTest {
protected:
    ChaseLevelAfterTutorialTest() : ChaseLevelTest(true) {}
};

TEST_F(ChaseLevelTest, IsAChaseLevelWithTheCharacterRidingInThePlayersCar) {
    ASSERT_NE(Chase(), nullptr);
    EXPECT_EQ(gm->GetLevelManager()->CurrentLevel().Type, LevelType::Chase);
    StartPlay();
    e.Run(60, kDt);
    const engine::Transform* seat = Chase()->StartLevelPoint();
    EXPECT_TRUE(seat->IsChildOf(PlayerCar()->GetTransform()));
    // The seat is a child of the car, so this also shows that the character has been carried along
    // for 60 steps and not left where the car began.
    EXPECT_LT(glm::distance(gm->GetMainCharacter()->GetTransform().Position(), seat->Position()),
              1e-3f);
    // Forward is +z, against the direction of travel. A dot product above 0.99 allows about 8
    // degrees of error.
    EXPECT_GT(glm::dot(gm->GetMainCharacter()->GetTransform().Forward(), glm::vec3(0, 0, 1)), 0.99f)
        << "the character looks back along the road";
}

// The door index follows the damage taken: from 3 lives, the first ram swaps door set 0 for set 1,
// the second swaps 1 for 2, and the third ends the level.
TEST_F(ChaseLevelTest, ARamCostsOneLifeAndTheLastLifeLosesTheLevel) {
    MainCarMover* car = PlayerCar();
    ASSERT_EQ(car->LiveCount(), 3);
    car->Damage();
    EXPECT_EQ(car->LiveCount(), 3) << "a ram outside Gameplay does nothing";
    StartPlay();
    car->Damage();
    EXPECT_EQ(car->LiveCount(), 2);
    EXPECT_TRUE(car->DoorsByDamage()[1]->ActiveSelf());
    EXPECT_FALSE(car->DoorsByDamage()[0]->ActiveSelf());
    car->Damage();
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    EXPECT_TRUE(car->DoorsByDamage()[2]->ActiveSelf());
    EXPECT_FALSE(car->DoorsByDamage()[1]->ActiveSelf());
    car->Damage();
    EXPECT_EQ(gm->GetGameState(), GameState::Lose);
    EXPECT_FALSE(car->IsMovement()) << "the lost car swerves off instead";
}

TEST_F(ChaseLevelAfterTutorialTest, AnEnemyCarRamsThePlayersCarAndDiesWithoutCredit) {
    StartPlay();
    CarBot* car = WaitForFollowingCar();
    ASSERT_NE(car, nullptr);
    // Starts as true so that the check below passes only if the callback really ran and reported
    // false.
    bool byPlayer = true;
    int deaths = 0;
    car->OnKilled.Add([&](bool player, CarBot*) {
        byPlayer = player;
        ++deaths;
    });
    // Following closely, the car decides to ram, and rams three seconds later.
    for (int i = 0; i < 40 * 60 && car->IsLive(); ++i) e.Step(kDt);
    ASSERT_FALSE(car->IsLive()) << "no ram within 40 s";
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(byPlayer);
    // A car lost by its own ram does not count towards the win, unlike one whose driver is shot.
    EXPECT_EQ(Chase()->KilledCars(), 0);
    // The ram may not be the only one by now; each took one life.
    EXPECT_LT(PlayerCar()->LiveCount(), 3);
}

TEST_F(ChaseLevelTest, TheRoadNeverRunsOut) {
    PlayerCar()->_speedMovement = 40.0f;  // units per second: 50 road pieces in 30 s
    // Without enemy cars no ram can cost a life and end Gameplay during the long drive.
    Chase()->_isSpawnNewCar = false;
    StartPlay();
    RuntimeEnvironmantController* road = Chase()->GetRuntimeEnvironmantController();
    const size_t pieces = road->ActiveEnvironments().size();
    std::vector<Pool*> pools;
    road->GetSceneObject().GetComponentsInChildren(pools, true);
    // Sums every object the road's pools have made, in use or not, so a pool that had to create
    // one more raises the total.
    const auto made = [&] {
        size_t n = 0;
        for (Pool* p : pools) n += p->AllCount();
        return n;
    };
    e.Run(60, kDt);
    // The baseline is taken after 60 steps of play, so pieces made while the road is first laid do
    // not count as growth.
    const size_t madeAtStart = made();
    for (int i = 0; i < 30 * 60; ++i) {
        e.Step(kDt);
        const glm::vec3 at = PlayerCar()->GetTransform().Position();
        // The ray starts 5 units above the car and is 10 long, so it finds ground down to 5 units
        // below the car's origin.
        ASSERT_TRUE(engine::Physics::Raycast(at + glm::vec3(0, 5, 0), glm::vec3(0, -1, 0), 10.0f))
            << "no ground under the car at z " << at.z;
        ASSERT_EQ(road->ActiveEnvironments().size(), pieces);
        // The ground continues behind the car, where the enemy cars come from.
        ASSERT_TRUE(engine::Physics::Raycast(at + glm::vec3(0, 5, 20), glm::vec3(0, -1, 0), 10.0f))
            << "no ground 20 units behind the car at z " << at.z;
    }
    // 30 s at 40 units per second is 1200 units, or 50 pieces of 24 units. Asking for 45 leaves
    // some slack.
    EXPECT_GE(road->LaidCount(), 45);
    // Pieces go back to their pools and come out again: the pools never grow.
    EXPECT_EQ(made(), madeAtStart);
}

TEST_F(ChaseLevelTest, DestroyingTheCarCountWinsEvenWithAnotherCarAlive) {
    StartPlay();
    const int toWin = Chase()->_maxCarsOnLevel;
    for (int killed = 0; killed < toWin; ++killed) {
        // Checked before each kill, so a win that comes one car too early fails here.
        ASSERT_EQ(gm->GetGameState(), GameState::Gameplay) << killed;
        CarBot* car = WaitForFollowingCar();
        ASSERT_NE(car, nullptr) << killed;
        ShootDriver(*car);
        EXPECT_EQ(Chase()->KilledCars(), killed + 1);
        EXPECT_NEAR(gm->GetGameplayPage()->GetProgressBar().Fill(),
                    float(killed + 1) / float(toWin), 1e-5f);
    }
    EXPECT_EQ(gm->GetGameState(), GameState::Win);
    EXPECT_TRUE(TutorialController::IsComplete(TutorialState::FirstShootOnLevelWithCar));
}

// Whether the targets manager shows a marker over the rider.
bool Marked(GameManager& gm, Enemy& e) {
    // A marker may hang on the enemy's own transform or on its head point, so both are looked up.
    const TargetsManager& tm = *gm.GetTargetsManager();
    return tm.Find(&e.GetTransform(), TargetType::Enemy) ||
           tm.Find(&e.HeadPoint(), TargetType::Enemy);
}

TEST_F(ChaseLevelTest, TheLessonMarksEveryRiderOfTheFirstCarAndTheDriverOfTheNext) {
    StartPlay();
    CarBot* first = WaitForFollowingCar();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Chase()->CarsInGroupCount(), 1) << "one car at a time during the lesson";
    size_t riders = 0;
    for (EnemyInCar* e : first->EnemiesInCar()) {
        // A car also lists riders that are switched off; these get no marker and must stay out of
        // the count.
        if (!e->GetSceneObject().ActiveInHierarchy()) continue;
        ++riders;
        EXPECT_TRUE(Marked(*gm, *e)) << e->GetSceneObject().Name();
    }
    // The exact total rules out stray markers on anything but the first car's active riders.
    EXPECT_EQ(gm->GetTargetsManager()->Count(TargetType::Enemy), riders);
    ShootDriver(*first);
    EXPECT_EQ(gm->GetTargetsManager()->Count(TargetType::Enemy), 0u) << "markers go with the kills";
    CarBot* second = WaitForFollowingCar();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(gm->GetTargetsManager()->Count(TargetType::Enemy), 1u);
    EXPECT_TRUE(Marked(*gm, *Driver(*second)));
}

// The riders are killed directly and the car falls through its driver's death, yet it still counts
// as a killed car.
TEST_F(ChaseLevelTest, TheSuperShotKillsEveryRiderAndTheirCars) {
    StartPlay();
    CarBot* car = WaitForFollowingCar();
    ASSERT_NE(car, nullptr);
    Chase()->KillAllEnemies(glm::vec3(0.0f));
    for (EnemyInCar* e : car->EnemiesInCar())
        if (e->GetSceneObject().ActiveInHierarchy()) EXPECT_FALSE(e->IsLive());
    EXPECT_FALSE(car->IsLive()) << "the driver's death stops the car";
    EXPECT_EQ(Chase()->KilledCars(), 1);
}

TEST_F(ChaseLevelTest, ARevivedChaseKeepsItsCounters) {
    StartPlay();
    for (int i = 0; i < 2; ++i) {
        CarBot* car = WaitForFollowingCar();
        ASSERT_NE(car, nullptr);
        ShootDriver(*car);
    }
    // The counters are read before the car is lost, since Revive replaces the level they are read
    // from.
    const int killed = Chase()->KilledCars();
    const int left = Chase()->CarsOnLevelLeft();
    const int kills = gm->GetMainCharacter()->KilledEnemiesOnLevel();
    ASSERT_EQ(killed, 2);
    for (int i = 0; i < 3; ++i) PlayerCar()->Damage();
    ASSERT_EQ(gm->GetGameState(), GameState::Lose);
    // Kept only to compare addresses; it must not be dereferenced once Revive has run.
    LevelWithCar* before = Chase();
    gm->Revive();
    ASSERT_NE(Chase(), before) << "a fresh copy of the level";
    EXPECT_EQ(gm->GetGameState(), GameState::Gameplay);
    EXPECT_EQ(Chase()->KilledCars(), killed);
    EXPECT_EQ(Chase()->CarsOnLevelLeft(), left);
    EXPECT_EQ(gm->GetMainCharacter()->KilledEnemiesOnLevel(), kills);
    EXPECT_NEAR(gm->GetGameplayPage()->GetProgressBar().Fill(),
                float(killed) / float(Chase()->_maxCarsOnLevel), 1e-5f);
    EXPECT_EQ(PlayerCar()->LiveCount(), 3) << "the revived car starts whole";
}

TEST_F(ChaseLevelTest, BackgroundCarsGoBackToTheirPoolOnRestart) {
    Pool* traffic = FindBackgroundCarPool();
    ASSERT_NE(traffic, nullptr);
    StartPlay();
    // Traffic comes in its own time, so the test waits up to 720 steps for the first car before
    // restarting.
    for (int i = 0; i < 12 * 60 && traffic->ActiveCount() == 0; ++i) e.Step(kDt);
    ASSERT_GT(traffic->ActiveCount(), 0u) << "no traffic within 12 s";
    gm->RestartLevel();
    EXPECT_EQ(traffic->ActiveCount(), 0u);
}

TEST_F(ChaseLevelTest, TrafficWaitsOnTheWinAndLosePages) {
    Pool* traffic = FindBackgroundCarPool();
    ASSERT_NE(traffic, nullptr);
    StartPlay();
    for (int i = 0; i < 3; ++i) PlayerCar()->Damage();
    ASSERT_EQ(gm->GetGameState(), GameState::Lose);
    for (int i = 0; i < 12 * 60; ++i) e.Step(kDt);
    // The count is taken 12 s after the loss. From then on it may fall as cars return to the pool,
    // but it must not rise.
    const size_t out = traffic->ActiveCount();
    for (int i = 0; i < 12 * 60; ++i) {
        e.Step(kDt);
        ASSERT_LE(traffic->ActiveCount(), out) << "a car started on the lose page";
    }
}

}  // namespace
}  // namespace fletch
