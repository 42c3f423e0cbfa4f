/*
 * Runs the car lanes of a bonus level, from the first cars to the last one sinking away. SetParts
 * must come before Init, which builds the weighted draw, fills the lanes and arms one delayed
 * spawn per lane; LoopSpawnCar then re-arms its lane each time. Cars are therefore on the road
 * before LevelStart begins the countdown. Arrival and death both take a car out of _carsOnLevel
 * through RemoveCar and end in DespawnCar, which sinks and destroys it. Delayed callbacks reach
 * cars through a Ref, since a car may be gone when they fire.
 */
#include "game/flow/bonus_level_with_car.h"

#include "core/animation/ragdoll_controller.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "game/enemies/alert_button.h"
#include "game/flow/bonus_level.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/vehicles/car_bot.h"
#include "game/vehicles/enemy_in_car.h"

#include <glm/common.hpp>

#include <algorithm>

namespace fletch {

BonusLevelWithCar::~BonusLevelWithCar() = default;

void BonusLevelWithCar::SetParts(engine::Transform* lookPoint,
                                 std::vector<BonusLevelWithCarSpawnerData> lanes,
                                 std::vector<BonusLevelWithCarObjectsData> groups,
                                 std::vector<AlertButton*> alertButtons) {
    _lookPoint = lookPoint;
    _spawnerDatas = std::move(lanes);
    _spawnObjectsDatas = std::move(groups);
    _alertButtons = std::move(alertButtons);
}

void BonusLevelWithCar::Init() {
    LevelBase::Init();
    if (LevelManager* lm = Manager())
        if (engine::Transform* character = lm->SceneLinks().mainCharacter) {
            // The character leaves its parent even when the level has no start point; in that case
            // it simply stays where it is.
            character->SetParent(nullptr, true);
            if (engine::Transform* start = StartLevelPoint())
                character->SetPosition(start->Position());
        }
    // Emptied first, so that a second Init does not add every group again.
    _spawnChanceSelector.Clear();
    for (const BonusLevelWithCarObjectsData& group : _spawnObjectsDatas)
        _spawnChanceSelector.AddChance(group.Chance, group);
    for (AlertButton* button : _alertButtons)
        if (button) button->StartAlert();
    StartSpawnCars();
}

// Two draws: first a group by weight, then a car in it. With groups weighted 1 and 3, a car in the
// second group of two comes up 3/4 * 1/2 = 3/8 of the time. An empty result means there was
// nothing to pick, and SpawnCar reports it as an error.
std::string BonusLevelWithCar::ChooseCar() const {
    const BonusLevelWithCarObjectsData group = _spawnChanceSelector.GetRandom();
    if (group.Cars.empty()) return {};
    return group
        .Cars[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(group.Cars.size())))];
}

// Fills the lanes so that they look busy from the start. The first lane begins at 0 and gets 3 to
// 6 cars, as steps of 0.15 to 0.3 must stay below 0.8. The fourth begins at 0.6 and gets 1 or 2,
// and from the fifth lane on the loop body does not run, so those lanes wait for their delayed
// spawn.
void BonusLevelWithCar::StartSpawnCars() {
    for (size_t i = 0; i < _spawnerDatas.size(); ++i) {
        BonusLevelWithCarSpawnerData& lane = _spawnerDatas[i];
        if (!lane.SpawnPoint || !lane.DestinationPoint) continue;
        // Each later lane starts 0.2 further along, so the lanes do not look alike.
        for (float a = 0.2f * static_cast<float>(i); a < 0.8f;
             a += engine::Random::Range(0.15f, 0.3f)) {
            const float t = std::clamp(a, 0.0f, 1.0f);
            SpawnCar(i,
                     glm::mix(lane.SpawnPoint->Position(), lane.DestinationPoint->Position(), t));
        }
        // The first gap is half a normal draw times the lane's number, which staggers the lanes.
        // With a range of 2 to 4 s the first lane waits 1 to 2 s, the second 2 to 4 s and the
        // third 3 to 6 s.
        const float delay = engine::Random::Range(lane.RangeSpawnTime.x, lane.RangeSpawnTime.y) *
                            0.5f * static_cast<float>(i + 1);
        lane.DelaySpawnTween.Kill();
        lane.DelaySpawnTween = engine::Tweens::DelayedCall(
                                   delay, [this, i] { LoopSpawnCar(i); }, true)
                                   .SetLink(&GetSceneObject());
    }
}

// Spawns one car and arms the lane's next spawn. The next one is armed even when no car could be
// made, so a failed spawn costs the lane one car and does not stop it.
CarBot* BonusLevelWithCar::LoopSpawnCar(size_t index) {
    if (index >= _spawnerDatas.size()) return nullptr;
    BonusLevelWithCarSpawnerData& lane = _spawnerDatas[index];
    CarBot* car = lane.SpawnPoint ? SpawnCar(index, lane.SpawnPoint->Position()) : nullptr;
    const float delay = engine::Random::Range(lane.RangeSpawnTime.x, lane.RangeSpawnTime.y);
    lane.DelaySpawnTween.Kill();
    lane.DelaySpawnTween = engine::Tweens::DelayedCall(
                               delay, [this, index] { LoopSpawnCar(index); }, true)
                               .SetLink(&GetSceneObject());
    return car;
}

CarBot* BonusLevelWithCar::SpawnCar(size_t index, const glm::vec3& spawnPosition) {
    if (index >= _spawnerDatas.size()) return nullptr;
    BonusLevelWithCarSpawnerData& lane = _spawnerDatas[index];
    const std::string name = ChooseCar();
    engine::SceneObject* object =
        name.empty() ? nullptr : GetSceneObject().GetEngine().Instantiate(name, &GetTransform());
    CarBot* car = object ? object->GetComponent<CarBot>() : nullptr;
    // A template without a CarBot has already been instantiated by now, so its object is destroyed
    // again. Such a failure does not count in _spawnedCars.
    if (!car) {
        engine::Log::Error("BonusLevelWithCar: no enemy car \"{}\" to spawn", name);
        if (object) GetSceneObject().GetEngine().Destroy(object);
        return nullptr;
    }
    ++_spawnedCars;
    car->Init(_torqueMultiplayer, _maxTorque, _maxVelocity);
    engine::Rigidbody* body = car->GetRigidbody();
    // Collisions stay off until the car has its final place and heading, so it cannot push
    // anything at the spot where the instance first appears.
    if (body) body->SetDetectCollisions(false);
    _carsOnLevel.push_back(car);

    // On the ground under the spawn point: not on another car.
    glm::vec3 position = spawnPosition;
    std::vector<engine::PhysicsHit> hits = engine::Physics::RaycastAll(
        position + glm::vec3(0, kRaycastHeight, 0), glm::vec3(0, -1, 0), engine::Physics::kInfinity,
        engine::kAllLayers, engine::QueryTriggerInteraction::Ignore);
    // The loop below takes the first hit that is not a car, which is the right one only when the
    // nearest comes first. Over a point at height 0, a roof at 1.5 is hit at 98.5 and skipped, and
    // the road at 100 is used. If nothing else is hit, the given position stands.
    std::sort(hits.begin(), hits.end(),
              [](const auto& a, const auto& b) { return a.distance < b.distance; });
    for (const engine::PhysicsHit& h : hits) {
        if (h.rigidbody && h.rigidbody->GetSceneObject().GetComponent<CarBot>()) continue;
        position = h.point;
        break;
    }
    glm::vec3 ahead =
        (lane.DestinationPoint ? lane.DestinationPoint->Position() : position) - position;
    // Height is dropped so that the car stands level. With no destination, or one straight above
    // or below, no direction is left and the car keeps its rotation.
    ahead.y = 0.0f;
    const glm::quat look =
        glm::length(ahead) > 1e-4f ? engine::LookRotation(ahead) : car->GetTransform().Rotation();
    car->GetTransform().SetPositionAndRotation(position, look);
    // The body gets the same pose as the transform before collisions return, so that both agree on
    // where the car is.
    if (body) {
        body->SetPosition(position);
        body->SetRotation(look);
        body->SetDetectCollisions(true);
    }
    engine::Ref<CarBot> ref(car);
    if (lane.DestinationPoint) {
        car->SetNewTarget(*lane.DestinationPoint, CarCompleteDestinationType::Callback);
        car->OnCompleteDestination = [this, ref] {
            CarBot* c = ref.Get();
            if (!c) return;
            // Got away: no longer a target, gone into the ground.
            RemoveCar(c);
            DespawnCar(c);
        };
    }
    if (body) {
        // Has to follow the rotation above, because Forward() is read from the transform.
        body->SetVelocity(kSpawnLaunchSpeed * car->GetTransform().Forward());
        body->SetAngularVelocity(glm::vec3(0.0f));
    }
    _carTweens.push_back(engine::Tweens::DelayedCall(kOccupantsSetUp, [ref] {
                             CarBot* c = ref.Get();
                             if (!c) return;
                             for (EnemyInCar* e : c->EnemiesInCar())
                                 if (e)
                                     if (RagdollController* r = e->GetRagdollController())
                                         r->SetActiveRagdoll(false, true, true);
                         }).SetLink(&GetSceneObject()));
    // A killed car leaves the list at once, so it no longer counts as a live one, but its wreck
    // stays for kDespawnDelay and then sinks for kSinkTime: about 5 s in all.
    car->OnKilled.Add(this, [this](bool, CarBot* c) {
        RemoveCar(c);
        engine::Ref<CarBot> dead(c);
        _carTweens.push_back(engine::Tweens::DelayedCall(kDespawnDelay, [this, dead] {
                                 DespawnCar(dead.Get());
                             }).SetLink(&GetSceneObject()));
    });
    return car;
}

void BonusLevelWithCar::RemoveCar(CarBot* car) {
    // Removing a car that is no longer listed does nothing, so a second call for the same car is
    // harmless to the list.
    _carsOnLevel.erase(std::remove(_carsOnLevel.begin(), _carsOnLevel.end(), car),
                       _carsOnLevel.end());
    // Finished tweens are dropped now and then, so the list does not grow over a long level.
    _carTweens.erase(std::remove_if(_carTweens.begin(), _carTweens.end(),
                                    [](const engine::Tween& t) { return !t.IsActive(); }),
                     _carTweens.end());
}

// Accepts null because the wait after a kill may end when the car no longer exists. The body is
// made kinematic and stops colliding before the move, so physics does not fight the tween and the
// ground does not hold the car up. The arrival callback is cleared so that it cannot start another
// sink.
void BonusLevelWithCar::DespawnCar(CarBot* car) {
    if (!car) return;
    if (engine::Rigidbody* body = car->GetRigidbody()) {
        body->SetIsKinematic(true);
        body->SetDetectCollisions(false);
    }
    car->SetFoolKinematic();
    car->OnCompleteDestination = nullptr;
    engine::Transform& t = car->GetTransform();
    const glm::vec3 p = t.Position();
    engine::SceneObject* object = &car->GetSceneObject();
    engine::Ref<CarBot> ref(car);
    // The target is a fixed world height, not a depth below the car, so a car on a higher road
    // sinks further in the same time. The object pointer is used only after the Ref shows that the
    // car still exists.
    _carTweens.push_back(engine::Tweens::Move(t, glm::vec3(p.x, kSinkHeight, p.z), kSinkTime)
                             .SetEase(engine::Ease::InSine)
                             .OnComplete([this, ref, object] {
                                 if (!ref.Get()) return;
                                 ++_removedCars;
                                 object->GetEngine().Destroy(object);
                             })
                             .SetLink(object));
}

void BonusLevelWithCar::LevelStart() {
    LevelBase::LevelStart();
    if (_timerLevelDuratuion) _timerLevelDuratuion->StopTimer();
    _timerLevelDuratuion = StartBonusCountdown(_levelDuration);
}

// The hit position plays no part here: riders are killed in all listed cars, wherever the shot
// landed.
void BonusLevelWithCar::KillAllEnemies(const glm::vec3&) {
    KillRidersOfLiveCars(_carsOnLevel);
}

void BonusLevelWithCar::KillAllCars() {
    // Works on a copy, because the OnKilled handler erases the car from _carsOnLevel and would
    // upset a loop over the list itself.
    const std::vector<CarBot*> cars = _carsOnLevel;
    for (CarBot* car : cars)
        if (car) car->Kill(false, nullptr);
}

// The lane spawns and several car tweens hold a pointer to this level, so they are killed here
// before it goes. Clearing _carsOnLevel only drops the pointers; the cars are not destroyed by it.
void BonusLevelWithCar::OnDestroy() {
    if (_timerLevelDuratuion) _timerLevelDuratuion->StopTimer();
    _timerLevelDuratuion.reset();
    for (BonusLevelWithCarSpawnerData& lane : _spawnerDatas) lane.DelaySpawnTween.Kill();
    for (engine::Tween& t : _carTweens) t.Kill();
    _carTweens.clear();
    _carsOnLevel.clear();
}

}  // namespace fletch
