/*
 * Assembles a chase level under the given root from its data. The player's car is made first,
 * because the road controller follows its transform and the level takes both its mover and its
 * character pivot. Road pieces and enemy cars are passed on as template names, so nothing of them
 * is instantiated here. The remaining numbers are copied straight into the parts' public fields.
 */
#include "game/flow/chase_level_builder.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "game/flow/level_data.h"
#include "game/flow/level_with_car.h"
#include "game/flow/runtime_environmant_controller.h"
#include "game/vehicles/background_car.h"
#include "game/vehicles/car_models.h"
#include "game/vehicles/main_car_mover.h"

namespace fletch {
namespace {

// Traffic on the far lane comes towards the player's car from ahead and passes it.
constexpr float kTrafficAhead = 45.0f;    // units ahead of the player's car
constexpr float kTrafficLane = -2.0f;     // world x of the oncoming lane, units
constexpr float kTrafficLength = 90.0f;   // units a traffic car drives
// With the length above, a traffic car covers 90 units in 4.5 s, or 20 units per second.
constexpr float kTrafficDuration = 4.5f;  // game s

}  // namespace

LevelWithCar* BuildChaseLevel(engine::SceneObject& root, const LevelData& data) {
    engine::Engine& e = root.GetEngine();
    // The player's car template stands for the whole set: if it is found, the other vehicle
    // templates are taken to be registered as well.
    if (!e.FindTemplate(kPlayerCarTemplate)) RegisterVehicleTemplates(e);
    // data.chase must be set, since it is dereferenced without a test.
    const ChaseLevelData& chase = *data.chase;
    auto* level = root.AddComponent<LevelWithCar>();

    engine::SceneObject* carObject = e.Instantiate(kPlayerCarTemplate, &root.GetTransform());
    carObject->GetTransform().SetPosition(data.start.position);
    auto* car = carObject->GetComponent<MainCarMover>();
    car->_speedMovement = chase.speed;
    car->_life = chase.lives;
    car->_distanceForFollow = chase.followDistance;

    engine::SceneObject* road = e.CreateObject("Road", &root.GetTransform());
    auto* controller = road->AddComponent<RuntimeEnvironmantController>();
    std::vector<std::string> pieces;
    for (RoadPieceKind kind : chase.road) pieces.push_back(RoadPieceTemplate(kind));
    controller->SetEnvironments(std::move(pieces));
    controller->SetTarget(&carObject->GetTransform());
    controller->_startElementsCount = chase.roadPieces;

    engine::SceneObject* dynamic = e.CreateObject("DynamicEnvironment", &root.GetTransform());
    if (chase.traffic) {
        engine::SceneObject* spawner = e.CreateObject("TrafficSpawner", &dynamic->GetTransform());
        // Ahead is negative z here. A traffic car starting 45 units ahead and driving 90 ends 45
        // units behind the starting point of the player's car.
        spawner->GetTransform().SetLocalPosition({kTrafficLane, 0.0f, -kTrafficAhead});
        auto* s = spawner->AddComponent<BackgroundCarSpawner>();
        s->_durationMovement = kTrafficDuration;
        s->_lenghtMovement = kTrafficLength;
    }

    std::vector<std::string> cars;
    for (EnemyCarKind kind : chase.cars) cars.push_back(EnemyCarTemplate(kind));
    level->SetParts(car, controller, std::move(cars), &dynamic->GetTransform());
    level->_maxCarsOnLevel = chase.carsToWin;
    level->_torqueMultiplayer = chase.torque;
    level->_maxTorque = chase.maxTorque;
    level->_maxVelocity = chase.maxVelocity;
    level->_carSpawnX = chase.carSpawnX;
    MainCarMover* mover = car;
    // The character's start is a pivot on the car itself, not a fixed point of the level, so it
    // moves with the car.
    level->SetAuthoredData(data.guid, data.theme, data.groupIcon, mover->CharacterPivot());
    return level;
}

}  // namespace fletch
