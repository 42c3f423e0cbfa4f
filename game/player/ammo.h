#pragma once
// A projectile: flies straight along its forward axis on real time (so shots keep their pace
// in slow motion) and, every physics step, sweeps a wide kill sphere against killable layers
// and its thinner body sphere against obstacles. On contact it sticks where it hit and tells
// the thing it hit (an enemy is hit with the carried kill effect). It stays stuck until its
// weapon gives every projectile back to the pool on a level reset.

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "engine/physics/physics_types.h"
#include "game/enemies/enemy.h"

#include <glm/vec3.hpp>

namespace engine {
class Collider;
}

namespace fletch {

class Ammo : public engine::Behaviour {
public:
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

    KillEffect _killEffect = KillEffect::Default;

private:
    bool _isHitted = false;
    bool _isShooted = false;
    glm::vec3 _lastPosition{0.0f};
    engine::Ref<engine::Collider> _hitted;
};

}  // namespace fletch
