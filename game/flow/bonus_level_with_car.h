#pragma once
// A bonus level over car lanes: the character stands above a few lanes on which enemy cars
// drive from a spawn point to a destination, without end, and shoots the occupants for
// experience until the countdown ends (a win when it ends during Gameplay). Each car's kind
// is drawn by weight from authored car groups. Cars are instantiated, not pooled, and go by
// sinking into the ground: at once when they arrive, 3 s after they are killed.
//
// Each lane's next car comes after real seconds (slow motion does not stretch the gaps);
// the occupants' set-up and the wait after a kill are game time.

#include "core/helpers/chance_selector.h"
#include "core/update/timer.h"
#include "engine/tween/tween.h"
#include "game/flow/level_base.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

namespace fletch {

class AlertButton;
class CarBot;

// One lane.
struct BonusLevelWithCarSpawnerData {
    engine::Transform* SpawnPoint = nullptr;
    engine::Transform* DestinationPoint = nullptr;
    engine::Tween DelaySpawnTween;         // the lane's pending spawn
    glm::vec2 RangeSpawnTime{2.0f, 4.0f};  // real s between cars [min, max], > 0
};

// One car group: car templates (engine template names), one drawn uniformly, and a weight.
struct BonusLevelWithCarObjectsData {
    std::vector<std::string> Cars;
    float Chance = 1.0f;  // relative weight, >= 0
};

class BonusLevelWithCar : public LevelBase {
public:
    static constexpr float kRaycastHeight = 100.0f;     // m above a spawn point
    static constexpr float kSpawnLaunchSpeed = 300.0f;  // units/s along the car's forward
    static constexpr float kOccupantsSetUp = 0.5f;      // game s before riders go limp-free
    static constexpr float kDespawnDelay = 3.0f;        // game s a killed car stays
    static constexpr float kSinkHeight = -5.0f;         // world y a car sinks to, m
    static constexpr float kSinkTime = 2.0f;            // game s of the sink

    float _torqueMultiplayer = 100.0f;  // N m handed to each car
    float _maxTorque = 200.0f;          // N m
    float _maxVelocity = 10.0f;         // units/s
    float _levelDuration = 30.0f;       // game s of the countdown, > 0

    LevelType ClassLevelType() const override { return LevelType::BonusWithCar; }

    // Authoring: set by the level's builder.
    void SetParts(engine::Transform* lookPoint, std::vector<BonusLevelWithCarSpawnerData> lanes,
                  std::vector<BonusLevelWithCarObjectsData> groups,
                  std::vector<AlertButton*> alertButtons = {});

    engine::Transform* LookPoint() const { return _lookPoint; }
    const std::vector<CarBot*>& CarsOnLevel() const { return _carsOnLevel; }
    const std::vector<BonusLevelWithCarSpawnerData>& SpawnerDatas() const { return _spawnerDatas; }
    const ChanceSelector<BonusLevelWithCarObjectsData>& SpawnChanceSelector() const {
        return _spawnChanceSelector;
    }
    const Timer* LevelTimer() const { return _timerLevelDuratuion.get(); }
    // Cars instantiated so far and cars whose sink has ended (their objects destroyed).
    int SpawnedCars() const { return _spawnedCars; }
    int RemovedCars() const { return _removedCars; }

    void Init() override;
    void LevelStart() override;
    void KillAllEnemies(const glm::vec3& ammoHitPosition) override;

    // A car template drawn by weight (group), then uniformly (car in the group).
    std::string ChooseCar() const;
    void StartSpawnCars();
    CarBot* LoopSpawnCar(size_t lane);
    CarBot* SpawnCar(size_t lane, const glm::vec3& position);
    // Kills every car (Kill(false)); for the debug menu.
    void KillAllCars();
    void DespawnCar(CarBot* car);

    ~BonusLevelWithCar() override;

protected:
    void OnDestroy() override;

private:
    void RemoveCar(CarBot* car);

    engine::Transform* _lookPoint = nullptr;
    std::vector<AlertButton*> _alertButtons;
    std::vector<BonusLevelWithCarSpawnerData> _spawnerDatas;
    std::vector<BonusLevelWithCarObjectsData> _spawnObjectsDatas;
    std::vector<CarBot*> _carsOnLevel;
    std::unique_ptr<Timer> _timerLevelDuratuion;
    ChanceSelector<BonusLevelWithCarObjectsData> _spawnChanceSelector;
    std::vector<engine::Tween> _carTweens;  // set-ups, despawn waits and sinks
    int _spawnedCars = 0;
    int _removedCars = 0;
};

}  // namespace fletch
