#pragma once
// Decorative traffic: BackgroundCarSpawner sends cars taken from the level manager's
// background-car pool along a straight line; each BackgroundCar drives its line with one of
// its looks, wheels spinning, and goes back to its pool at the end.

#include "core/helpers/random_extensions.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <vector>

namespace fletch {

class Pool;
class PoolableElement;

// The background-car pool named by the level manager's settings, or null when there is
// none (no name, or no pool object of that name in the scene).
Pool* FindBackgroundCarPool();

class BackgroundCar : public engine::Behaviour {
public:
    static constexpr float kWheelSpin = 35.0f;  // rad per second about the wheel's own X axis

    void SetParts(std::vector<engine::SceneObject*> skins, std::vector<engine::Transform*> wheels);
    const std::vector<engine::SceneObject*>& Skins() const { return _skins; }
    bool IsMoving() const { return _move.IsActive(); }

    // From the spawner's pose, `lenght` units along its forward over `duration` game s, then
    // back into the pool.
    void StartMove(engine::Transform& spawner, float duration, float lenght);

protected:
    void Update() override;
    void OnDisable() override;

private:
    std::vector<engine::SceneObject*> _skins;
    std::vector<engine::Transform*> _wheels;
    PoolableElement* _poolableElement = nullptr;
    engine::Tween _move;
};

class BackgroundCarSpawner : public engine::Behaviour {
public:
    bool _isSpawnOnlyInGameplay = true;
    float _durationMovement = 4.0f;          // game s a car takes for its line
    float _lenghtMovement = 50.0f;           // units
    MinMax _delayBetweenSpawn{5.0f, 10.0f};  // game s between two cars
    float Timer() const { return _timer; }

protected:
    void Update() override;

private:
    float _timer = 0.0f;
    engine::Ref<Pool> _pool;  // found once
};

}  // namespace fletch
