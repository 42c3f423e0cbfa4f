/*
 * Runs a real chase scene and checks how its cars take damage, die, steer, slow down and get
 * dropped. A test starts play, waits for a car that follows the player, then shoots it or moves
 * its target and steps the engine until the effect shows. Results are read from the car, its
 * vehicle body and the chase's own counters, which have to agree: a death credited to the player
 * raises the kill count, one without credit does not. A second fixture does the same on another
 * level, where a rider with a balloon can blow up his car.
 */
#include "game/vehicles/car_bot.h"

#include "engine/scene/particle_system.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/vehicle_body.h"
#include "game/player/arrow_ammo.h"
#include "game/progression/dropper.h"
#include "game/vehicles/wheel.h"
#include "tests/game/vehicles/chase_scene.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace fletch {
namespace {

using testing_chase::kDt;

// The chase scene comes in as a second base and is built anew for each test. Play begins only with
// StartPlay, so a test can change settings on gm before it.
class CarBotTest : public ::testing::Test, protected testing_chase::ChaseScene {
protected:
    // Records every OnKilled of a car.
    struct Deaths {
        // A count and not a flag, so a car that reports its death twice is caught.
        int count = 0;
        // Means something only when count is above 0, since false is also the starting value.
        bool lastByPlayer = false;
    };
    // A real arrow fired from 3 m above the car's body straight down into it.
    ArrowAmmo* ShootBody(CarBot& car) {
        // Returns null if the car has no Body, and otherwise the arrow even when it missed, so
        // callers check both the pointer and IsHitted.
        engine::Transform* body = car.GetTransform().Find("Body");
        EXPECT_NE(body, nullptr);
        if (!body) return nullptr;
        ArrowAmmo* arrow = BuildArrow(*e.CreateObject("TestArrow"), 30.0f);
        // The arrow looks straight down, so the up hint has to be another axis; a vertical one
        // would be parallel to the view and leave the rotation undefined.
        arrow->GetTransform().SetPositionAndRotation(
            body->Position() + glm::vec3(0, 3.0f, 0),
            engine::LookRotation(glm::vec3(0, -1, 0), glm::vec3(0, 0, 1)));
        arrow->Shoot();
        for (int i = 0; i < 30 && !arrow->IsHitted(); ++i) e.Step(kDt);
        return arrow;
    }
    // Call it before the shot, as earlier deaths are not seen. The listener holds its own share of
    // the record, so the record stays valid for as long as the car keeps the listener.
    std::shared_ptr<Deaths> Record(CarBot& car) {
        auto deaths = std::make_shared<Deaths>();
        car.OnKilled.Add([deaths](bool byPlayer, CarBot*) {
            ++deaths->count;
            deaths->lastByPlayer = byPlayer;
        });
        return deaths;
    }
};

TEST_F(CarBotTest, KillingTheDriverKillsTheCarAndItsPassengersWithTheCredit) {
    StartPlay();
    CarBot* car = WaitForFollowingCar();
    ASSERT_NE(car, nullptr);
    auto deaths = Record(*car);
    ShootDriver(*car);
    EXPECT_FALSE(car->IsLive());
    EXPECT_EQ(deaths->count, 1);
    EXPECT_TRUE(deaths->lastByPlayer);
    for (EnemyInCar* occupant : car->EnemiesInCar()) EXPECT_FALSE(occupant->IsLive());
    EXPECT_EQ(Chase()->KilledCars(), 1);
    // A dead car's wheels no longer drive and it brakes.
    for (Wheel* w : car->Wheels()) {
        EXPECT_EQ(car->GetVehicleBody()->MotorTorque(w->WheelIndex()), 0.0f);
        EXPECT_GT(car->GetVehicleBody()->BrakeTorque(w->WheelIndex()), 0.0f);
    }
}

TEST_F(CarBotTest, ThreeProjectileHitsOnTheBodyGiveSmokeFireThenTheExplosion) {
    StartPlay();
    CarBot* car = WaitForFollowingCar();
    ASSERT_NE(car, nullptr);
    auto deaths = Record(*car);
    engine::Transform* bodyTransform = car->GetTransform().Find("Body");
    ASSERT_NE(bodyTransform, nullptr);
    engine::SceneObject* body = &bodyTransform->GetSceneObject();
    ASSERT_EQ(body->Tag(), "CarDamage");
    // Taken before the first shot, so that only the coins of this car are counted.
    const int dropsBefore = gm->GetXpDropper()->DroppedCount();
    for (int hit = 0; hit < 3; ++hit) {
        // A real arrow, fired from just above the car's bonnet straight down into the body.
        ArrowAmmo* arrow = BuildArrow(*e.CreateObject("TestArrow"), 30.0f);
        // Read again for each shot, because the car keeps moving between hits.
        const glm::vec3 top = body->GetTransform().Position() + glm::vec3(0, 3.0f, 0);
        arrow->GetTransform().SetPositionAndRotation(
            top, engine::LookRotation(glm::vec3(0, -1, 0), glm::vec3(0, 0, 1)));
        arrow->Shoot();
        // Gives the arrow up to 30 steps to land and stops at the hit, so the life count is read
        // right after it.
        for (int i = 0; i < 30 && !arrow->IsHitted(); ++i) e.Step(kDt);
        ASSERT_TRUE(arrow->IsHitted()) << "hit " << hit;
        EXPECT_EQ(arrow->LastHitKind(), AmmoHitKind::Car);
        if (hit < 2) {
            EXPECT_TRUE(car->IsLive()) << "hit " << hit;
            // The first hit (0) leaves 2 lives and the second (1) leaves 1; the third is fatal and
            // is checked after the loop.
            EXPECT_EQ(car->LifeCount(), 2 - hit);
        }
    }
    EXPECT_FALSE(car->IsLive());
    // Three hits but a single death report: the two earlier ones only damage the car.
    EXPECT_EQ(deaths->count, 1);
    EXPECT_TRUE(deaths->lastByPlayer);
    // The explosion's two coins, 1 m above the car.
    EXPECT_EQ(gm->GetXpDropper()->DroppedCount() - dropsBefore, 2);
    EXPECT_EQ(Chase()->KilledCars(), 1);
}

TEST_F(CarBotTest, WithTheAmmoEffectSettingOneHitDestroysTheCarWithTheBowsLook) {
    // Set before StartPlay, so the whole chase runs with it.
    gm->_isKillCarWithAmmoEffect = true;
    StartPlay();
    CarBot* car = WaitForFollowingCar();
    ASSERT_NE(car, nullptr);
    ArrowAmmo* arrow = ShootBody(*car);
    ASSERT_TRUE(arrow && arrow->IsHitted());
    EXPECT_FALSE(car->IsLive());
    EXPECT_EQ(Chase()->KilledCars(), 1);
    // The plain bow: a destruction style from the level manager's bag, with its sound.
    EXPECT_EQ(car->Destructions().size(), 1u);
}

TEST_F(CarBotTest, ACarSixtyUnitsFromItsTargetIsDroppedWithoutCredit) {
    StartPlay();
    CarBot* car = WaitForFollowingCar();
    ASSERT_NE(car, nullptr);
    auto deaths = Record(*car);
    // Kept for the last check: a car dropped without credit has to raise this number by one.
    const int left = Chase()->CarsOnLevelLeft();
    // One unit inside the limit of 60, which leaves little room for the car's own movement during
    // the single step.
    car->SetNewTarget(car->GetTransform().Position() + glm::vec3(0, 0, -59.0f),
                      CarCompleteDestinationType::Nan);
    e.Step(kDt);
    ASSERT_TRUE(car->IsLive()) << "59 units is still in reach";
    // Measured from where the car is now, after the step above, so the distance is again known:
    // 61, just past the limit.
    car->SetNewTarget(car->GetRigidbody()->Position() + glm::vec3(0, 0, -61.0f),
                      CarCompleteDestinationType::Nan);
    e.Step(kDt);
    EXPECT_FALSE(car->IsLive());
    // A dropped car is also switched off, not merely marked dead.
    EXPECT_FALSE(car->GetSceneObject().ActiveSelf());
    EXPECT_EQ(deaths->count, 1);
    EXPECT_FALSE(deaths->lastByPlayer);
    EXPECT_EQ(Chase()->KilledCars(), 0);
    EXPECT_EQ(Chase()->CarsOnLevelLeft(), left + 1) << "a car lost without the player is replaced";
}

TEST_F(CarBotTest, WithoutATargetACarNeitherDrivesNorIsDropped) {
    StartPlay();
    CarBot* car = WaitForFollowingCar();
    ASSERT_NE(car, nullptr);
    // 100 units is well past the drop distance of 60, so the car can survive only because its
    // follow data is cleared next.
    car->SetNewTarget(car->GetTransform().Position() + glm::vec3(0, 0, -100.0f),
                      CarCompleteDestinationType::Stop);
    // Stop resets the follow data only on arrival; a Nan follow type is the state after it.
    const_cast<CarFollowData&>(car->GetCarFollowData()).Reset();
    // Torque left from the chase is cleared by hand; whatever is found after the 30 steps was put
    // there by the car.
    for (Wheel* w : car->Wheels()) car->GetVehicleBody()->SetMotorTorque(w->WheelIndex(), 0.0f);
    e.Run(30, kDt);
    EXPECT_TRUE(car->IsLive());
    for (Wheel* w : car->Wheels())
        EXPECT_EQ(car->GetVehicleBody()->MotorTorque(w->WheelIndex()), 0.0f);
}

TEST_F(CarBotTest, FollowingThePlayerTheSpeedIsCappedByTheDistance) {
    StartPlay();
    CarBot* car = WaitForFollowingCar();
    ASSERT_NE(car, nullptr);
    // A target 2 units ahead of the car: at most 2 x 3 = 6 units per second.
    engine::Rigidbody* body = car->GetRigidbody();
    car->_sinStrange = 0.0f;  // no weave: the distance is exactly the offset
    car->SetNewTarget(body->Position() + 2.0f * car->GetTransform().Forward(),
                      CarCompleteDestinationType::Nan);
    // Starts at 15, well above the cap of 6, so the car has to be slowed down and cannot pass by
    // merely being slow.
    body->SetVelocity(car->GetTransform().Forward() * 15.0f);
    e.Run(3, kDt);  // at least one physics step
    // The cap holds before each step; the motor adds a little within it.
    EXPECT_LE(glm::length(body->Velocity()), 6.0f + 1.0f);
}

TEST_F(CarBotTest, TheFrontWheelsSteerTowardsTheTargetAtMostFortyFiveDegrees) {
    StartPlay();
    CarBot* car = WaitForFollowingCar();
    ASSERT_NE(car, nullptr);
    // Following the player is turned off so that the test alone chooses where the car heads.
    car->IsFollowPlayer = false;
    engine::Transform& t = car->GetTransform();
    struct Case {
        glm::vec3 direction;  // car space
        float expected;       // degrees
    };
    // The side targets lie 90 degrees off the nose, so the expected 45 is the steering limit and
    // not the angle to the target.
    for (const Case c : {Case{{0, 0, 1}, 0.0f}, Case{{1, 0, 0}, 45.0f}, Case{{-1, 0, 0}, -45.0f}}) {
        for (int i = 0; i < 120; ++i) {
            // The target is placed afresh in car space before each step. A fixed one would drift
            // towards the nose as the car turns, and the wheels would straighten.
            car->SetNewTarget(t.Position() + 10.0f * t.TransformDirection(c.direction),
                              CarCompleteDestinationType::Nan);
            e.Step(kDt);
        }
        for (Wheel* w : car->Wheels()) {
            const float steer = car->GetVehicleBody()->SteerAngle(w->WheelIndex());
            if (w->IsSteering())
                EXPECT_NEAR(steer, c.expected, 8.0f)
                    << "target towards x " << c.direction.x << ", car up " << t.Up().y;
            else
                EXPECT_EQ(steer, 0.0f);
        }
    }
}

TEST_F(CarBotTest, DestructionLooksPlayTheirParts) {
    StartPlay();
    CarBot* car = WaitForFollowingCar();
    ASSERT_NE(car, nullptr);
    car->DestructWithEffect(CarDestructionType::BrokenWheels, false);
    int broken = 0;
    // The number of broken wheels may vary between one and two, so they are counted; each must
    // have lost both its collider and its visible part.
    for (Wheel* w : car->Wheels()) {
        if (!w->BrokenWheel()) continue;
        ++broken;
        EXPECT_FALSE(w->IsColliderEnabled());
        EXPECT_FALSE(w->Visual()->GetSceneObject().ActiveSelf());
    }
    EXPECT_GE(broken, 1);
    EXPECT_LE(broken, 2);
    // The value 7 names no style, so the list must still hold just the one entry from the first
    // call.
    car->DestructWithEffect(static_cast<CarDestructionType>(7), true);
    EXPECT_EQ(car->Destructions().size(), 1u) << "an unknown style does nothing";
}

}  // namespace
}  // namespace fletch

namespace fletch {
namespace {

class BalloonCarTest : public ::testing::Test, protected testing_chase::ChaseScene {
protected:
    // Picks the level on which jeeps with a balloon rider can appear.
    BalloonCarTest() : ChaseScene(false, "chase_004") {}
};

TEST_F(BalloonCarTest, ShootingTheBalloonRiderBlowsUpHisCar) {
    StartPlay();
    EnemyInCar* balloon = nullptr;
    CarBot* car = nullptr;
    // Balloon jeeps come among plain ones, so up to six cars are looked at before the test gives
    // up.
    for (int tries = 0; tries < 6 && !balloon; ++tries) {
        car = WaitForFollowingCar();
        ASSERT_NE(car, nullptr);
        // Inside this loop e is an occupant and hides the scene's engine of the same name.
        for (EnemyInCar* e : car->EnemiesInCar())
            if (e->_isExplosionEnemy && e->GetSceneObject().ActiveInHierarchy()) balloon = e;
        // Killing the driver takes this car out of the chase, so the next wait finds another.
        if (!balloon) ShootDriver(*car);  // a plain jeep: the next one
    }
    ASSERT_NE(balloon, nullptr) << "no balloon jeep came";
    // Plain jeeps shot while searching already count as kills, so the check is made against this
    // number and not against 1.
    const int killed = Chase()->KilledCars();
    // Kills the rider directly at his head, so the outcome does not depend on an arrow's aim.
    balloon->Kill(balloon->HeadPoint().Position());
    EXPECT_FALSE(car->IsLive());
    EXPECT_EQ(Chase()->KilledCars(), killed + 1);
    // The whole balloon is hidden and the burst one shown in its place.
    EXPECT_FALSE(car->GetTransform().Find("EnemyInCar_1/Balloon")->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(
        car->GetTransform().Find("EnemyInCar_1/BalloonBurst")->GetSceneObject().ActiveSelf());
    // The explosion takes everyone in the car, not just the rider who was hit.
    for (EnemyInCar* e : car->EnemiesInCar()) EXPECT_FALSE(e->IsLive());
}

}  // namespace
}  // namespace fletch
