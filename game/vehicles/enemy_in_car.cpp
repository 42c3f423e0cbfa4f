/*
 * Sets up an enemy as a car's rider and handles how it leaves the ride. Init poses the body and
 * moves its rigidbodies to a layer of their own, then Update counts down to each change of face
 * while the rider lives. Kill moves the same bodies to the wreck's layer and, for an explosive
 * rider killed by the player, sets off the whole car. KillInCar goes through Kill first and then
 * throws the body.
 */
#include "game/vehicles/enemy_in_car.h"

#include "core/animation/ragdoll_controller.h"
#include "core/helpers/random_extensions.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/scene/particle_system.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_modifiers.h"
#include "game/vehicles/car_bot.h"

#include <vector>

namespace fletch {

void EnemyInCar::SetRagdollLayer(const char* layer) {
    const int index = engine::Physics::NameToLayer(layer);
    // An unregistered layer name gives a negative index, and the bodies then keep the layer they
    // had.
    if (index < 0) return;
    EnemyBase* body = GetEnemyBase();
    if (!body) return;
    std::vector<engine::Rigidbody*>& bodies = _ragdollScratch;
    bodies.clear();
    body->GetSceneObject().GetComponentsInChildren(bodies, true);
    for (engine::Rigidbody* rb : bodies) rb->GetSceneObject().SetLayer(index);
    bodies.clear();
}

void EnemyInCar::Init() {
    if (IsInited()) return;
    _timeToChangeEmotion =
        RandomExtensions::Randomize(_minMaxChangeEmotion.x, _minMaxChangeEmotion.y);
    if (!_isExplosionEnemy && _parts.enemySkinRandomizer)
        _parts.enemySkinRandomizer->Randomize(*this);
    // The pose and the layer are set after the base Init, and IsInited stops a repeat call from
    // redoing any of it.
    Enemy::Init();
    SetAnimationTrigger(_enemyAnimationType);
    SetRagdollLayer("EnemyRagdoll");
    if (EnemyBase* body = GetEnemyBase())
        if (engine::SceneObject* icon = body->Rank()) icon->SetActive(false);
}

void EnemyInCar::Update() {
    Enemy::Update();
    if (!_isLive) return;
    _timeToChangeEmotion -= engine::Time::DeltaTime();
    if (_timeToChangeEmotion > 0.0f) return;
    _timeToChangeEmotion =
        RandomExtensions::Randomize(_minMaxChangeEmotion.x, _minMaxChangeEmotion.y);
    if (EnemyBase* body = GetEnemyBase())
        body->SetEmotion(body->CurrentEmotion() == EnemyEmotion::Default ? EnemyEmotion::Alert
                                                                         : EnemyEmotion::Default);
}

void EnemyInCar::Kill(bool isKilledByPlayer) {
    // A rider already dead goes no further, so a repeated kill cannot set off the balloon and the
    // car again.
    if (!_isLive) return;
    Enemy::Kill(isKilledByPlayer);
    // The body falls on the road with the wreck's layer: it does not catch on the car it
    // rode in, nor on the other riders.
    SetRagdollLayer("CarWreck");
    if (!isKilledByPlayer || !_isExplosionEnemy) return;
    if (_parts.explosionParticle) _parts.explosionParticle->Play();
    if (_parts.normalBalloon) _parts.normalBalloon->SetActive(false);
    if (_parts.destrctedBalloon) _parts.destrctedBalloon->SetActive(true);
    if (CarBot* car = GetComponentInParent<CarBot>()) car->Explosion(true);
}

void EnemyInCar::KillInCar(const glm::vec3& carVelocity, bool isKilledByPlayer) {
    // Kill comes first so that the bodies have left the riders' layer before the throw starts.
    Kill(isKilledByPlayer);
    StartKillEffect(KillEffect::Default, GetTransform().Position(), carVelocity, false);
}

}  // namespace fletch
