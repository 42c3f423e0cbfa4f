#pragma once
// The glow of a super shot: it charges on the bow's charge point, rides the arrow once
// launched and bursts where the arrow hits. While one is active (from the charge to the
// hit) projectiles play no hit sound and the last kill of a station plays a plain slow
// motion instead of the camera zoom.
//
// An effect made without particles of its own (no pool template gave it any) makes two
// children the first time it needs them: "ChargeGlow", a cloud of glowing sparks that rides
// the charge point and then the arrow, and "HitBurst", the fiery burst of the hit.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <glm/vec3.hpp>

namespace engine {
class ParticleSystem;
}

namespace fletch {

class SuperShootEffect : public engine::Behaviour {
public:
    static constexpr float kMinHitHeight = 0.1f;  // units: the burst never sits below this
    static constexpr float kReturnDelay = 3.0f;   // game s from the hit back to the pool

    // True from a charge until that effect bursts or leaves play (back to its pool,
    // switched off or destroyed without a hit: a restart mid-charge, an arrow that never
    // left the bow), so a lost shot cannot silence kills for the rest of the session.
    static bool IsActiveSuperShot() { return _activeSuperShot != nullptr; }
    // Clears the flag (a new engine, or a test).
    static void ResetForTests() { _activeSuperShot = nullptr; }

    void SetParticles(engine::ParticleSystem* charge, engine::ParticleSystem* hit) {
        _chargeParticle = charge;
        _hitParticle = hit;
    }
    engine::ParticleSystem* ChargeParticle() const { return _chargeParticle; }
    engine::ParticleSystem* HitParticle() const { return _hitParticle; }
    // Starts charging on `parent` at `localOffset` (in parent's space).
    void StartCharge(engine::Transform* parent, const glm::vec3& localOffset);
    // Rides `parent` (the flying arrow's super-shot pivot) from now on.
    void Shoot(engine::Transform* parent);
    // The burst: stops following, plays the hit, clears the flag and goes back to its pool
    // (or away, when it came from none) 3 s later.
    void Hit();
    // Back to the pool now (or destroyed when it has none).
    void ReturnToPool();

    // Moves onto the target now (LateUpdate does it every frame).
    void FollowTarget();
    engine::Transform* Target() const { return _target.Get() ? _targetTransform : nullptr; }

protected:
    void LateUpdate() override { FollowTarget(); }
    void OnDisable() override { EndActiveShot(); }
    void OnDestroy() override;

private:
    static const SuperShootEffect* _activeSuperShot;
    void EndActiveShot() {
        if (_activeSuperShot == this) _activeSuperShot = nullptr;
    }
    // The default charge glow and hit burst, for an effect that has none.
    void EnsureParticles();

    engine::ParticleSystem* _chargeParticle = nullptr;
    engine::ParticleSystem* _hitParticle = nullptr;
    engine::Ref<engine::SceneObject> _target;
    engine::Transform* _targetTransform = nullptr;
    glm::vec3 _localOffset{0.0f};
    engine::Tween _returnTween;
};

}  // namespace fletch
