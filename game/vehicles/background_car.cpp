/*
 * Sends pooled cars down straight lines at random intervals. The spawner finds its pool on its
 * first update, counts a timer down and hands its own transform to StartMove, which places the car
 * and starts the tween. The tween's completion returns the car to the pool, and OnDisable kills a
 * line that is cut short.
 */
#include "game/vehicles/background_car.h"

#include "core/pools/pool.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"

namespace fletch {

Pool* FindBackgroundCarPool() {
    GameManager* gm = GameManager::Instance();
    LevelManager* lm = gm ? gm->GetLevelManager() : nullptr;
    if (!lm || lm->BackgroundCarPool().empty()) return nullptr;
    engine::SceneObject* o = lm->GetEngine().Find(lm->BackgroundCarPool());
    return o ? o->GetComponent<Pool>() : nullptr;
}

void BackgroundCar::SetParts(std::vector<engine::SceneObject*> skins,
                             std::vector<engine::Transform*> wheels) {
    _skins = std::move(skins);
    _wheels = std::move(wheels);
}

void BackgroundCar::StartMove(engine::Transform& spawner, float duration, float lenght) {
    // A line still running would move the car at the same time as the new one.
    _move.Kill();
    engine::Transform& t = GetTransform();
    t.SetPositionAndRotation(spawner.Position(), spawner.Rotation());
    for (engine::SceneObject* skin : _skins)
        if (skin) skin->SetActive(false);
    if (!_skins.empty()) {
        // The pick is used as an index, so this relies on Range leaving out its upper bound. A
        // null entry leaves every look hidden.
        const int pick = engine::Random::Range(0, static_cast<int>(_skins.size()));
        if (_skins[static_cast<size_t>(pick)]) _skins[static_cast<size_t>(pick)]->SetActive(true);
    }
    if (!_poolableElement) _poolableElement = GetSceneObject().GetComponent<PoolableElement>();
    _move = engine::Tweens::Move(t, spawner.Position() + lenght * spawner.Forward(), duration)
                .SetEase(engine::Ease::Linear)
                .OnComplete([this] {
                    if (_poolableElement) _poolableElement->Return();
                })
                .SetLink(&GetSceneObject());
}

void BackgroundCar::Update() {
    // In radians, converted for Rotate: a frame of 0.02 s gives 0.7 rad, about 40 degrees.
    const float angle = kWheelSpin * engine::Time::DeltaTime();
    for (engine::Transform* w : _wheels)
        if (w) w->Rotate(glm::vec3(1, 0, 0), glm::degrees(angle));
}

void BackgroundCar::OnDisable() {
    // Back in the pool (a restart returns every car at once): the line is over.
    _move.Kill();
}

void BackgroundCarSpawner::Update() {
    if (!_pool) _pool = FindBackgroundCarPool();
    Pool* pool = _pool.Get();
    if (!pool) {
        // With no pool to draw from, the spawner switches itself off instead of searching the
        // scene every frame.
        SetEnabled(false);
        return;
    }
    if (_isSpawnOnlyInGameplay) {
        GameManager* gm = GameManager::Instance();
        const GameState s = gm ? gm->GetGameState() : GameState::Init;
        // Leaving before the timer is touched freezes the wait outside play.
        if (s != GameState::Gameplay && s != GameState::TapToPlay) return;
    }
    _timer -= engine::Time::DeltaTime();
    if (_timer > 0.0f) return;
    // The timer starts at 0, so the first car leaves on the first update that gets here. When the
    // pool gives no car, a new wait still begins.
    if (BackgroundCar* car = pool->Get<BackgroundCar>())
        car->StartMove(GetTransform(), _durationMovement, _lenghtMovement);
    _timer = RandomExtensions::Randomize(_delayBetweenSpawn);
}

}  // namespace fletch
