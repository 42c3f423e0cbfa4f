/*
 * Runs a chase as a loop over a spawn budget: each physics step decides whether a car is due, asks
 * the road for a point behind the player and launches a pooled car from the roadside. The car
 * first drives to the centre line, then its arrival handler sets it following the player's car.
 * Deaths come back through OnKilled to KilledCar, which either advances the win count or returns
 * the car to the budget. _carsOnLevel holds the current group, dead members included, until a new
 * group begins. SetParts has to come before Init, which builds the pools from its templates.
 */
#include "game/flow/level_with_car.h"

#include "core/animation/ragdoll_controller.h"
#include "core/audio/audio_manager.h"
#include "core/audio/sound_enums.h"
#include "core/pools/pool.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/runtime_environmant_controller.h"
#include "game/flow/targets_manager.h"
#include "game/flow/tutorial_controller.h"
#include "game/player/character_weapon.h"
#include "game/player/main_character.h"
#include "game/vehicles/car_bot.h"
#include "game/vehicles/enemy_in_car.h"
#include "game/vehicles/main_car_mover.h"
#include "ui/pages/gameplay_page.h"

#include <fmt/format.h>

#include <algorithm>

namespace fletch {
namespace {

bool CarTutorialComplete() {
    return TutorialController::IsComplete(TutorialState::FirstShootOnLevelWithCar);
}

}  // namespace

void LevelWithCar::SetParts(MainCarMover* mainCarMover, RuntimeEnvironmantController* road,
                            std::vector<std::string> cars, engine::Transform* dynamicEnvironment) {
    _mainCarMover = mainCarMover;
    _road = road;
    _cars = std::move(cars);
    _dynamicEnvironment = dynamicEnvironment;
}

void LevelWithCar::SetProgress(float fill, bool isInst) {
    if (GameManager* gm = GameManager::Instance())
        if (GameplayPage* page = gm->GetGameplayPage())
            page->GetProgressBar().SetFill(fill, isInst);
}

void LevelWithCar::Init() {
    LevelBase::Init();
    // The character rides along at the start point, which is part of the player's car.
    if (LevelManager* lm = Manager())
        if (engine::Transform* character = lm->SceneLinks().mainCharacter)
            character->SetParent(nullptr, true);
    // Places the character at once, without waiting for the first LateUpdate.
    FollowStartPoint();
    _carsOnLevelLeft = _maxCarsOnLevel;
    if (_road) _road->Init();
    std::vector<Pool*> pools;
    // The index goes into the pool name, so a template listed twice still gets two differently
    // named pools. A pool that could not be made is left out.
    for (size_t i = 0; i < _cars.size(); ++i)
        if (Pool* pool = Pool::Create(_cars[i], 2, fmt::format("Pool_Car_{}", i), &GetTransform(),
                                      PoolType::Default))
            pools.push_back(pool);
    _randomCarPools = ControlledRandom<Pool*>(std::move(pools));
    _spawnHits.reserve(16);
    _followOffsets.reserve(8);
    _waitTweens.reserve(8);
    SetProgress(0.0f, true);
}

void LevelWithCar::FollowStartPoint() {
    engine::Transform* start = StartLevelPoint();
    LevelManager* lm = Manager();
    engine::Transform* character = lm ? lm->SceneLinks().mainCharacter : nullptr;
    // A level being replaced lives on to the end of the frame: the character is the next
    // level's by then.
    const LevelBase* current = lm ? lm->CurrentLevel().GetLevelBase() : nullptr;
    // Only a different current level stops the move; with no current level known the character is
    // still placed.
    if (current && current != this) return;
    if (start && character) character->SetPositionAndRotation(start->Position(), start->Rotation());
}

void LevelWithCar::LateUpdate() {
    FollowStartPoint();
}

void LevelWithCar::Update() {
    if (_dynamicEnvironment && _mainCarMover)
        _dynamicEnvironment->SetPosition(_mainCarMover->GetTransform().Position());
}

// Walks the pools rather than _carsOnLevel, because that list is cleared for a new group while old
// wrecks still lie on the road. Behind is +Z: with the player at z = -100, a wreck at z = -30 is
// 70 units behind.
void LevelWithCar::PutAwayWrecks() {
    if (!_mainCarMover) return;
    const float z = _mainCarMover->GetTransform().Position().z;
    for (Pool* pool : _randomCarPools.RefList()) {
        if (!pool) continue;
        for (engine::SceneObject* o : pool->ActiveItems()) {
            if (!o->ActiveSelf()) continue;
            const CarBot* car = o->GetComponent<CarBot>();
            if (car && !car->IsLive() &&
                o->GetTransform().Position().z - z > CarBot::kMaxDistanceFromTarget)
                o->SetActive(false);
        }
    }
}

void LevelWithCar::FixedUpdate() {
    // Done before the state checks, so wrecks are cleared in every game state.
    PutAwayWrecks();
    GameManager* gm = GameManager::Instance();
    const GameState state = gm ? gm->GetGameState() : GameState::Gameplay;
    if (state != GameState::Gameplay && state != GameState::TapToPlay) return;
    if (_carsOnLevelLeft <= 0) return;
    const bool anyAlive = std::any_of(_carsOnLevel.begin(), _carsOnLevel.end(),
                                      [](const CarBot* c) { return c->IsLive(); });
    // A group is over only when it has reached its full size and all its cars are dead. If the
    // first car of a pair dies before the second is out, the size is 1 of 2, so the second car is
    // still sent.
    const bool groupOver =
        _carsOnLevel.empty() ||
        (static_cast<int>(_carsOnLevel.size()) == _carsInGroupCount && !anyAlive);
    if (!_isSpawnNewCar) return;
    if (groupOver) {
        _carsOnLevel.clear();
        // The upper bound is exclusive, giving 1 or 2 cars. If no spawn point turns up in this
        // step the list stays empty, so the next step draws the size again.
        _carsInGroupCount = CarTutorialComplete() ? engine::Random::Range(1, 3) : 1;
    } else if (static_cast<int>(_carsOnLevel.size()) >= _carsInGroupCount) {
        return;
    }
    // The second car of a pair takes the side opposite the first: if the first follows at x = -3,
    // side is 1. Zero accepts either side.
    int side = 0;
    if (_carsInGroupCount > 1 && !_carsOnLevel.empty())
        side = _carsOnLevel.front()->GetCarFollowData().GetPosition().x < 0.0f ? 1 : -1;
    if (!_road) return;
    const std::optional<glm::vec3> point = _road->GetRandomSpawnPoint(side);
    if (!point) return;
    const int carSide = _carsInGroupCount == 1 ? 0 : (point->x < 0.0f ? -1 : 1);
    SpawnCar(*point, carSide);
}

void LevelWithCar::SpawnCar(const glm::vec3& spawnPosition, int side) {
    Pool* pool = _randomCarPools.GetRandom();
    CarBot* car = pool ? pool->Get<CarBot>() : nullptr;
    if (!car) {
        engine::Log::Error("LevelWithCar: no enemy car to spawn (car templates: {})", _cars.size());
        // Stops spawning, so the error is logged once and not at every physics step.
        _isSpawnNewCar = false;
        return;
    }
    car->Init(_torqueMultiplayer, _maxTorque, _maxVelocity);
    engine::Rigidbody* body = car->GetRigidbody();
    // Collisions stay off until the car has its new pose, so it cannot hit anything at the place
    // it came out of the pool.
    if (body) body->SetDetectCollisions(false);
    _carsOnLevel.push_back(car);
    Follow(*car);

    GameManager* gm = GameManager::Instance();
    if (!CarTutorialComplete() && gm && gm->GetTutorialController()) {
        std::vector<Enemy*> marked;
        // The budget is lowered at the end of this method, so a full one means no car is spent
        // yet. If the first car dies without the player, the budget goes from 7 back to 8 and the
        // next car counts as first again.
        const bool first = _carsOnLevelLeft == _maxCarsOnLevel;
        for (EnemyInCar* e : car->EnemiesInCar()) {
            if (!e || !e->GetSceneObject().ActiveInHierarchy()) continue;
            if (first || e->IsDriver()) marked.push_back(e);
            if (!first && e->IsDriver()) break;
        }
        gm->GetTutorialController()->EnableEnemiesTargets(marked, {}, true);
    }

    // The road's point gives only the side, height and z; x is pushed out to the roadside, so a
    // point at x = -4 becomes -30 with the default _carSpawnX.
    glm::vec3 position(spawnPosition.x < 0.0f ? -_carSpawnX : _carSpawnX, spawnPosition.y,
                       spawnPosition.z);
    std::vector<engine::PhysicsHit>& hits = _spawnHits;
    engine::Physics::RaycastNonAlloc(position + glm::vec3(0, kRaycastHeight, 0),
                                     glm::vec3(0, -1, 0), hits, engine::Physics::kInfinity,
                                     engine::kAllLayers, engine::QueryTriggerInteraction::Ignore);
    // The loop below takes the first hit that is not a car, so the nearest must come first. With
    // no such hit the car keeps the spawn point's height.
    std::sort(hits.begin(), hits.end(),
              [](const auto& a, const auto& b) { return a.distance < b.distance; });
    for (const engine::PhysicsHit& h : hits) {
        // Not the car itself, nor another car: the ground under them.
        if (h.rigidbody && h.rigidbody->GetSceneObject().GetComponent<CarBot>()) continue;
        position = h.point;
        break;
    }
    // The centre line at the car's own height and z, so the car faces straight across the road.
    // _carSpawnX must not be 0, or there would be no direction to look in.
    const glm::vec3 centre(0.0f, position.y, position.z);
    const glm::quat look = engine::LookRotation(centre - position);
    car->GetTransform().SetPositionAndRotation(position, look);
    if (body) {
        body->SetPosition(position);
        body->SetRotation(look);
        body->SetDetectCollisions(true);
    }
    // Kept relative to the player's car, which drives on while this one is arriving: a follow
    // point at z = 12 with the player at z = 5 is stored as 7.
    glm::vec3 offset(0.0f);
    if (_mainCarMover)
        offset =
            _mainCarMover->GetRandomFollowPoint(side) - _mainCarMover->GetTransform().Position();
    car->SetNewTarget(centre, CarCompleteDestinationType::Callback);
    // The car calls this itself, so it is alive then. The offset waits here: handlers holding
    // no more than two pointers fit inside their std::function, and a spawn allocates nothing.
    _followOffsets.push_back({car, offset});
    // Runs on reaching the centre line. The offset is taken out of the list as it is used; without
    // an entry it stays zero.
    car->OnCompleteDestination = [this, car] {
        CarBot* c = car;
        glm::vec3 offset(0.0f);
        const auto kept = std::find_if(_followOffsets.begin(), _followOffsets.end(),
                                       [c](const auto& entry) { return entry.first == c; });
        if (kept != _followOffsets.end()) {
            offset = kept->second;
            _followOffsets.erase(kept);
        }
        if (AudioManager* audio = AudioManager::Instance())
            audio->PlaySound(Core::SoundGameplay::SpawnCar);
        for (EnemyInCar* e : c->EnemiesInCar())
            if (e)
                if (RagdollController* r = e->GetRagdollController())
                    // Riding, the bones do not push against the car they sit in.
                    r->SetActiveRagdoll(false, false, true);
        c->IsFollowPlayer = true;
        if (_mainCarMover)
            c->SetNewTarget(_mainCarMover->GetTransform(), offset, CarCompleteDestinationType::Nan);
        // Finished calls are dropped before a new one is added, which keeps the list short.
        std::erase_if(_waitTweens, [](const engine::Tween& t) { return !t.IsActive(); });
        // A live car is one of _carsOnLevel (the list is emptied only once all are dead).
        _waitTweens.push_back(engine::Tweens::DelayedCall(kWaitForAtackDelay, [this, c] {
                                  const bool on =
                                      std::find(_carsOnLevel.begin(), _carsOnLevel.end(), c) !=
                                      _carsOnLevel.end();
                                  if (on && c->IsLive()) _waitForAtackCars.push_back(c);
                              }).SetLink(&GetSceneObject()));
    };
    if (body) {
        body->SetVelocity(kSpawnLaunchSpeed * car->GetTransform().Forward());
        body->SetAngularVelocity(glm::vec3(0.0f));
    }
    // Lowered last, because the tutorial test above needs the value from before this spawn.
    _carsOnLevelLeft -= 1;
}

// For spawned cars, the budget, the live cars and _killedCars add up to _maxCarsOnLevel. A ram
// moves one car from live back to the budget, a player's kill moves it to _killedCars, so the
// level can always still supply enough cars to win.
void LevelWithCar::KilledCar(bool isKilledByPlayer, CarBot* carBot) {
    auto it = std::find(_waitForAtackCars.begin(), _waitForAtackCars.end(), carBot);
    if (it != _waitForAtackCars.end()) _waitForAtackCars.erase(it);
    // A car that dies on its way in never arrives to take its offset.
    std::erase_if(_followOffsets, [carBot](const auto& entry) { return entry.first == carBot; });
    if (!isKilledByPlayer) {
        _carsOnLevelLeft += 1;
        return;
    }
    _killedCars += 1;
    SetProgress(static_cast<float>(_killedCars) / static_cast<float>(std::max(1, _maxCarsOnLevel)),
                false);
    if (_killedCars >= _maxCarsOnLevel)
        if (GameManager* gm = GameManager::Instance()) gm->SetGameStateIfChanged(GameState::Win);
}

// A car can arrive here twice, from LevelStart and again from SpawnCar; a second handler would
// count its death twice.
void LevelWithCar::Follow(CarBot& car) {
    if (!car.OnKilled.Contains(this))
        car.OnKilled.Add(this, [this](bool byPlayer, CarBot* c) { KilledCar(byPlayer, c); });
}

void LevelWithCar::LevelStart() {
    LevelBase::LevelStart();
    // The cars waiting in the pools are followed now, at the tap, rather than each in the
    // frame it comes out (a car only dies once it is out, so the answer is the same).
    for (Pool* pool : _randomCarPools.RefList())
        if (pool)
            for (engine::SceneObject* o : pool->DisabledItems())
                if (CarBot* car = o->GetComponent<CarBot>()) Follow(*car);
    if (CarTutorialComplete())
        if (GameManager* gm = GameManager::Instance(); gm && gm->GetTargetsManager())
            gm->GetTargetsManager()->DisableAllTargets();
}

// The tutorial step is completed only by winning, so after a loss the markers appear again.
void LevelWithCar::LevelWin() {
    LevelBase::LevelWin();
    TutorialController::SetComplete(TutorialState::FirstShootOnLevelWithCar);
}

void LevelWithCar::LevelLose() {
    LevelBase::LevelLose();
    KillAllCars();
    if (_mainCarMover) _mainCarMover->StarLoseAnimation();
}

// Walks a copy, so a death handler that changes _carsOnLevel cannot upset the loop. The deaths are
// reported as not the player's, so the bar does not move.
void LevelWithCar::KillAllCars() {
    const std::vector<CarBot*> cars = _carsOnLevel;
    for (CarBot* car : cars)
        if (car) car->Kill(false, nullptr);
}

void LevelWithCar::KillAllEnemies(const glm::vec3&) {
    KillRidersOfLiveCars(_carsOnLevel);
}

// Must follow Init, which refills the budget and empties the bar. With 3 of 8 killed the bar shows
// 0.375.
void LevelWithCar::Revive(int killedCars, int carsLeft) {
    _killedCars = killedCars;
    _carsOnLevelLeft = carsLeft;
    SetProgress(static_cast<float>(_killedCars) / static_cast<float>(std::max(1, _maxCarsOnLevel)),
                false);
}

// The car takes a place in the current group but nothing from the spawn budget.
void LevelWithCar::AddCarOnLevel(CarBot* carBot) {
    if (!carBot) return;
    _carsOnLevel.push_back(carBot);
    Follow(*carBot);
}

void LevelWithCar::OnDestroy() {
    // The delayed calls hold this level's pointer, so none may outlive it.
    for (engine::Tween& t : _waitTweens) t.Kill();
    _waitTweens.clear();
}

}  // namespace fletch
