/*
 * Runs one enemy car through physics steps and events. Init sets it on the ground and picks its
 * passengers, SetNewTarget gives it somewhere to go, and FixedUpdate then drives, steers, limits
 * speed, handles arrival and decides when to ram. Lost lives, the driver's death, a ram that hits
 * or too great a distance in a chase all lead to Kill, which does its work once because it clears
 * _isLive first. Kill makes the car a wreck and passes on to KillWithEffect or DestructWithEffect,
 * while FixedUpdate goes on steering the wreck.
 */
#include "game/vehicles/car_bot.h"

#include "core/animation/ragdoll_controller.h"
#include "core/audio/audio_manager.h"
#include "core/audio/sound_enums.h"
#include "core/helpers/controlled_random.h"
#include "core/helpers/math_extensions.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/particle_system.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "engine/world/vehicle_body.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_with_car.h"
#include "game/flow/tutorial_controller.h"
#include "game/player/bow_weapon.h"
#include "game/player/character_weapon.h"
#include "game/player/main_character.h"
#include "game/progression/dropper.h"
#include "game/vehicles/enemy_in_car.h"
#include "game/vehicles/main_car_mover.h"
#include "game/vehicles/wheel.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace fletch {
namespace {

// Degrees in [0, 360) of a direction's turn about +Y (0 along +Z, 90 along +X).
float YawOf(const glm::vec3& d) {
    // atan2 gives -180 to 180, so negative results are moved up by a full turn: a direction along
    // -X comes out as -90 and is returned as 270.
    float yaw = glm::degrees(std::atan2(d.x, d.z));
    if (yaw < 0.0f) yaw += 360.0f;
    return yaw;
}

LevelManager* Levels() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->GetLevelManager() : nullptr;
}

LevelType CurrentLevelType() {
    LevelManager* lm = Levels();
    return lm ? lm->CurrentLevel().Type : LevelType::Nan;
}

bool InGameplay() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->GetGameState() == GameState::Gameplay;
}

void Play(engine::ParticleSystem* p) {
    if (p) p->Play();
}

}  // namespace

// Tries three sources in order: the first bow among the character's weapons, then the scene's
// selectedKillEffect hook, then Default. A character who carries no bow falls through to the hook.
KillEffect SelectedBowKillEffect() {
    GameManager* gm = GameManager::Instance();
    if (MainCharacter* mc = gm ? gm->GetMainCharacter() : nullptr)
        for (const CharacterWeaponSelector& s : mc->CharacterWeaponSelectors())
            if (const auto* bow = dynamic_cast<const BowWeapon*>(s.CharacterWeapon))
                return bow->GetKillEffect();
    if (LevelManager* lm = Levels(); lm && lm->SceneLinks().selectedKillEffect)
        return lm->SceneLinks().selectedKillEffect();
    return KillEffect::Default;
}

void KillRidersOfLiveCars(const std::vector<CarBot*>& cars) {
    // Collected before the first kill, so that whatever the deaths set off cannot change which
    // cars are handled.
    std::vector<CarBot*> living;
    for (CarBot* car : cars)
        if (car && car->IsLive()) living.push_back(car);
    const KillEffect effect = SelectedBowKillEffect();
    const auto kill = [effect](EnemyInCar* e) {
        // Read before the kill, so that the kill and its effect use the same point whatever
        // happens to the pose in between.
        const glm::vec3 head = e->HeadPoint().Position();
        e->Kill(head);
        e->StartKillEffect(effect, head, glm::vec3(0, 0, 1) * 0.5f, false);
    };
    for (CarBot* car : living) {
        EnemyInCar* driver = nullptr;
        for (EnemyInCar* e : car->EnemiesInCar()) {
            if (!e || !e->IsLive() || !e->GetSceneObject().ActiveInHierarchy()) continue;
            if (e->IsDriver()) {
                // The driver is held back until the passengers are done. His death runs
                // CarBot::Kill, which ends the remaining occupants through KillInCar, and they
                // would then miss the bow's effect.
                if (!driver) driver = e;
                continue;
            }
            kill(e);
        }
        // Checked again because the passengers' deaths run callbacks that may already have ended
        // him.
        if (driver && driver->IsLive()) kill(driver);
    }
}

void CarBot::SetParts(const Parts& parts) {
    _parts = parts;
}

float CarBot::CarYaw() const {
    return YawOf(GetTransform().Forward());
}

void CarBot::Awake() {
    engine::Behaviour::Awake();
    // This search only tells how much room to reserve; _wheels stays empty until Init fills it.
    // Reserving now spares allocations during play.
    GetSceneObject().GetComponentsInChildren(_wheelsFound, true);
    _wheels.reserve(_wheelsFound.size());
    _groundHits.reserve(16);
    _destructions.reserve(4);
    // The driver's death stops the car: wired now, while the car is made, rather than in
    // play (Init wires a driver it finds unwired, for cars put together by hand).
    WireDriver();
}

// Awake and Init both call this, and the Contains test keeps it to one subscription per driver.
// The driver's own byPlayer value is passed on, so the car's death is credited the same way as
// his.
void CarBot::WireDriver() {
    for (EnemyInCar* occupant : _parts.enemiesInCar)
        if (occupant && occupant->IsDriver() && !occupant->OnKilled.Contains(this))
            occupant->OnKilled.Add(this, [this](bool byPlayer, Enemy* e) { Kill(byPlayer, e); });
}

// maxTorque and maxVelocity must not be negative: FixedUpdate uses them as upper bounds for
// std::clamp, which needs the lower bound not to exceed the upper.
void CarBot::Init(float torqueMultiplayer, float maxTorque, float maxVelocity) {
    _torqueMultiplayer = torqueMultiplayer;
    _maxTorque = maxTorque;
    _maxVelocity = maxVelocity;
    // The centre of mass is authored on the chassis collider's placement (the engine body
    // puts it at the body's origin), so _centerMass only marks it for authors.
    std::vector<Wheel*>& found = _wheelsFound;
    found.clear();
    GetSceneObject().GetComponentsInChildren(found, true);
    // Only wheels not yet known are added, so calling Init again does not make a wheel be driven
    // twice in a step.
    for (Wheel* w : found)
        if (std::find(_wheels.begin(), _wheels.end(), w) == _wheels.end()) _wheels.push_back(w);
    if (engine::Rigidbody* body = _parts.rigidbody) {
        const glm::vec3 from = body->Position() + glm::vec3(0.0f, 100.0f, 0.0f);
        // Only what lies below the car, not the car itself (the ray starts above it).
        std::vector<engine::PhysicsHit>& hits = _groundHits;
        engine::Physics::RaycastNonAlloc(from, glm::vec3(0, -1, 0), hits,
                                         engine::Physics::kInfinity, engine::kAllLayers,
                                         engine::QueryTriggerInteraction::Ignore);
        // The loop below takes the first acceptable hit, so the nearest has to come first. Hits on
        // this body or on children of the car are passed over; if nothing else is hit, the car
        // keeps its height.
        std::sort(hits.begin(), hits.end(),
                  [](const auto& a, const auto& b) { return a.distance < b.distance; });
        for (const engine::PhysicsHit& hit : hits) {
            if (hit.rigidbody == body) continue;
            if (hit.transform && hit.transform->IsChildOf(GetTransform())) continue;
            body->SetPosition(hit.point);
            break;
        }
    }
    // Drawn now and used only after death, when it makes the wreck veer to one side or the other.
    _randomAngleAfterDeath = engine::Random::Value() < 0.5f ? -20.0f : 20.0f;
    for (EnemyInCar* occupant : _parts.enemiesInCar) {
        if (!occupant) continue;
        if (occupant->IsDriver()) {
            continue;  // wired below
        } else if (occupant->IsUseRandom()) {
            // An optional passenger is present half the time. The driver is left as he is, since
            // the car depends on him.
            occupant->GetSceneObject().SetActive(engine::Random::Value() < 0.5f);
        } else {
            occupant->GetSceneObject().SetActive(true);
        }
    }
    WireDriver();
}

// Target and arrival type are replaced together, so the old arrival rule cannot fire at the new
// place. OnCompleteDestination is left alone: a callback that has not run yet stays pending for
// the new target.
void CarBot::SetNewTarget(const glm::vec3& target, CarCompleteDestinationType type) {
    _carFollowData.SetPosition(target);
    _carCompleteDestinationType = type;
}

// Hands over the transform itself, where the overload above hands over a position.
void CarBot::SetNewTarget(engine::Transform& target, CarCompleteDestinationType type) {
    _carFollowData.SetTransform(target);
    _carCompleteDestinationType = type;
}

void CarBot::SetNewTarget(engine::Transform& target, const glm::vec3& offset,
                          CarCompleteDestinationType type) {
    _carFollowData.SetDynamicPoint(target, offset);
    _carCompleteDestinationType = type;
}

void CarBot::Update() {
    for (Wheel* w : _wheels)
        if (w) w->UpdateVisual();
}

void CarBot::FixedUpdate() {
    engine::Rigidbody* body = _parts.rigidbody;
    engine::VehicleBody* vehicle = _parts.vehicle;
    if (!body) return;
    const float dt = engine::Time::FixedDeltaTime();
    const glm::vec3 position = body->Position();
    glm::vec3 t = _carFollowData.GetPosition();
    // The weave moves the aim sideways by a sine of the car's own z, so it follows distance
    // covered and not time: a car that stands still keeps its offset. The shifted point also
    // counts in the distance used below.
    if (IsFollowPlayer) t.x += _sinStrange * std::sin(position.z / _sinStep);
    const float dist = glm::distance(position, t);

    if (_isLive) {
        // A live car without a target skips the rest of the step, steering and chase limit
        // included.
        if (_carFollowData.GetCarFollowType() == CarFollowType::Nan) return;
        // Measured from the target back to the car: for a car at the origin and a target straight
        // along +Z this is 180, not 0. The steering step below has to be read with that in mind.
        _wheelsAngle = YawOf(position - t);
        if (vehicle) {
            // A car that has overshot the player's car (its target lies behind it) lets it
            // go by: no drive and the brakes on until it has fallen back behind its target.
            const bool overshot =
                IsFollowPlayer && glm::dot(GetTransform().Forward(), t - position) < 0.0f;
            const float torque =
                overshot ? 0.0f : std::clamp(_torqueMultiplayer, -_maxTorque, _maxTorque);
            const float brake = overshot ? _maxTorque * kDeadBrakeShare : 0.0f;
            for (Wheel* w : _wheels) {
                if (!w) continue;
                if (w->IsDriven()) vehicle->SetMotorTorque(w->WheelIndex(), torque);
                // Written to each wheel on every step, zero included; otherwise the brakes put on
                // after an overshoot would never be released.
                vehicle->SetBrakeTorque(w->WheelIndex(), brake);
            }
        }
        if (_carCompleteDestinationType != CarCompleteDestinationType::Nan &&
            dist < _distanceToReachPoint) {
            // Copied because the callback may call SetNewTarget and change the member before the
            // second test.
            const CarCompleteDestinationType type = _carCompleteDestinationType;
            if (type == CarCompleteDestinationType::Callback ||
                type == CarCompleteDestinationType::StopAndCallback) {
                // Moved out and cleared before the call, so it runs once and may itself install a
                // callback for the next destination.
                std::function<void()> callback = std::move(OnCompleteDestination);
                OnCompleteDestination = nullptr;
                if (callback) callback();
            }
            // Reset leaves the follow type at Nan, so the next step returns near the top and the
            // chase check at the end of this one is skipped.
            if (type == CarCompleteDestinationType::Stop ||
                type == CarCompleteDestinationType::StopAndCallback)
                _carFollowData.Reset();
        }
        // A follower slows as it closes in: with a factor of 2, a car 5 units away is held to 10
        // units per second, or to _maxVelocity if that is lower.
        float cap = IsFollowPlayer ? dist * _followPlayeVelocityMiltiply : _maxVelocity;
        cap = std::clamp(cap, 0.0f, _maxVelocity);
        const glm::vec3 velocity = body->Velocity();
        const float speed = glm::length(velocity);
        // Scaling the whole vector keeps its direction: 15 units per second against a cap of 12 is
        // multiplied by 0.8. The vertical part shrinks with it.
        if (speed > cap && speed > 0.0f) body->SetVelocity(velocity * (cap / speed));
        if (InGameplay()) {
            // Ramming takes two stages. Coming within _distanceToRam once sets _isNeedRam for
            // good; from the next step the delay runs down, but only in gameplay and once the
            // tutorial step is complete. Then the car turns on the player's car itself, with no
            // arrival rule.
            if (_isNeedRam && !_isRamming &&
                TutorialController::IsComplete(TutorialState::FirstShootOnLevelWithCar)) {
                _timeToRam -= dt;
                if (_timeToRam <= 0.0f) {
                    _isRamming = true;
                    Play(_parts.alertParticle);
                    if (LevelManager* lm = Levels())
                        if (auto* chase = lm->CurrentLevel().GetLevel<LevelWithCar>())
                            if (MainCarMover* car = chase->GetMainCarMover())
                                SetNewTarget(car->GetTransform(), CarCompleteDestinationType::Nan);
                }
            } else if (!_isNeedRam && dist <= _distanceToRam) {
                _isNeedRam = true;
            }
        }
    } else {
        // The angle is taken from the car's own yaw at each step, so the wreck keeps turning
        // instead of settling on a heading.
        _wheelsAngle = CarYaw() + _randomAngleAfterDeath;
    }

    if (vehicle) {
        const float target = MathExtensions::ModularClamp(_wheelsAngle - CarYaw(), -kMaxSteerAngle,
                                                          kMaxSteerAngle, -180.0f, 180.0f);
        // The share of the remaining angle covered in this step, held to 1 so that a long step
        // cannot overshoot. With a share of 0.2 and a target of 20 degrees, the wheel goes from 0
        // to 4 and then to 7.2.
        const float k = std::clamp(kSteerResponse * dt, 0.0f, 1.0f);
        for (Wheel* w : _wheels) {
            if (!w || !w->IsSteering()) continue;
            const float angle = vehicle->SteerAngle(w->WheelIndex());
            vehicle->SetSteerAngle(w->WheelIndex(), angle + (target - angle) * k);
        }
    }

    // The follow type is checked again: an arrival above may have stopped the car.
    if (CurrentLevelType() == LevelType::Chase &&
        _carFollowData.GetCarFollowType() != CarFollowType::Nan && dist >= kMaxDistanceFromTarget) {
        // Killed before it is hidden, so that OnKilled listeners hear of it. For a car that is
        // already a wreck the kill does nothing and only the hiding counts.
        Kill(false);
        GetSceneObject().SetActive(false);
    }
}

void CarBot::OnTriggerEnter(engine::Collider& other) {
    if (!_isLive || !_isRamming) return;
    const engine::Rigidbody* otherBody = other.AttachedRigidbody();
    // The tag may sit on the collider's own object or on the object that carries its rigidbody, so
    // both are tried.
    const bool isPlayer = other.GetSceneObject().Tag() == "Player" ||
                          (otherBody && otherBody->GetSceneObject().Tag() == "Player");
    if (!isPlayer) return;
    if (LevelManager* lm = Levels())
        if (auto* chase = lm->CurrentLevel().GetLevel<LevelWithCar>())
            if (MainCarMover* car = chase->GetMainCarMover()) car->Damage();
    // The ram costs the attacker its own life too. Passing false means the player gets no credit
    // and the wreck only smokes.
    Kill(false);
}

void CarBot::Damage() {
    if (!_isLive) return;
    // The value before the decrement picks the stage: 3 starts smoke, 2 starts fire and 1
    // explodes. A car that begins with more than 3 lives shows nothing until it is down to 3.
    const int before = _lifeCount--;
    switch (before) {
        case 3:
            Play(_parts.brokenSmoke);
            break;
        case 2:
            Play(_parts.fire);
            break;
        case 1:
            Explosion(true);
            break;
        default:
            break;
    }
}

void CarBot::DropXp(int count) {
    GameManager* gm = GameManager::Instance();
    // The dropper and the character who receives the coins are both needed; if either is missing,
    // no coins appear.
    if (!gm || !gm->GetXpDropper() || !gm->GetMainCharacter()) return;
    gm->GetXpDropper()->DynamicDrop(GetTransform().Position() + glm::vec3(0, kDropHeight, 0),
                                    gm->GetMainCharacter()->GetTransform(), count);
}

void CarBot::PlayDestructionSound(int index, float volume) {
    if (AudioManager* audio = AudioManager::Instance()) {
        SoundSettings s;
        s.IsGlobal = true;
        s.Volume = volume;
        audio->PlaySound(static_cast<Core::SoundEnemyCarDestruction>(index), s);
    }
}

void CarBot::Explosion(bool isPlaySound) {
    const bool bonus = IsBonusLevelType(CurrentLevelType());
    // Bonus levels pay one coin here, other levels two.
    DropXp(bonus ? 1 : 2);
    // The fire from the previous stage would otherwise burn on through the explosion.
    if (_parts.fire) _parts.fire->Stop();
    Play(_parts.explosion);
    Kill(true);
    if (isPlaySound)
        PlayDestructionSound(static_cast<int>(Core::SoundEnemyCarDestruction::Explosion),
                             kExplosionVolume);
}

void CarBot::Kill(bool isKilledByPlayer, Enemy*) {
    if (!_isLive) return;
    // Cleared before anything else, because the steps below can lead back here: a driver who dies
    // in KillInCar may call Kill through OnKilled, and that call must return at once. It also
    // means the mass is cut only one time.
    _isLive = false;
    if (engine::VehicleBody* vehicle = _parts.vehicle) {
        for (Wheel* w : _wheels) {
            if (!w) continue;
            vehicle->SetMotorTorque(w->WheelIndex(), 0.0f);
            vehicle->SetBrakeTorque(w->WheelIndex(), _maxTorque * kDeadBrakeShare);
            // Raycast wheels have no mass of their own; the lost grip makes the car slide.
            vehicle->SetFrictionSlip(w->WheelIndex(), kDeadGrip);
        }
    }
    glm::vec3 velocity(0.0f);
    if (engine::Rigidbody* body = _parts.rigidbody) {
        body->SetMass(body->Mass() * kDeadMassShare);
        body->SetConstraints(engine::kFreezeNone);  // a wreck may roll
        // Wrecks no longer get in the way of the cars coming up behind them.
        if (const int wreck = engine::Physics::NameToLayer("CarWreck"); wreck >= 0)
            body->GetSceneObject().SetLayer(wreck);
        // Handed to each occupant below; it stays zero for a car without a body.
        velocity = body->Velocity();
    }
    // Occupants who are already dead, or whom Init switched off, are passed over.
    for (EnemyInCar* occupant : _parts.enemiesInCar)
        if (occupant && occupant->IsLive() && occupant->GetSceneObject().ActiveInHierarchy())
            occupant->KillInCar(velocity, false);
    // By now the occupants have been dealt with, but the destruction effect has not begun.
    OnKilled.Invoke(isKilledByPlayer, this);
    if (_parts.alertParticle) _parts.alertParticle->Stop(true);
    // A death the player did not cause gives silent smoke and no coins from the car.
    if (!isKilledByPlayer) {
        DestructWithEffect(CarDestructionType::Smoke, false);
        return;
    }
    GameManager* gm = GameManager::Instance();
    // Only the ammo-effect branch drops coins by itself; the other just picks a look for the
    // wreck.
    if (gm && gm->IsKillCarWithAmmoEffect()) {
        KillWithEffect(SelectedBowKillEffect());
    } else {
        LevelManager* lm = Levels();
        // Without a level manager the style falls back to number 0.
        const int style = lm ? lm->RandomCarDestructType() : 0;
        DestructWithEffect(static_cast<CarDestructionType>(style), true);
    }
}

void CarBot::KillWithEffect(KillEffect killEffect) {
    DropXp(2);
    PlayDestructionSound(static_cast<int>(Core::SoundEnemyCarDestruction::Explosion),
                         kExplosionVolume);
    if (killEffect == KillEffect::Poison) {
        Play(_parts.hitPoisonParticle);
        // A delay still pending would run the sinking a second time.
        _poisonDelay.Kill();
        _poisonDelay = engine::Tweens::DelayedCall(kPoisonDelay, [this] {
                           engine::SceneObject* puddle = _parts.poisonPuddle;
                           if (puddle) {
                               // Only the height changes, so the puddle lies at a fixed world
                               // height below the place where the car stopped.
                               glm::vec3 p = puddle->GetTransform().Position();
                               p.y = kPoisonPuddleHeight;
                               puddle->GetTransform().SetPosition(p);
                           }
                           // The bodies are taken out of the simulation before the car sinks, so
                           // that physics does not work against the tween.
                           for (EnemyInCar* occupant : _parts.enemiesInCar)
                               if (occupant)
                                   if (RagdollController* r = occupant->GetRagdollController())
                                       r->SetKinematic(true);
                           // Moved up to the car's own parent, as a child of the car would sink
                           // along with it.
                           if (puddle)
                               puddle->GetTransform().SetParent(GetTransform().Parent(), true);
                           // Both the body and its wheels have to let go, or they would hold the
                           // car up while the tween pulls it down.
                           if (_parts.rigidbody) _parts.rigidbody->SetIsKinematic(true);
                           if (_parts.vehicle)
                               for (Wheel* w : _wheels)
                                   if (w) _parts.vehicle->SetWheelEnabled(w->WheelIndex(), false);
                           engine::Transform& t = GetTransform();
                           _poisonSequence = engine::Tweens::Sequence();
                           _poisonSequence.Append(
                               engine::Tweens::Move(t, t.Position() - glm::vec3(0, kPoisonSink, 0),
                                                    kPoisonSinkTime)
                                   .SetEase(engine::Ease::InSine));
                           if (puddle) {
                               // The authored size is saved before the scale is set to zero,
                               // because it is the end value of the growth. Join runs that growth
                               // alongside the sinking.
                               const glm::vec3 scale = puddle->GetTransform().LocalScale();
                               puddle->SetActive(true);
                               puddle->GetTransform().SetLocalScale(glm::vec3(0.0f));
                               _poisonSequence.Join(engine::Tweens::Scale(
                                   puddle->GetTransform(), scale, kPoisonPuddleGrowTime));
                           }
                           _poisonSequence.SetLink(&GetSceneObject());
                       }).SetLink(&GetSceneObject());
        // Poison always smokes and returns here: a random style could throw the car about before
        // it sinks.
        DestructWithEffect(CarDestructionType::Smoke, true);
        return;
    }
    if (killEffect == KillEffect::Electro) Play(_parts.electroBodyParticle);
    LevelManager* lm = Levels();
    const int style = lm ? lm->RandomCarDestructType() : 0;
    DestructWithEffect(static_cast<CarDestructionType>(style), true);
}

// Plays one style of wreck. A style handled here is recorded in _destructions and may be heard; an
// unknown one returns early and leaves no trace.
void CarBot::DestructWithEffect(CarDestructionType type, bool isPlaySound) {
    engine::Rigidbody* body = _parts.rigidbody;
    switch (type) {
        case CarDestructionType::Spin: {
            if (body) {
                const float s = engine::Random::Value() < 0.5f ? 1.0f : -1.0f;
                // A velocity change ignores mass, so the toss is the same for every car: 8 up and
                // 2 to a random side, along world axes.
                body->AddForce(glm::vec3(0, 8, 0) + glm::vec3(2.0f * s, 0, 0),
                               engine::ForceMode::VelocityChange);
                const int n = engine::Random::Range(-60, 60);
                body->SetAngularVelocity(glm::vec3(0, 0, 70) + glm::vec3(0, float(n), 0));
            }
            break;
        }
        case CarDestructionType::BrokenWheels: {
            // A car without wheels breaks nothing, yet the style is still recorded and its sound
            // still plays.
            if (_wheels.empty()) break;
            std::vector<Wheel*> intact;
            // Wheels that have already come off are left out, so the draw is made among those
            // still attached.
            for (Wheel* w : _wheels)
                if (w && !w->BrokenWheel()) intact.push_back(w);
            ControlledRandom<Wheel*> bag(std::move(intact));
            // One or two wheels come off with equal chance, and the loop also stops at the size of
            // the bag.
            const int count = engine::Random::Value() < 0.5f ? 1 : 2;
            for (int i = 0; i < count && i < static_cast<int>(bag.RefList().size()); ++i)
                if (Wheel* w = bag.GetRandom()) w->Break();
            break;
        }
        case CarDestructionType::Smoke:
            Play(_parts.brokenSmoke);
            break;
        default:
            return;
    }
    _destructions.push_back(type);
    // The style's number is used directly as the sound's number, so the two enums have to stay in
    // step for the styles handled above.
    if (isPlaySound) PlayDestructionSound(static_cast<int>(type), kDestructionVolume);
}

// Freezes the whole car where it is: the body, the occupants' ragdolls, the wheels and any
// broken-off wheels. The loose ones have bodies of their own, so stopping the car's body would not
// stop them.
void CarBot::SetFoolKinematic() {
    if (engine::Rigidbody* body = _parts.rigidbody) {
        body->SetIsKinematic(true);
        body->SetDetectCollisions(false);
    }
    for (EnemyInCar* occupant : _parts.enemiesInCar)
        if (occupant)
            if (RagdollController* r = occupant->GetRagdollController())
                r->SetActiveRagdoll(false, false, true);
    for (Wheel* w : _wheels) {
        if (!w) continue;
        if (_parts.vehicle) _parts.vehicle->SetWheelEnabled(w->WheelIndex(), false);
        if (engine::Rigidbody* loose = w->BrokenWheel()) {
            loose->SetIsKinematic(true);
            loose->SetDetectCollisions(false);
        }
    }
}

void CarBot::OnDestroy() {
    // The delayed call captures this, so it must not fire once the car is gone.
    _poisonDelay.Kill();
    _poisonSequence.Kill();
}

}  // namespace fletch
