#pragma once
// A projectile: flies straight along its forward axis on real time (so shots keep their pace
// in slow motion) and, every physics step, sweeps a wide kill sphere against killable layers
// and its thinner body sphere against obstacles. On contact it sticks where it hit and tells
// the thing it hit (an enemy is hit with the carried kill effect). It stays stuck until its
// weapon gives every projectile back to the pool on a level reset.

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "engine/physics/physics_types.h"
#include "engine/tween/tween.h"
#include "game/enemies/enemy.h"

#include <glm/vec3.hpp>

namespace engine {
class Collider;
class ParticleSystem;
class SceneObject;
class Transform;
}  // namespace engine

namespace fletch {

// What the last hit of a projectile was taken for.
enum class AmmoHitKind {
    None = 0,
    Enemy,     // a body part of an enemy: Enemy::Hit
    Interact,  // a rigid body tagged "Interact" / "SurveillanceCamera"
    Car,       // a collider tagged "CarDamage" on a rigid body
    Dust,      // anything else: the dust puff
};

class Ammo : public engine::Behaviour {
public:
    static constexpr float kTrailStartDistance = 2.0f;  // m of flight before the trail shows

    float _speed = 1.0f;                  // m per real second along the forward axis, > 0
    float _hitRadiusCollider = 0.15f;     // m, body sphere swept against obstacles, >= 0
    float _hitRadiusKilling = 0.15f;      // m, kill sphere swept against killable layers, >= 0
    engine::LayerMask _obstacleMask = 0;  // layers that stop the projectile
    engine::LayerMask _killMask = 0;      // layers of things it can kill

    // Raised once at the hit with the carried effect; cleared by ResetAmmo.
    Action<KillEffect> OnHitted;

    // Starts flying from where the weapon placed it.
    virtual void Shoot();
    // Ready for reuse: not flying, not hit, no OnHitted subscribers. The weapons pass it as
    // the pool's get-callback.
    virtual void ResetAmmo();
    void SetNewRadiusKill(float radius) { _hitRadiusKilling = radius; }
    // Breaks the DestructibleObject on `other` or above it, then goes back to the pool.
    virtual void DestructHit(engine::Collider& other);
    // Optional effects: the trail while flying, the dust puff of a non-enemy hit.
    void SetTrailParticle(engine::ParticleSystem* trail);
    void SetHitGroundParticle(engine::ParticleSystem* dust);
    engine::ParticleSystem* HitGroundParticle() const { return _hitGroundParticle; }

    AmmoHitKind LastHitKind() const { return _lastHitKind; }
    // Whether the last hit played a sound (HitGround or HitCar).
    bool PlayedHitSound() const { return _playedHitSound; }

    KillEffect GetKillEffect() const { return _killEffect; }
    bool IsShooted() const { return _isShooted; }
    bool IsHitted() const { return _isHitted; }
    // The collider it stuck into (null before a hit or when it is gone).
    engine::Collider* HittedCollider() const { return _hitted.Get(); }

    // The layer masks of the game's layers: "EnemyRagdoll" kills, "Default" stops.
    static engine::LayerMask DefaultKillMask();
    static engine::LayerMask DefaultObstacleMask();

protected:
    void Update() override;
    void FixedUpdate() override;

    // Sticks into `other` and reports the hit; kinds place themselves first.
    virtual void Hit(engine::Collider& other, const glm::vec3& hitPosition,
                     const glm::vec3& normal);

    // The dust rule: no puff on enemies and cameras; the HitGround sound unless the object
    // is a car part ("CarDamage") or a super shot is on.
    void TryPlayHitParticle(engine::SceneObject& hitted);

    KillEffect _killEffect = KillEffect::Default;

private:
    void PlayHitSound(bool car);

    engine::ParticleSystem* _trailParticle = nullptr;
    float _flown = 0.0f;           // metres since the shot
    bool _isTrailStarted = false;  // the trail plays (from kTrailStartDistance on)
    engine::ParticleSystem* _hitGroundParticle = nullptr;
    AmmoHitKind _lastHitKind = AmmoHitKind::None;
    bool _playedHitSound = false;
    bool _isHitted = false;
    bool _isShooted = false;
    glm::vec3 _lastPosition{0.0f};
    engine::Ref<engine::Collider> _hitted;
};

// A small grey puff under `root` that bursts back out of the surface a projectile sticks in
// (the projectile's forward points into it); given to the projectile as its dust.
engine::ParticleSystem* AddHitDust(Ammo& ammo);

// Where a stuck projectile sits: at the contact point, its forward axis into the surface
// (the look rotation of the negated normal) but keeping the yaw it flew with.
void PlaceAtHit(engine::Transform& projectile, const glm::vec3& hitPosition,
                const glm::vec3& normal);

// The quiver of a stuck projectile's mesh: a fading swing about its up axis (degrees at its
// start, swings over the duration), from identity back to identity.
engine::Tween QuiverVisual(engine::SceneObject& visual, float duration, float strength,
                           float swings, bool realTime);

}  // namespace fletch
