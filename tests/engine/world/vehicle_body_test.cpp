#include "engine/world/vehicle_body.h"

#include "engine/physics/physics_world.h"
#include "world_test_util.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <functional>
#include <memory>

namespace engine {
namespace {

using namespace engine::test;

// An 800 kg car: front wheels (z > 0) steer, rear wheels drive; every wheel has a visual.
struct Car {
    explicit Car(Engine& e) {
        root = e.CreateObject("Car");
        root->GetTransform().SetPosition({0, 1, 0});
        root->AddComponent<BoxCollider>()->SetSize({1.8f, 0.6f, 4.0f});
        root->AddComponent<Rigidbody>()->SetMass(800.0f);
        vehicle = root->AddComponent<VehicleBody>();
        for (float x : {-0.8f, 0.8f}) {
            for (float z : {1.4f, -1.4f}) {
                WheelDesc w;
                w.connection = {x, -0.2f, z};
                w.steering = z > 0;
                SceneObject* visual = e.CreateObject("Wheel", &root->GetTransform());
                visuals.push_back(visual);
                vehicle->AddWheel(w, &visual->GetTransform());
            }
        }
    }
    void Drive(float torque) {
        for (int i : {1, 3}) vehicle->SetMotorTorque(i, torque);
    }
    void Steer(float degrees) {
        for (int i : {0, 2}) vehicle->SetSteerAngle(i, degrees);
    }
    SceneObject* root;
    VehicleBody* vehicle;
    std::vector<SceneObject*> visuals;
};

TEST(WorldVehicle, DrivesSteersAndPosesItsWheels) {
    Engine engine;
    Floor(engine);
    Car car(engine);
    car.Drive(400.0f);  // kept until the vehicle is made
    engine.Step(kFrame);
    EXPECT_TRUE(car.vehicle->IsInWorld());
    engine.Run(150, kFrame);
    const float speed = car.vehicle->ForwardSpeed();
    EXPECT_GT(speed, 6.0f);
    EXPECT_GT(car.root->GetTransform().Position().z, 8.0f) << "forward is +z";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(car.vehicle->IsGrounded(i));
        const WheelState s = car.vehicle->GetWheelState(i);
        EXPECT_LT(glm::distance(car.visuals[i]->GetTransform().Position(), s.position), 1e-4f);
        EXPECT_NEAR(s.position.y, 0.35f, 0.05f);
    }

    car.Steer(20.0f);
    const float x = car.root->GetTransform().Position().x;
    engine.Run(50, kFrame);
    EXPECT_GT(car.root->GetTransform().Position().x, x + 1.0f) << "turns towards +x";
}

TEST(WorldVehicle, TheVehicleIsMadeAgainWhenItsBodyComesBack) {
    Engine engine;
    Floor(engine);
    Car car(engine);
    engine.Run(20, kFrame);
    ASSERT_TRUE(car.vehicle->IsInWorld());
    car.root->SetActive(false);
    EXPECT_FALSE(car.vehicle->IsInWorld());
    engine.Run(5, kFrame);
    EXPECT_EQ(PhysicsSystem::Of(engine).World().BodyCount(), 1);  // just the floor
    car.root->SetActive(true);
    car.Drive(400.0f);
    engine.Run(100, kFrame);
    EXPECT_TRUE(car.vehicle->IsInWorld());
    EXPECT_GT(car.vehicle->ForwardSpeed(), 3.0f);

    // Losing the Rigidbody alone takes the vehicle out too.
    engine.Destroy(car.root->GetComponent<Rigidbody>());
    engine.Run(2, kFrame);
    EXPECT_FALSE(car.vehicle->IsInWorld());
    EXPECT_EQ(car.vehicle->ForwardSpeed(), 0.0f);
}

// Runs one job in its next fixed update, as level code spawns cars.
class Spawner final : public Behaviour {
public:
    std::function<void()> job;

protected:
    void FixedUpdate() override {
        if (!job) return;
        const std::function<void()> run = std::move(job);
        job = nullptr;
        run();
    }
};

TEST(WorldVehicle, ACarMadeWholeBeforeItIsSwitchedOnDrivesAsOneMadeThen) {
    // A pool's way: the car is built (its body too) and switched off at once; later a level's
    // fixed update switches it on somewhere else and reads its body. Its vehicle, kept from the
    // build, must come in on the same step and drive the same as that of a car made then.
    const glm::vec3 place{3.0f, 0.75f, -2.0f};  // the wheels touch the floor at once
    const auto start = [place](Engine& e, Car& car) {
        car.root->GetTransform().SetPosition(place);
        car.root->SetActive(true);
        car.Drive(400.0f);
        car.Steer(10.0f);
        PhysicsSystem::Of(e).Flush();  // a spawn reads the body it placed
    };
    Engine kept;
    Floor(kept);
    std::unique_ptr<Car> early;
    {
        BuildScope build(kept);
        early = std::make_unique<Car>(kept);
    }
    PhysicsSystem::Of(kept).Flush();  // the body built while it is on
    ASSERT_NE(early->root->GetComponent<Rigidbody>()->Handle(), nullptr);
    early->root->SetActive(false);
    kept.Run(10, kFrame);
    kept.CreateObject("Spawner")->AddComponent<Spawner>()->job = [&] { start(kept, *early); };

    Engine fresh;
    Floor(fresh);
    fresh.Run(10, kFrame);
    std::unique_ptr<Car> late;
    fresh.CreateObject("Spawner")->AddComponent<Spawner>()->job = [&] {
        late = std::make_unique<Car>(fresh);
        start(fresh, *late);
    };

    kept.Step(kFrame);
    fresh.Step(kFrame);
    ASSERT_TRUE(late);
    for (int frame = 0; frame < 120; ++frame) {
        kept.Step(kFrame);
        fresh.Step(kFrame);
        ASSERT_EQ(early->vehicle->IsInWorld(), late->vehicle->IsInWorld()) << "frame " << frame;
        ASSERT_EQ(early->root->GetTransform().Position(), late->root->GetTransform().Position())
            << "frame " << frame;
        ASSERT_EQ(early->visuals[0]->GetTransform().Position(),
                  late->visuals[0]->GetTransform().Position())
            << "frame " << frame;
    }
    EXPECT_TRUE(early->vehicle->IsInWorld());
    EXPECT_GT(early->vehicle->ForwardSpeed(), 3.0f);
}

}  // namespace
}  // namespace engine
