/*
 * These tests drive a small car over a flat floor and check its wheels, steering, brakes and its
 * leaving and re-entering the world. The Car helper makes a dynamic chassis first and then a
 * vehicle on it, and its methods set torque or steering by wheel role. Most tests let the car
 * settle for a while before judging it. The parking tests rely on a vehicle leaving with its
 * chassis and coming back only with a matching description.
 */
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace engine {
namespace {

using test::AddBox;
using test::AddFloor;
using test::kStep;
using test::RunFor;

// An 800 kg car on four wheels, front (z > 0) steering, rear driven.
struct Car {
    // The loops fix the wheel numbers the tests use: 0 is front and 1 rear at x = -0.8, 2 is front
    // and 3 rear at x = 0.8. Swapping the loops would change which wheel those numbers mean.
    explicit Car(PhysicsWorld& world) {
        BodyDesc d;
        d.mass = 800.0f;
        d.position = {0, 1.0f, 0};
        d.colliders = {ColliderDesc::Box({1.8f, 0.6f, 4.0f})};
        body = world.CreateBody(d);
        VehicleDesc v;
        v.chassis = body;
        for (float x : {-0.8f, 0.8f}) {
            for (float z : {1.4f, -1.4f}) {
                WheelDesc w;
                w.connection = {x, -0.2f, z};
                w.steering = z > 0;
                v.wheels.push_back(w);
            }
        }
        vehicle = world.CreateVehicle(v);
    }
    // Reaches the wheels that do not steer, here 1 and 3. The torque stays in force over later
    // steps until it is set again, so coasting needs Drive(0).
    void Drive(float torque) {
        for (int i = 0; i < vehicle->WheelCount(); ++i)
            if (!vehicle->Wheel(i).steering) vehicle->SetMotorTorque(i, torque);
    }
    void Brake(float torque) {
        for (int i = 0; i < vehicle->WheelCount(); ++i) vehicle->SetBrakeTorque(i, torque);
    }
    void Steer(float radians) {
        for (int i = 0; i < vehicle->WheelCount(); ++i)
            if (vehicle->Wheel(i).steering) vehicle->SetSteering(i, radians);
    }
    RigidBody* body = nullptr;
    Vehicle* vehicle = nullptr;
};

TEST(PhysicsVehicle, AcceleratesWithMotorTorqueAndStopsWithTheBrake) {
    PhysicsWorld world;
    AddFloor(world);
    Car car(world);
    ASSERT_TRUE(car.body && car.vehicle);
    // Lets the car drop from its starting height and come to rest on its wheels before they are
    // measured.
    RunFor(world, 1.0f);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        WheelState w = car.vehicle->WheelPose(i);
        EXPECT_TRUE(w.inContact);
        EXPECT_NEAR(w.position.y, 0.35f, 0.03f) << "the wheel stands on the floor";
        EXPECT_NEAR(w.contactPoint.y, 0.0f, 1e-3f);
    }
    EXPECT_NEAR(car.vehicle->ForwardSpeed(), 0.0f, 0.05f);

    car.Drive(400.0f);
    RunFor(world, 3.0f);
    float speed = car.vehicle->ForwardSpeed();
    EXPECT_GT(speed, 6.0f);
    EXPECT_GT(car.body->Position().z, 8.0f) << "forward is +z";
    EXPECT_NEAR(car.body->Position().x, 0.0f, 0.1f);
    EXPECT_GT(std::abs(car.vehicle->WheelPose(3).spin), 10.0f) << "the wheels roll";

    // The motor is cut first, or it would go on working against the brake.
    car.Drive(0.0f);
    car.Brake(1500.0f);
    float z = car.body->Position().z;
    RunFor(world, 3.0f);
    EXPECT_NEAR(car.vehicle->ForwardSpeed(), 0.0f, 0.05f);
    // Coasting would cover speed x 3 s. Slowing evenly to rest over the whole 3 s covers half of
    // that, so from 6 m/s the limit is 9 m rather than 18.
    EXPECT_LT(car.body->Position().z - z, speed * 3.0f * 0.5f) << "stopped well short of coasting";
    z = car.body->Position().z;
    // A further second with the brake on shows that the car holds its place and does not creep.
    RunFor(world, 1.0f);
    EXPECT_NEAR(car.body->Position().z, z, 0.01f);
}

TEST(PhysicsVehicle, SteeringTurnsTowardsPlusXAndWheelsCanBeSwitchedOff) {
    PhysicsWorld world;
    AddFloor(world);
    Car car(world);
    RunFor(world, 0.5f);
    car.Steer(0.3f);
    car.Drive(300.0f);
    RunFor(world, 3.0f);
    EXPECT_GT(car.body->Position().x, 1.0f);
    glm::vec3 forward = car.body->Rotation() * glm::vec3(0, 0, 1);
    EXPECT_GT(forward.x, 0.3f);

    // Wheel 0 is a front wheel; its rear neighbour, wheel 1, must keep its contact.
    car.vehicle->SetWheelEnabled(0, false);
    world.Step(kStep);
    EXPECT_FALSE(car.vehicle->WheelPose(0).inContact);
    EXPECT_TRUE(car.vehicle->WheelPose(1).inContact);
}

TEST(PhysicsVehicle, WheelsIgnoreTriggersAndIgnoredLayers) {
    PhysicsWorld world;
    int carLayer = world.Layers().Register("Car");
    int fence = world.Layers().Register("Fence");
    world.Layers().SetIgnore(carLayer, fence);
    AddFloor(world);
    // Both slabs rise above the floor, the trigger to 0.6 and the fence to 0.5, and the chassis
    // starts above them with its underside at 0.7. A contact at y = 0 proves the wheels looked
    // through both.
    AddBox(world, {0, 0.3f, 0}, {10, 0.6f, 10}, BodyType::Static, 0, true);
    AddBox(world, {0, 0.25f, 0}, {10, 0.5f, 10}, BodyType::Static, fence);
    Car car(world);
    // The layer changes after the vehicle was made, so the wheels must follow the chassis's
    // present layer to pass through the fence.
    car.body->SetLayer(carLayer);
    RunFor(world, 1.5f);
    EXPECT_NEAR(car.vehicle->WheelPose(0).contactPoint.y, 0.0f, 1e-3f) << "on the floor below";
}

TEST(PhysicsVehicle, AVehicleParkedWithItsChassisDrivesAsANewOneAfterItsReturn) {
    // Two identical cars drive, steer and brake the same way; then each chassis leaves and
    // comes back elsewhere, one keeping its vehicle, the other given a new one.
    PhysicsWorld keptWorld, madeWorld;
    AddFloor(keptWorld);
    AddFloor(madeWorld);
    Car kept(keptWorld), made(madeWorld);
    ASSERT_TRUE(kept.vehicle && made.vehicle);
    // Copied before anything is driven, to serve later both for restoring the one vehicle and for
    // making the other.
    VehicleDesc wheels;
    for (int i = 0; i < kept.vehicle->WheelCount(); ++i)
        wheels.wheels.push_back(kept.vehicle->Wheel(i));
    // Gives both cars a torque, a steering angle, a disabled wheel and a changed slip, so that
    // anything kept over the parking would show up afterwards.
    for (Car* car : {&kept, &made}) {
        car->Drive(400.0f);
        car->Steer(0.25f);
        car->vehicle->SetWheelEnabled(1, false);
        car->vehicle->SetFrictionSlip(2, 0.4f);
    }
    RunFor(keptWorld, 2.0f);
    RunFor(madeWorld, 2.0f);
    ASSERT_GT(std::abs(kept.vehicle->WheelPose(3).spin), 1.0f) << "its wheels have turned";

    keptWorld.ParkBody(kept.body);
    EXPECT_TRUE(keptWorld.IsParked(kept.vehicle)) << "it leaves with its chassis";
    EXPECT_EQ(kept.vehicle->Chassis(), kept.body);
    // The vehicle is destroyed before its chassis is parked, so this world holds no vehicle to
    // come back.
    madeWorld.DestroyVehicle(made.vehicle);
    madeWorld.ParkBody(made.body);
    RunFor(keptWorld, 0.5f);
    RunFor(madeWorld, 0.5f);

    BodyDesc back;
    back.mass = 800.0f;
    back.position = {6, 1.0f, -4};
    back.rotation = glm::angleAxis(1.2f, glm::vec3(0, 1, 0));
    back.colliders = {ColliderDesc::Box({1.8f, 0.6f, 4.0f})};
    ASSERT_TRUE(keptWorld.RestoreBody(kept.body, back));
    ASSERT_TRUE(madeWorld.RestoreBody(made.body, back));
    wheels.chassis = kept.body;
    ASSERT_TRUE(keptWorld.RestoreVehicle(kept.vehicle, wheels));
    EXPECT_FALSE(keptWorld.IsParked(kept.vehicle));
    wheels.chassis = made.body;
    made.vehicle = madeWorld.CreateVehicle(wheels);
    ASSERT_NE(made.vehicle, nullptr);
    // A restored vehicle starts from scratch: no torque, wheels enabled, no spin. Positions are
    // compared exactly, as both were set up from the same numbers.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kept.vehicle->MotorTorque(i), 0.0f);
        EXPECT_TRUE(kept.vehicle->IsWheelEnabled(i));
        EXPECT_EQ(kept.vehicle->WheelPose(i).position, made.vehicle->WheelPose(i).position);
        EXPECT_EQ(kept.vehicle->WheelPose(i).spin, 0.0f);
    }

    for (Car* car : {&kept, &made}) {
        car->Drive(300.0f);
        car->Steer(-0.2f);
    }
    // Exact equality over 150 steps, or 3 s, is a strict check: a leftover slip or steering angle
    // would push the two cars apart.
    for (int step = 0; step < 150; ++step) {
        keptWorld.Step(kStep);
        madeWorld.Step(kStep);
        ASSERT_EQ(kept.body->Position(), made.body->Position()) << "step " << step;
        ASSERT_EQ(kept.body->Rotation(), made.body->Rotation()) << "step " << step;
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(kept.vehicle->WheelPose(i).position, made.vehicle->WheelPose(i).position);
            ASSERT_EQ(kept.vehicle->WheelPose(i).spin, made.vehicle->WheelPose(i).spin);
        }
    }
    // Two cars standing still would match as well, so this makes sure they moved.
    EXPECT_GT(std::abs(kept.vehicle->ForwardSpeed()), 3.0f) << "it drives";
}

TEST(PhysicsVehicle, AParkedVehicleIsInertAndComesBackOnlyOnItsOwnChassis) {
    PhysicsWorld world;
    AddFloor(world);
    Car car(world);
    VehicleDesc wheels;
    wheels.chassis = car.body;
    for (int i = 0; i < car.vehicle->WheelCount(); ++i)
        wheels.wheels.push_back(car.vehicle->Wheel(i));
    RunFor(world, 0.5f);
    // Parks the vehicle alone; the chassis stays in the world and drops. Lying on the floor, a box
    // 0.6 high has its centre at 0.3, below the 0.5 used as the dividing line.
    world.ParkVehicle(car.vehicle);
    RunFor(world, 1.0f);
    EXPECT_LT(car.body->Position().y, 0.5f) << "no wheels hold the chassis up";

    // The number of wheels must match that of the parked vehicle.
    VehicleDesc fewer = wheels;
    fewer.wheels.pop_back();
    EXPECT_FALSE(world.RestoreVehicle(car.vehicle, fewer));
    VehicleDesc elsewhere = wheels;
    // This box is dynamic and could carry a vehicle, so the refusal comes from its not being the
    // vehicle's own chassis.
    elsewhere.chassis = AddBox(world, {5, 2, 0});
    EXPECT_FALSE(world.RestoreVehicle(car.vehicle, elsewhere));
    // A refused restore leaves the vehicle parked, and the right description still works
    // afterwards.
    EXPECT_TRUE(world.IsParked(car.vehicle));
    ASSERT_TRUE(world.RestoreVehicle(car.vehicle, wheels));
    RunFor(world, 1.0f);
    EXPECT_GT(car.body->Position().y, 0.5f) << "standing on its wheels again";

    world.ParkVehicle(car.vehicle);
    // The parked vehicle outlives its chassis: it reports none, can no longer be restored, and
    // still has to be destroyed on its own.
    world.DestroyBody(car.body);
    EXPECT_EQ(car.vehicle->Chassis(), nullptr);
    EXPECT_FALSE(world.RestoreVehicle(car.vehicle, wheels));
    world.DestroyVehicle(car.vehicle);
    RunFor(world, 0.1f);
}

TEST(PhysicsVehicle, BadVehicleDescriptionsAreRejected) {
    PhysicsWorld world;
    RigidBody* still = AddBox(world, {0, 0, 0}, glm::vec3(1.0f), BodyType::Static);
    LogCapture log;
    VehicleDesc v;
    v.chassis = still;
    // One wheel with default values, so that the static chassis is the only thing wrong.
    v.wheels.resize(1);
    EXPECT_EQ(world.CreateVehicle(v), nullptr);
    EXPECT_TRUE(log.Contains("dynamic"));
    // A dynamic chassis clears the first complaint and leaves the zero radius as the reason; the
    // message names the wheel by its index.
    v.chassis = AddBox(world, {0, 2, 0});
    v.wheels[0].radius = 0.0f;
    EXPECT_EQ(world.CreateVehicle(v), nullptr);
    EXPECT_TRUE(log.Contains("wheels[0].radius"));
}

}  // namespace
}  // namespace engine
