#pragma once
// The armoured enemy: helmet and body armour stop every projectile but one in the face.
// A hit on the head kills it as any enemy; a hit anywhere else only rings off the armour
// (HitGround) and alerts it, facing straight ahead, the first time.

#include "game/enemies/enemy.h"

namespace fletch {

class ArmoredEnemy : public Enemy {
public:
    ArmoredEnemy() { SetEnemyType(EnemyType::Armored); }

    // The scene object of the head's ragdoll body (what the projectile reports when it
    // strikes the head). Without one, no hit counts as a head hit.
    engine::SceneObject* HeadRagdoll() const { return _headRagdoll.Get(); }
    void SetHeadRagdoll(engine::SceneObject* head) { _headRagdoll = head; }
    // Whether `hitRagdoll` is the head body or part of it.
    bool IsHeadHit(const engine::SceneObject* hitRagdoll) const;

    void Hit(KillEffect killEffect, engine::SceneObject* hitRagdoll, const glm::vec3& hitPosition,
             const glm::vec3& ammoDiraction, Ammo* ammo = nullptr) override;
    // The base alert, then after a second the run to the button (with its marker).
    void StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody,
                    bool isInst = false) override;

private:
    engine::Ref<engine::SceneObject> _headRagdoll;
};

}  // namespace fletch
