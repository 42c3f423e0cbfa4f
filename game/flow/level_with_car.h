#pragma once
// A chase level: the character rides in the player's car (MainCarMover) down an endless
// road (RuntimeEnvironmantController) while enemy cars (CarBot) come up from behind, one or
// two at a time, pull in behind the player's car and follow it until they ram it. Each car
// the player destroys fills the progress bar; destroying _maxCarsOnLevel of them wins. A car
// that dies without the player (a ram, falling too far behind) is replaced.
//
// The first time a player meets a chase level, target markers point at what to shoot (the
// tutorial step FirstShootOnLevelWithCar): at every occupant of the first car and at the
// driver of each later one, and every group holds a single car.

#include "core/helpers/controlled_random.h"
#include "engine/tween/tween.h"
#include "engine/world/physics_system.h"
#include "game/flow/level_base.h"

#include <string>
#include <utility>
#include <vector>

namespace fletch {

class CarBot;
class MainCarMover;
class Pool;
class RuntimeEnvironmantController;

class LevelWithCar : public LevelBase {
public:
    static constexpr float kSpawnLaunchSpeed = 300.0f;  // units/s along the car's forward
    static constexpr float kWaitForAtackDelay = 2.0f;   // game s of following before it counts
    static constexpr float kRaycastHeight = 100.0f;     // units above a spawn point

    bool _isSpawnNewCar = true;
    float _carSpawnX = 30.0f;           // units: sideways distance at which cars are placed
    int _maxCarsOnLevel = 8;            // cars to destroy to win; also the spawn budget, >= 1
    float _torqueMultiplayer = 200.0f;  // N m handed to each car
    float _maxTorque = 400.0f;          // N m
    float _maxVelocity = 20.0f;         // units per second

    LevelType ClassLevelType() const override { return LevelType::Chase; }

    // Authoring: the player's car, the road, the car templates (engine template names) and
    // the scenery that rides along with the player's car.
    void SetParts(MainCarMover* mainCarMover, RuntimeEnvironmantController* road,
                  std::vector<std::string> cars, engine::Transform* dynamicEnvironment);

    MainCarMover* GetMainCarMover() const { return _mainCarMover; }
    RuntimeEnvironmantController* GetRuntimeEnvironmantController() const { return _road; }
    const std::vector<CarBot*>& CarsOnLevel() const { return _carsOnLevel; }
    const std::vector<CarBot*>& WaitForAtackCars() const { return _waitForAtackCars; }
    int KilledCars() const { return _killedCars; }
    int CarsOnLevelLeft() const { return _carsOnLevelLeft; }
    int CarsInGroupCount() const { return _carsInGroupCount; }
    const std::vector<std::string>& Cars() const { return _cars; }

    void Init() override;
    void LevelStart() override;
    void LevelWin() override;
    void LevelLose() override;
    void KillAllEnemies(const glm::vec3& ammoHitPosition) override;
    // A revived chase: the counters of the interrupted try, the bar filled to match.
    void Revive(int killedCars, int carsLeft);
    void KillAllCars();
    // Registers a car placed by hand (the video car).
    void AddCarOnLevel(CarBot* carBot);
    void KilledCar(bool isKilledByPlayer, CarBot* carBot);

protected:
    void Update() override;
    // The character rides at the start point on the player's car. It follows the point
    // rather than being its child, so that the level never takes the character with it when
    // it is destroyed.
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void FollowStartPoint();
    // Wrecks left 60 units or more behind the player's car are switched off (a dead car is
    // never used again, so it does not go back to its pool).
    void PutAwayWrecks();
    void SpawnCar(const glm::vec3& spawnPosition, int side);
    // KilledCar hears of the car's death (once per car).
    void Follow(CarBot& car);
    void SetProgress(float fill, bool isInst);

    MainCarMover* _mainCarMover = nullptr;
    RuntimeEnvironmantController* _road = nullptr;
    std::vector<std::string> _cars;
    engine::Transform* _dynamicEnvironment = nullptr;
    std::vector<CarBot*> _carsOnLevel;
    int _carsOnLevelLeft = 0;
    int _killedCars = 0;
    std::vector<CarBot*> _waitForAtackCars;
    ControlledRandom<Pool*> _randomCarPools;
    int _carsInGroupCount = 0;
    std::vector<engine::Tween> _waitTweens;      // the running ones; finished ones make room
    std::vector<engine::PhysicsHit> _spawnHits;  // SpawnCar's ray, kept
    // Where each car on its way in will follow the player's car, until it arrives.
    std::vector<std::pair<CarBot*, glm::vec3>> _followOffsets;
};

}  // namespace fletch
